// The engine's one registration entry: each unit registers its own classes.
#include "engine/KPReport.h"

namespace kp {

void RegisterKPReportClasses() {
    RegisterKPControlClasses();
    RegisterKPTextControlsClasses();
    RegisterKPSystemInfoClasses();
    RegisterKPTotalsClasses();
    RegisterKPMemoClasses();
    RegisterKPImagesClasses();
    RegisterKPCustomReportClasses(); // sites, bands, pagers, skippers and the report
}

} // namespace kp
