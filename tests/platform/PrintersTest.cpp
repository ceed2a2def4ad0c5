// The platform printer's set-up sheet, driven through its widgets on the offscreen platform: the
// choices made in it are the settings of the next job. Needs the test command's PDF queue.
#include "platform/Printers.h"

#include <QApplication>
#include <QDialog>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using kp::Printer;

bool HaveQueue() {
    const char *queue = std::getenv("KP_TEST_PDF_QUEUE");
    return queue != nullptr && *queue != '\0';
}

// Picks landscape on the set-up sheet once it is shown, then closes it with the given result (the
// sheet is closed whatever the checks find, so a failure cannot leave the test waiting).
void ChooseLandscapeWhenSheetShows(int result) {
    QTimer::singleShot(0, [result] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            ADD_FAILURE() << "no set-up sheet is shown";
            return;
        }
        auto *landscape = dialog->findChild<QRadioButton *>("landscape");
        EXPECT_NE(landscape, nullptr);
        if (landscape != nullptr)
            landscape->click();
        dialog->done(result);
    });
}

void SelectQueue() {
    Printer()->Refresh();
    const auto &names = Printer()->Printers();
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == std::getenv("KP_TEST_PDF_QUEUE"))
            Printer()->SetPrinterIndex(static_cast<int>(i));
    }
    ASSERT_EQ(Printer()->GetPrinterName(), std::getenv("KP_TEST_PDF_QUEUE"));
}

TEST(PrintersTest, SetupSheetChoicesApplyToTheNextJob) {
    if (!HaveQueue())
        GTEST_SKIP() << "no PDF print queue (KP_TEST_PDF_QUEUE is set by tools/test.sh)";
    SelectQueue();
    ASSERT_EQ(Printer()->GetOrientation(), kp::TPrinterOrientation::poPortrait);

    ChooseLandscapeWhenSheetShows(QDialog::Rejected);
    EXPECT_FALSE(Printer()->ExecuteSetup());
    EXPECT_EQ(Printer()->GetOrientation(), kp::TPrinterOrientation::poPortrait);

    ChooseLandscapeWhenSheetShows(QDialog::Accepted);
    EXPECT_TRUE(Printer()->ExecuteSetup());
    EXPECT_EQ(Printer()->GetOrientation(), kp::TPrinterOrientation::poLandscape);
    kp::TPrinterDeviceMetrics m;
    ASSERT_TRUE(Printer()->GetDeviceMetrics(m));
    EXPECT_GT(m.PaperWidth, m.PaperHeight);

    Printer()->ResetSettings();
    EXPECT_EQ(Printer()->GetOrientation(), kp::TPrinterOrientation::poPortrait);
}

TEST(PrintersTest, OutsideAJobTheJobOperationsRaise) {
    EXPECT_FALSE(Printer()->GetPrinting());
    EXPECT_THROW(Printer()->NewPage(), kp::EPrinter);
    EXPECT_THROW(Printer()->EndDoc(), kp::EPrinter);
    EXPECT_THROW(Printer()->GetCanvas(), kp::EPrinter);
    EXPECT_NO_THROW(Printer()->Abort());
}

} // namespace
