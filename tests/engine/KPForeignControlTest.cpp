// Platform controls on a band (a label and an edit box beside a data text over SQLite rows) print
// as they look: each record's band holds a picture of each control at its place, and the page,
// painted, shows the same pixels as the control on a shown form.
#include "ReportTestSupport.h"

#include "platform/ControlPicture.h"
#include "platform/StdCtrls.h"

#include <cstdlib>
#include <string>

namespace kp::test {
namespace {

struct ForeignControlTest : TReportFixture {
    void SetUp() override {
        TReportFixture::SetUp();
        Db.AddCustomer(1, "Ann", "Lisbon");
        Db.AddCustomer(2, "Bob", "Porto");
        Source = Db.Query("SELECT id, name FROM customer ORDER BY id");
        Report->SetDataSource(Source);
        Detail = AddBand(Report, TKPBandType::btDetail, 40, "Detail");
        AddText(Detail, 0, 60, "", "name", Source);
    }
    // The platform's own label (80 x 20) and edit box (120 x 26), owned by the form.
    TLabel *NewLabel(TWinControl *Parent, int Left, int Top) {
        auto *label = Create<TLabel>(Form);
        label->SetParent(Parent);
        label->SetAutoSize(false);
        label->SetBounds(Left, Top, 80, 20);
        label->SetCaption("Label text");
        return label;
    }
    TEdit *NewEdit(TWinControl *Parent, int Left, int Top) {
        auto *edit = Create<TEdit>(Form);
        edit->SetParent(Parent);
        edit->SetBounds(Left, Top, 120, 26);
        edit->SetText("Edit text");
        return edit;
    }
    // The pixels of Bitmap against those of the page's painting at (X, Y): how many differ by
    // more than a little in any channel.
    static int Differing(TBitmap &Page, int X, int Y, TBitmap &Control) {
        int differing = 0;
        for (int y = 0; y < Control.GetHeight(); ++y)
            for (int x = 0; x < Control.GetWidth(); ++x) {
                const TColor a = Page.GetCanvas()->GetPixel(X + x, Y + y);
                const TColor b = Control.GetCanvas()->GetPixel(x, y);
                differing += std::abs(GetRValue(a) - GetRValue(b)) > 8 ||
                             std::abs(GetGValue(a) - GetGValue(b)) > 8 ||
                             std::abs(GetBValue(a) - GetBValue(b)) > 8;
            }
        return differing;
    }
    // How many pixels of the page's painting in the rectangle are dark (text).
    static int Dark(TBitmap &Page, const TRect &R) {
        int dark = 0;
        for (int y = R.Top; y < R.Bottom; ++y)
            for (int x = R.Left; x < R.Right; ++x)
                dark += GetRValue(Page.GetCanvas()->GetPixel(x, y)) < 100;
        return dark;
    }
    TTempFolder Temp;
    TCustomerDatabase Db{Temp.File("foreign.sqlite")};
    TDataSource *Source = nullptr;
    TKPBand *Detail = nullptr;
};

TEST_F(ForeignControlTest, ALabelAndAnEditOnABandPrintAsTheyLook) {
    TLabel *label = NewLabel(Detail, 70, 5);
    TEdit *edit = NewEdit(Detail, 160, 5);
    ASSERT_TRUE(Prepare());
    ASSERT_EQ(1, PageCount());
    // Band at 38 and 78, the page's margin 38 to the left.
    EXPECT_EQ(
        (std::vector<std::string>{"108,43,188,63", "198,43,318,69", "108,83,188,103", "198,83,318,109"}),
        Bounds(1, TKPGraphicKind::gkImage));
    EXPECT_FALSE(WidgetExists(label)); // the pictures' widgets went with them
    EXPECT_FALSE(WidgetExists(edit));

    TKPGraphicSurface *page = Report->GetPages()->GetPages(0);
    TBitmap painted(page->Width, page->Height);
    page->PaintTo(*painted.GetCanvas(), Rect(0, 0, page->Width, page->Height));
    EXPECT_GT(Dark(painted, Rect(108, 43, 188, 63)), 20); // the label's text
    EXPECT_GT(Dark(painted, Rect(198, 43, 318, 69)), 20); // the edit's text and frame

    // The same controls on a shown form of the band's colour and font look the same.
    auto *window = Create<TForm>(Form);
    window->SetBounds(0, 0, 300, 100);
    window->SetColor(Detail->GetColor());
    window->GetFont()->Assign(Detail->GetFont());
    TLabel *shownLabel = NewLabel(window, 0, 0);
    TEdit *shownEdit = NewEdit(window, 100, 0);
    window->Show();
    ASSERT_TRUE(WidgetExists(shownEdit));
    TBitmap labelLook(1, 1), editLook(1, 1);
    ASSERT_TRUE(PaintControlPicture(*shownLabel, labelLook));
    ASSERT_TRUE(PaintControlPicture(*shownEdit, editLook));
    EXPECT_TRUE(WidgetExists(shownEdit)); // a shown form's widget stays
    EXPECT_LE(Differing(painted, 108, 43, labelLook), 80 * 20 / 50);
    EXPECT_LE(Differing(painted, 198, 43, editLook), 120 * 26 / 50);
    window->Hide();
}

TEST_F(ForeignControlTest, AHiddenControlLeavesNothing) {
    NewLabel(Detail, 70, 5)->SetVisible(false);
    ASSERT_TRUE(Prepare());
    EXPECT_TRUE(Bounds(1, TKPGraphicKind::gkImage).empty());
}

} // namespace
} // namespace kp::test
