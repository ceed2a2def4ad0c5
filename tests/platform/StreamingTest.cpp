// Text form files: a small tree with every kind of value saved to the exact expected text and read
// back to the same text, references resolved after the tree is read, Loaded once per component,
// and damaged files raising errors that name the line without leaving anything behind.
#include "platform/Streaming.h"
#include "tests/support/KPTestText.h"

#include <gtest/gtest.h>

using namespace kp;

namespace {

enum class TFormShape { fsCircle, fsSquare, fsStar };
enum class TFormOption { foShadow, foOutline, foGlow };
using TFormOptions = TSet<TFormOption>;

// Items constructed minus items destroyed. The tests use it to see that a failed read leaves no
// component behind, even one that no owner lists.
int LiveItems = 0;
// One entry for each call of Loaded, in the order of the calls.
std::vector<std::string> LoadedLog;

// An object that is no component: it has no name or owner in the file, and its values are written
// as properties of the item that holds it, such as Font.Size.
class TFormFont : public TPersistent {
public:
    const std::string &GetName() const { return FName; }
    void SetName(const std::string &v) { FName = v; }
    int GetSize() const { return FSize; }
    void SetSize(int v) { FSize = v; }
    int Pitch = 0; // saved only through DefineProperties

    // Gives the filer a reader, a writer and whether there is anything to write. A Pitch of 0 is
    // not written, and a font read without that line keeps its initial 0.
    void DefineProperties(TFiler *Filer) override {
        Filer->DefineProperty(
            "Pitch", [this](TReader &r) { Pitch = r.ReadInteger(); },
            [this](TWriter &w) { w.WriteInteger(Pitch); }, Pitch != 0);
    }

private:
    std::string FName = "Arial";
    int FSize = 10;
};

// Has a property for each kind of value the form text knows, two blocks of its own through
// DefineProperties, and a reference to another item. It also records what the reader did to it,
// for the tests to check.
class TFormItem : public TComponent {
public:
    explicit TFormItem(TComponent *AOwner) : TComponent(AOwner) { ++LiveItems; }
    ~TFormItem() override { --LiveItems; }

    const std::string &GetCaption() const { return FCaption; }
    // Besides the caption it notes whether the component was in its loading state at that moment,
    // which cannot be seen once the read is over.
    void SetCaption(const std::string &v) {
        FCaption = v;
        CaptionSetWhileLoading = IsLoading();
    }
    TFormShape GetShape() const { return FShape; }
    void SetShape(TFormShape v) { FShape = v; }
    TFormOptions GetOptions() const { return FOptions; }
    void SetOptions(TFormOptions v) { FOptions = v; }
    double GetRatio() const { return FRatio; }
    void SetRatio(double v) { FRatio = v; }
    int GetCount() const { return FCount; }
    void SetCount(int v) { FCount = v; }
    int64_t GetBig() const { return FBig; }
    void SetBig(int64_t v) { FBig = v; }
    int GetColor() const { return FColor; }
    void SetColor(int v) { FColor = v; }
    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool v) { FEnabled = v; }
    TVariant GetValue() const { return FValue; }
    void SetValue(const TVariant &v) { FValue = v; }
    // The font and the lines have no setters: the item makes and owns them, and the reader fills
    // the existing objects in place.
    TFormFont *GetFont() const { return FFont.get(); }
    TStringList *GetLines() const { return FLines.get(); }
    TFormItem *GetBuddy() const { return FBuddy; }
    // Free notification only: removing it again would also stop this component's own
    // notifications to a buddy that references it back.
    void SetBuddy(TFormItem *v) {
        FBuddy = v;
        // A reference to itself needs no notice, as both ends go at the same time.
        if (v && v != this)
            v->FreeNotification(this);
    }

