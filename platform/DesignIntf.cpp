// The designer's registries: palette pages, component editors and property editors.
#include "platform/DesignIntf.h"

#include "platform/SysUtils.h"

#include <algorithm>
#include <mutex>

namespace kp {

namespace {

// Keeps one process-wide set of registries behind a single mutex, which packages fill and a
// designer host queries. The queries copy names, classes or an editor factory out under the lock,
// so no caller holds a reference into the vectors. Editor lookups release the lock before running
// the factory, so an editor's constructor may itself use the registries. Component editors are
// found by walking up the class's ancestry, property editors by scanning back from the newest
// registration. The base editor classes supply neutral defaults for derived editors to override.
struct TPalettePage {
    std::string Name;
    std::vector<const TClassInfo *> Classes;
};

struct TPropertyEditorEntry {
    std::string PropertyType;
    const TClassInfo *ComponentClass;
    std::string PropertyName;
    TPropertyEditorClass EditorClass;

    // Identity of a registration, stricter than Fits: the class must be the same pointer, so
    // entries for a base class and for its descendant coexist. Both names ignore case.
    bool SameKey(const TPropertyEditorEntry &Other) const {
        return SameText(PropertyType, Other.PropertyType) && ComponentClass == Other.ComponentClass &&
               SameText(PropertyName, Other.PropertyName);
    }
    // An empty PropertyName and a null ComponentClass act as wildcards. A null Class fits only
    // entries without a class.
    bool Fits(const TPropInfo &Prop, const TClassInfo *Class) const {
        if (!SameText(PropertyType, Prop.TypeName))
            return false;
        if (!PropertyName.empty() && !SameText(PropertyName, Prop.Name))
            return false;
        return !ComponentClass || (Class && Class->InheritsFrom(ComponentClass));
    }
};

struct TDesignRegistry {
    // Not recursive: OnPalette and PageNamed therefore take the registry as a parameter and expect
    // the caller to hold the lock already.
    std::mutex Lock;
    std::vector<TPalettePage> Pages;
    std::vector<std::pair<const TClassInfo *, TComponentEditorClass>> ComponentEditors;
    std::vector<TPropertyEditorEntry> PropertyEditors;
};

// Built on the first call, so a registration made during static initialisation of another source
// file finds it ready.
TDesignRegistry &Registry() {
    static TDesignRegistry registry;
    return registry;
}

// Looks through all pages, not just the one being filled, which keeps a class from appearing twice
// on the palette.
bool OnPalette(const TDesignRegistry &R, const TClassInfo *Class) {
    return std::any_of(R.Pages.begin(), R.Pages.end(), [Class](const TPalettePage &p) {
        return std::find(p.Classes.begin(), p.Classes.end(), Class) != p.Classes.end();
    });
}

// Names are compared exactly, case included. The reference points into R.Pages and is invalid once
// another page is added.
TPalettePage &PageNamed(TDesignRegistry &R, const std::string &Name) {
    for (TPalettePage &p : R.Pages)
        if (p.Name == Name)
            return p;
    R.Pages.push_back({Name, {}});
    return R.Pages.back();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TComponentEditor

TComponentEditor::TComponentEditor(TComponent *AComponent, IDesigner *ADesigner)
    : FComponent(AComponent), FDesigner(ADesigner) {}

TComponentEditor::~TComponentEditor() = default;

// Goes through the virtual verb methods, so an editor that overrides only those gets its first
// verb on a double click.
void TComponentEditor::Edit() {
    if (GetVerbCount() > 0)
        ExecuteVerb(0);
}

void TComponentEditor::ExecuteVerb(int /*Index*/) {}

std::string TComponentEditor::GetVerb(int /*Index*/) {
    return {};
}

int TComponentEditor::GetVerbCount() {
    return 0;
}

// ---------------------------------------------------------------------------------------------
// TPropertyEditor

TPropertyEditor::TPropertyEditor(IDesigner *ADesigner, std::vector<TPersistent *> AComponents,
                                 const TPropInfo *AProp)
    : FDesigner(ADesigner), FComponents(std::move(AComponents)), FProp(AProp) {}

TPropertyEditor::~TPropertyEditor() = default;

TPersistent *TPropertyEditor::GetComponent(int Index) const {
    // Checked before the cast, since a negative index would become a huge size_t.
    if (Index < 0 || Index >= PropCount())
        throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
    return FComponents[static_cast<size_t>(Index)];
}

TPropertyAttributes TPropertyEditor::GetAttributes() {
    return {TPropertyAttribute::paRevertable};
}

void TPropertyEditor::GetValues(const TGetStrProc & /*Proc*/) {}

std::string TPropertyEditor::GetValue() {
    return {};
}

void TPropertyEditor::SetValue(const std::string & /*Value*/) {}

// Adds paMultiSelect to the base's set, matching SetValue, which writes to the whole selection.
TPropertyAttributes TStringProperty::GetAttributes() {
    return {TPropertyAttribute::paMultiSelect, TPropertyAttribute::paRevertable};
}

// Each component's class publishes the property itself: it is looked up on each by name.
std::string TStringProperty::GetValue() {
    return GetPropText(GetComponent(0), GetPropInfo()->Name);
}

void TStringProperty::SetValue(const std::string &Value) {
    for (int i = 0; i < PropCount(); ++i)
        SetPropText(GetComponent(i), GetPropInfo()->Name, Value);
}

// ---------------------------------------------------------------------------------------------
// Registration

void RegisterComponents(const std::string &Page, const std::vector<const TClassInfo *> &ComponentClasses) {
    TDesignRegistry &r = Registry();
    const std::lock_guard guard(r.Lock);
    TPalettePage &page = PageNamed(r, Page);
    // The page exists even if no class lands on it. Registering A and B on "One", then B and C on
    // "Two", leaves B on "One" and puts only C on "Two".
    for (const TClassInfo *c : ComponentClasses)
        if (c && !OnPalette(r, c))
            page.Classes.push_back(c);
}

void RegisterComponentEditor(const TClassInfo *ComponentClass, TComponentEditorClass EditorClass) {
    TDesignRegistry &r = Registry();
    const std::lock_guard guard(r.Lock);
    // Replaces in place, so a class has at most one entry and the first match is enough.
    for (auto &[c, editor] : r.ComponentEditors)
        if (c == ComponentClass) {
            editor = std::move(EditorClass);
            return;
        }
    r.ComponentEditors.emplace_back(ComponentClass, std::move(EditorClass));
}

void RegisterPropertyEditor(std::string_view PropertyType, const TClassInfo *ComponentClass,
                            std::string_view PropertyName, TPropertyEditorClass EditorClass) {
    TDesignRegistry &r = Registry();
    const std::lock_guard guard(r.Lock);
    TPropertyEditorEntry entry{std::string(PropertyType), ComponentClass, std::string(PropertyName),
                               std::move(EditorClass)};
    // Erasing and appending, rather than overwriting, makes a repeated registration the newest
    // one, so it is tried first in GetPropertyEditor.
    std::erase_if(r.PropertyEditors, [&](const TPropertyEditorEntry &e) { return e.SameKey(entry); });
    r.PropertyEditors.push_back(std::move(entry));
}

// ---------------------------------------------------------------------------------------------
// Queries

std::vector<std::string> GetPalettePages() {
    TDesignRegistry &r = Registry();
    const std::lock_guard guard(r.Lock);
    std::vector<std::string> names;
    for (const TPalettePage &p : r.Pages)
        names.push_back(p.Name);
    return names;
}

// An unknown page gives an empty list, just as a page without classes does.
std::vector<const TClassInfo *> GetPaletteComponents(std::string_view Page) {
    TDesignRegistry &r = Registry();
    const std::lock_guard guard(r.Lock);
    for (const TPalettePage &p : r.Pages)
        if (p.Name == Page)
            return p.Classes;
    return {};
}

std::unique_ptr<TComponentEditor> GetComponentEditor(TComponent *AComponent, IDesigner *ADesigner) {
    TComponentEditorClass editor;
    {
        TDesignRegistry &r = Registry();
        const std::lock_guard guard(r.Lock);
        // The ancestry is the outer loop, so nearness decides and not registration order: with
        // editors for a base and its child, a grandchild gets the child's. A null component skips
        // the loop, and an empty factory lets the walk go on to the parent.
        for (const TClassInfo *c = AComponent ? GetClassInfo(AComponent) : nullptr; c && !editor;
             c = c->Parent)
            for (const auto &[registered, editorClass] : r.ComponentEditors)
                if (registered == c)
                    editor = editorClass;
    }
    return editor ? editor(AComponent, ADesigner) : nullptr;
}

std::unique_ptr<TPropertyEditor> GetPropertyEditor(const std::vector<TPersistent *> &Components,
                                                   std::string_view PropertyName, IDesigner *ADesigner) {
    if (Components.empty())
        return nullptr;
    // The first component's property stands for the whole selection: its type and name are matched
    // against the entries, and it is handed to the editor.
    const TPropInfo *prop = GetPropInfo(Components.front(), PropertyName);
    if (!prop)
        return nullptr;
    std::vector<const TClassInfo *> classes;
    for (TPersistent *c : Components) {
        if (!GetPropInfo(c, PropertyName))
            return nullptr;
        classes.push_back(GetClassInfo(c));
    }
    // One entry must suit every selected class, so a mixed selection can only get an editor
    // registered for a shared ancestor or for any class.
    const auto fitsAll = [&](const TPropertyEditorEntry &e) {
        return std::all_of(classes.begin(), classes.end(),
                           [&](const TClassInfo *c) { return e.Fits(*prop, c); });
    };
    TPropertyEditorClass editor;
    {
        TDesignRegistry &r = Registry();
        const std::lock_guard guard(r.Lock);
        // Runs backwards so that a later registration overrides an earlier one that also fits,
        // even if the earlier one is more specific.
        for (auto e = r.PropertyEditors.rbegin(); e != r.PropertyEditors.rend() && !editor; ++e)
            if (fitsAll(*e))
                editor = e->EditorClass;
    }
    return editor ? editor(ADesigner, Components, prop) : nullptr;
}

std::vector<std::string> GetPropertyValueList(TPropertyEditor &Editor) {
    std::vector<std::string> values;
    Editor.GetValues([&values](const std::string &Value) { values.push_back(Value); });
    // The stable sort keeps values that differ only in case in the order the editor offered them.
    if (Editor.GetAttributes().Contains(TPropertyAttribute::paSortList))
        std::stable_sort(values.begin(), values.end(),
                         [](const std::string &a, const std::string &b) { return CompareText(a, b) < 0; });
    return values;
}

} // namespace kp
