// The preview window and its dialogs on a real X display: Xvfb with the openbox window manager,
// which tools/test.sh starts for the run and names in KP_TEST_DISPLAY (every other test program
// stays offscreen). Keys go through the X server with xdotool, as a user's would, and pixels are
// read back from the server. Without the display every test skips.
#include "design/KPAbout.h"
#include "foundation/KPConsts.h"
#include "platform/Dialogs.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"
#include "preview/KPFeedBack.h"
#include "preview/KPPreviewForm.h"
#include "preview/KPPrintDialog.h"
#include "preview/KPSaveDialog.h"
#include "tests/support/KPTextPage.h"

#include "GraphicsQt.h"
#include "WidgetsQt.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kp {
namespace {

using namespace std::chrono_literals;

// Handles messages until Done holds, for at most ten seconds; answers whether it came to hold.
bool WaitFor(const std::function<bool()> &Done) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!Done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        Application()->ProcessMessages();
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// Keys as the user presses them: through the X server to the window that has the focus there.
void Xdotool(const std::string &Arguments) {
    ASSERT_EQ(std::system(("xdotool " + Arguments).c_str()), 0) << Arguments;
}

// The Motif hints a window gives the window manager, as xprop reads them: functions and
// decorations, whose minimise and maximise bits say which title-bar buttons the frame shows.
struct TMotifHints {
    unsigned Flags = 0; // 1: the functions hold, 2: the decorations hold
    unsigned Functions = 0;
    unsigned Decorations = 0;
};

TMotifHints MotifHintsOf(const TForm *Form) {
    const std::string command =
        "xprop -id " + std::to_string(WidgetOf(Form)->winId()) + " _MOTIF_WM_HINTS 2>/dev/null";
    std::string output;
    if (FILE *pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        pclose(pipe);
    }
    // "_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x3, 0x3e, 0x7e, 0x0, 0x0"
    const size_t equals = output.find('=');
    if (equals == std::string::npos)
        return {};
    std::istringstream values(output.substr(equals + 1));
    TMotifHints hints;
    char comma = 0;
    values >> std::hex >> hints.Flags >> comma >> hints.Functions >> comma >> hints.Decorations;
    return hints;
}

bool Active(const TForm *Form) {
    const QWidget *window = WidgetOf(Form);
    return window && QApplication::activeWindow() == window;
}

TControl *Focused() {
    return ControlOfWidget(QApplication::focusWidget());
}

// The window's pixels as the X server holds them.
QImage Grab(const TControl *Control) {
    const QWidget *widget = WidgetOf(Control);
    const QPoint at = widget->mapToGlobal(QPoint(0, 0));
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, at.x(), at.y(), widget->width(), widget->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The darkest channel value inside the rectangle: the colour a text's solid strokes have.
int Darkest(const QImage &Image, const QRect &Area) {
    int darkest = 255;
    for (int y = Area.top(); y <= Area.bottom(); ++y)
        for (int x = Area.left(); x <= Area.right(); ++x) {
            const QRgb pixel = Image.pixel(x, y);
            darkest = std::min({darkest, qRed(pixel), qGreen(pixel), qBlue(pixel)});
        }
    return darkest;
}

// The visible controls of a window, depth first.
void CollectControls(TWinControl *Parent, std::vector<TControl *> &Controls) {
    for (TControl *child : Parent->Controls()) {
        if (!child->GetVisible())
            continue;
        Controls.push_back(child);
        if (auto *container = dynamic_cast<TWinControl *>(child))
            CollectControls(container, Controls);
    }
}

// A control's name; an item of a radio group, which has none, by its group and caption.
std::string Name(const TControl *Control) {
    if (!Control)
        return "(none)";
    if (!Control->GetName().empty() || !Control->GetParent())
        return Control->GetName();
    const auto *item = dynamic_cast<const TButtonControl *>(Control);
    return Control->GetParent()->GetName() + ":" + (item ? item->GetCaption() : "");
}

class ScreenTest : public testing::Test {
protected:
    void SetUp() override {
        const char *display = std::getenv("KP_TEST_DISPLAY");
        if (!display || !*display)
            GTEST_SKIP() << "no test display: tools/test.sh starts one (tools/screen-test-server.sh)";
        Application();
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "the test display " << display << " did not open";
        if (std::system("command -v xdotool >/dev/null") != 0)
            GTEST_SKIP() << "xdotool is missing";
        LoadEnglishStrings();
        FOldMessages = SetShowMessageHandler([this](const std::string &Text) { Messages.push_back(Text); });
        FHandlerSet = true;
        DefaultZoomFactor = 100;
        DefaultWindowState = TWindowState::wsNormal;
        DefaultShowModal = false;
    }
    void TearDown() override {
        if (!FHandlerSet)
            return;
        for (int i = Screen()->GetFormCount() - 1; i >= 0; --i)
            if (auto *preview = dynamic_cast<TKPPreviewForm *>(Screen()->GetForms(i)))
                delete preview;
        Application()->ProcessMessages();
        SetShowMessageHandler(FOldMessages);
    }

    TKPGraphicStorage *Store(const std::vector<std::string> &Texts) {
        auto *store = new TKPGraphicStorage(&FOwner);
        for (const std::string &text : Texts)
            store->Add(test::TextPage(text));
        store->SetFirstPageNumber(1);
        store->SetLastPageNumber(static_cast<int>(Texts.size()));
        return store;
    }
    static TKPPreviewForm *OpenPreview() {
        for (int i = 0; i < Screen()->GetFormCount(); ++i)
            if (auto *preview = dynamic_cast<TKPPreviewForm *>(Screen()->GetForms(i));
                preview && preview->GetVisible())
                return preview;
        return nullptr;
    }
    // A preview window shown without blocking, active on the screen.
    TKPPreviewForm *ShowPreview() {
        PreviewPagesWithOptions(Store({"alpha", "beta", "a needle here"}), false, TFormStyle::fsNormal,
                                TPosition::poScreenCenter, TWindowState::wsNormal, DefaultBorderIcons, "", 0,
                                "");
        TKPPreviewForm *preview = OpenPreview();
        EXPECT_TRUE(WaitFor([&] { return Active(preview); }));
        return preview;
    }
    // The find dialog of a shown preview, opened with its keys and active.
    static TfrmKPFindDialog *OpenFind(TKPPreviewForm *Preview) {
        Xdotool("key ctrl+f");
        EXPECT_TRUE(WaitFor([&] { return Preview->GetFindDialog() && Active(Preview->GetFindDialog()); }));
        return Preview->GetFindDialog();
    }
    // Runs Scenario once Dialog is active inside Open (which shows it modally), then cancels
    // whatever modal window is still up, so that a failing scenario still ends.
    static void WhileModal(TForm *Dialog, const std::function<void()> &Open,
                           const std::function<void()> &Scenario) {
        bool ran = false;
        QTimer::singleShot(0, [&] {
            ran = true;
            if (WaitFor([&] { return Active(Dialog); }))
                Scenario();
            else
                ADD_FAILURE() << "the dialog never became active";
            for (int i = 0; i < Screen()->GetFormCount(); ++i)
                if (TForm *form = Screen()->GetForms(i); form->GetModal())
                    form->Close();
        });
        Open();
        EXPECT_TRUE(ran);
    }
    // The names of the controls Tab reaches from the one focused now, in order, until it comes
    // back.
    static std::vector<std::string> TabSequence() {
        std::vector<TControl *> sequence{Focused()};
        for (int i = 0; i < 20; ++i) {
            TControl *before = Focused();
            Xdotool("key Tab");
            WaitFor([&] { return Focused() != before; });
            if (Focused() == sequence.front())
                break;
            sequence.push_back(Focused());
        }
        std::vector<std::string> names;
        for (const TControl *control : sequence)
            names.push_back(Name(control));
        return names;
    }

    std::vector<std::string> Messages;
    TComponent FOwner{nullptr};

private:
    TShowMessageHandler FOldMessages;
    bool FHandlerSet = false;
};

TEST_F(ScreenTest, TheFindDialogOfAModalPreviewTakesTypedTextAndShowsThePage) {
    bool ran = false;
    QTimer::singleShot(0, [&] {
        ran = true;
        TKPPreviewForm *preview = OpenPreview();
        if (preview && WaitFor([&] { return Active(preview); })) {
            TfrmKPFindDialog *find = OpenFind(preview);
            ASSERT_NE(find, nullptr);
            EXPECT_TRUE(WaitFor([&] { return Focused() == find->EditTextToFind; }));
            Xdotool("type needle");
            EXPECT_TRUE(WaitFor([&] { return find->GetTextValue() == "needle"; })) << find->GetTextValue();
            Xdotool("key Return");
            EXPECT_TRUE(WaitFor([&] { return preview->GetPreview()->GetPageIndex() == 2; }));
            EXPECT_TRUE(Messages.empty()) << Messages.front();
        } else {
            ADD_FAILURE() << "the modal preview never became active";
        }
        if (TKPPreviewForm *open = OpenPreview())
            open->Close();
    });
    PreviewPagesWithOptions(Store({"alpha", "beta", "a needle here"}), true, TFormStyle::fsNormal,
                            TPosition::poScreenCenter, TWindowState::wsNormal, DefaultBorderIcons, "", 0, "");
    EXPECT_TRUE(ran);
}

TEST_F(ScreenTest, EachDialogOpensWithItsFirstControlFocused) {
    TKPPreviewForm *preview = ShowPreview();
    ASSERT_NE(preview, nullptr);
    TfrmKPFindDialog *find = OpenFind(preview);
    ASSERT_NE(find, nullptr);
    EXPECT_TRUE(WaitFor([&] { return Focused() == find->EditTextToFind; }));
    find->Close();

    PrintParams()->Clear();
    const std::unique_ptr<TKPPrintDialog> print(Create<TKPPrintDialog>(nullptr));
    WhileModal(
        print.get(), [&] { print->Execute(); },
        [&] {
            // With no printer the list is off, and the focus goes on to the next control.
            TControl *first = print->ComboBoxPrinterNames->GetEnabled()
                                  ? static_cast<TControl *>(print->ComboBoxPrinterNames)
                                  : nullptr;
            if (first)
                EXPECT_TRUE(WaitFor([&] { return Focused() == first; }));
            else
                EXPECT_NE(Focused(), nullptr);
        });

    SaveParams()->Clear();
    const std::unique_ptr<TKPSaveDialog> save(Create<TKPSaveDialog>(nullptr));
    WhileModal(
        save.get(), [&] { save->Execute(); },
        [&] { EXPECT_TRUE(WaitFor([&] { return Focused() == save->EditFileName; })); });

    const std::unique_ptr<TfrmKPAbout> about(Create<TfrmKPAbout>(nullptr));
    WhileModal(
        about.get(), [&] { about->ShowModal(); },
        [&] { EXPECT_TRUE(WaitFor([&] { return Focused() == about->bbtOk; })); });

    const std::unique_ptr<TfrmKPFeedBack> progress(Create<TfrmKPFeedBack>(LS_PreparingReportStr, 1));
    progress->Show();
    EXPECT_TRUE(WaitFor([&] { return Active(progress.get()) && Focused() == progress->BitBtnCancel; }));
}

// Disabled check boxes, radio buttons and boxes draw their text grey, enabled ones black: the
// darkest pixel of the text, read back from the X server.
TEST_F(ScreenTest, DisabledControlsDrawInTheDisabledColours) {
    const auto check = [](TWinControl *Dialog) {
        std::vector<TControl *> controls;
        CollectControls(Dialog, controls);
        int enabled = 0;
        int disabled = 0;
        for (TControl *control : controls) {
            const bool box = dynamic_cast<TComboBox *>(control) != nullptr;
            if (!dynamic_cast<TButtonControl *>(control) && !box)
                continue;
            if (box && static_cast<TComboBox *>(control)->GetText().empty())
                continue;
            SCOPED_TRACE(control->GetName());
            // The text: right of a check mark, left of a box's arrow.
            const QRect text = box ? QRect(3, 3, control->GetWidth() - 24, control->GetHeight() - 6)
                                   : QRect(18, 1, control->GetWidth() - 19, control->GetHeight() - 2);
            int darkest = 255;
            const bool painted = WaitFor([&] {
                darkest = Darkest(Grab(control), text);
                return darkest < 200;
            });
            EXPECT_TRUE(painted);
            if (control->GetEnabled()) {
                ++enabled;
                EXPECT_LT(darkest, 60);
            } else {
                ++disabled;
                EXPECT_NEAR(darkest, qRed(ToQColor(clGrayText).rgb()), 30);
            }
        }
        EXPECT_GT(enabled, 0);
        EXPECT_GT(disabled, 0);
    };
    PrintParams()->Clear();
    const std::unique_ptr<TKPPrintDialog> print(Create<TKPPrintDialog>(nullptr));
    WhileModal(
        print.get(), [&] { print->Execute(); },
        [&] {
            EXPECT_FALSE(print->CheckBoxPrintToFile->GetEnabled());
            check(print.get());
        });
    SaveParams()->Clear();
    const std::unique_ptr<TKPSaveDialog> save(Create<TKPSaveDialog>(nullptr));
    WhileModal(
        save.get(), [&] { save->Execute(); },
        [&] {
            EXPECT_FALSE(save->RadioButtonPagesSelect->GetEnabled());
            check(save.get());
        });
}

// Every label is at least as wide as Qt draws its caption; the find dialog's accelerator focuses
// its edit.
TEST_F(ScreenTest, NoLabelIsNarrowerThanItsCaption) {
    const auto check = [](TWinControl *Window) {
        std::vector<TControl *> controls;
        CollectControls(Window, controls);
        int labels = 0;
        for (TControl *control : controls)
            if (const auto *label = qobject_cast<const QLabel *>(WidgetOf(control));
                label && !label->text().isEmpty()) {
                SCOPED_TRACE(label->text().toStdString());
                ++labels;
                EXPECT_GE(label->width(), label->sizeHint().width());
                EXPECT_GE(label->height(), label->fontMetrics().height());
            }
        EXPECT_GT(labels, 0);
    };
    TKPPreviewForm *preview = ShowPreview();
    ASSERT_NE(preview, nullptr);
    check(preview);
    TfrmKPFindDialog *find = OpenFind(preview);
    ASSERT_NE(find, nullptr);
    check(find);
    EXPECT_EQ(qobject_cast<QLabel *>(WidgetOf(find->LabelTextToFind))->buddy(),
              WidgetOf(find->EditTextToFind));
    find->BitBtnFindNext->SetFocus();
    EXPECT_TRUE(WaitFor([&] { return Focused() == find->BitBtnFindNext; }));
    Xdotool("key alt+x");
    EXPECT_TRUE(WaitFor([&] { return Focused() == find->EditTextToFind; }));
    find->Close();

    PrintParams()->Clear();
    const std::unique_ptr<TKPPrintDialog> print(Create<TKPPrintDialog>(nullptr));
    WhileModal(
        print.get(), [&] { print->Execute(); }, [&] { check(print.get()); });
    SaveParams()->Clear();
    const std::unique_ptr<TKPSaveDialog> save(Create<TKPSaveDialog>(nullptr));
    WhileModal(
        save.get(), [&] { save->Execute(); }, [&] { check(save.get()); });
    const std::unique_ptr<TfrmKPAbout> about(Create<TfrmKPAbout>(nullptr));
    WhileModal(
        about.get(), [&] { about->ShowModal(); }, [&] { check(about.get()); });
}

TEST_F(ScreenTest, TabFollowsTabOrder) {
    TKPPreviewForm *preview = ShowPreview();
    ASSERT_NE(preview, nullptr);
    TfrmKPFindDialog *find = OpenFind(preview);
    ASSERT_NE(find, nullptr);
    EXPECT_TRUE(WaitFor([&] { return Focused() == find->EditTextToFind; }));
    // Tab stops at the direction's chosen item only.
    EXPECT_EQ(TabSequence(), (std::vector<std::string>{"EditTextToFind", "BitBtnFindNext", "BitBtnCancel",
                                                       "CheckBoxWholeWords", "CheckBoxMatchCase",
                                                       "RadioGroupDirection:" + LS_DirectionDownStr}));
    find->Close();

    SaveParams()->Clear();
    const std::unique_ptr<TKPSaveDialog> save(Create<TKPSaveDialog>(nullptr));
    WhileModal(
        save.get(), [&] { save->Execute(); },
        [&] {
            EXPECT_TRUE(WaitFor([&] { return Focused() == save->EditFileName; }));
            // The page edits have no tab stop.
            EXPECT_EQ(TabSequence(),
                      (std::vector<std::string>{"EditFileName", "ComboBoxFilters", "RadioButtonPagesAll",
                                                "CheckBoxSaveInBackground", "ButtonSave", "ButtonCancel"}));
        });
}

// The frame shows the buttons the border style has: the preview window minimises and maximises,
// the find dialog (a dialog border with the system menu alone) only closes.
TEST_F(ScreenTest, BorderStylesGiveTheFrameTheirButtonsOnly) {
    constexpr unsigned Close = 0x20, Minimize = 0x20, Maximize = 0x40; // function, decorations
    TKPPreviewForm *preview = ShowPreview();
    ASSERT_NE(preview, nullptr);
    const TMotifHints window = MotifHintsOf(preview);
    EXPECT_TRUE(window.Decorations & Minimize);
    EXPECT_TRUE(window.Decorations & Maximize);
    TfrmKPFindDialog *find = OpenFind(preview);
    ASSERT_NE(find, nullptr);
    const TMotifHints dialog = MotifHintsOf(find);
    EXPECT_EQ(dialog.Flags & 3, 3u) << "the window manager must keep to the functions and decorations";
    EXPECT_TRUE(dialog.Functions & Close);
    EXPECT_FALSE(dialog.Decorations & Minimize);
    EXPECT_FALSE(dialog.Decorations & Maximize);
    EXPECT_FALSE(dialog.Functions & 0x18) << "minimise and maximise functions";
    find->Close();
}

// The file dialog behind the save dialog's "..." names the page file's type once.
TEST_F(ScreenTest, TheFileDialogNamesThePageFileTypeOnce) {
    SaveParams()->Clear();
    const std::unique_ptr<TKPSaveDialog> save(Create<TKPSaveDialog>(nullptr));
    WhileModal(
        save.get(), [&] { save->Execute(); },
        [&] {
            QStringList filters;
            QTimer::singleShot(0, [&] {
                QFileDialog *files = nullptr;
                EXPECT_TRUE(WaitFor([&] {
                    files = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                    return files != nullptr;
                }));
                if (!files)
                    return;
                filters = files->nameFilters();
                files->reject();
            });
            save->SpeedButtonLookup->Click();
            EXPECT_EQ(filters, QStringList{QString(PageFileLabel) + " (*" + PageFileExt + ")"});
        });
}

} // namespace
} // namespace kp

// The display comes from the test run alone: the program shows its windows there, on X11.
int main(int argc, char **argv) {
    if (const char *display = std::getenv("KP_TEST_DISPLAY"); display && *display) {
        setenv("DISPLAY", display, 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        unsetenv("WAYLAND_DISPLAY");
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