    void DefineProperties(TFiler *Filer) override {
        TComponent::DefineProperties(Filer);
        // The whole stream is the value, so its size tells how many bytes to read. An empty Data
        // is not written at all.
        Filer->DefineBinaryProperty(
            "Data", [this](TStream &s) { Data = s.ReadBytes(s.GetSize()); },
            [this](TStream &s) { s.WriteBytes(Data); }, !Data.empty());
        Filer->DefineProperty(
            "Points", [this](TReader &r) { ReadPoints(r); }, [this](TWriter &w) { WritePoints(w); },
            !Points.empty());
    }

    // Runs when the component has been read. The entry has the form "Report>Child2", with the
    // second part missing while there is no buddy, so the log also shows whether the reference was
    // resolved by then.
    void Loaded() override {
        TComponent::Loaded();
        ++LoadedCount;
        LoadedLog.push_back(GetName() + (FBuddy ? ">" + FBuddy->GetName() : ""));
    }

    std::string Data;
    std::vector<int> Points;
    bool CaptionSetWhileLoading = false;
    int LoadedCount = 0;

protected:
    // Drops the buddy when it is destroyed, in answer to the notice asked for in SetBuddy.
    void Notification(TComponent *AComponent, TOperation Operation) override {
        TComponent::Notification(AComponent, Operation);
        if (Operation == TOperation::opRemove && AComponent == FBuddy)
            FBuddy = nullptr;
    }

private:
    // Clears the old points first, so a list in the file replaces them instead of adding to them.
    // The begin and end calls have to frame the loop as in WritePoints, and ReadInteger refuses an
    // item that is no integer.
    void ReadPoints(TReader &r) {
        Points.clear();
        r.ReadListBegin();
        while (!r.EndOfList())
            Points.push_back(r.ReadInteger());
        r.ReadListEnd();
    }
    void WritePoints(TWriter &w) const {
        w.WriteListBegin();
        for (int p : Points)
            w.WriteInteger(p);
        w.WriteListEnd();
    }

    std::string FCaption;
    TFormShape FShape = TFormShape::fsCircle;
    TFormOptions FOptions;
    double FRatio = 0;
    // The same 5 is registered as the default of Count. A value equal to its default is not
    // written, so the reader depends on the constructor giving that value; if the two differed, a
    // saved item would come back changed. The same holds for FEnabled and for the font's name and
    // size.
    int FCount = 5;
    int64_t FBig = 0;
    int FColor = 0;
    bool FEnabled = true;
    TVariant FValue;
    std::unique_ptr<TFormFont> FFont = std::make_unique<TFormFont>();
    std::unique_ptr<TStringList> FLines = std::make_unique<TStringList>();
    TFormItem *FBuddy = nullptr;
};

// Called before each test, but the static local makes the registration happen once.
void RegisterFormClasses() {
    static const bool done = [] {
        // The names are given in the order of the enumerators, so the first stands for fsCircle
        // and the last for fsStar.
        RegisterEnum<TFormShape>("TFormShape", {"fsCircle", "fsSquare", "fsStar"});
        RegisterEnum<TFormOption>("TFormOption", {"foShadow", "foOutline", "foGlow"});
        // Gives the value 255 a name for properties of the type TFormColor. Other values are
        // written as numbers, as Color = 7 of Child1 is.
        RegisterIntegerIdents("TFormColor", {{"clRed", 255}});
        // With Arial as the registered default an empty name counts as a change and is written as
        // ''.
        RegisterClass<TFormFont, TPersistent>("TFormFont")
            .String("Name", &TFormFont::GetName, &TFormFont::SetName, "Arial")
            .Int("Size", &TFormFont::GetSize, &TFormFont::SetSize, 10);
        // The properties appear in the text in the order registered here, with the blocks of
        // DefineProperties after them. Stored belongs to Count, the property before it: a square
        // item does not write its count, whatever the value.
        RegisterClass<TFormItem, TComponent>("TFormItem")
            .Factory()
            .String("Caption", &TFormItem::GetCaption, &TFormItem::SetCaption)
            .Enum("Shape", &TFormItem::GetShape, &TFormItem::SetShape, TFormShape::fsCircle)
            .Set("Options", &TFormItem::GetOptions, &TFormItem::SetOptions, TFormOptions{})
            .Float("Ratio", &TFormItem::GetRatio, &TFormItem::SetRatio)
            .Int("Count", &TFormItem::GetCount, &TFormItem::SetCount, 5)
            .Stored([](TFormItem *item) { return item->GetShape() != TFormShape::fsSquare; })
            .Int64("Big", &TFormItem::GetBig, &TFormItem::SetBig)
            .Int("Color", &TFormItem::GetColor, &TFormItem::SetColor, 0)
            .TypeName("TFormColor")
            .Bool("Enabled", &TFormItem::GetEnabled, &TFormItem::SetEnabled, true)
            .Variant("Value", &TFormItem::GetValue, &TFormItem::SetValue)
            .Object("Font", &TFormItem::GetFont)
            .Object("Lines", &TFormItem::GetLines)
            .Object("Buddy", &TFormItem::GetBuddy, &TFormItem::SetBuddy);
        return true;
    }();
    (void)done;
}

