// The class registry and published properties: class look-up and class tests, the registration
// builder's kinds and defaults, and reading and writing properties as text and as variants.
#include "platform/TypInfo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace kp;

namespace {

// The name list in RegisterRttiClasses must keep this order: names stand for ordinals there, so
// rsCircle is 0 and rsTriangle is 2.
enum class TRttiShape { rsCircle, rsSquare, rsTriangle };
// The order also decides how a set is written: rsItalic,rsBold is read back as rsBold,rsItalic.
enum class TRttiStyle { rsBold, rsItalic, rsUnderline };
using TRttiStyles = TSet<TRttiStyle>;

// Serves as a sub-object owned by TRttiSample and as an object foreign to that class's properties.
class TRttiPen : public TPersistent {
public:
    int GetWidth() const { return FWidth; }
    void SetWidth(int v) { FWidth = v; }

private:
    // Equals the default given when Width is registered.
    int FWidth = 1;
};

class TRttiBase : public TComponent {
public:
    using TComponent::TComponent;
    int GetCount() const { return FCount; }
    void SetCount(int v) { FCount = v; }

private:
    // Matches the default registered for TRttiBase, but not the 7 that TRttiSample publishes for
    // the same property.
    int FCount = 3;
};

// Carries one property or more of each kind the registration builder is tested with, so reading,
// writing, defaults and errors can be tried on a single object.
class TRttiSample : public TRttiBase {
public:
    using TRttiBase::TRttiBase;
    TRttiShape GetShape() const { return FShape; }
    void SetShape(TRttiShape v) { FShape = v; }
    TRttiStyles GetStyles() const { return FStyles; }
    void SetStyles(TRttiStyles v) { FStyles = v; }
    bool GetVisible() const { return FVisible; }
    void SetVisible(bool v) { FVisible = v; }
    double GetRatio() const { return FRatio; }
    void SetRatio(double v) { FRatio = v; }
    const std::string &GetCaption() const { return FCaption; }
    void SetCaption(const std::string &v) { FCaption = v; }
    int64_t GetBig() const { return FBig; }
    void SetBig(int64_t v) { FBig = v; }
    TVariant GetValue() const { return FValue; }
    void SetValue(const TVariant &v) { FValue = v; }
    // Published through the builder's Int. The narrow type sets the accepted range, so the texts
    // 255 and 256 fall on either side of the limit.
    uint8_t GetSmall() const { return FSmall; }
    void SetSmall(uint8_t v) { FSmall = v; }
    int GetColor() const { return FColor; }
    void SetColor(int v) { FColor = v; }
    // Lends the pointer; the sample keeps ownership. There is no setter, which makes the published
    // property read-only.
    TRttiPen *GetPen() const { return FPen.get(); }
    TRttiSample *GetBuddy() const { return FBuddy; }
    // Stores a plain reference without taking ownership, so a sample may even be its own buddy.
    void SetBuddy(TRttiSample *v) { FBuddy = v; }
    // Declared again so that &TRttiSample::GetCount is a member pointer of TRttiSample itself. An
    // inherited function would give a pointer to a member of TRttiBase.
    int GetCount() const { return TRttiBase::GetCount() * 1; }
    // Storage test attached to Caption by the builder: the text "skip" marks a value that should
    // not be stored.
    bool IsCaptionStored() const { return FCaption != "skip"; }

