// The design-time editors of the library: the report's component editor (its context menu shows
// the about box and previews the report; a double click previews it), and the value-list property
// editors of the data-field properties, which offer the field names of the data set behind the
// edited component, and of the paper sizes. The registration routine attaches them to the
// designer.
#pragma once

#include "platform/Classes.h"
#include "platform/DB.h"
#include "platform/DesignIntf.h"

#include <string>

namespace kp {

class TKPReport;

class TKPReportDesigner : public TComponentEditor {
public:
    TKPReportDesigner(TComponent *AComponent, IDesigner *ADesigner);
    ~TKPReportDesigner() override;

    // Prepares the report and shows it in the preview window, then repaints the designed form.
    void Edit() override;
    void ExecuteVerb(int Index) override;
    std::string GetVerb(int Index) override;
    int GetVerbCount() override;
    virtual void ShowAboutBox();

    TKPReport *GetReport() const { return FReport; }

private:
    TKPReport *FReport;
};

// A string property whose value the user picks from a list (any other text may be typed).
class TKPListEditor : public TStringProperty {
public:
    using TStringProperty::TStringProperty;

    TPropertyAttributes GetAttributes() override;
    void GetValues(const TGetStrProc &Proc) override;
    virtual void GetValueList(TStrings *List) = 0;
};

// The field names of the data set behind the data source the derived editor finds.
class TKPDataEditor : public TKPListEditor {
public:
    using TKPListEditor::TKPListEditor;

    void GetValueList(TStrings *List) override;
    virtual TDataSource *GetDataSource() = 0;
};

// DataField of any component: the data source is the component's own DataSource property.
class TKPDataFieldEditor : public TKPDataEditor {
public:
    using TKPDataEditor::TKPDataEditor;

    TDataSource *GetDataSource() override;
};

// DataFields of a group: the data source of the nearest data-traversing parent.
class TKPDataFieldsEditor : public TKPDataEditor {
public:
    using TKPDataEditor::TKPDataEditor;

    TDataSource *GetDataSource() override;
};

// The paper-size descriptions, emulated sizes marked with "*". Not registered.
class TKPPaperSizeEditor : public TKPListEditor {
public:
    using TKPListEditor::TKPListEditor;

    void GetValueList(TStrings *List) override;
};

// The value of the component's published class property "DataSource" when the component has one:
// nullptr when it has no such property or it holds nothing; EInvalidCast when it holds an object of
// another class.
TDataSource *GetDataSourceProperty(TPersistent *Component);

} // namespace kp