// Expected to the character. The report's Count is missing because it is at its default of 5. The
// tab is written as #9 between quoted pieces and the apostrophe is doubled. Value = 2.0 keeps its
// decimals so that it reads back as a floating-point number. The 40 bytes of Data take a line of
// 32 and a line of 8.
const char *const SampleText = R"(object Report: TFormItem
  Caption = 'It''s Zürich'#9'now'
  Shape = fsStar
  Options = [foShadow, foGlow]
  Ratio = 0.1
  Big = -9000000000
  Color = clRed
  Enabled = False
  Value = 2.0
  Font.Name = 'Courier New'
  Font.Pitch = 3
  Lines.Strings = (
    'first'
    'sécond')
  Buddy = Child2
  Data = {
    000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F
    2021222324252627}
  Points = (
    1
    -2
    3)
  object Child1: TFormItem
    Tag = 4
    Color = 7
    Buddy = Grandchild
  end
  object Grandchild: TFormItem
    Count = 9
  end
  object Child2: TFormItem
    Font.Size = 12
    Buddy = Report
  end
end
)";

// The tree SampleText describes, built in code.
TFormItem *BuildSample(TComponent *owner) {
    // The owner passed in frees the report, and the report frees the items made below.
    auto *report = new TFormItem(owner);
    report->SetName("Report");
    report->SetCaption("It's Zürich\tnow");
    report->SetShape(TFormShape::fsStar);
    report->SetOptions({TFormOption::foShadow, TFormOption::foGlow});
    report->SetRatio(0.1);
    report->SetBig(-9000000000);
    report->SetColor(255);
    report->SetEnabled(false);
    report->SetValue(TVariant(2.0));
    report->GetFont()->SetName("Courier New");
    report->GetFont()->Pitch = 3;
    report->GetLines()->Add("first");
    report->GetLines()->Add("sécond");
    // The bytes 0 to 39, enough to need a second line of binary data and to include a zero byte.
    for (int i = 0; i < 40; ++i)
        report->Data += static_cast<char>(i);
    report->Points = {1, -2, 3};
    auto *child1 = new TFormItem(report);
    child1->SetName("Child1");
    child1->SetTag(4);
    child1->SetColor(7);
    // Owned by the report in spite of its name, so in the text it stands beside Child1 and not
    // inside it.
    auto *grandchild = new TFormItem(report);
    grandchild->SetName("Grandchild");
    grandchild->SetCount(9);
    child1->SetBuddy(grandchild);
    auto *child2 = new TFormItem(report);
    child2->SetName("Child2");
    child2->GetFont()->SetSize(12);
    child2->SetBuddy(report);
    // Set last, as it closes a circle: the report refers to Child2 and Child2 to the report. No
    // order of reading could have both ends ready, so references have to wait until the tree is
    // there.
    report->SetBuddy(child2);
    return report;
}