    // A public field, because the event is registered by a pointer to the member rather than by
    // accessor functions.
    std::function<void(TObject *)> OnChange;

private:
    TRttiShape FShape = TRttiShape::rsCircle;
    // Agrees with the registered default set, so a fresh object reports Styles as default.
    TRttiStyles FStyles{TRttiStyle::rsBold};
    bool FVisible = true;
    double FRatio = 0;
    std::string FCaption;
    int64_t FBig = 0;
    TVariant FValue;
    uint8_t FSmall = 0;
    int FColor = 0;
    std::unique_ptr<TRttiPen> FPen = std::make_unique<TRttiPen>();
    TRttiSample *FBuddy = nullptr;
};

// Registered nowhere: its objects answer as their nearest registered ancestor.
class TRttiUnregistered : public TRttiSample {
public:
    using TRttiSample::TRttiSample;
};

// Counts how often the registration body really ran, as opposed to how often RegisterRttiClasses
// was called.
int RegistrationRuns = 0;

void RegisterRttiClasses() {
    // A local static is initialised once, on the first call. SetUp can therefore call this
    // function before each test without registering again.
    static const bool done = [] {
        ++RegistrationRuns;
        // Enumerations come before the classes that publish them: a property whose enumeration has
        // no names raises EPropertyError.
        RegisterEnum<TRttiShape>("TRttiShape", {"rsCircle", "rsSquare", "rsTriangle"});
        RegisterEnum<TRttiStyle>("TRttiStyle", {"rsBold", "rsItalic", "rsUnderline"});
        // Gives names to integer values for reading text: clRed is accepted for Color and stored
        // as 255.
        RegisterIntegerIdents("TRttiColor", {{"clRed", 255}, {"clBlack", 0}});
        // The builder is a temporary that ends with the statement, and only then does the class
        // become visible to look-ups.
        RegisterClass<TRttiPen, TPersistent>("TRttiPen")
            .Int("Width", &TRttiPen::GetWidth, &TRttiPen::SetWidth, 1);
        // Must precede TRttiSample, as a class whose parent is unknown is refused with
        // EFilerError.
        RegisterClass<TRttiBase, TComponent>("TRttiBase")
            .Int("Count", &TRttiBase::GetCount, &TRttiBase::SetCount, 3);
        // Factory makes the class creatable by name. Stored and TypeName carry no property name:
        // they apply to the property added just before them, Caption and Color here, so the order
        // of the chain matters.
        RegisterClass<TRttiSample, TRttiBase>("TRttiSample")
            .Factory()
            .Enum("Shape", &TRttiSample::GetShape, &TRttiSample::SetShape, TRttiShape::rsCircle)
            .Set("Styles", &TRttiSample::GetStyles, &TRttiSample::SetStyles, TRttiStyles{TRttiStyle::rsBold})
            .Bool("Visible", &TRttiSample::GetVisible, &TRttiSample::SetVisible, true)
            .Float("Ratio", &TRttiSample::GetRatio, &TRttiSample::SetRatio)
            .String("Caption", &TRttiSample::GetCaption, &TRttiSample::SetCaption)
            .Stored(&TRttiSample::IsCaptionStored)
            .Int64("Big", &TRttiSample::GetBig, &TRttiSample::SetBig)
            .Variant("Value", &TRttiSample::GetValue, &TRttiSample::SetValue)
            .Int("Small", &TRttiSample::GetSmall, &TRttiSample::SetSmall)
            .Int("Color", &TRttiSample::GetColor, &TRttiSample::SetColor, 0)
            .TypeName("TRttiColor")
            .Object("Pen", &TRttiSample::GetPen)
            .Object("Buddy", &TRttiSample::GetBuddy, &TRttiSample::SetBuddy)
            .Event("OnChange", "TNotifyEvent", &TRttiSample::OnChange)
            .Int("ReadOnlyCount", &TRttiSample::GetCount)
            // Published again with another default: replaces the ancestor's in place.
            .Int("Count", &TRttiBase::GetCount, &TRttiBase::SetCount, 7);
        return true;
    }();
    (void)done;
}

class TypInfoTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterRttiClasses(); }
};

