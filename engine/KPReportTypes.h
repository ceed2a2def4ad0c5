// The engine's shared vocabulary: the enumerations, sets and event types that report controls,
// sites, bands, pagers and the report use between them. Kept apart from the classes so that every
// engine header can include it without the others. The value order of each enumeration is the
// order of its form-file names and must not change: stored reports rely on it.
#pragma once

#include "platform/Classes.h"

#include <functional>
#include <string>

namespace kp {

// Placement of a control inside its parent site (27 kinds; the site's aligner places them).
enum class TKPControlAlign {
    faNone,
    faLeft,
    faTop,
    faRight,
    faBottom,
    faLeftMost,
    faRightMost,
    faClient,
    faLeftTop,
    faRightTop,
    faLeftBottom,
    faRightBottom,
    faCenter,
    faCenterLeft,
    faCenterTop,
    faCenterRight,
    faCenterBottom,
    faClientLeft,
    faClientTop,
    faClientRight,
    faClientBottom,
    faHeight,
    faWidth,
    faLeftOnly,
    faRightOnly,
    faTopOnly,
    faBottomOnly
};
using TKPControlAligns = TSet<TKPControlAlign>;

// The alignments that leave a control's width (height) to the control; the others take the
// site's width (height).
extern const TKPControlAligns WidthSettableAligns;
extern const TKPControlAligns HeightSettableAligns;

enum class TKPTextAlignment { taLeftJustify, taRightJustify, taCenter, taJustify };
enum class TKPTextLayout { tlTop, tlCenter, tlBottom, tlJustify };

enum class TKPControlAnchorsType { fkLeft, fkTop, fkRight, fkBottom };
using TKPControlAnchors = TSet<TKPControlAnchorsType>;

enum class TKPHoldStyle {
    hsAsColumn,
    hsHorizontally,
    hsVertically,
    hsRelatively,
    hsCopyWidth,
    hsCopyHeight,
    hsCopySize
};

// Re-entrance flags of a control, each set for the length of one operation.
enum class TKPControlStateType {
    stPrinting,
    stAligningControls,
    stAdjustingHoldeds,
    stAdjustingBounds,
    stExpandingParent,
    stRestoringBounds,
    stMeasuringHeights
};
using TKPControlState = TSet<TKPControlStateType>;

enum class TKPAutoSizeDirType { asWidthDir, asHeightDir };
using TKPAutoSizeDirSet = TSet<TKPAutoSizeDirType>;

enum class TKPControlBehaviorType { beSiteExpander };
using TKPControlBehavior = TSet<TKPControlBehaviorType>;

// Property objects.
enum class TKPBorderSides { sdCustom, sdNone, sdAll };
enum class TKPRealBoundsUnit { buNone, buMilimeters, buInches }; // "buMilimeters" as stored reports spell it
enum class TKPImageArrange { baAligned, baSidebySide, baCenter, baDistributed };
enum class TKPDegradeDirection { ddNone, ddHorizontal, ddVertical };

// Bands and pagers.
enum class TKPBandType { btHeader, btTitle, btColumnHeader, btDetail, btColumnFooter, btSummary, btFooter };
using TKPAllowedBands = TSet<TKPBandType>;
enum class TKPPageBreaking { pbNone, pbBeforePrint, pbAfterPrint };
enum class TKPCompletionType { ctNone, ctFullPage, ctMaxBands, ctMinBands };
enum class TKPBandOption { boOptimisticPageBreak };
using TKPBandOptions = TSet<TKPBandOption>;
enum class TKPDetailGridOrganization { goInRows, goInColumns };
enum class TKPFooterMeasuring { fmNone, fmAfterHeader, fmBeforeDetail };
enum class TKPPagerStatusType { psCompleting };
using TKPPagerStatus = TSet<TKPPagerStatusType>;
enum class TKPPrintBandResults { brNoBands, brPrinted, brStackExit };

// Data traversal.
enum class TKPRecordAction { raUseIt, raIgnoreIt, raUseAndRetain, raBlankAndRetain };
enum class TKPRecordRange { rrAllRecords, rrCurrentOnly, rrUntilEof, rrNextN };

// The report.
enum class TKPReportState { rsAbout, rsWriting, rsClosing, rsReady };
enum class TKPPrintQuality { pqFullFeature, pqFixedOnly };

// Events shared by the controls. Parameters the Parts pass by var are references.
using TKPBeforePrintEvent = std::function<void(TObject *Sender, bool &PrintIt)>;
using TKPBeforeTextEvent = std::function<void(TObject *Sender, std::string &Text, bool &PrintIt)>;
using TKPAfterPrintEvent = std::function<void(TObject *Sender)>;

// Data traversal events.
using TKPOnDataCountEvent = std::function<void(TObject *Sender, int &DataCount)>;
using TKPOnDataRecordEvent =
    std::function<void(TObject *Sender, int RecNo, int CopyNo, bool &Eof, TKPRecordAction &RecordAction)>;
using TKPOnNeedDataEvent = std::function<void(TObject *Sender, bool &MoreData)>;
using TKPOnGetBreakEvent = std::function<void(TObject *Sender, bool &BreakIt)>;

// Registers the names of the enumerations above with the class registry (form files, editors).
void RegisterKPReportTypes();

} // namespace kp
