// The texts the library shows to users: captions, hints, progress titles, error messages and filter
// names, each in a global UTF-8 string named LS_<name>Str. The texts come in four languages; at
// load time the language is chosen from the system locale, and a host may switch all of them with
// one of the loaders or overwrite any single one afterwards. Readers take a variable's value when
// they build a caption or message, so a change shows the next time one is built.
#pragma once

#include <string>

namespace kp {

extern std::string LS_PrintingInProgressStr;
extern std::string LS_FilterInProgressStr;
extern std::string LS_PreparingReportStr;
extern std::string LS_PrinterNotFoundStr;
extern std::string LS_NoPathToPrinterStr;
extern std::string LS_LoadDefaultConfigStr;
extern std::string LS_PrinterDriverErrorStr;
extern std::string LS_PageStr;
extern std::string LS_PrepareErrorStr;
extern std::string LS_PageBreakStr;
extern std::string LS_PageMendStr;
extern std::string LS_ReportEndStr;
extern std::string LS_FileNotFoundStr;
extern std::string LS_FileNameStr;
extern std::string LS_AllFileTypesStr;
extern std::string LS_LoadReportStr;
extern std::string LS_NotFoundStr;
extern std::string LS_WaitStr;
extern std::string LS_FinishedStr;
extern std::string LS_CancelStr;
extern std::string LS_CloseStr;
extern std::string LS_SaveStr;
extern std::string LS_SendStr;
extern std::string LS_PrintStr;
extern std::string LS_AboutTheStr;
extern std::string LS_PreviewStr;
extern std::string LS_OfStr;
extern std::string LS_ZoomStr;
extern std::string LS_FirstPageStr;
extern std::string LS_PriorPageStr;
extern std::string LS_NextPageStr;
extern std::string LS_LastPageStr;
extern std::string LS_EntirePageStr;
extern std::string LS_EntireWidthStr;
extern std::string LS_MultiplePagesStr;
extern std::string LS_ConfigPrinterStr;
extern std::string LS_SaveToFileStr;
extern std::string LS_SendToStr;
extern std::string LS_PrinterStr;
extern std::string LS_NameStr;
extern std::string LS_PrintToFileStr;
extern std::string LS_PrintInBackgroundStr;
extern std::string LS_SaveInBackground;
extern std::string LS_PageRangeStr;
extern std::string LS_RangeFromStr;
extern std::string LS_RangeToStr;
extern std::string LS_AllStr;
extern std::string LS_PagesStr;
extern std::string LS_SelectionStr;
extern std::string LS_CopiesStr;
extern std::string LS_NumberOfCopiesStr;
extern std::string LS_OkStr;
extern std::string LS_DivideScreenStr;
extern std::string LS_InvalidNameStr;
extern std::string LS_DuplicateNameStr;
extern std::string LS_UseFilterStr;
extern std::string LS_WebPageStr;
extern std::string LS_RichFormatStr;
extern std::string LS_PDFFormatStr;
extern std::string LS_XLSFormatStr;
extern std::string LS_AtStr;
extern std::string LS_FormStr;
extern std::string LS_DefaultStr;
extern std::string LS_ColsStr;
extern std::string LS_ZoomInStr;
extern std::string LS_ZoomOutStr;
extern std::string LS_CopyStr;
extern std::string LS_EditStr;
extern std::string LS_FindCaptionStr;
extern std::string LS_TextToFindStr;
extern std::string LS_FindNextStr;
extern std::string LS_WholeWordsStr;
extern std::string LS_MatchCaseStr;
extern std::string LS_DirectionUpStr;
extern std::string LS_DirectionDownStr;
extern std::string LS_DirectionCaptionStr;

// Each loader assigns all texts of its language, in the order above.
void LoadEnglishStrings();
void LoadPortugueseStrings();
void LoadFrenchStrings();
void LoadSpanishStrings();

// Loads the language of the system locale: the first of LC_ALL, LC_MESSAGES and LANG that is set
// and not empty names it; Portuguese, French and Spanish have their own texts, every other
// language (and no locale at all) gets English. Start-up runs it.
void DetectLocale();

// Start-up: the system locale's texts (KPStartup runs it). The texts are released with the
// variables themselves.
void StartKPConsts();

} // namespace kp
