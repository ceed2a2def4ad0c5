// The alignment sets and the form-file names of the engine's enumerations.
#include "engine/KPReportTypes.h"

#include "platform/TypInfo.h"

namespace kp {

namespace {

// The 27 alignments run from faNone (0) to faBottomOnly (26), so (1 << 27) - 1 sets bits 0 to 26
// and nothing above. The count is written by hand: another alignment in the enumeration needs a
// larger shift here, or both sets below leave it out. The uint64_t cast makes the shift a 64-bit
// one.
constexpr TKPControlAligns AllAligns = TKPControlAligns::FromBits((uint64_t(1) << 27) - 1);

} // namespace

// Built by exclusion: the six alignments that stretch a control across the site are taken out and
// 21 remain. faLeft stays in, because a control docked left keeps its own width. faClient is
// missing here and from the height set, since it fills the site both ways.
const TKPControlAligns WidthSettableAligns =
    AllAligns - TKPControlAligns{TKPControlAlign::faTop,          TKPControlAlign::faBottom,
                                 TKPControlAlign::faClient,       TKPControlAlign::faClientTop,
                                 TKPControlAlign::faClientBottom, TKPControlAlign::faWidth};

// The mirror of the width set: eight alignments that take the site's height are removed and 19
// remain. faTop stays, while faLeft does not. Corner and centre kinds such as faLeftTop and
// faCenter are in both sets, so they leave both dimensions to the control.
const TKPControlAligns HeightSettableAligns =
    AllAligns - TKPControlAligns{TKPControlAlign::faLeft,        TKPControlAlign::faRight,
                                 TKPControlAlign::faLeftMost,    TKPControlAlign::faRightMost,
                                 TKPControlAlign::faClient,      TKPControlAlign::faClientLeft,
                                 TKPControlAlign::faClientRight, TKPControlAlign::faHeight};

// Run-time enumerations such as TKPControlStateType and TKPPagerStatusType get no names here.
void RegisterKPReportTypes() {
    // The initializer of a local static runs once, on the first call, so callers may repeat the
    // call freely. If it throws, the static stays uninitialized and the next call tries again.
    static const bool done = [] {
        // Each name must stand at the position of its value: "faClient" is the eighth entry, index
        // 7, as in the enumeration. A name left out or moved would shift the meaning of the ones
        // after it.
        RegisterEnum<TKPControlAlign>("TKPControlAlign",
                                      {"faNone",         "faLeft",       "faTop",        "faRight",
                                       "faBottom",       "faLeftMost",   "faRightMost",  "faClient",
                                       "faLeftTop",      "faRightTop",   "faLeftBottom", "faRightBottom",
                                       "faCenter",       "faCenterLeft", "faCenterTop",  "faCenterRight",
                                       "faCenterBottom", "faClientLeft", "faClientTop",  "faClientRight",
                                       "faClientBottom", "faHeight",     "faWidth",      "faLeftOnly",
                                       "faRightOnly",    "faTopOnly",    "faBottomOnly"});
        RegisterEnum<TKPTextAlignment>("TKPTextAlignment",
                                       {"taLeftJustify", "taRightJustify", "taCenter", "taJustify"});
        RegisterEnum<TKPTextLayout>("TKPTextLayout", {"tlTop", "tlCenter", "tlBottom", "tlJustify"});
        RegisterEnum<TKPControlAnchorsType>("TKPControlAnchorsType",
                                            {"fkLeft", "fkTop", "fkRight", "fkBottom"});
        RegisterEnum<TKPHoldStyle>("TKPHoldStyle",
                                   {"hsAsColumn", "hsHorizontally", "hsVertically", "hsRelatively",
                                    "hsCopyWidth", "hsCopyHeight", "hsCopySize"});
        RegisterEnum<TKPControlBehaviorType>("TKPControlBehaviorType", {"beSiteExpander"});
        RegisterEnum<TKPBorderSides>("TKPBorderSides", {"sdCustom", "sdNone", "sdAll"});
        RegisterEnum<TKPRealBoundsUnit>("TKPRealBoundsUnit", {"buNone", "buMilimeters", "buInches"});
        RegisterEnum<TKPImageArrange>("TKPImageArrange",
                                      {"baAligned", "baSidebySide", "baCenter", "baDistributed"});
        RegisterEnum<TKPDegradeDirection>("TKPDegradeDirection", {"ddNone", "ddHorizontal", "ddVertical"});
        RegisterEnum<TKPBandType>("TKPBandType", {"btHeader", "btTitle", "btColumnHeader", "btDetail",
                                                  "btColumnFooter", "btSummary", "btFooter"});
        RegisterEnum<TKPPageBreaking>("TKPPageBreaking", {"pbNone", "pbBeforePrint", "pbAfterPrint"});
        RegisterEnum<TKPCompletionType>("TKPCompletionType",
                                        {"ctNone", "ctFullPage", "ctMaxBands", "ctMinBands"});
        RegisterEnum<TKPBandOption>("TKPBandOption", {"boOptimisticPageBreak"});
        RegisterEnum<TKPDetailGridOrganization>("TKPDetailGridOrganization", {"goInRows", "goInColumns"});
        RegisterEnum<TKPFooterMeasuring>("TKPFooterMeasuring", {"fmNone", "fmAfterHeader", "fmBeforeDetail"});
        RegisterEnum<TKPRecordAction>("TKPRecordAction",
                                      {"raUseIt", "raIgnoreIt", "raUseAndRetain", "raBlankAndRetain"});
        RegisterEnum<TKPRecordRange>("TKPRecordRange",
                                     {"rrAllRecords", "rrCurrentOnly", "rrUntilEof", "rrNextN"});
        RegisterEnum<TKPReportState>("TKPReportState", {"rsAbout", "rsWriting", "rsClosing", "rsReady"});
        RegisterEnum<TKPPrintQuality>("TKPPrintQuality", {"pqFullFeature", "pqFixedOnly"});
        return true;
    }();
    (void)done;
}

} // namespace kp