TEST_F(TypInfoTest, RegistryFindsClassesWithoutRegardToCase) {
    const TClassInfo *info = FindClassInfo("trttisample");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->Name, "TRttiSample");
    // Look-up by name and by type must lead to the same record, so that pointers can be compared.
    EXPECT_EQ(info, FindClassInfo(typeid(TRttiSample)));
    EXPECT_TRUE(info->InheritsFrom("TCOMPONENT"));
    EXPECT_TRUE(info->InheritsFrom("TObject"));
    // The pen is registered too, but as a sibling branch under TPersistent.
    EXPECT_FALSE(info->InheritsFrom("TRttiPen"));
    EXPECT_EQ(FindClassInfo("TNoSuchClass"), nullptr);
    // The two look-ups differ on an unknown name: FindClassInfo answers null, GetClass raises.
    EXPECT_THROW(GetClass("TNoSuchClass"), EClassNotFound);
    ASSERT_NE(FindClassInfo("TPersistent"), nullptr);
    EXPECT_EQ(FindClassInfo("TComponent")->Parent, FindClassInfo("TPersistent"));
}

TEST_F(TypInfoTest, UnregisteredClassAnswersAsNearestRegisteredAncestor) {
    // The dynamic type has no record of its own, so the search has to climb to TRttiSample.
    TRttiUnregistered u(nullptr);
    EXPECT_EQ(GetClassInfo(&u), FindClassInfo("TRttiSample"));
    TRttiPen pen;
    EXPECT_EQ(GetClassInfo(&pen)->Name, "TRttiPen");
    TComponent plain(nullptr);
    EXPECT_EQ(GetClassInfo(&plain)->Name, "TComponent");
    // A null object gives a null record instead of an error.
    EXPECT_EQ(GetClassInfo(nullptr), nullptr);
    // A property read through the ancestor's registration reaches the derived object.
    SetPropText(&u, "Shape", "rsTriangle");
    EXPECT_EQ(u.GetShape(), TRttiShape::rsTriangle);
}

TEST_F(TypInfoTest, RegistrationRunsOnceAndRefusesClashes) {
    RegisterRttiClasses();
    RegisterRttiClasses();
    // SetUp and the two calls above all pass through the same static, so the count stays at 1.
    EXPECT_EQ(RegistrationRuns, 1);
    // A repeated registration of a known class is ignored, properties included.
    RegisterClass<TRttiPen, TPersistent>("TRttiPen").Int("Width", &TRttiPen::GetWidth, &TRttiPen::SetWidth);
    // The second attempt left the single Width in place instead of adding another.
    EXPECT_EQ(FindClassInfo("TRttiPen")->Properties.size(), 1u);
    struct TOther : TPersistent {};
    // Names clash without regard to case, so trttipen is taken although the type is new. The extra
    // parentheses keep the comma between the template arguments from splitting the macro's
    // arguments.
    EXPECT_THROW((RegisterClass<TOther, TPersistent>("trttipen")), EFilerError);
    // Left unregistered on purpose, which leaves TOrphan without a known parent.
    struct TOrphanBase : TPersistent {};
    struct TOrphan : TOrphanBase {};
    EXPECT_THROW((RegisterClass<TOrphan, TOrphanBase>("TOrphan")), EFilerError);
    // The refused registration must not leave a partial entry behind.
    EXPECT_EQ(FindClassInfo("TOrphan"), nullptr);
}

// Classes registered by the visibility tests below, each once per program.
struct TLateShape : TPersistent {
    int GetA() const { return 1; }
};
// One getter is enough for the 200 properties of the race test, since they are told apart by name
// alone.
struct TRacedShape : TPersistent {
    int Get() const { return 0; }
};
// Has no registered names at first; the last registry test depends on that and supplies them
// itself.
enum class TUnnamedKind { ukOne };
struct TUnnamedHolder : TPersistent {
    TUnnamedKind GetKind() const { return TUnnamedKind::ukOne; }
};

