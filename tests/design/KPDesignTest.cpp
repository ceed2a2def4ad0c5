// The design-time editors as a designer host drives them: the report's verbs in two languages and
// what each does (the about box shown modally and freed, the report prepared into the preview
// window and the designed form repainted), and the value lists of the data-field and paper-size
// editors, with the data sources they find and those they do not.
#include "design/KPDesign.h"

#include "design/KPAbout.h"
#include "design/KPReg.h"
#include "engine/KPReport.h"
#include "foundation/KPConsts.h"
#include "foundation/KPGraphicObjects.h"
#include "foundation/KPGraphicSurface.h"
#include "platform/Forms.h"
#include "platform/MemDataSet.h"
#include "platform/SysUtils.h"
#include "platform/TypInfo.h"
#include "preview/KPPreview.h"
#include "preview/KPPreviewForm.h"
#include "tests/support/KPLater.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kp {
namespace {

using V = std::vector<std::string>;

// Returns the open form of class T, or of a class derived from it, with the highest index in the
// screen's list, or null if there is none. The caller gets a plain pointer and may delete the
// form.
template <typename T> T *OpenForm() {
    for (int i = Screen()->GetFormCount() - 1; i >= 0; --i)
        if (auto *form = dynamic_cast<T *>(Screen()->GetForms(i)))
            return form;
    return nullptr;
}

// Collects the texts in the order the page stores its objects and skips objects of other kinds, so
// a test can compare the printed records without the lines or pictures around them.
V PageTexts(const TKPGraphicSurface &Page) {
    V texts;
    for (int i = 0; i < Page.GetObjectCount(); ++i)
        if (const auto *text = dynamic_cast<const TKPTextObject *>(Page.GetObjects(i)))
            texts.push_back(text->Text);
    return texts;
}

// The form being designed: it counts the repaints asked of it.
class TDesignedForm : public TCustomForm {
public:
    using TCustomForm::TCustomForm;
    // Called here while the object is still a TDesignedForm. Once a base destructor runs, virtual
    // calls no longer reach the overrides of this class.
    ~TDesignedForm() override { BeforeDestruction(); }
    void Invalidate() override {
        TCustomForm::Invalidate();
        ++Repaints;
    }
    int Repaints = 0;
};

// An open data set of customers, its fields declared in this order.
struct TCustomers {
    // Owner frees both the set and the source; this struct only points to them and must not be
    // used after Owner is gone.
    explicit TCustomers(TComponent *Owner) {
        Set = Create<TMemDataSet>(Owner);
        Set->AddField("Name", TFieldType::ftString, 20);
        Set->AddField("city", TFieldType::ftString, 20);
        Set->AddField("Amount", TFieldType::ftFloat);
        for (const char *name : {"Ann", "Bob", "Cid"})
            Set->AppendRecord({TVariant(std::string(name)), TVariant(std::string("Lisbon")), TVariant(1.5)});
        Set->Open(); // a report walks only an open set
        Source = Create<TDataSource>(Owner);
        Source->SetDataSet(Set);
    }
    TMemDataSet *Set;
    TDataSource *Source;
};

const V CustomerFields{"Name", "city", "Amount"};
// The expected order ignores case. A sort by character code would put "city" last, since 'c' is 99
// and 'N' is 78.
const V CustomerFieldsSorted{"Amount", "city", "Name"};

// Sets up a small designed form: a report on the customers with one band that prints the Name
// field, and the report's component editor. The form owns the report, the band and the text, so
// deleting it frees all three.
class KPDesignTest : public testing::Test {
protected:
    void SetUp() override {
        LoadEnglishStrings();
        // This runs before each test, so registering must bear repetition when several tests share
        // a process.
        Register();
        // The preview must open without blocking: the tests look for its window after the verb has
        // returned, which a modal window would prevent.
        DefaultShowModal = false;
        DefaultWindowState = TWindowState::wsNormal;
        Form = Create<TDesignedForm>(nullptr);
        Form->SetName("Form1");
        Report = Create<TKPReport>(Form);
        Report->SetName("Report1");
        Report->SetShowProgress(false);
        Report->SetDataSource(Customers.Source);
        auto *band = Create<TKPBand>(Form);
        band->SetName("Detail");
        band->SetParent(Report);
        // Three records at this height fit on one page, which the page count in the preview test
        // relies on.
        band->SetHeight(40);
        Text = Create<TKPDBText>(Form);
        Text->SetName("NameText");
        Text->SetParent(band);
        Text->SetDataSource(Customers.Source);
        Text->SetDataField("Name");
        Editor = GetComponentEditor(Report, nullptr);
        ASSERT_NE(Editor, nullptr);
    }
    void TearDown() override {
        // The order matters: the editor works on the report and the preview windows show the
        // report's own pages, so both go before the form that owns the report.
        Editor.reset();
        // Ends because a deleted window leaves the screen's list, so the next search finds another
        // window or null.
        while (auto *window = OpenForm<TKPPreviewForm>())
            delete window;
        delete Form;
        LoadEnglishStrings();
    }