// Gives each test an owner for what it makes and checks at the end that no item outlives it.
class StreamingTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterFormClasses();
        LoadedLog.clear();
        // Started afresh, so items left by an earlier failed test do not spoil the count of this
        // one.
        LiveItems = 0;
    }
    void TearDown() override {
        // The owner itself is destroyed after TearDown, so its components have to be freed here
        // for the count to reach 0. Items local to a test body are already gone by then.
        Owner.DestroyComponents();
        EXPECT_EQ(LiveItems, 0);
    }
    TComponent Owner{nullptr};
};

TEST_F(StreamingTest, WritesTheExpectedText) {
    TFormItem *report = BuildSample(&Owner);
    EXPECT_EQ(ComponentToText(report), SampleText);
}

TEST_F(StreamingTest, WriteToStreamAndReadFromStream) {
    TStringStream out;
    WriteComponentToText(BuildSample(&Owner), out);
    // The first tree is removed before the second is read, so that the same owner does not hold
    // two components named Report.
    Owner.DestroyComponents();
    TStringStream in(out.DataString());
    TComponent *read = ReadComponentFromText(in, &Owner);
    EXPECT_EQ(ComponentToText(read), SampleText);
}

TEST_F(StreamingTest, ReadBuildsTheTreeAndWritesItBackIdentically) {
    TComponent *root = TextToComponent(SampleText, &Owner);
    // The owner gets the root alone; the three items below belong to the root.
    ASSERT_EQ(Owner.ComponentCount(), 1);
    auto *report = dynamic_cast<TFormItem *>(root);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->Owner(), &Owner);
    EXPECT_EQ(report->GetCaption(), "It's Zürich\tnow");
    // Recorded by SetCaption during the read; the next line shows that the state has ended since.
    EXPECT_TRUE(report->CaptionSetWhileLoading);
    EXPECT_FALSE(report->IsLoading());
    EXPECT_EQ(report->GetShape(), TFormShape::fsStar);
    EXPECT_EQ(report->GetOptions(), (TFormOptions{TFormOption::foShadow, TFormOption::foGlow}));
    EXPECT_EQ(report->GetRatio(), 0.1);
    // The file has no Count line for the report, so this is the constructor's value.
    EXPECT_EQ(report->GetCount(), 5);
    EXPECT_EQ(report->GetBig(), -9000000000);
    EXPECT_EQ(report->GetColor(), 255);
    EXPECT_FALSE(report->GetEnabled());
    EXPECT_TRUE(report->GetValue().Identical(TVariant(2.0)));
    EXPECT_EQ(report->GetFont()->GetName(), "Courier New");
    EXPECT_EQ(report->GetFont()->GetSize(), 10);
    EXPECT_EQ(report->GetFont()->Pitch, 3);
    // The text of a string list ends each line with CR LF, the last one included.
    EXPECT_EQ(report->GetLines()->GetText(), "first\r\nsécond\r\n");
    EXPECT_EQ(report->Data.size(), 40u);
    EXPECT_EQ(report->Data[39], 39);
    EXPECT_EQ(report->Points, (std::vector<int>{1, -2, 3}));

    ASSERT_EQ(report->ComponentCount(), 3);
    auto *child1 = dynamic_cast<TFormItem *>(report->FindComponent("Child1"));
    auto *child2 = dynamic_cast<TFormItem *>(report->FindComponent("Child2"));
    auto *grandchild = dynamic_cast<TFormItem *>(report->FindComponent("Grandchild"));
    ASSERT_TRUE(child1 && child2 && grandchild);
    EXPECT_EQ(report->GetBuddy(), child2); // a reference to a component read later
    EXPECT_EQ(child1->GetBuddy(), grandchild);
    EXPECT_EQ(child2->GetBuddy(), report);
    EXPECT_EQ(grandchild->GetCount(), 9);

    // Loaded once each, after every reference was resolved.
    EXPECT_EQ(LoadedLog, (std::vector<std::string>{"Report>Child2", "Child1>Grandchild", "Grandchild",
                                                   "Child2>Report"}));
    EXPECT_EQ(report->LoadedCount, 1);
    EXPECT_EQ(ComponentToText(report), SampleText);
}