TEST(ClassRegistryTest, AClassIsVisibleOnlyOnceItsPropertiesAreRegistered) {
    {
        // Holding the builder in a variable keeps the registration open until the block ends. A
        // chained temporary would have finished at the semicolon.
        auto builder = RegisterClass<TLateShape, TPersistent>("TLateShape");
        builder.Int("A", &TLateShape::GetA);
        EXPECT_EQ(FindClassInfo("TLateShape"), nullptr);
        EXPECT_EQ(FindClassInfo(typeid(TLateShape)), nullptr);
        // Registering it again from the registering thread itself is ignored, not waited for.
        RegisterClass<TLateShape, TPersistent>("TLateShape").Int("B", &TLateShape::GetA);
        TLateShape shape;
        // While the entry is pending, an object of the class answers as its registered parent.
        EXPECT_EQ(GetClassInfo(&shape)->Name, "TPersistent");
    }
    const TClassInfo *info = FindClassInfo("TLateShape");
    ASSERT_NE(info, nullptr);
    // One property is A. B came from the nested registration, which was ignored.
    ASSERT_EQ(info->Properties.size(), 1u);
    TLateShape shape;
    EXPECT_EQ(GetClassInfo(&shape), info);
}

// A worker looks the class up while the main thread registers it: what it finds is complete.
TEST(ClassRegistryTest, AnotherThreadNeverSeesAHalfRegisteredClass) {
    // A long list with a yield after each entry gives the reader many chances to look in the
    // middle of the registration.
    constexpr size_t PropertyCount = 200;
    std::atomic<bool> go{false};
    // Not atomic: the reader writes it before it ends, and the main thread reads it after join.
    size_t seen = 0;
    // Spins on go first, so its look-ups begin while the registration is open, then spins until
    // the class appears and counts what it got.
    std::thread reader([&] {
        while (!go)
            std::this_thread::yield();
        const TClassInfo *info = nullptr;
        while (!(info = FindClassInfo("TRacedShape")))
            std::this_thread::yield();
        // The list includes inherited properties. The expected total of 200 therefore also relies
        // on TPersistent publishing none.
        seen = GetPropList(info).size();
    });
    {
        auto builder = RegisterClass<TRacedShape, TPersistent>("TRacedShape");
        // Released after the builder exists, so the reader competes with the filling of the entry
        // and not with its creation.
        go = true;
        for (size_t i = 0; i < PropertyCount; ++i) {
            builder.Int("P" + IntToStr(static_cast<int64_t>(i)), &TRacedShape::Get);
            std::this_thread::yield();
        }
    }
    // The join has to follow the block: the class appears when the builder is destroyed, and until
    // then the reader keeps spinning.
    reader.join();
    EXPECT_EQ(seen, PropertyCount);
}

TEST(ClassRegistryTest, ARegistrationThatRaisesLeavesNoClass) {
    // Kept as a lambda so the same registration can fail first and be repeated once the names
    // exist.
    const auto registerHolder = [] {
        RegisterClass<TUnnamedHolder, TPersistent>("TUnnamedHolder").Enum("Kind", &TUnnamedHolder::GetKind);
    };
    EXPECT_THROW(registerHolder(), EPropertyError); // its enumeration has no names yet
    EXPECT_EQ(FindClassInfo("TUnnamedHolder"), nullptr);
    RegisterEnum<TUnnamedKind>("TUnnamedKind", {"ukOne"});
    // The failed attempt must not have reserved the name or the type, or this one would be refused
    // or ignored.
    registerHolder();
    ASSERT_NE(FindClassInfo("TUnnamedHolder"), nullptr);
    EXPECT_EQ(FindClassInfo("TUnnamedHolder")->Properties.size(), 1u);
}

TEST_F(TypInfoTest, FactoryCreatesOwnedComponent) {
    // Owns what the factory creates, which is why the test deletes nothing.
    TComponent owner(nullptr);
    TComponent *c = CreateComponent("TRTTISAMPLE", &owner);
    ASSERT_NE(dynamic_cast<TRttiSample *>(c), nullptr);
    EXPECT_EQ(c->Owner(), &owner);
    EXPECT_EQ(owner.ComponentCount(), 1);
    EXPECT_THROW(CreateComponent("TRttiBase", &owner), EComponentError); // no factory
    EXPECT_THROW(CreateComponent("TMissing", &owner), EClassNotFound);
    // Neither failed call may add a component, so the count is still the 1 from the successful
    // creation.
    EXPECT_EQ(owner.ComponentCount(), 1);
}