    // Asks for an editor of one property on a single component. The result can be null, so callers
    // assert on it before use.
    std::unique_ptr<TPropertyEditor> PropertyEditor(TPersistent *Component, const std::string &Property) {
        return GetPropertyEditor({Component}, Property, nullptr);
    }

    // Declared before Customers, which takes its address on construction. Members are destroyed in
    // reverse order and after TearDown, so the data set and source outlive the form whose controls
    // refer to them.
    TComponent Owner{nullptr};
    TCustomers Customers{&Owner};
    TDesignedForm *Form = nullptr;
    TKPReport *Report = nullptr;
    TKPDBText *Text = nullptr;
    std::unique_ptr<TComponentEditor> Editor;
};

// --- The report's verbs ---------------------------------------------------------------------------

TEST_F(KPDesignTest, TheContextMenuInEnglish) {
    ASSERT_EQ(Editor->GetVerbCount(), 3);
    EXPECT_EQ(Editor->GetVerb(0), "About TavrelReport...");
    EXPECT_EQ(Editor->GetVerb(1), "-");
    EXPECT_EQ(Editor->GetVerb(2), "Preview");
    // An index outside the menu, on either side, gives an empty string and does not throw.
    EXPECT_EQ(Editor->GetVerb(3), "");
    EXPECT_EQ(Editor->GetVerb(-1), "");
}

TEST_F(KPDesignTest, TheContextMenuInPortuguese) {
    LoadPortugueseStrings();
    // The editor was made in SetUp under English, yet it answers in Portuguese: the verb texts are
    // looked up at each call and not stored.
    EXPECT_EQ(Editor->GetVerb(0), "Sobre o TavrelReport...");
    EXPECT_EQ(Editor->GetVerb(2), LS_PreviewStr);
    EXPECT_NE(Editor->GetVerb(2), "Preview");
}

TEST_F(KPDesignTest, ThePreviewVerbAndADoubleClickShowThePreparedReportAndRepaintTheForm) {
    for (const bool doubleClick : {false, true}) {
        SCOPED_TRACE(doubleClick ? "double click" : "verb");
        // The count is remembered because the second pass starts from the repaints left by the
        // first.
        const int repaints = Form->Repaints;
        if (doubleClick)
            Editor->Edit();
        else
            Editor->ExecuteVerb(2);
        TKPPreviewForm *window = OpenForm<TKPPreviewForm>();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->GetVisible());
        EXPECT_EQ(window->GetPreview()->GetPages(), Report->GetPages());
        // Still one page with three names on the second pass, so preparing again replaces the
        // earlier pages and does not add to them.
        EXPECT_EQ(Report->GetPages()->GetPageCount(), 1);
        EXPECT_EQ(PageTexts(*Report->GetPages()->GetPages(0)), (V{"Ann", "Bob", "Cid"}));
        EXPECT_GT(Form->Repaints, repaints);
        delete window;
    }
}

TEST_F(KPDesignTest, TheAboutVerbShowsTheBoxModallyAndFreesIt) {
    bool modal = false;
    std::string caption;
    {
        // The verb creates the box itself and blocks until it closes, so the box is found through
        // the screen, and what the test needs is copied out before Esc ends it.
        const test::TLater user([&] {
            auto *box = OpenForm<TfrmKPAbout>();
            ASSERT_NE(box, nullptr);
            modal = box->GetModal();
            caption = box->GetCaption();
            uint16_t key = VK_ESCAPE;
            box->KeyDown(key, {});
        });
        Editor->ExecuteVerb(0);
    }
    EXPECT_TRUE(modal);
    EXPECT_EQ(caption, "About TavrelReport");
    EXPECT_EQ(OpenForm<TfrmKPAbout>(), nullptr);
    EXPECT_EQ(OpenForm<TKPPreviewForm>(), nullptr);
    EXPECT_EQ(Report->GetPages()->GetPageCount(), 0);
}

TEST_F(KPDesignTest, TheSeparatorAndUnknownVerbsDoNothing) {
    const int forms = Screen()->GetFormCount();
    // The separator is 1, the first index past the menu is 3, and the others lie far outside it.
    // Each must leave the windows, pages and form untouched.
    for (const int verb : {1, 3, -1, 100})
        Editor->ExecuteVerb(verb);
    EXPECT_EQ(Screen()->GetFormCount(), forms);
    EXPECT_EQ(Report->GetPages()->GetPageCount(), 0);
    EXPECT_EQ(Form->Repaints, 0);
}