TEST_F(StreamingTest, ReadsIntoAGivenRoot) {
    TFormItem root(nullptr);
    // No owner is passed, as the root is a local of the test and already exists.
    EXPECT_EQ(TextToComponent(SampleText, nullptr, &root), &root);
    EXPECT_EQ(root.GetName(), "Report");
    EXPECT_EQ(root.ComponentCount(), 3);
    EXPECT_EQ(root.LoadedCount, 1);
    EXPECT_EQ(ComponentToText(&root), SampleText);
    // The children go while root is still a whole TFormItem, so its Notification can still clear
    // the reference to Child2.
    root.DestroyComponents();

    TComponent plain(nullptr);
    EXPECT_THROW(TextToComponent(SampleText, nullptr, &plain), EReadError); // TComponent is no TFormItem
    EXPECT_EQ(plain.ComponentCount(), 0);
}

TEST_F(StreamingTest, StoredTestAndDefaultsDecideWhatIsWritten) {
    auto *item = new TFormItem(&Owner);
    item->SetCount(9);
    // An item without a name is written with its class alone, and nothing else differs from the
    // defaults.
    EXPECT_EQ(ComponentToText(item), "object TFormItem\n  Count = 9\nend\n");
    item->SetShape(TFormShape::fsSquare); // Count is not stored then
    EXPECT_EQ(ComponentToText(item), "object TFormItem\n  Shape = fsSquare\nend\n");
    item->SetShape(TFormShape::fsCircle);
    item->SetCount(5);
    // Empty, but not the registered default Arial, so it is written; the empty Caption has no such
    // default and is left out. A Null value is written as well, although a value that was never
    // set is not.
    item->GetFont()->SetName("");
    item->SetValue(TVariant::Null());
    EXPECT_EQ(ComponentToText(item), "object TFormItem\n  Value = Null\n  Font.Name = ''\nend\n");
}

TEST_F(StreamingTest, FloatsRoundTripExactly) {
    // Whole numbers past the int64 range too: their shortest text would read as an integer.
    for (double d : {0.1 + 0.2, 1e300, 5e-324, -2.5, 123456789.125, 1.0 / 3.0, -1e-10, 9223372036854775807.0,
                     -9223372036854775808.0, 1e19, 4611686018427387904.0}) {
        // The number is stored twice because the two ways back differ: Ratio is known to be a
        // floating-point property, while for Value the kind has to be read from the text itself.
        auto *item = new TFormItem(&Owner);
        item->SetRatio(d);
        item->SetValue(TVariant(d));
        const std::string text = ComponentToText(item);
        Owner.DestroyComponents();
        auto *back = dynamic_cast<TFormItem *>(TextToComponent(text, &Owner));
        ASSERT_NE(back, nullptr) << text;
        // Compared for equality and not for nearness: 0.1 + 0.2 has to return as
        // 0.30000000000000004 and not as 0.3.
        EXPECT_EQ(back->GetRatio(), d) << text;
        EXPECT_TRUE(back->GetValue().Identical(TVariant(d))) << text;
        Owner.DestroyComponents();
    }
}

TEST_F(StreamingTest, ValuesAFormFileCannotHoldRaiseOnWrite) {
    auto *item = new TFormItem(&Owner);
    // Infinity has no number to be written as, so saving has to fail instead of producing a file
    // that cannot be read.
    item->SetRatio(std::numeric_limits<double>::infinity());
    EXPECT_THROW(ComponentToText(item), EWriteError);
    // The ratio is made writable again, so that the second error can come from the array alone.
    item->SetRatio(0);
    item->SetValue(TVariant::Array({TVariant(1)}));
    EXPECT_THROW(ComponentToText(item), EWriteError);
}

