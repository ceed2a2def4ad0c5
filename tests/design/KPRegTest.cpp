// The package's registration as a designer host queries it: the palette page with its components
// in palette order, a bitmap for each, the report's component editor, the data-field property
// editors where they belong and nowhere else, and a second run that changes nothing.
#include "design/KPReg.h"

#include "design/KPDesign.h"
#include "engine/KPReport.h"
#include "platform/DesignIntf.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace kp {
namespace {

// Keeps the order of the class records, so comparing the result with PaletteOrder checks position
// as well as membership.
std::vector<std::string> Names(const std::vector<const TClassInfo *> &Classes) {
    std::vector<std::string> names;
    for (const TClassInfo *c : Classes)
        names.push_back(c->Name);
    return names;
}

// The expected list behind several tests: it fixes the palette order, supplies the names whose
// bitmaps are looked up, and its size is the number of distinct pictures wanted. A new palette
// component needs an entry here at its place in the order, the count of 31 raised, and a 24 x 24
// bitmap of its own.
const std::vector<std::string> PaletteOrder{"TKPReport",         "TKPBand",
                                            "TKPDetailGrid",     "TKPGroup",
                                            "TKPSubDetail",      "TKPLabel",
                                            "TKPAngleLabel",     "TKPDBText",
                                            "TKPMemo",           "TKPDBMemo",
                                            "TKPRichText",       "TKPDBRichText",
                                            "TKPImage",          "TKPDBImage",
                                            "TKPSystemInfo",     "TKPDraw",
                                            "TKPPanel",          "TKPDBResult",
                                            "TKPBarcode",        "TKPDBBarcode",
                                            "TKPPreview",        "TKPExpressionParser",
                                            "TKPDraftFilter",    "TKPRichFilter",
                                            "TKPHTMLFilter",     "TKPPDFFilter",
                                            "TKPXLSFilter",      "TKPPreviewSetup",
                                            "TKPGraphicStorage", "TKPPrintDialogSetup",
                                            "TKPSaveDialogSetup"};

class KPRegTest : public testing::Test {
protected:
    // Register takes no arguments and the queries need no handle, so what it registers outlives
    // the fixture. When several tests run in one process, the later ones therefore start from a
    // repeated registration and must get the same answers.
    void SetUp() override { Register(); }
};

TEST_F(KPRegTest, ThePackageDescribesItself) {
    EXPECT_EQ(KPPackageDescription, "TavrelReport VCL Library");
}

TEST_F(KPRegTest, TheComponentsAreOnOnePageInPaletteOrder) {
    // Guards the expected list itself, so that an entry dropped from both the list and the
    // registration does not go unnoticed.
    ASSERT_EQ(PaletteOrder.size(), 31u);
    const std::vector<std::string> pages = GetPalettePages();
    // Counts this one page instead of comparing the whole list, so pages registered by other code
    // do not matter, while a page listed twice does.
    EXPECT_EQ(std::count(pages.begin(), pages.end(), "Tavrel Report"), 1);
    EXPECT_EQ(Names(GetPaletteComponents("Tavrel Report")), PaletteOrder);
    // A leading part of the page name must not match, and an unknown page answers with an empty
    // list.
    EXPECT_TRUE(GetPaletteComponents("Tavrel").empty());
}

TEST_F(KPRegTest, EveryPaletteComponentCanBeCreatedFromItsClass) {
    TComponent owner(nullptr);
    for (const TClassInfo *c : GetPaletteComponents(KPPalettePage)) {
        SCOPED_TRACE(c->Name);
        // Stops the test here, because the next line calls the factory.
        ASSERT_TRUE(c->Factory);
        TComponent *made = c->Factory(&owner);
        // Compares addresses, not names: the created object must lead back to the very class
        // record that the palette holds.
        EXPECT_EQ(GetClassInfo(made), c);
    }
}

TEST_F(KPRegTest, RegisteringAgainChangesNothing) {
    // SetUp has already registered once, so this is at least the second run. If it appended
    // instead of recognising what is there, the page would be counted twice or the component list
    // would grow from 31 to 62 names.
    Register();
    const std::vector<std::string> pages = GetPalettePages();
    EXPECT_EQ(std::count(pages.begin(), pages.end(), KPPalettePage), 1);
    EXPECT_EQ(Names(GetPaletteComponents(KPPalettePage)), PaletteOrder);
}

TEST_F(KPRegTest, EachClassHasItsPaletteBitmapIn16Colours) {
    for (const std::string &name : PaletteOrder) {
        SCOPED_TRACE(name);
        // Bitmaps are looked up by the class name in capitals, for example TKPLABEL for TKPLabel.
        const std::unique_ptr<TBitmap> bitmap = PaletteBitmap(UpperCase(name));
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->GetWidth(), 24);
        EXPECT_EQ(bitmap->GetHeight(), 24);
        EXPECT_EQ(bitmap->GetPixelFormat(), TPixelFormat::pf4bit);
        // Four bits per pixel allow 16 colours. The rows are read as one 32-bit value per pixel
        // even though the format is pf4bit, and the mask drops the top byte so that it cannot make
        // equal colours count as different. The lower limit of 3 rejects a blank or two-coloured
        // picture.
        std::set<uint32_t> colours;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                colours.insert(bitmap->ScanLine(y)[x] & 0xFFFFFF);
        EXPECT_LE(colours.size(), 16u);
        EXPECT_GE(colours.size(), 3u);
    }
    // Unknown and empty names give null, not a default picture.
    EXPECT_EQ(PaletteBitmap("TKPNOTHING"), nullptr);
    EXPECT_EQ(PaletteBitmap(""), nullptr);
}

