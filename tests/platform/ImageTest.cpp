// The image control on the offscreen platform: the picture is copied in, AutoSize gives the
// control the picture's size whenever it changes, and the widget shows the picture once the form
// is shown. And a form class's own KeyDown, which key preview reaches with the keys held.
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Streaming.h"
#include "platform/TypInfo.h"

#include "WidgetsQt.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kp {
namespace {

// Returns a bitmap filled edge to edge with one colour, so a test can check any pixel inside it.
// The caller owns it. The tests pass `.get()` of the temporary, which is destroyed at the end of
// that statement, so a control has to keep its own copy.
std::unique_ptr<TBitmap> Picture(int Width, int Height, TColor Color) {
    auto bitmap = std::make_unique<TBitmap>(Width, Height);
    bitmap->GetCanvas()->GetBrush()->SetColor(Color);
    bitmap->GetCanvas()->FillRect(Rect(0, 0, Width, Height));
    return bitmap;
}

TEST(ImageTest, AutoSizeFollowsThePicture) {
    TForm form(nullptr);
    auto *image = Create<TImage>(&form);
    image->SetParent(&form);
    image->SetBounds(5, 6, 50, 40);
    EXPECT_FALSE(image->GetAutoSize());
    image->GetPicture()->SetGraphic(Picture(20, 10, clRed).get());
    // With AutoSize off, a 20 by 10 picture leaves the 50 by 40 bounds alone.
    EXPECT_EQ(image->GetBoundsRect(), Bounds(5, 6, 50, 40));
    image->SetAutoSize(true);
    // Switching AutoSize on resizes at once for the picture already held. Only width and height
    // change; the position stays 5, 6.
    EXPECT_EQ(image->GetBoundsRect(), Bounds(5, 6, 20, 10));
    TPicture copy;
    copy.SetGraphic(Picture(30, 25, clBlue).get());
    image->SetPicture(&copy);
    EXPECT_EQ(image->GetBoundsRect(), Bounds(5, 6, 30, 25));
    EXPECT_NE(image->GetPicture()->GetGraphic(), copy.GetGraphic()); // a copy
    image->GetPicture()->SetGraphic(nullptr);
    EXPECT_EQ(image->GetBoundsRect(), Bounds(5, 6, 30, 25)); // an empty picture keeps the size
}

TEST(ImageTest, TheWidgetShowsThePicture) {
    TForm form(nullptr);
    auto *image = Create<TImage>(&form);
    image->SetParent(&form);
    image->SetAutoSize(true);
    form.Show();
    auto *label = qobject_cast<QLabel *>(WidgetOf(image));
    ASSERT_NE(label, nullptr);
    // The form is shown before there is a picture, so the label starts empty and the later
    // SetGraphic must update a live widget.
    EXPECT_TRUE(label->pixmap().isNull());
    image->GetPicture()->SetGraphic(Picture(16, 12, clRed).get());
    const QImage shown = label->pixmap().toImage();
    ASSERT_EQ(shown.size(), QSize(16, 12));
    EXPECT_EQ(QColor(shown.pixel(3, 3)), QColor(255, 0, 0));
    EXPECT_EQ(label->size(), QSize(16, 12));
}

TEST(ImageTest, AFormFileKeepsThePictureAndAutoSize) {
    RegisterExtCtrlsClasses();
    const std::unique_ptr<TCustomForm> panel(Create<TCustomForm>(nullptr));
    panel->SetName("Form1");
    auto *image = Create<TImage>(panel.get());
    image->SetName("Logo");
    image->SetParent(panel.get());
    image->SetAutoSize(true);
    image->GetPicture()->SetGraphic(Picture(7, 5, clGreen).get());
    const std::string text = ComponentToText(panel.get());
    const std::unique_ptr<TComponent> read(TextToComponent(text, nullptr));
    // The name set before writing is the key for finding the image in the component read back.
    auto *copy = dynamic_cast<TImage *>(read->FindComponent("Logo"));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->GetAutoSize());
    // The image was never positioned, so it stays at 0, 0, and 7 by 5 comes from the picture.
    EXPECT_EQ(copy->GetBoundsRect(), Bounds(0, 0, 7, 5));
    auto *bitmap = dynamic_cast<TBitmap *>(copy->GetPicture()->GetGraphic());
    ASSERT_NE(bitmap, nullptr);
    // Row 2, column 3 lies inside the 7 by 5 picture. The mask drops the top byte, so only the
    // colour is compared.
    EXPECT_EQ(bitmap->ScanLine(2)[3] & 0xFFFFFFu, 0x008000u);
}

class TKeyForm : public TForm {
public:
    using TForm::TForm;
    // Called here while Seen and the KeyDown override still exist; once the base destructor runs,
    // virtual calls no longer reach this class.
    ~TKeyForm() override { BeforeDestruction(); }
    void KeyDown(uint16_t &Key, TShiftState Shift) override {
        // The base runs first and takes Key by reference, so Seen records the key as the base left
        // it.
        TForm::KeyDown(Key, Shift);
        if (Shift.Contains(TShiftStateItem::ssCtrl))
            Seen.push_back(Key);
    }
    std::vector<uint16_t> Seen;
};

TEST(ImageTest, KeyPreviewReachesAFormClassesOwnKeyDown) {
    TKeyForm form(nullptr);
    auto *image = Create<TImage>(&form);
    image->SetParent(&form);
    form.SetKeyPreview(true);
    int handled = 0;
    form.OnKeyDown = [&](TObject *, uint16_t &, TShiftState) { ++handled; };
    form.Show();
    for (const auto &[key, keys] :
         std::vector<std::pair<int, Qt::KeyboardModifiers>>{{Qt::Key_Z, Qt::ControlModifier},
                                                            {Qt::Key_O, Qt::NoModifier},
                                                            {Qt::Key_R, Qt::ControlModifier}}) {
        QKeyEvent press(QEvent::KeyPress, key, keys);
        // sendEvent returns after delivery, so the event can live on the stack and the results are
        // ready after the loop.
        QCoreApplication::sendEvent(WidgetOf(&form), &press);
    }
    EXPECT_EQ(handled, 3);
    // All three presses reach the handler, but O comes without Ctrl, so only Z and R are recorded,
    // in the order sent.
    EXPECT_EQ(form.Seen, (std::vector<uint16_t>{'Z', 'R'}));
}

} // namespace
} // namespace kp