TEST_F(StreamingTest, ReadsOtherSpellingsOfValues) {
    struct Case {
        const char *property;
        const char *expected; // the item's Caption, or the Lines' text
    };
    // Adjoining pieces form one string, and a '$' marks a hexadecimal code: #$41 is A and #67 is
    // C. A code that fits a byte is taken as cp1252, so #128 gives the euro sign, as the Unicode
    // code #8364 does. #$9D has no character there and stays the code U+009D, in UTF-8 the bytes
    // C2 9D.
    const Case cases[] = {
        {"Caption = 'Caf'#233", "Café"},
        {"Caption = #$41'b'#67", "AbC"},
        {"Caption = 'Caf\xE9'", "Café"},              // older files: cp1252
        {"Caption = 'Price '#128'5'", "Price €5"},    // their codes 0x80-0x9F too
        {"Caption = #$93'q'#$94#$9D", "“q”\xC2\x9D"}, // 0x9D: no cp1252 character
        {"Caption = #8364#$1F600", "€😀"},
        {"Caption = 'one' +\n  ' two'", "one two"},
        {"Caption = ''", ""},
        {"Lines = ( 'a' 'b' )", "a\r\nb\r\n"},
        {"Lines.Strings = ()", ""},
    };
    for (const Case &c : cases) {
        const std::string text = std::string("object X: TFormItem\n  ") + c.property + "\nend\n";
        auto *item = dynamic_cast<TFormItem *>(TextToComponent(text, &Owner));
        ASSERT_NE(item, nullptr) << c.property;
        // True when the property text starts with "Lines"; the expected value is then the text of
        // the list and not the caption.
        const bool lines = std::string(c.property).rfind("Lines", 0) == 0;
        EXPECT_EQ(lines ? item->GetLines()->GetText() : item->GetCaption(), c.expected) << c.property;
        Owner.DestroyComponents();
    }
}

TEST_F(StreamingTest, ReferencesOutsideTheTree) {
    // Belongs to the owner and not to the tree being read, so the reference has to be looked up
    // outside the tree.
    auto *target = new TFormItem(&Owner);
    target->SetName("Outside");
    const std::string text = "object X: TFormItem\n  Buddy = Outside\nend\n";
    auto *item = dynamic_cast<TFormItem *>(TextToComponent(text, &Owner));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetBuddy(), target); // found among the owner's components
    // Written so again although the owner has no name to write.
    EXPECT_TRUE(Contains(ComponentToText(item), "Buddy = Outside\n"));
    item->SetName("Inner");
    TComponent other(nullptr);
    other.SetName("OtherForm");
    auto *far = new TFormItem(&other);
    far->SetName("Far");
    item->SetBuddy(far);
    // Far belongs to another owner, which has a name, so the reference is written as a path of
    // owner and component.
    EXPECT_TRUE(Contains(ComponentToText(item), "Buddy = OtherForm.Far\n"));

    TFormReadOptions options;
    // Gets the whole dotted path. Null would mean that the component is not known.
    options.FindComponent = [&](const std::string &path) -> TComponent * {
        return path == "OtherForm.Far" ? far : nullptr;
    };
    // Read without an owner, so neither the tree nor an owner's list holds Far and the resolver
    // has to supply it. The unique_ptr frees the tree, which nobody else owns.
    std::unique_ptr<TComponent> read(TextToComponent(ComponentToText(item), nullptr, nullptr, options));
    auto *again = dynamic_cast<TFormItem *>(read.get());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetBuddy(), far);
    delete far; // free notification clears both references
    EXPECT_EQ(again->GetBuddy(), nullptr);
    EXPECT_EQ(item->GetBuddy(), nullptr);
}

// Which of the two exceptions a damaged text has to raise.
enum class Error { Read, ClassNotFound };

// A damaged text, the kind of error expected and a part of its message.
struct DamagedCase {
    const char *name;
    const char *text;
    Error error;
    const char *message; // part of the message, the line included
};

