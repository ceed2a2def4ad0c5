// System information controls: the placing of a value into a template and its alternative texts,
// the design-time captions, and the items a report run gives them (page numbers with the last
// page macro, the junction and mend texts of page breaks, records, copies, counts and dates),
// also across a chain of reports.
#include "ReportTestSupport.h"

#include "engine/KPSystemInfo.h"
#include "foundation/KPUtils.h"
#include "platform/Streaming.h"
#include "tests/support/KPTestText.h"

#include <memory>

namespace kp::test {
namespace {

using V = std::vector<std::string>;

struct TComposeCase {
    const char *Text;
    const char *Value;
    const char *Expected;
};

TEST(SystemInfoText, ValuesGoIntoTheSlotsOfTheTemplate) {
    const TComposeCase cases[] = {
        {"Page # of #", "3\t{LastPageNumber}", "Page 3 of {LastPageNumber}"},
        {"", "3\t{LastPageNumber}", "3{LastPageNumber}"}, // no slots: the parts joined
        {"Page ", "7", "Page 7"},                         // no slot: appended
        {"a#b#c", "", "ab#c"},                            // an empty value empties the first slot
        {"##", "1\t2\t3", "123"},                         // more parts than slots
        {"Page #|A;B", "5", "Page 5"},                    // the alternatives are no part of it
        {"x#|A;B", "one ^CLEAR two", ""},                 // the clear mark empties everything
        {"only # here", "a#b", "only a#b here"},          // only the template's slots are filled
    };
    for (const TComposeCase &c : cases)
        EXPECT_EQ(c.Expected, ComposeSystemInfo(c.Text, c.Value)) << c.Text << " / " << c.Value;
}

TEST(SystemInfoText, AlternativesFollowTheFirstBar) {
    const struct {
        const char *Text, *A, *B;
    } cases[] = {
        {"|Go on;Done", "Go on", "Done"}, {"|Go on", "Go on", ""},    {"x|A;B|more;C", "A", "B"},
        {"no bar; here", "", ""},         {"|;Only B", "", "Only B"}, {"|A;B;C", "A", "B;C"},
    };
    for (const auto &c : cases) {
        std::string a = "?", b = "?";
        SplitSystemInfoAlternatives(c.Text, a, b);
        EXPECT_EQ(c.A, a) << c.Text;
        EXPECT_EQ(c.B, b) << c.Text;
    }
}

struct SystemInfoTest : TReportFixture {
    TKPSystemInfo *AddInfo(TKPCustomSite *Site, int Left, TKPInfoType Info, const std::string &Text = {}) {
        auto *info = Create<TKPSystemInfo>(PartOwner());
        info->SetName("Info" + std::to_string(++Infos));
        info->SetParent(Site);
        info->SetLeft(Left);
        info->SetInfo(Info);
        info->SetText(Text);
        return info;
    }
    // The texts of a page as the store shows them, macros replaced.
    V Shown(int Page) const {
        V texts;
        const TKPGraphicSurface *page = Report->GetPages()->GetPages(Page - 1);
        for (int i = 0; page && i < page->GetObjectCount(); ++i)
            if (const auto *text = dynamic_cast<const TKPTextObject *>(page->GetObjects(i)))
                texts.push_back(text->GetDisplayText());
        return texts;
    }
    // 20 records, nine to a page between a header and a footer: three pages.
    void ThreePages() {
        Header = AddBand(Report, TKPBandType::btHeader, 20, "Header");
        Detail = AddBand(Report, TKPBandType::btDetail, 20, "Detail");
        Footer = AddBand(Report, TKPBandType::btFooter, 20, "Footer");
        HostRecords(Report, 20);
    }
    int Infos = 0;
    TKPBand *Header = nullptr;
    TKPBand *Detail = nullptr;
    TKPBand *Footer = nullptr;
};

TEST_F(SystemInfoTest, DesignCaptionsNameTheItem) {
    Form->SetDesigning(true);
    TKPSystemInfo *info = AddInfo(Report, 0, TKPInfoType::itDate);
    EXPECT_EQ("(Date)", info->GetCaption());
    info->SetInfo(TKPInfoType::itPagePreview);
    EXPECT_EQ("(PageNumber)(LastPageNumber)", info->GetCaption());
    info->SetText("Page # of #");
    EXPECT_EQ("Page (PageNumber) of (LastPageNumber)", info->GetCaption());
    info->SetFriendlyName("Pages");
    info->MakeCaption();
    EXPECT_EQ("Page Pages of #", info->GetCaption());                                   // one part, one slot
    EXPECT_EQ(TextBounds("Page Pages of # ", *info->GetFont(), 0).X, info->GetWidth()); // sized as a label
}

TEST_F(SystemInfoTest, RoundTripsThroughAFormFileWithoutItsCaption) {
    auto *form = Create<TCustomForm>(nullptr);
    std::unique_ptr<TComponent> owned(form);
    form->SetName("Sheet");
    auto *info = Create<TKPSystemInfo>(form);
    info->SetName("Pages");
    info->SetParent(form);
    info->SetInfo(TKPInfoType::itPagePreview);
    info->SetText("# / #");
    const std::string text = ComponentToText(form);
    EXPECT_TRUE(Contains(text, "Info = itPagePreview")) << text;
    EXPECT_TRUE(Contains(text, "Text = '# / #'")) << text;
    EXPECT_TRUE(Lacks(text, "Caption")) << text;
    std::unique_ptr<TComponent> loaded(TextToComponent(text, nullptr));
    auto *info2 = dynamic_cast<TKPSystemInfo *>(loaded->FindComponent("Pages"));
    ASSERT_NE(nullptr, info2);
    EXPECT_EQ(TKPInfoType::itPagePreview, info2->GetInfo());
    EXPECT_EQ("# / #", info2->GetText());
    EXPECT_EQ(text, ComponentToText(loaded.get()));
}

TEST_F(SystemInfoTest, PageNumbersJunctionAndMendOverThreePages) {
    ThreePages();
    AddInfo(Header, 0, TKPInfoType::itMend);
    AddInfo(Detail, 0, TKPInfoType::itRecNo, "Record ");
    AddInfo(Footer, 0, TKPInfoType::itPagePreview, "Page # of #");
    AddInfo(Footer, 220, TKPInfoType::itJunction);
    ASSERT_TRUE(Prepare());
    ASSERT_EQ(3, PageCount());
    ExpectDump(Dump(), "systeminfo.txt");   // what the page holds: the macro
    EXPECT_EQ("Page 1 of 3", Shown(1)[10]); // what it shows
    EXPECT_EQ("Page 3 of 3", Shown(3).rbegin()[1]);
}

TEST_F(SystemInfoTest, AlternativeTextsReplaceTheContinuationTexts) {
    ThreePages();
    AddInfo(Header, 0, TKPInfoType::itMend, "|(more)");
    AddInfo(Footer, 0, TKPInfoType::itJunction, "|turn over;that is all");
    ASSERT_TRUE(Prepare());
    ASSERT_EQ(3, PageCount());
    EXPECT_EQ((V{"", "turn over"}), Shown(1));
    EXPECT_EQ((V{"(more)", "turn over"}), Shown(2));
    EXPECT_EQ((V{"(more)", "that is all"}), Shown(3));
}

TEST_F(SystemInfoTest, RunItemsOfTheDetailBand) {
    Report->SetTitle("Stock");
    Detail = AddBand(Report, TKPBandType::btDetail, 20, "Detail");
    AddInfo(Detail, 0, TKPInfoType::itRecNo);
    AddInfo(Detail, 30, TKPInfoType::itCopyNo, "c#");
    AddInfo(Detail, 60, TKPInfoType::itDetailCount, "d#");
    AddInfo(Detail, 90, TKPInfoType::itCarbonCopy, "cc#");
    AddInfo(Detail, 120, TKPInfoType::itPageNumber, "p");
    AddInfo(Detail, 150, TKPInfoType::itTitle);
    AddInfo(Detail, 200, TKPInfoType::itDate);
    Record = 0;
    // The second record is used twice.
    Report->OnNeedData = [this](TObject *, bool &more) {
        more = Record < 2;
        if (more)
            ++Record;
    };
    Report->OnDataRecord = [](TObject *, int RecNo, int CopyNo, bool &, TKPRecordAction &Action) {
        Action = RecNo == 2 && CopyNo == 1 ? TKPRecordAction::raUseAndRetain : TKPRecordAction::raUseIt;
    };
    Detail->SetCarbonCopies(2);
    ASSERT_TRUE(Report->Prepare());
    const std::string day = DateToStr(Report->GetPrepareTime());
    V expected;
    const int records[][2] = {{1, 1}, {2, 1}, {2, 2}};
    for (int i = 0; i < 3; ++i)
        for (int copy = 1; copy <= 2; ++copy)
            expected.insert(expected.end(),
                            {std::to_string(records[i][0]), "c" + std::to_string(records[i][1]),
                             "d" + std::to_string(2 * i + copy - 1), "cc" + std::to_string(copy), "p1",
                             "Stock", day});
    EXPECT_EQ(expected, Shown(1));
}

TEST_F(SystemInfoTest, OnlyTheLastReportOfAChainEnds) {
    TKPReport *second = NewReport("Report2");
    Report->SetNextReport(second);
    for (TKPReport *report : {Report, second}) {
        AddBand(report, TKPBandType::btDetail, 100, report->GetName() + "Detail");
        AddInfo(AddBand(report, TKPBandType::btFooter, 20, report->GetName() + "Footer"), 0,
                TKPInfoType::itJunction);
        HostRecords(report, 3); // two to a page: two pages each
    }
    second->OnNeedData = [n = 0](TObject *, bool &more) mutable { more = n++ < 3; };
    ASSERT_TRUE(Prepare());
    ASSERT_EQ(4, PageCount());
    EXPECT_EQ((V{"Continues..."}), Shown(1));
    EXPECT_EQ((V{"Continues..."}), Shown(2)); // the chain goes on after the first report
    EXPECT_EQ((V{"Continues..."}), Shown(3));
    EXPECT_EQ((V{"End"}), Shown(4));
}

} // namespace
} // namespace kp::test
