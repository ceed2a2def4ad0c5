// The registration routine: which classes go on the palette, in palette order, and which editors
// the designer attaches to what.
#include "design/KPReg.h"

#include "controls/KPBarcode.h"
#include "controls/KPRichText.h"
#include "design/KPDesign.h"
#include "engine/KPReport.h"
#include "filters/KPDraftFilter.h"
#include "filters/KPHTMLFilter.h"
#include "filters/KPPDFFilter.h"
#include "filters/KPRichFilter.h"
#include "filters/KPXLSFilter.h"
#include "foundation/KPGraphicStorage.h"
#include "parser/KPParser.h"
#include "platform/DesignIntf.h"
#include "platform/SysUtils.h"
#include "platform/TypInfo.h"
#include "preview/KPPreview.h"
#include "preview/KPPreviewForm.h"
#include "preview/KPPrintDialog.h"
#include "preview/KPSaveDialog.h"

#include <typeinfo>
#include <vector>

namespace kp {

// Registers the library with the form designer through a single call. Register first lets the
// units register their classes, then turns the component types into class records, puts those on
// the palette page and attaches the component and property editors. That order is required:
// ClassOf finds a type only after its unit has registered it, and throws otherwise.
const std::string KPPackageDescription = "TavrelReport VCL Library";
const std::string KPPalettePage = "Tavrel Report";

namespace {

// Every unit whose classes the palette shows registers them first.
void RegisterLibraryClasses() {
    RegisterKPGraphicStorageClasses();
    RegisterKPReportClasses();
    RegisterKPBarcodeClasses();
    RegisterKPRichTextClasses();
    RegisterKPPreviewClasses();
    RegisterKPParserClasses();
    RegisterKPDraftFilterClasses();
    RegisterKPRichFilterClasses();
    RegisterKPHTMLFilterClasses();
    RegisterKPPDFFilterClasses();
    RegisterKPXLSFilterClasses();
    RegisterKPPreviewFormClasses();
    RegisterKPPrintDialogClasses();
    RegisterKPSaveDialogClasses();
}

// Looks the class up by its C++ type, so a forgotten registration shows up as an exception here
// rather than as a null entry on the palette. The name in the message is the compiler's own
// spelling of the type, which may be mangled.
template <typename T> const TClassInfo *ClassOf() {
    const TClassInfo *info = FindClassInfo(typeid(T));
    if (!info)
        throw EClassNotFound(std::string("Class ") + typeid(T).name() + " not registered");
    return info;
}

template <typename... T> std::vector<const TClassInfo *> ClassesOf() {
    // A braced list is evaluated from left to right, so the vector keeps the order of the template
    // arguments, which is the palette order.
    return {ClassOf<T>()...};
}

} // namespace

void Register() {
    RegisterLibraryClasses();
    // The class list is complete before RegisterComponents is entered, so one unregistered type
    // stops the whole call and no component from the list is placed.
    RegisterComponents(KPPalettePage,
                       ClassesOf<TKPReport, TKPBand, TKPDetailGrid, TKPGroup, TKPSubDetail, TKPLabel,
                                 TKPAngleLabel, TKPDBText, TKPMemo, TKPDBMemo, TKPRichText, TKPDBRichText,
                                 TKPImage, TKPDBImage, TKPSystemInfo, TKPDraw, TKPPanel, TKPDBResult,
                                 TKPBarcode, TKPDBBarcode, TKPPreview, TKPExpressionParser, TKPDraftFilter,
                                 TKPRichFilter, TKPHTMLFilter, TKPPDFFilter, TKPXLSFilter, TKPPreviewSetup,
                                 TKPGraphicStorage, TKPPrintDialogSetup, TKPSaveDialogSetup>());
    RegisterComponentEditor(ClassOf<TKPReport>(), ComponentEditorClass<TKPReportDesigner>());
    // The null class ties this editor to the property name alone, whatever component has it. The
    // next one is limited to TKPCustomGroup.
    RegisterPropertyEditor("TKPDataFieldProperty", nullptr, "DataField",
                           PropertyEditorClass<TKPDataFieldEditor>());
    RegisterPropertyEditor("TKPDataFieldsProperty", ClassOf<TKPCustomGroup>(), "DataFields",
                           PropertyEditorClass<TKPDataFieldsEditor>());
}

} // namespace kp
