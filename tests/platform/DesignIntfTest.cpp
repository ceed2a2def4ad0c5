// The designer's registries: palette pages in the order first named with their classes placed
// once, component editors found through the nearest registered ancestor, property editors chosen
// by type, class and name with the latest registration winning, the value list sorted only when
// the editor asks for it, and the string property's value read from the first component and
// written to all.
#include "platform/DesignIntf.h"

#include "platform/Classes.h"
#include "platform/SysUtils.h"
#include "platform/TypInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace kp {
namespace {

using V = std::vector<std::string>;

// Components with a string property of their own; unrelated classes for each Tag.
template <int Tag> class TCoded : public TComponent {
public:
    using TComponent::TComponent;
    const std::string &GetCode() const { return FCode; }
    void SetCode(const std::string &Value) { FCode = Value; }

private:
    std::string FCode;
};
// TPart and TOtherPart stem from different TCoded instantiations, so neither is an ancestor of the
// other and TComponent is their nearest common base. Tests that mix the two in one selection
// depend on this.
class TPart : public TCoded<1> {
public:
    using TCoded::TCoded;
};
class TSpecialPart : public TPart {
public:
    using TPart::TPart;
};
// Stays without a component editor of its own, so a lookup for it has to climb to TPart.
class TPlainPart : public TPart {
public:
    using TPart::TPart;
};
class TOtherPart : public TCoded<2> {
public:
    using TCoded::TCoded;
};

// SetUp calls this before each test, but the function-local static runs the lambda on the first
// call only, so the class names are registered once per process.
void RegisterParts() {
    static const bool done = [] {
        // TCoded is not registered: TComponent is named as the parent, and Code is published on
        // the part class itself. TPart comes before the two classes that name it as their parent.
        RegisterClass<TPart, TComponent>("TDesignIntfPart")
            .Factory()
            .String("Code", &TPart::GetCode, &TPart::SetCode)
            .TypeName("TDesignIntfCode");
        RegisterClass<TSpecialPart, TPart>("TDesignIntfSpecialPart").Factory();
        RegisterClass<TPlainPart, TPart>("TDesignIntfPlainPart").Factory();
        // Code carries the same type name here as on TPart, so a property editor registered for
        // that type alone can match both unrelated classes.
        RegisterClass<TOtherPart, TComponent>("TDesignIntfOtherPart")
            .Factory()
            .String("Code", &TOtherPart::GetCode, &TOtherPart::SetCode)
            .TypeName("TDesignIntfCode");
        return true;
    }();
    (void)done;
}

// Looks the class up by its registered name, so RegisterParts must have run first.
const TClassInfo *Part() {
    return FindClassInfo("TDesignIntfPart");
}
const TClassInfo *SpecialPart() {
    return FindClassInfo("TDesignIntfSpecialPart");
}

// An editor with two verbs that records what it runs.
class TPartEditor : public TComponentEditor {
public:
    using TComponentEditor::TComponentEditor;
    int GetVerbCount() override { return 2; }
    std::string GetVerb(int Index) override { return "Verb" + IntToStr(Index); }
    void ExecuteVerb(int Index) override { Ran.push_back(Index); }
    // Verb indexes in the order they were executed.
    std::vector<int> Ran;
};
// Adds no behaviour; its distinct dynamic type lets a test tell by dynamic_cast which registration
// was used.
class TSpecialEditor : public TPartEditor {
public:
    using TPartEditor::TPartEditor;
};

// A list editor named by what it offers.
template <int Tag> class TCodeEditor : public TStringProperty {
public:
    using TStringProperty::TStringProperty;
    TPropertyAttributes GetAttributes() override {
        // Starts from the inherited set, so that switching sorting on adds one attribute and keeps
        // the string property's own.
        TPropertyAttributes a = TStringProperty::GetAttributes();
        if (Sorted)
            a.Include(TPropertyAttribute::paSortList);
        return a;
    }
    void GetValues(const TGetStrProc &Proc) override {
        // The order given is deliberately unsorted, and it differs from the sorted result whether
        // or not letter case counts.
        for (const char *v : {"beta", "Alpha", "gamma"})
            Proc(v);
    }
    static constexpr int Id = Tag;
    // One flag per Tag, shared by all editors of that instantiation and kept between tests, so a
    // test sets it before relying on it.
    inline static bool Sorted = false;
};

// An empty pointer gives false, since dynamic_cast of null is null. Editors with different tags
// are unrelated types and never pass for one another.
template <int Tag> bool Is(const std::unique_ptr<TPropertyEditor> &Editor) {
    return dynamic_cast<TCodeEditor<Tag> *>(Editor.get()) != nullptr;
}

class DesignIntfTest : public testing::Test {
protected:
    void SetUp() override { RegisterParts(); }
    TComponent Owner{nullptr};
};

TEST_F(DesignIntfTest, PalettePagesKeepTheirOrderAndPlaceAClassOnce) {
    // The null entry is skipped: the page ends up holding TPart alone.
    RegisterComponents("DesignIntf One", {Part(), nullptr});
    // TPart already sits on the first page, so only TSpecialPart is placed here. The next call
    // names the first page again, which neither moves that page nor takes TSpecialPart away from
    // this one.
    RegisterComponents("DesignIntf Two", {SpecialPart(), Part()});
    RegisterComponents("DesignIntf One", {SpecialPart()});
    const V pages = GetPalettePages();
    // The pages are searched by name rather than by index, so pages registered elsewhere in the
    // process do not disturb the check.
    const auto one = std::find(pages.begin(), pages.end(), "DesignIntf One");
    const auto two = std::find(pages.begin(), pages.end(), "DesignIntf Two");
    ASSERT_NE(one, pages.end());
    ASSERT_NE(two, pages.end());
    EXPECT_LT(one, two);
    EXPECT_EQ(GetPaletteComponents("DesignIntf One"), (std::vector<const TClassInfo *>{Part()}));
    EXPECT_EQ(GetPaletteComponents("DesignIntf Two"), (std::vector<const TClassInfo *>{SpecialPart()}));
    EXPECT_TRUE(GetPaletteComponents("DesignIntf Three").empty());
}

TEST_F(DesignIntfTest, AComponentEditorServesDerivedClassesWithoutOneOfTheirOwn) {
    RegisterComponentEditor(Part(), ComponentEditorClass<TPartEditor>());
    RegisterComponentEditor(SpecialPart(), ComponentEditorClass<TSpecialEditor>());
    auto *plain = Create<TPlainPart>(&Owner);
    // TPlainPart has no registration, so its parent TPart supplies the editor. The sibling
    // TSpecialPart's editor must not be picked, although it was registered later.
    const auto editor = GetComponentEditor(plain, nullptr);
    ASSERT_NE(dynamic_cast<TPartEditor *>(editor.get()), nullptr);
    EXPECT_EQ(dynamic_cast<TSpecialEditor *>(editor.get()), nullptr);
    EXPECT_EQ(editor->GetComponent(), plain);
    EXPECT_NE(dynamic_cast<TSpecialEditor *>(GetComponentEditor(Create<TSpecialPart>(&Owner), nullptr).get()),
              nullptr);
    // No ancestor of TOtherPart has an editor registered here, so the result is null, as it is for
    // a null component.
    EXPECT_EQ(GetComponentEditor(Create<TOtherPart>(&Owner), nullptr), nullptr);
    EXPECT_EQ(GetComponentEditor(nullptr, nullptr), nullptr);
}

TEST_F(DesignIntfTest, ADoubleClickRunsTheFirstVerb) {
    auto *part = Create<TPart>(&Owner);
    TPartEditor editor(part, nullptr);
    // Edit reaches the overridden ExecuteVerb with index 0; the second verb is not run.
    editor.Edit();
    EXPECT_EQ(editor.Ran, std::vector<int>{0});
    TComponentEditor plain(part, nullptr);
    plain.Edit(); // no verbs: nothing
    EXPECT_EQ(plain.GetVerbCount(), 0);
    EXPECT_EQ(plain.GetVerb(0), "");
}

TEST_F(DesignIntfTest, PropertyEditorsAreChosenByTypeClassAndNameLatestFirst) {
    auto *part = Create<TPart>(&Owner);
    auto *special = Create<TSpecialPart>(&Owner);
    auto *other = Create<TOtherPart>(&Owner);
    // A null class and an empty name leave both open, so this entry fits a property of this type
    // on whichever component has it.
    RegisterPropertyEditor("TDesignIntfCode", nullptr, "", PropertyEditorClass<TCodeEditor<1>>());
    EXPECT_TRUE(Is<1>(GetPropertyEditor({other}, "Code", nullptr)));
    // The type name differs from the registered one in letter case and still matches. The entry
    // covers TPart and its descendants, which is why TSpecialPart gets editor 2 below while
    // TOtherPart keeps editor 1.
    RegisterPropertyEditor("tdesignintfcode", Part(), "Code", PropertyEditorClass<TCodeEditor<2>>());
    EXPECT_TRUE(Is<2>(GetPropertyEditor({part}, "Code", nullptr)));
    EXPECT_TRUE(Is<2>(GetPropertyEditor({special}, "code", nullptr)));
    EXPECT_TRUE(Is<1>(GetPropertyEditor({other}, "Code", nullptr)));
    // A selection takes the editor that fits every component.
    EXPECT_TRUE(Is<1>(GetPropertyEditor({part, other}, "Code", nullptr)));
    // This is the newest entry and names the closest class, but its property name is "Other", so a
    // lookup of "Code" passes over it and still finds editor 2.
    RegisterPropertyEditor("TDesignIntfCode", SpecialPart(), "Other", PropertyEditorClass<TCodeEditor<3>>());
    EXPECT_TRUE(Is<2>(GetPropertyEditor({special}, "Code", nullptr)));
    // Registering the same key again replaces the editor.
    RegisterPropertyEditor("TDesignIntfCode", Part(), "Code", PropertyEditorClass<TCodeEditor<4>>());
    EXPECT_TRUE(Is<4>(GetPropertyEditor({part}, "Code", nullptr)));
    EXPECT_EQ(GetPropertyEditor({part}, "Name", nullptr), nullptr);
    // Owner is a bare TComponent with no Code property, so the selection as a whole has no editor.
    EXPECT_EQ(GetPropertyEditor({part, &Owner}, "Code", nullptr), nullptr);
}

TEST_F(DesignIntfTest, TheValueListIsSortedOnlyWhenTheEditorAsks) {
    auto *part = Create<TPart>(&Owner);
    // Built directly, so the outcome does not depend on which property editors other tests have
    // registered.
    TCodeEditor<5> editor(nullptr, {part}, GetPropInfo(part, "Code"));
    TCodeEditor<5>::Sorted = false;
    EXPECT_EQ(GetPropertyValueList(editor), (V{"beta", "Alpha", "gamma"}));
    TCodeEditor<5>::Sorted = true;
    EXPECT_EQ(GetPropertyValueList(editor), (V{"Alpha", "beta", "gamma"}));
}

TEST_F(DesignIntfTest, AStringPropertyShowsTheFirstValueAndSetsEveryComponent) {
    auto *part = Create<TPart>(&Owner);
    auto *other = Create<TOtherPart>(&Owner);
    part->SetCode("P1");
    other->SetCode("O1");
    // The property info comes from the first component only, yet the second belongs to an
    // unrelated class with accessors of its own, and the write below has to reach it too.
    TStringProperty editor(nullptr, {part, other}, GetPropInfo(part, "Code"));
    EXPECT_EQ(editor.GetAttributes(),
              (TPropertyAttributes{TPropertyAttribute::paMultiSelect, TPropertyAttribute::paRevertable}));
    EXPECT_EQ(editor.PropCount(), 2);
    EXPECT_EQ(editor.GetComponent(1), other);
    // Two components give the valid indexes 0 and 1; index 2 is the first one out of range and
    // throws.
    EXPECT_THROW(editor.GetComponent(2), EListError);
    EXPECT_EQ(editor.GetValue(), "P1");
    editor.SetValue("X");
    EXPECT_EQ(part->GetCode(), "X");
    EXPECT_EQ(other->GetCode(), "X");
}

} // namespace
} // namespace kp