TEST_F(KPDesignTest, AReportThatPreparesNoPagesOpensNoWindow) {
    // Clearing printIt cancels the report before any page is made, and the editor then opens no
    // empty preview.
    Report->BeforePrint = [](TObject *, bool &printIt) { printIt = false; };
    Editor->Edit();
    EXPECT_EQ(OpenForm<TKPPreviewForm>(), nullptr);
}

// --- The data-field editors -----------------------------------------------------------------------

TEST_F(KPDesignTest, TheListEditorsOfferAValueListForSeveralComponentsSortedByTheDesigner) {
    const auto editor = PropertyEditor(Text, "DataField");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetAttributes(),
              (TPropertyAttributes{TPropertyAttribute::paValueList, TPropertyAttribute::paMultiSelect,
                                   TPropertyAttribute::paSortList}));
}

TEST_F(KPDesignTest, TheDataFieldEditorOffersTheFieldsOfTheControlsDataSet) {
    const auto editor = PropertyEditor(Text, "DataField");
    ASSERT_NE(editor, nullptr);
    V offered;
    editor->GetValues([&](const std::string &Value) { offered.push_back(Value); });
    // GetValues gives the fields in the order they were declared; the sorting happens in
    // GetPropertyValueList, which acts on the paSortList attribute.
    EXPECT_EQ(offered, CustomerFields);
    EXPECT_EQ(GetPropertyValueList(*editor), CustomerFieldsSorted);
    // Open or closed alike.
    Customers.Set->Close();
    EXPECT_EQ(GetPropertyValueList(*editor), CustomerFieldsSorted);
}

TEST_F(KPDesignTest, TheDataFieldEditorWithoutADataSetOffersNothing) {
    // Two ways to have no data: the memo has no data source at all, while the image has a source
    // with no data set behind it. Both give an empty list and not an exception.
    auto *memo = Create<TKPDBMemo>(&Owner);
    auto *empty = Create<TDataSource>(&Owner);
    auto *image = Create<TKPDBImage>(&Owner);
    image->SetDataSource(empty);
    for (TComponent *component : std::vector<TComponent *>{memo, image}) {
        SCOPED_TRACE(component->ClassName());
        const auto editor = PropertyEditor(component, "DataField");
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(GetPropertyValueList(*editor).empty());
    }
}

// Components of a host: one with a DataField but no DataSource, one whose DataSource property is
// of another class.
class TFieldOnly : public TComponent {
public:
    using TComponent::TComponent;
    const std::string &GetDataField() const { return FDataField; }
    void SetDataField(const std::string &Value) { FDataField = Value; }

private:
    std::string FDataField;
};

class TOtherSource : public TFieldOnly {
public:
    using TFieldOnly::TFieldOnly;
    // Typed as a plain component, so the property can hold a data set as well as a real data
    // source.
    TComponent *GetDataSource() const { return FSource; }
    void SetDataSource(TComponent *Value) { FSource = Value; }

private:
    TComponent *FSource = nullptr;
};

void RegisterHostClasses() {
    // A static local is initialised once, so the classes are registered a single time although two
    // tests call this function.
    static const bool done = [] {
        RegisterClass<TFieldOnly, TComponent>("TDesignTestFieldOnly")
            .Factory()
            .String("DataField", &TFieldOnly::GetDataField, &TFieldOnly::SetDataField)
            .TypeName("TKPDataFieldProperty");
        // Registered after its parent class, from which it takes DataField and the editor named
        // there.
        RegisterClass<TOtherSource, TFieldOnly>("TDesignTestOtherSource")
            .Factory()
            .Object("DataSource", &TOtherSource::GetDataSource, &TOtherSource::SetDataSource);
        return true;
    }();
    (void)done;
}

TEST_F(KPDesignTest, AComponentWithoutADataSourcePropertyGetsAnEmptyList) {
    RegisterHostClasses();
    auto *component = Create<TFieldOnly>(&Owner);
    const auto editor = PropertyEditor(component, "DataField");
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(GetPropertyValueList(*editor).empty());
    EXPECT_EQ(GetDataSourceProperty(component), nullptr);
}

