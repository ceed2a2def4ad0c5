// The library's start-up and shut-down: the units in their order, what start-up did by the time a
// test runs, and what shut-down does when a process ends (in a child process of its own).
#include "foundation/KPStartup.h"
#include "foundation/KPConsts.h"
#include "foundation/KPPrinters.h"
#include "foundation/KPUtils.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace kp {
namespace {

TEST(KPStartupTest, UnitsStartInTheLibrarysOrderBeforeAnyTestRuns) {
    std::vector<std::string> names;
    for (const TKPUnitLifetime &unit : LibraryUnits())
        names.emplace_back(unit.Name);
    EXPECT_EQ(names,
              (std::vector<std::string>{"KPUtils", "KPConsts", "KPTypes", "KPPrinters", "KPSpoolFilter",
                                        "KPFilters", "KPPrintDialog", "KPSaveDialog", "KPPDFFilter"}));
    EXPECT_TRUE(LibraryStarted());
    EXPECT_NE(TempDir, ".");
    EXPECT_FALSE(LS_PageStr.empty());
}

TEST(KPStartupTest, ThePrinterWrapperComesBackAfterItsShutDown) {
    StopKPPrinters();
    TKPPrinterWrapper *wrapper = KPPrinter();
    ASSERT_NE(wrapper, nullptr);
    EXPECT_GE(wrapper->GetCopies(), 1);
}

// The child registers a temporary file and ends: shut-down deletes it.
TEST(KPStartupDeathTest, ShutDownDeletesTheTemporaryFilesStillRegistered) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs this test again from the start: it finds the parent's name in its environment.
    const std::string name = "/tmp/kpstartup-test-" + std::to_string(getpid()) + ".tmp";
    setenv("KP_STARTUP_TEST_FILE", name.c_str(), 0);
    const std::string path = std::getenv("KP_STARTUP_TEST_FILE");
    EXPECT_EXIT(
        {
            std::ofstream(path) << "left behind";
            RegisterTempFile(path);
            KPPrinter();
            std::exit(FileExists(path) && LibraryStarted() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_FALSE(FileExists(path));
    unsetenv("KP_STARTUP_TEST_FILE");
}

} // namespace
} // namespace kp