TEST_F(TypInfoTest, PropertyListHasAncestorsFirstAndReplacesRepublished) {
    TRttiSample s(nullptr);
    std::vector<std::string> names;
    for (const TPropInfo *p : GetPropList(&s))
        names.push_back(p->Name);
    // Guards the fixed indexes below against a list that is too short.
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(names[0], "Name");
    EXPECT_EQ(names[1], "Tag");
    // Count keeps the place given by TRttiBase, right after the two properties of TComponent,
    // although TRttiSample published it again last.
    EXPECT_EQ(names[2], "Count");
    EXPECT_EQ(std::count(names.begin(), names.end(), "Count"), 1);
    // The place is the ancestor's but the contents are new: default 7 instead of 3.
    EXPECT_EQ(GetPropInfo(&s, "count")->Default, 7);
    EXPECT_EQ(GetPropInfo(&s, "CAPTION")->Kind, TTypeKind::tkLString);
    EXPECT_EQ(GetPropInfo(&s, "Nope"), nullptr);
    const TPropInfo *buddy = GetPropInfo(&s, "Buddy");
    // Buddy has a setter and points to an object owned elsewhere, so it counts as a reference. Pen
    // has none and is treated as a part of its owner.
    EXPECT_TRUE(buddy->IsReference);
    EXPECT_EQ(GetPropClass(*buddy), FindClassInfo("TRttiSample"));
    EXPECT_FALSE(GetPropInfo(&s, "Pen")->IsReference);
    EXPECT_TRUE(GetPropInfo(&s, "Pen")->IsReadOnly());
}

TEST_F(TypInfoTest, TextRoundTripsByKind) {
    struct Case {
        const char *prop;
        const char *in;
        const char *out;
    };
    // The expected text is the canonical form, not the input: names take their registered
    // spelling, sets follow the order of declaration without brackets, -1E3 becomes -1000. Color
    // is read by name but written as a number, so clRed comes back as 255.
    const Case cases[] = {
        {"Shape", "rssquare", "rsSquare"},
        {"Styles", "rsItalic,rsBold", "rsBold,rsItalic"},
        {"Styles", "[ rsUnderline ]", "rsUnderline"},
        {"Styles", "", ""},
        {"Visible", "false", "False"},
        {"Visible", "True", "True"},
        {"Ratio", "2.5", "2.5"},
        {"Ratio", "-1E3", "-1000"},
        {"Caption", "Zürich 'x'", "Zürich 'x'"},
        {"Big", "9000000000", "9000000000"},
        {"Count", " 42 ", "42"},
        {"Tag", "-7", "-7"},
        {"Name", "First", "First"},
        {"Color", "clRed", "255"},
        {"Color", "12", "12"},
        {"Small", "255", "255"},
        {"Value", "abc", "abc"},
    };
    for (const Case &c : cases) {
        // A fresh object per case, so a value left by one case can't make the next one pass.
        TRttiSample s(nullptr);
        SetPropText(&s, c.prop, c.in);
        EXPECT_EQ(GetPropText(&s, c.prop), c.out) << c.prop << " = " << c.in;
    }
}

TEST_F(TypInfoTest, BadTextRaisesConversionError) {
    struct Case {
        const char *prop;
        const char *in;
    };
    // Covers unknown names, an empty item between two commas, a bracket left open and numbers out
    // of range: 99999999999 is beyond 32 bits, while 256 and -1 miss the 0 to 255 of Small.
    const Case cases[] = {
        {"Shape", "rsHexagon"},
        {"Styles", "rsBold,rsNope"},
        {"Styles", "rsBold,,rsItalic"},
        {"Styles", "[rsBold"},
        {"Visible", "yes"},
        {"Ratio", "abc"},
        {"Ratio", "nan"},
        {"Ratio", "inf"},
        {"Count", "12x"},
        {"Count", "99999999999"},
        {"Small", "256"},
        {"Small", "-1"},
        {"Big", ""},
    };
    for (const Case &c : cases) {
        TRttiSample s(nullptr);
        // Range errors must arrive as the same exception class as malformed text, so callers need
        // a single handler.
        EXPECT_THROW(SetPropText(&s, c.prop, c.in), EConvertError) << c.prop << " = " << c.in;
    }
}