const DamagedCase DamagedCases[] = {
    {"empty", "", Error::Read, "Line 1: Unexpected end of file, 'object' expected"},
    {"missing end", "object A: TFormItem\n  Tag = 1\n  object B: TFormItem\n  end\n", Error::Read,
     "Line 4: Unexpected end of file, 'end' expected"},
    {"unknown class", "object A: TFormItem\n  Tag = 1\n  object B: TNoSuchItem\n  end\nend\n",
     Error::ClassNotFound, "Line 3: Class TNoSuchItem not found"},
    {"unknown property", "object A: TFormItem\n  object B: TFormItem\n    Colour = 5\n  end\nend\n",
     Error::Read, "Line 3: Error reading B.Colour: Property Colour does not exist"},
    {"unknown sub-property", "object A: TFormItem\n  Font.Weight = 5\nend\n", Error::Read,
     "Line 2: Error reading A.Font.Weight"},
    {"bad enumeration", "object A: TFormItem\n  Shape = fsOval\nend\n", Error::Read,
     "Line 2: Error reading A.Shape"},
    {"bad set element", "object A: TFormItem\n  Options = [foShadow, foNone]\nend\n", Error::Read, "foNone"},
    {"string for integer", "object A: TFormItem\n  Count = 'five'\nend\n", Error::Read,
     "Line 2: Error reading A.Count: Invalid property value: integer expected, found string"},
    {"integer too large", "object A: TFormItem\n  Count = 99999999999\nend\n", Error::Read,
     "Line 2: Error reading A.Count"},
    {"number out of range", "object A: TFormItem\n  Big = 99999999999999999999\nend\n", Error::Read,
     "Line 2: Number"},
    {"unterminated string", "object A: TFormItem\n  Caption = 'abc\nend\n", Error::Read,
     "Line 2: Unterminated string"},
    {"bad character code", "object A: TFormItem\n  Caption = #55296\nend\n", Error::Read,
     "Line 2: Invalid character code"},
    {"bad binary", "object A: TFormItem\n  Data = {\n    0G}\nend\n", Error::Read,
     "Line 3: Invalid character 'G'"},
    {"odd binary", "object A: TFormItem\n  Data = {ABC}\nend\n", Error::Read, "Line 2: Odd number"},
    {"binary for list", "object A: TFormItem\n  Points = {00}\nend\n", Error::Read,
     "Line 2: Error reading A.Points"},
    {"unresolved reference", "object A: TFormItem\n  Tag = 1\n  Buddy = Nobody\nend\n", Error::Read,
     "Line 3: Error reading A.Buddy: Component Nobody not found"},
    {"duplicate name",
     "object A: TFormItem\n  object B: TFormItem\n  end\n  object B: TFormItem\n  end\nend\n", Error::Read,
     "Line 4: Error reading B.Name"},
    {"class without factory", "object A: TFormItem\n  object B: TComponent\n  end\nend\n", Error::Read,
     "Line 2: Cannot create an instance of TComponent"},
    {"text after end", "object A: TFormItem\nend\nobject B: TFormItem\nend\n", Error::Read,
     "Line 3: Text after the final 'end'"},
    {"invalid character", "object A: TFormItem\n  Count = @\nend\n", Error::Read,
     "Line 2: Invalid character '@'"},
    {"missing equals", "object A: TFormItem\n  Count 5\nend\n", Error::Read, "Line 2: '=' expected"},
    {"property after child", "object A: TFormItem\n  object B: TFormItem\n  end\n  Tag = 1\nend\n",
     Error::Read, "Line 4: 'end' expected"},
    {"collection", "object A: TFormItem\n  Tag = <>\nend\n", Error::Read,
     "Line 2: Collections are not supported"},
    {"string for sub-object", "object A: TFormItem\n  Lines = 'x'\nend\n", Error::Read,
     "Line 2: Error reading A.Lines"},
    {"list item kind", "object A: TFormItem\n  Points = (\n    1\n    'two')\nend\n", Error::Read,
     "Line 2: Error reading A.Points"},
};