TEST_F(KPDesignTest, ADataSourcePropertyOfAnotherClassIsAnInvalidCast) {
    RegisterHostClasses();
    auto *component = Create<TOtherSource>(&Owner);
    const auto editor = PropertyEditor(component, "DataField");
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(GetPropertyValueList(*editor).empty()); // holding nothing
    // The check is on the object held, not on the declared type of the property: null gives an
    // empty list, a data set throws, and a TDataSource in the same property works.
    component->SetDataSource(Customers.Set);
    EXPECT_THROW(GetPropertyValueList(*editor), EInvalidCast);
    component->SetDataSource(Customers.Source);
    EXPECT_EQ(GetPropertyValueList(*editor), CustomerFieldsSorted);
}

TEST_F(KPDesignTest, TheEditorShowsTheValueOfTheFirstAndSetsEveryComponent) {
    auto *memo = Create<TKPDBMemo>(&Owner);
    // The memo has no field yet, so reading "Name" shows that the value comes from the first
    // component, while setting writes to both.
    const auto editor = GetPropertyEditor({Text, memo}, "DataField", nullptr);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetValue(), "Name");
    editor->SetValue("city");
    EXPECT_EQ(Text->GetDataField(), "city");
    EXPECT_EQ(memo->GetDataField(), "city");
}

TEST_F(KPDesignTest, TheDataFieldsEditorOffersTheFieldsOfTheNearestDataTraversingParent) {
    auto *orderSet = Create<TMemDataSet>(&Owner);
    orderSet->AddField("Item", TFieldType::ftString, 20);
    orderSet->AddField("Customer", TFieldType::ftInteger);
    auto *orders = Create<TDataSource>(&Owner);
    orders->SetDataSet(orderSet);
    auto *outer = Create<TKPGroup>(Form);
    outer->SetName("CityGroup");
    outer->SetParent(Report);
    auto *inner = Create<TKPGroup>(Form);
    inner->SetName("NameGroup");
    inner->SetParent(outer);
    auto *sub = Create<TKPSubDetail>(Form);
    sub->SetName("Orders");
    sub->SetParent(Report);
    sub->SetDataSource(orders);
    auto *ordersGroup = Create<TKPGroup>(Form);
    ordersGroup->SetName("ItemGroup");
    ordersGroup->SetParent(sub);
    auto *loose = Create<TKPGroup>(&Owner);

    // The search climbs the parents: inner passes outer and reaches the report, ordersGroup stops
    // at its sub-detail, and loose has no parent and so no fields. The order set is never opened,
    // which does not matter for listing its fields.
    const std::vector<std::pair<TKPGroup *, V>> cases{{outer, CustomerFieldsSorted},
                                                      {inner, CustomerFieldsSorted},
                                                      {ordersGroup, {"Customer", "Item"}},
                                                      {loose, {}}};
    for (const auto &[group, expected] : cases) {
        SCOPED_TRACE(group->GetName());
        const auto editor = PropertyEditor(group, "DataFields");
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(GetPropertyValueList(*editor), expected);
    }
    // A sub-detail without a data source offers nothing to its groups.
    sub->SetDataSource(nullptr);
    // The report above still has the customers, but the search stops at the sub-detail and does
    // not climb past it.
    EXPECT_TRUE(GetPropertyValueList(*PropertyEditor(ordersGroup, "DataFields")).empty());
}

// --- The paper-size editor ------------------------------------------------------------------------

TEST_F(KPDesignTest, ThePaperSizeEditorListsEverySizeMarkingTheEmulatedOnes) {
    TKPPaperSizeEditor editor(nullptr, {}, nullptr);
    V offered;
    editor.GetValues([&](const std::string &Value) { offered.push_back(Value); });
    ASSERT_EQ(offered.size(), 142u);
    EXPECT_EQ(offered[0], "A0 841 x 1189 mm*");
    EXPECT_EQ(offered[1], "A1 594 x 841 mm*");
    EXPECT_EQ(offered[2], "A2 420 x 594 mm");
    int emulated = 0;
    for (size_t i = 0; i < offered.size(); ++i) {
        // The position in the list is also the value of the enumeration, so a row added, removed
        // or moved on one side only would show up here.
        const TKPPaperInfo &row = PaperInfoArray[static_cast<TKPPaperSize>(i)];
        EXPECT_EQ(offered[i], std::string(row.Description) + (row.Emulated ? "*" : ""));
        emulated += row.Emulated ? 1 : 0;
    }
    // Makes sure that the loop met marked rows and did not only compare plain descriptions.
    EXPECT_GT(emulated, 0);
    EXPECT_EQ(editor.GetAttributes(),
              (TPropertyAttributes{TPropertyAttribute::paValueList, TPropertyAttribute::paMultiSelect,
                                   TPropertyAttribute::paSortList}));
}

} // namespace
} // namespace kp