TEST_F(TypInfoTest, VariantAccessGivesNamesForEnumerationsAndSets) {
    TRttiSample s(nullptr);
    s.SetShape(TRttiShape::rsTriangle);
    s.SetStyles(TRttiStyles{TRttiStyle::rsBold, TRttiStyle::rsUnderline});
    // 2 to the power of 40 doesn't fit an integer of 32 bits, so a narrowing step on the way would
    // show.
    s.SetBig(int64_t(1) << 40);
    // Identical compares the kind as well as the value; an ordinal 2 in place of the name would
    // fail.
    EXPECT_TRUE(GetPropValue(&s, "Shape").Identical(TVariant("rsTriangle")));
    EXPECT_TRUE(GetPropValue(&s, "Styles").Identical(TVariant("rsBold,rsUnderline")));
    // A boolean is given as the text True, like an enumeration, and not as a boolean variant.
    EXPECT_TRUE(GetPropValue(&s, "Visible").Identical(TVariant("True")));
    EXPECT_TRUE(GetPropValue(&s, "Count").Identical(TVariant(3)));
    EXPECT_TRUE(GetPropValue(&s, "Big").Identical(TVariant(int64_t(1) << 40)));
    EXPECT_TRUE(GetPropValue(&s, "OnChange").Identical(TVariant("TNotifyEvent")));
    // An object can't be expressed as a variant here, so the answer is empty even though the pen
    // exists.
    EXPECT_TRUE(GetPropValue(&s, "Pen").IsEmpty());

    SetPropValue(&s, "Shape", TVariant("rsSquare"));
    EXPECT_EQ(s.GetShape(), TRttiShape::rsSquare);
    // Enumerations also accept their ordinal; 0 selects rsCircle.
    SetPropValue(&s, "Shape", TVariant(0));
    EXPECT_EQ(s.GetShape(), TRttiShape::rsCircle);
    SetPropValue(&s, "Visible", TVariant(false));
    EXPECT_FALSE(s.GetVisible());
    SetPropValue(&s, "Styles", TVariant("rsItalic"));
    EXPECT_EQ(s.GetStyles(), TRttiStyles{TRttiStyle::rsItalic});
    // The integer 3 is widened to the floating-point type of the property.
    SetPropValue(&s, "Ratio", TVariant(3));
    EXPECT_EQ(s.GetRatio(), 3.0);
    SetPropValue(&s, "Count", TVariant("12"));
    EXPECT_EQ(s.GetCount(), 12);
    // A variant property keeps Null as it is, without converting it to another kind.
    SetPropValue(&s, "Value", TVariant::Null());
    EXPECT_TRUE(s.GetValue().IsNull());
    SetPropValue(&s, "Big", TVariant(int64_t(5000000000)));
    EXPECT_EQ(s.GetBig(), 5000000000); // not cut to 32 bits
}

TEST_F(TypInfoTest, AccessErrors) {
    TRttiSample s(nullptr);
    try {
        GetPropValue(&s, "Nope");
        // Reached only if the call above did not raise; FAIL also leaves the test function at
        // once.
        FAIL() << "no exception";
    } catch (const EPropertyError &e) {
        EXPECT_EQ(e.Message, "Unknown property: \"Nope\"");
    }
    EXPECT_THROW(SetPropText(&s, "Nope", "1"), EPropertyError);
    // Read-only properties raise EPropertyError, as unknown ones do. EConvertError is kept for
    // values that don't fit a writable property.
    EXPECT_THROW(SetPropValue(&s, "ReadOnlyCount", TVariant(1)), EPropertyError);
    EXPECT_THROW(SetPropValue(&s, "Pen", TVariant(1)), EPropertyError);
    EXPECT_THROW(SetPropText(&s, "ReadOnlyCount", "1"), EPropertyError);
    EXPECT_THROW(SetPropText(&s, "OnChange", "x"), EPropertyError);
    EXPECT_THROW(SetPropValue(&s, "Shape", TVariant(9)), EConvertError); // beyond the last value
    EXPECT_THROW(SetPropValue(&s, "Count", TVariant(int64_t(1) << 40)), EConvertError);
}

