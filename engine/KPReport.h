// The report engine as a host sees it: report controls (labels, data texts and the other content
// controls), sites, bands, pagers, groups, sub-details and the report itself. A host includes only
// this header and calls RegisterKPReportClasses once before it reads report definitions from form
// files or evaluates property paths.
#pragma once

#include "engine/KPBackground.h"
#include "engine/KPBand.h"
#include "engine/KPControl.h"
#include "engine/KPCustomReport.h"
#include "engine/KPImages.h"
#include "engine/KPMemo.h"
#include "engine/KPPager.h"
#include "engine/KPReportOperations.h"
#include "engine/KPReportProps.h"
#include "engine/KPReportTypes.h"
#include "engine/KPSite.h"
#include "engine/KPSkipper.h"
#include "engine/KPSystemInfo.h"
#include "engine/KPTextControls.h"
#include "engine/KPTotals.h"

namespace kp {

// Registers every engine class and its published properties; idempotent.
void RegisterKPReportClasses();

} // namespace kp
