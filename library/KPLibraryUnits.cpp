// The table of the library's units with process-wide objects, and the one static object that runs
// it: built first among the library's own (initialisation priority) and so destroyed last. It lives
// at the top of the library, where every layer is known, so that the foundation below keeps only
// the helper the units use (KPStartup.h) and knows nothing of the filters and the preview.
#include "foundation/KPStartup.h"

#include "filters/KPFilters.h"
#include "filters/KPPDFFilter.h"
#include "filters/KPSpoolFilter.h"
#include "foundation/KPConsts.h"
#include "foundation/KPPrinters.h"
#include "foundation/KPUtils.h"
#include "preview/KPPrintDialog.h"
#include "preview/KPSaveDialog.h"

#include <atomic>
#include <iterator>

namespace kp {

namespace {

constexpr TKPUnitLifetime Units[] = {
    {"KPUtils", StartKPUtils, StopKPUtils},
    // The texts are released with their variables.
    {"KPConsts", StartKPConsts, nullptr},
    // A constant table, complete before any code runs: nothing to start or stop.
    {"KPTypes", nullptr, nullptr},
    // No wrapper at start-up: KPPrinter() makes it on first use; shut-down frees it.
    {"KPPrinters", nullptr, StopKPPrinters},
    // The spool filter is made on first use; shut-down frees it after the filter list is gone.
    {"KPSpoolFilter", nullptr, StopKPSpoolFilter},
    // The filter list; its shut-down waits for the runs still going on the worker threads.
    {"KPFilters", StartKPFilters, StopKPFilters},
    // The print and the save parameters.
    {"KPPrintDialog", StartKPPrintDialog, StopKPPrintDialog},
    {"KPSaveDialog", StartKPSaveDialog, StopKPSaveDialog},
    // The default document information and text control; freed first at shut-down.
    {"KPPDFFilter", StartKPPDFFilter, StopKPPDFFilter},
};

std::atomic<bool> Started{false};

struct TLibraryLifetime {
    TLibraryLifetime() {
        for (const TKPUnitLifetime &unit : Units)
            if (unit.Start)
                unit.Start();
        Started = true;
    }
    ~TLibraryLifetime() {
        Started = false;
        for (auto unit = std::rbegin(Units); unit != std::rend(Units); ++unit)
            if (unit->Stop)
                unit->Stop();
    }
};

[[gnu::init_priority(200)]] const TLibraryLifetime Lifetime;

} // namespace

std::span<const TKPUnitLifetime> LibraryUnits() {
    return Units;
}

bool LibraryStarted() {
    return Started;
}

} // namespace kp
