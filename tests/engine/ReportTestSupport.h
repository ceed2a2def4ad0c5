// Shared pieces of the report tests: two small content controls whose print is one text object
// in their print client rectangle (a fixed text, or a field's display text), a report fixture
// with helpers that build bands and groups in code, real SQLite fixtures, and a catcher for the
// message boxes a failed preparation shows.
#pragma once

#include "EngineTestUtil.h"
#include "engine/KPControlPublish.h"
#include "engine/KPReport.h"
#include "platform/DB.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/SQLDataSet.h"
#include "platform/Streaming.h"
#include "platform/SysUtils.h"
#include "tests/filters/FileTestSupport.h" // TTempFolder

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kp::test {

// A fixed-size static control that prints its Text (or, with a data source, the display text of
// its field) as one text object, after its frame.
class TTextBox : public TKPCustomControl {
public:
    using TKPCustomControl::TKPCustomControl;
    ~TTextBox() override { BeforeDestruction(); }

    const std::string &GetText() const { return FText; }
    void SetText(const std::string &Value) {
        FText = Value;
        MakeCaption();
    }
    TDataSource *GetDataSource() const { return FDataSource; }
    void SetDataSource(TDataSource *Value) {
        FDataSource = Value;
        if (Value)
            Value->FreeNotification(this);
    }
    const std::string &GetDataField() const { return FDataField; }
    void SetDataField(const std::string &Value) {
        FDataField = Value;
        MakeCaption();
    }

    std::string InternalMakeCaption() override {
        if (FDataField.empty() || !IsPreparing())
            return FText;
        TDataSet *set = FDataSource ? FDataSource->GetDataSet() : nullptr;
        const TField *field = IsOnRecord(set) ? set->FindField(FDataField) : nullptr;
        return FText + (field ? field->GetDisplayText() : std::string());
    }
    void InternalPrint() override {
        TKPCustomControl::InternalPrint();
        TKPGraphicSurface *surface = RequestParentSurface();
        surface->CurrentControl = this;
        NewGroupId();
        const TRect r = CalcPrintClientRect();
        surface->TextRect(r, r.Left, r.Top, GetCaption());
    }

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override {
        TKPCustomControl::Notification(AComponent, Operation);
        if (Operation == TOperation::opRemove && AComponent == FDataSource)
            FDataSource = nullptr;
    }

private:
    std::string FText;
    std::string FDataField;
    TDataSource *FDataSource = nullptr;
};

inline void RegisterTextBoxClass() {
    static const bool done = [] {
        RegisterKPReportClasses();
        auto p = PublishControl(RegisterClass<TTextBox, TKPCustomControl>("TTextBox").Factory());
        p.Align().Anchors().Borders().Transparent().Visible();
        p.Builder()
            .String("Text", &TTextBox::GetText, &TTextBox::SetText)
            .Object("DataSource", &TTextBox::GetDataSource, &TTextBox::SetDataSource)
            .String("DataField", &TTextBox::GetDataField, &TTextBox::SetDataField);
        return true;
    }();
    (void)done;
}

// Message boxes end up in Messages for the length of the fixture.
struct TMessageCatcher {
    TMessageCatcher() {
        FOld = SetShowMessageHandler([this](const std::string &msg) { Messages.push_back(msg); });
    }
    ~TMessageCatcher() { SetShowMessageHandler(FOld); }
    std::vector<std::string> Messages;

private:
    TShowMessageHandler FOld;
};

// A report on a form, with builders for its parts. Controls are owned by the form and parented
// as given; the report's paper is a small custom sheet so that pages fill after a few rows.
struct TReportFixture : ::testing::Test {
    void SetUp() override {
        RegisterTextBoxClass();
        Form = Create<TCustomForm>(nullptr);
        Form->SetName("Form1");
        Report = NewReport("Report1");
    }
    void TearDown() override { delete Form; }

    TKPReport *NewReport(const std::string &Name) {
        auto *report = Create<TKPReport>(Form);
        report->SetName(Name);
        report->SetShowProgress(false);
        // 100 x 80 mm: 378 x 302 pixels; 10 mm margins leave 302 x 226 inside.
        report->GetPageSetup()->SetPaperSize(TKPPaperSize::fpCustom);
        report->GetPageSetup()->SetPaperWidth(100);
        report->GetPageSetup()->SetPaperHeight(80);
        return report;
    }
    TKPBand *AddBand(TKPCustomPager *Pager, TKPBandType Type, int Height, const std::string &Name) {
        auto *band = Create<TKPBand>(PartOwner());
        band->SetName(Name);
        band->SetTop(1000000); // dropped below the bands already there
        band->SetParent(Pager);
        band->SetBandType(Type);
        band->SetHeight(Height);
        return band;
    }
    TTextBox *AddText(TKPCustomSite *Site, int Left, int Width, const std::string &Text,
                      const std::string &Field = {}, TDataSource *Source = nullptr) {
        auto *box = Create<TTextBox>(PartOwner());
        box->SetName("Text" + std::to_string(++FBoxes));
        box->SetParent(Site);
        box->SetBounds(Left, 0, Width, Site->GetClientRect().Height());
        box->SetDataSource(Source);
        box->SetText(Text);
        box->SetDataField(Field);
        return box;
    }
    TKPGroup *AddGroup(TKPCustomPager *Pager, const std::string &Name, const std::string &Fields) {
        auto *group = Create<TKPGroup>(PartOwner());
        group->SetName(Name);
        group->SetParent(Pager);
        group->SetDataFields(Fields);
        return group;
    }
    // Records from the host's event: Count of them, numbered from 1 in Record.
    void HostRecords(TKPCustomSkipper *Skipper, int Count) {
        Skipper->OnNeedData = [this, Count](TObject *, bool &more) {
            more = Record < Count;
            if (more)
                ++Record;
        };
    }
    bool Prepare() {
        Record = 0;
        return Report->Prepare();
    }
    int PageCount() const { return Report->GetPages()->GetPageCount(); }
    // The texts of a page (1-based), in drawing order.
    std::vector<std::string> Texts(int Page) const {
        std::vector<std::string> texts;
        const TKPGraphicSurface *page = Report->GetPages()->GetPages(Page - 1);
        for (int i = 0; page && i < page->GetObjectCount(); ++i)
            if (const auto *text = dynamic_cast<const TKPTextObject *>(page->GetObjects(i)))
                texts.push_back(text->Text);
        return texts;
    }
    // The bounds of the objects of one kind on a page, as "L,T,R,B".
    std::vector<std::string> Bounds(int Page, TKPGraphicKind Kind) const {
        std::vector<std::string> bounds;
        const TKPGraphicSurface *page = Report->GetPages()->GetPages(Page - 1);
        for (int i = 0; page && i < page->GetObjectCount(); ++i)
            if (const TKPGraphicObject *obj = page->GetObjects(i); obj->GetKind() == Kind) {
                const TKPMetaRect &r = obj->BoundsRect;
                bounds.push_back(std::to_string(r.Left) + "," + std::to_string(r.Top) + "," +
                                 std::to_string(r.Right) + "," + std::to_string(r.Bottom));
            }
        return bounds;
    }
    std::string Dump() const { return DumpStore(*Report->GetPages()); }
    // Frees the report and loads it again from its definition Text, owned by the form; null
    // when the text holds no report.
    void ReloadReport(const std::string &Text) {
        delete Report;
        Report = nullptr;
        Report = dynamic_cast<TKPReport *>(TextToComponent(Text, Form));
    }
    // The texts of every page with their rows, one per line ("58-78 Customer 1"), each page
    // after a line "page <n>": where the bands landed, without the clips around them.
    std::string TextDump() const {
        std::string out;
        for (int i = 0; i < PageCount(); ++i) {
            out += "page " + std::to_string(i + 1) + "\n";
            const TKPGraphicSurface *page = Report->GetPages()->GetPages(i);
            for (int j = 0; page && j < page->GetObjectCount(); ++j)
                if (const auto *text = dynamic_cast<const TKPTextObject *>(page->GetObjects(j)))
                    out += std::to_string(text->BoundsRect.Top) + "-" +
                           std::to_string(text->BoundsRect.Bottom) + " " + text->Text + "\n";
        }
        return out;
    }

    TComponent *PartOwner() const { return Parts ? Parts : Form; }

    TCustomForm *Form = nullptr;
    TKPReport *Report = nullptr;
    int Record = 0;
    TComponent *Parts = nullptr; // owner of the parts the builders make (the form when none)

private:
    int FBoxes = 0;
};

// A SQLite file with a table of customers (id, name, city) and one of their orders.
struct TCustomerDatabase {
    explicit TCustomerDatabase(const std::string &Path) {
        Connection = Create<TSQLConnection>(nullptr);
        Connection->SetDatabaseName(Path);
        Connection->Open();
        Connection->ExecSQL("CREATE TABLE customer (id INTEGER PRIMARY KEY, name TEXT, city TEXT)");
        Connection->ExecSQL("CREATE TABLE orders (id INTEGER PRIMARY KEY, customer INTEGER, item TEXT)");
    }
    ~TCustomerDatabase() {
        for (TSQLDataSet *set : Sets)
            delete set;
        for (TDataSource *source : Sources)
            delete source;
        delete Connection;
    }
    void AddCustomer(int Id, const std::string &Name, const std::string &City) {
        Connection->ExecSQL("INSERT INTO customer VALUES (:id, :name, :city)",
                            {{"id", TVariant(Id)}, {"name", TVariant(Name)}, {"city", TVariant(City)}});
    }
    void AddOrder(int Id, int Customer, const std::string &Item) {
        Connection->ExecSQL(
            "INSERT INTO orders VALUES (:id, :customer, :item)",
            {{"id", TVariant(Id)}, {"customer", TVariant(Customer)}, {"item", TVariant(Item)}});
    }
    // An open query and a data source over it.
    TDataSource *Query(const std::string &Sql, TDataSource *Master = nullptr,
                       const std::string &MasterFields = {}, const std::string &DetailFields = {}) {
        auto *set = Create<TSQLDataSet>(nullptr);
        set->SetConnection(Connection);
        set->SetSQL(Sql);
        if (Master) {
            set->SetMasterSource(Master);
            set->SetMasterFields(MasterFields);
            set->SetDetailFields(DetailFields);
        }
        auto *source = Create<TDataSource>(nullptr);
        source->SetDataSet(set);
        set->Open();
        Sets.push_back(set);
        Sources.push_back(source);
        return source;
    }

    TSQLConnection *Connection = nullptr;
    std::vector<TSQLDataSet *> Sets;
    std::vector<TDataSource *> Sources;
};

} // namespace kp::test
