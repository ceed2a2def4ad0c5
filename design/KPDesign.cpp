// The report's component editor and the value-list property editors.
#include "design/KPDesign.h"

#include "design/KPAbout.h"
#include "engine/KPReport.h"
#include "foundation/KPConsts.h"
#include "foundation/KPTypes.h"
#include "platform/TypInfo.h"

#include <memory>

namespace kp {

// ---------------------------------------------------------------------------------------------
// TKPReportDesigner

TKPReportDesigner::TKPReportDesigner(TComponent *AComponent, IDesigner *ADesigner)
    : TComponentEditor(AComponent, ADesigner), FReport(dynamic_cast<TKPReport *>(AComponent)) {}

TKPReportDesigner::~TKPReportDesigner() = default;

// FReport is null when the edited component is not a TKPReport, because the constructor's cast
// fails; the editor then does nothing.
void TKPReportDesigner::Edit() {
    if (!FReport)
        return;
    FReport->Preview();
    // An owner that is missing or is not a control is skipped.
    if (auto *form = dynamic_cast<TControl *>(FReport->GetOwner()))
        form->Invalidate();
}

// The indices must agree with GetVerb and GetVerbCount: 0 is the about box, 1 the separator line,
// 2 the preview. Index 1 and unknown indices do nothing.
void TKPReportDesigner::ExecuteVerb(int Index) {
    if (Index == 0)
        ShowAboutBox();
    else if (Index == 2)
        Edit();
}

std::string TKPReportDesigner::GetVerb(int Index) {
    switch (Index) {
    case 0:
        return LS_AboutTheStr + " " + KPAboutProductName + "...";
    case 1:
        return "-";
    case 2:
        return LS_PreviewStr;
    default:
        return {};
    }
}

int TKPReportDesigner::GetVerbCount() {
    return 3;
}

void TKPReportDesigner::ShowAboutBox() {
    // Created without an owner, so the unique_ptr alone frees the box once ShowModal returns.
    const std::unique_ptr<TfrmKPAbout> box(Create<TfrmKPAbout>(nullptr));
    box->ShowModal();
}

// ---------------------------------------------------------------------------------------------
// The list editors

TPropertyAttributes TKPListEditor::GetAttributes() {
    return {TPropertyAttribute::paValueList, TPropertyAttribute::paMultiSelect,
            TPropertyAttribute::paSortList};
}

// The derived class fills a temporary list, which is then passed on string by string. The list is
// not sorted here; paSortList leaves that to the designer.
void TKPListEditor::GetValues(const TGetStrProc &Proc) {
    const auto list = std::make_unique<TStringList>();
    GetValueList(list.get());
    for (int i = 0; i < list->Count(); ++i)
        Proc(list->Get(i));
}

void TKPDataEditor::GetValueList(TStrings *List) {
    // Without a data source, or with one that has no data set, the list stays empty and the user
    // can still type a name.
    const TDataSource *source = GetDataSource();
    if (TDataSet *set = source ? source->GetDataSet() : nullptr)
        set->GetFieldNames(List);
}

TDataSource *GetDataSourceProperty(TPersistent *Component) {
    const TPropInfo *prop = GetPropInfo(Component, "DataSource");
    // A property of another kind, or one without an object getter, is treated like a missing one.
    if (!prop || prop->Kind != TTypeKind::tkClass || !prop->GetObject)
        return nullptr;
    TObject *value = prop->GetObject(Component);
    if (!value)
        return nullptr;
    // A filled property of the wrong class is an error, unlike an empty one, which returned
    // nullptr above.
    auto *source = dynamic_cast<TDataSource *>(value);
    if (!source)
        throw EInvalidCast("Invalid class typecast");
    return source;
}

TDataSource *TKPDataFieldEditor::GetDataSource() {
    // With several components selected, the first one decides which field names are offered.
    return GetDataSourceProperty(GetComponent(0));
}

TDataSource *TKPDataFieldsEditor::GetDataSource() {
    // Each step may come up empty: the component may not be a library control, or may have no
    // skipper above it. Either way the result is nullptr and the list is empty.
    const auto *control = dynamic_cast<TKPCustomControl *>(GetComponent(0));
    const TKPCustomSkipper *skipper = control ? control->FindParentSkipper() : nullptr;
    return skipper ? skipper->GetDataSource() : nullptr;
}

void TKPPaperSizeEditor::GetValueList(TStrings *List) {
    for (const TKPPaperInfo &paper : PaperInfoArray)
        List->Add(std::string(paper.Description) + (paper.Emulated ? "*" : ""));
}

} // namespace kp