// Expects the text to fail with the given kind of error and message. The owner has to be empty and
// no item alive before the call, as both are checked to be so afterwards. An exception of another
// type is not caught here and fails the test.
void ExpectDamaged(TComponent &owner, const std::string &text, Error error, const std::string &message,
                   const std::string &name) {
    try {
        TextToComponent(text, &owner);
        ADD_FAILURE() << name << ": no exception";
    } catch (const EClassNotFound &e) {
        EXPECT_EQ(error, Error::ClassNotFound) << name << ": " << e.Message;
        EXPECT_TRUE(Contains(e.Message, message)) << name << ": " << e.Message;
    } catch (const EReadError &e) {
        EXPECT_EQ(error, Error::Read) << name << ": " << e.Message;
        EXPECT_TRUE(Contains(e.Message, message)) << name << ": " << e.Message;
    }
    // A failed read has to take back what it had already made, both from the owner's list and from
    // memory.
    EXPECT_EQ(owner.ComponentCount(), 0) << name;
    EXPECT_EQ(LiveItems, 0) << name;
}

TEST_F(StreamingTest, DamagedFilesRaiseNamingTheLineAndLeaveNothing) {
    for (const DamagedCase &c : DamagedCases)
        ExpectDamaged(Owner, c.text, c.error, c.message, c.name);
}

TEST_F(StreamingTest, EveryTruncationRaisesNamingALine) {
    const std::string text = SampleText;
    // The start of the end that closes the root; the cuts stop short of it, since a text with that
    // end is complete.
    const size_t lastEnd = text.rfind("end");
    // The cuts run from the empty text on and fall inside names, numbers, strings and binary data.
    // A cut class name, as in "object Report: TForm", has to be reported as a read error too and
    // not as an unknown class.
    for (size_t n = 0; n < lastEnd; ++n)
        ExpectDamaged(Owner, text.substr(0, n), Error::Read, "Line ", "truncated at " + std::to_string(n));
}

TEST_F(StreamingTest, DeepNestingIsRefusedWithoutCrashing) {
    // The objects are never closed, so the text is damaged in two ways. The message expected shows
    // that the limit on depth stops the reader before it gets to the missing ends.
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += "object TFormItem\n";
    ExpectDamaged(Owner, text, Error::Read, "nested too deeply", "deep objects");
    std::string lists = "object A: TFormItem\n  Points = ";
    // The same for lists, which nest by their opening brackets alone.
    lists += std::string(5000, '(');
    ExpectDamaged(Owner, lists, Error::Read, "nested too deeply", "deep lists");
}

TEST_F(StreamingTest, FailedReadIntoRootFreesOnlyWhatItCreated) {
    TFormItem root(nullptr);
    // In the root before the read and not mentioned in the text, so the clean-up must not touch
    // it.
    auto *kept = new TFormItem(&root);
    kept->SetName("Kept");
    const char *text =
        "object R: TFormItem\n  object New1: TFormItem\n    object New2: TFormItem\n      Bogus = 1\n"
        "    end\n  end\nend\n";
    EXPECT_THROW(TextToComponent(text, nullptr, &root), EReadError);
    ASSERT_EQ(root.ComponentCount(), 1);
    EXPECT_EQ(root.GetComponent(0), kept);
    // The loading state has to end after a failure as well, or the root would stay marked as being
    // read.
    EXPECT_FALSE(root.IsLoading());
    // The root itself and kept.
    EXPECT_EQ(LiveItems, 2);
    root.DestroyComponents();
}

TEST_F(StreamingTest, NestedObjectNamedLikeAnExistingComponentIsReadIntoIt) {
    TFormItem root(nullptr);
    auto *made = new TFormItem(&root); // as a constructor would make it
    made->SetName("Made");
    // The object in the text has the name of a component the root already owns, so its properties
    // go into that one and no second is made. This differs from a name used twice in the same
    // text, which is an error.
    TextToComponent("object R: TFormItem\n  object Made: TFormItem\n    Count = 8\n  end\nend\n", nullptr,
                    &root);
    ASSERT_EQ(root.ComponentCount(), 1);
    EXPECT_EQ(made->GetCount(), 8);
    // Loaded is called for the existing component too, once, although the reader did not create
    // it.
    EXPECT_EQ(made->LoadedCount, 1);
    root.DestroyComponents();
}

} // namespace
