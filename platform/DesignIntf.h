// The form designer's services, as far as a component package uses them: the palette pages with
// their component classes, component editors (the verbs of a component's context menu and what a
// double click runs) and property editors (the value list of a property in the object inspector).
// A package's registration routine fills these registries; a designer host, and the tests that
// stand in for one, query them. Nothing here draws the designer itself.
#pragma once

#include "Classes.h"
#include "TypInfo.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kp {

// The form designer that hosts an editor. Editors carry it for the designer's own calls; the
// registries never look into it.
class IDesigner {
public:
    virtual ~IDesigner() = default;
};

// The editor of one component: verbs for its context menu, and Edit for a double click.
class TComponentEditor : public TObject {
public:
    TComponentEditor(TComponent *AComponent, IDesigner *ADesigner);
    ~TComponentEditor() override;

    TComponent *GetComponent() const { return FComponent; }
    IDesigner *GetDesigner() const { return FDesigner; }

    // A double click: the first verb, when there is one.
    virtual void Edit();
    virtual void ExecuteVerb(int Index);
    // The text of a verb; "-" is a separator line of the menu.
    virtual std::string GetVerb(int Index);
    virtual int GetVerbCount();

private:
    TComponent *FComponent;
    IDesigner *FDesigner;
};

enum class TPropertyAttribute {
    paValueList,
    paSubProperties,
    paDialog,
    paMultiSelect,
    paAutoUpdate,
    paSortList,
    paReadOnly,
    paRevertable
};
using TPropertyAttributes = TSet<TPropertyAttribute>;
using TGetStrProc = std::function<void(const std::string &Value)>;

// The editor of one published property of the selected components (all of which have it).
class TPropertyEditor : public TObject {
public:
    TPropertyEditor(IDesigner *ADesigner, std::vector<TPersistent *> AComponents, const TPropInfo *AProp);
    ~TPropertyEditor() override;

    IDesigner *GetDesigner() const { return FDesigner; }
    int PropCount() const { return static_cast<int>(FComponents.size()); }
    // The Index-th selected component (EListError out of range).
    TPersistent *GetComponent(int Index) const;
    const TPropInfo *GetPropInfo() const { return FProp; }

    virtual TPropertyAttributes GetAttributes();
    // Calls Proc with each value the list offers.
    virtual void GetValues(const TGetStrProc &Proc);
    // The value as the inspector shows it (the first component's), and a value typed there (given
    // to every selected component).
    virtual std::string GetValue();
    virtual void SetValue(const std::string &Value);

private:
    IDesigner *FDesigner;
    std::vector<TPersistent *> FComponents;
    const TPropInfo *FProp;
};

// A string property, shown and typed as its text.
class TStringProperty : public TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;

    TPropertyAttributes GetAttributes() override;
    std::string GetValue() override;
    void SetValue(const std::string &Value) override;
};

// Editor classes: what makes an editor for the component or the selection.
using TComponentEditorClass =
    std::function<std::unique_ptr<TComponentEditor>(TComponent *AComponent, IDesigner *ADesigner)>;
using TPropertyEditorClass = std::function<std::unique_ptr<TPropertyEditor>(
    IDesigner *ADesigner, std::vector<TPersistent *> AComponents, const TPropInfo *AProp)>;

template <typename E> TComponentEditorClass ComponentEditorClass() {
    return [](TComponent *AComponent, IDesigner *ADesigner) -> std::unique_ptr<TComponentEditor> {
        return std::make_unique<E>(AComponent, ADesigner);
    };
}
template <typename E> TPropertyEditorClass PropertyEditorClass() {
    return [](IDesigner *ADesigner, std::vector<TPersistent *> AComponents,
              const TPropInfo *AProp) -> std::unique_ptr<TPropertyEditor> {
        return std::make_unique<E>(ADesigner, std::move(AComponents), AProp);
    };
}

// Registration, as a package's registration routine calls it. Registering again what is
// registered already changes nothing (a class stays where it was first placed) or replaces the
// earlier editor, so loading a package twice leaves the registries as once.
void RegisterComponents(const std::string &Page, const std::vector<const TClassInfo *> &ComponentClasses);
void RegisterComponentEditor(const TClassInfo *ComponentClass, TComponentEditorClass EditorClass);
// For properties whose type is named PropertyType, on components of ComponentClass or a class
// derived from it (nullptr: any class), named PropertyName (empty: any name).
void RegisterPropertyEditor(std::string_view PropertyType, const TClassInfo *ComponentClass,
                            std::string_view PropertyName, TPropertyEditorClass EditorClass);

// Queries of the designer host. Pages in the order they were first named, classes in the order
// they were placed.
std::vector<std::string> GetPalettePages();
std::vector<const TClassInfo *> GetPaletteComponents(std::string_view Page);
// The editor registered for the component's class or its nearest registered ancestor; nullptr
// when there is none.
std::unique_ptr<TComponentEditor> GetComponentEditor(TComponent *AComponent, IDesigner *ADesigner);
// The editor of the named property of the selection (the first component's property), the one
// registered last among those that fit; nullptr when none fits or a component lacks the property.
std::unique_ptr<TPropertyEditor> GetPropertyEditor(const std::vector<TPersistent *> &Components,
                                                   std::string_view PropertyName, IDesigner *ADesigner);
// The value list the inspector shows for an editor: its values, sorted (ignoring case) when its
// attributes ask for paSortList.
std::vector<std::string> GetPropertyValueList(TPropertyEditor &Editor);

} // namespace kp