TEST_F(KPRegTest, TheBitmapsDifferBetweenClasses) {
    // Each picture becomes a string of 24 rows of 96 bytes. The set merges equal strings, so two
    // classes sharing a picture would leave fewer than 31 entries.
    std::set<std::string> pictures;
    for (const std::string &name : PaletteOrder) {
        const std::unique_ptr<TBitmap> bitmap = PaletteBitmap(UpperCase(name));
        std::string pixels;
        for (int y = 0; y < 24; ++y)
            pixels.append(reinterpret_cast<const char *>(bitmap->ScanLine(y)), 24 * 4);
        pictures.insert(pixels);
    }
    EXPECT_EQ(pictures.size(), PaletteOrder.size());
}

TEST_F(KPRegTest, TheReportHasItsComponentEditor) {
    const std::unique_ptr<TKPReport> report(Create<TKPReport>(nullptr));
    // Declared after the report, so it is destroyed first and never outlives the component it
    // refers to.
    const std::unique_ptr<TComponentEditor> editor = GetComponentEditor(report.get(), nullptr);
    ASSERT_NE(editor, nullptr);
    auto *designer = dynamic_cast<TKPReportDesigner *>(editor.get());
    ASSERT_NE(designer, nullptr);
    EXPECT_EQ(designer->GetReport(), report.get());
    EXPECT_EQ(designer->GetComponent(), report.get());

    const std::unique_ptr<TKPLabel> label(Create<TKPLabel>(nullptr));
    // A class without an editor of its own gets null, so a caller has to check the result before
    // using it.
    EXPECT_EQ(GetComponentEditor(label.get(), nullptr), nullptr);
}

// The designer's property editor for a property of a component of a class, by the editor's type.
struct TPropertyCase {
    std::string ClassName;
    std::string Property;
    std::string Editor; // "" for none
};

// Turns the editor's type into a word the table can hold. An editor of another type gives "other"
// instead of an empty string, so it cannot pass for a property without an editor.
std::string EditorOf(TPersistent *Component, const std::string &Property) {
    const std::unique_ptr<TPropertyEditor> editor = GetPropertyEditor({Component}, Property, nullptr);
    if (!editor)
        return {};
    if (dynamic_cast<TKPDataFieldEditor *>(editor.get()))
        return "DataField";
    if (dynamic_cast<TKPDataFieldsEditor *>(editor.get()))
        return "DataFields";
    return "other";
}

TEST_F(KPRegTest, TheDataFieldEditorsSitOnTheirProperties) {
    // The first six rows are the properties that have an editor. The rest are near misses: another
    // property of the same class, a name that only begins alike, and a name that does not exist,
    // which gives no editor rather than an error. The row with "datafield" shows that case is
    // ignored in property names.
    const std::vector<TPropertyCase> cases{
        {"TKPDBText", "DataField", "DataField"},
        {"TKPDBMemo", "DataField", "DataField"},
        {"TKPDBImage", "DataField", "DataField"},
        {"TKPDBBarcode", "DataField", "DataField"},
        {"TKPDBRichText", "DataField", "DataField"},
        {"TKPGroup", "DataFields", "DataFields"},
        {"TKPLabel", "Caption", ""},
        {"TKPDBText", "DataSource", ""},
        {"TKPDBText", "datafield", "DataField"},
        {"TKPGroup", "DataFormula", ""},
        {"TKPDBText", "NoSuchProperty", ""},
    };
    TComponent owner(nullptr);
    for (const TPropertyCase &c : cases) {
        SCOPED_TRACE(c.ClassName + "." + c.Property);
        TComponent *component = CreateComponent(c.ClassName, &owner);
        EXPECT_EQ(EditorOf(component, c.Property), c.Editor);
    }
}

TEST_F(KPRegTest, ASelectionGetsAnEditorOnlyWhenEveryComponentHasTheProperty) {
    TComponent owner(nullptr);
    TComponent *text = CreateComponent("TKPDBText", &owner);
    TComponent *memo = CreateComponent("TKPDBMemo", &owner);
    TComponent *label = CreateComponent("TKPLabel", &owner);
    const auto both = GetPropertyEditor({text, memo}, "DataField", nullptr);
    ASSERT_NE(both, nullptr);
    // PropCount is the number of selected components that the one editor serves, here the text and
    // the memo.
    EXPECT_EQ(both->PropCount(), 2);
    // The label has no DataField, and one such component is enough to leave the whole selection
    // without an editor. An empty selection gets none either.
    EXPECT_EQ(GetPropertyEditor({text, label}, "DataField", nullptr), nullptr);
    EXPECT_EQ(GetPropertyEditor({}, "DataField", nullptr), nullptr);
}

} // namespace
} // namespace kp