TEST_F(TypInfoTest, DefaultsAndStoredTests) {
    TRttiSample s(nullptr);
    // Dereferences the look-up result directly, so it may be called only with names that are
    // registered.
    auto isDefault = [&](const char *name) { return IsDefaultPropValue(*GetPropInfo(&s, name), &s); };
    EXPECT_TRUE(isDefault("Shape"));
    EXPECT_TRUE(isDefault("Styles"));
    EXPECT_TRUE(isDefault("Ratio"));   // floats default to 0
    EXPECT_TRUE(isDefault("Caption")); // strings default to empty
    EXPECT_TRUE(isDefault("Value"));   // unassigned
    EXPECT_TRUE(isDefault("Buddy"));
    EXPECT_TRUE(isDefault("OnChange"));
    EXPECT_FALSE(isDefault("Small")); // an ordinal without default is always written
    EXPECT_FALSE(isDefault("Count")); // 3, the republished default is 7
    // The empty set differs from the default, which contains rsBold.
    s.SetStyles({});
    s.SetRatio(0.5);
    // Pointing the object at itself is enough to have a non-null reference without a second
    // object.
    s.SetBuddy(&s);
    s.OnChange = [](TObject *) {};
    EXPECT_FALSE(isDefault("Styles"));
    EXPECT_FALSE(isDefault("Ratio"));
    EXPECT_FALSE(isDefault("Buddy"));
    EXPECT_FALSE(isDefault("OnChange"));

    const TPropInfo &caption = *GetPropInfo(&s, "Caption");
    // Whether a value is stored is asked separately from whether it is the default: here the
    // answer comes from IsCaptionStored.
    EXPECT_TRUE(IsStoredProp(caption, &s));
    s.SetCaption("skip");
    EXPECT_FALSE(IsStoredProp(caption, &s));
}

TEST_F(TypInfoTest, ObjectPropertiesCheckTheClass) {
    TRttiSample s(nullptr);
    TRttiSample other(nullptr);
    TComponent plain(nullptr);
    const TPropInfo &buddy = *GetPropInfo(&s, "Buddy");
    buddy.SetObject(&s, &other);
    EXPECT_EQ(s.GetBuddy(), &other);
    EXPECT_EQ(buddy.GetObject(&s), &other);
    // AcceptsObject lets a caller ask first; SetObject applies the same class rule and raises.
    EXPECT_FALSE(buddy.AcceptsObject(&plain));
    EXPECT_THROW(buddy.SetObject(&s, &plain), EConvertError);
    // The refused assignment must leave the earlier reference untouched.
    EXPECT_EQ(s.GetBuddy(), &other);
    // Null passes the class check and clears the reference.
    buddy.SetObject(&s, nullptr);
    EXPECT_EQ(s.GetBuddy(), nullptr);
    EXPECT_EQ(GetPropInfo(&s, "Pen")->GetObject(&s), s.GetPen());
}

TEST_F(TypInfoTest, PropertyOfAnotherClassRefusesForeignObject) {
    TRttiPen pen;
    // Taken from the class record, not from an object, so the property can be tried on an object
    // of another class.
    const TPropInfo &shape = *GetPropInfo(FindClassInfo("TRttiSample"), "Shape");
    // The class has to be checked before the getter is called, because a TRttiPen has no shape to
    // read.
    EXPECT_THROW(shape.Get(&pen), EPropertyError);
}

} // namespace
