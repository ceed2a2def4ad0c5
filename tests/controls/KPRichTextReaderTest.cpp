// The rich-text reader: texts to trees of paragraphs, words and tabs (written out compactly), the
// header values, the font and colour tables with their damaged forms, character styles, the
// number errors, re-reading only a changed text, and hostile texts that must neither crash, hang
// nor grow without bound.
#include "controls/KPRichTextParser.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace kp::test {
namespace {

// Paragraphs as "{...}", their elements separated by "|", a tab as "<tab>".
std::string Tree(const TKPRichParser &Parser) {
    std::string out;
    for (int p = 0; p < Parser.GetParagraphCount(); ++p) {
        out += "{";
        const auto elements = Parser.GetParagraphs(p)->GetElements();
        for (size_t i = 0; i < elements.size(); ++i) {
            if (i)
                out += "|";
            const auto *word = dynamic_cast<const TKPRichWord *>(elements[i]);
            out += word ? word->GetText() : "<tab>";
        }
        out += "}";
    }
    return out;
}

// A new parser for each text, so no case can lean on what an earlier one left behind.
std::string Read(const std::string &Text) {
    TKPRichParser parser;
    parser.SetText(Text);
    return Tree(parser);
}

// The first word part of the last paragraph that has one.
const TKPRichWordPart *FirstPart(const TKPRichParser &Parser, int Paragraph = 0, int Element = 0) {
    // Looks only at the paragraph and element asked for, the first of each by default. The result
    // is null when there is no such element or its first item is no word part, so callers check it
    // before use.
    const TKPRichElement *word = Parser.GetParagraphs(Paragraph)->GetItems(Element);
    return word ? dynamic_cast<const TKPRichWordPart *>(word->GetItems(0)) : nullptr;
}

// Text is what the reader gets, and Tree is the expected outcome in the notation of the function
// Tree.
struct TTreeCase {
    const char *Name;
    std::string Text;
    const char *Tree;
};

class RichTextTrees : public ::testing::TestWithParam<TTreeCase> {};

// The source text is added to the failure message, since the case name alone does not show which
// control words were read.
TEST_P(RichTextTrees, ReadAsWritten) {
    EXPECT_EQ(GetParam().Tree, Read(GetParam().Text)) << GetParam().Text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RichTextTrees,
    ::testing::Values(
        TTreeCase{"BraceWithoutRtfIsEmpty", "{hello}", ""},
        TTreeCase{"BraceWithOtherWordIsEmpty", "{\\ansi hello}", ""},
        TTreeCase{"PlainTextIsOneParagraph", "Hello  World", "{Hello|  |World}"},
        // Line breaks are skipped, so the lines run together.
        TTreeCase{"PlainLinesRunTogether", "Hello\r\nWorld\nagain", "{HelloWorldagain}"},
        // The blank after a control word belongs to it.
        TTreeCase{"PlainBackslashWordsVanish", "see C:\\temp now", "{see| |C:now}"},
        TTreeCase{"DoubledBackslashIsABackslash", "one\\\\two", "{one\\two}"}, TTreeCase{"EmptyText", "", ""},
        TTreeCase{"ParAtTheEndLeavesAnEmptyParagraph", "{\\rtf1 a\\par}", "{a}{}"},
        // \pard resets the paragraph's properties: it ends no paragraph.
        TTreeCase{"ParThenPardIsOneParagraphEnd", "{\\rtf1 a\\par\\pard b\\par \\pard\\plain c}",
                  "{a}{b}{c}"},
        TTreeCase{"BackslashLineBreakIsPar", "{\\rtf1 a\\\r\nb\\\nc}", "{a}{b}{c}"},
        // The blank after \tab ends the control word; a second blank is text.
        TTreeCase{"TabThenBlank", "{\\rtf1 a\\tab b\\tab  c}", "{a|<tab>|b|<tab>| |c}"},
        TTreeCase{"TabCharacter", "a\tb", "{a|<tab>|b}"},
        TTreeCase{"HexCharactersAreCp1252", "{\\rtf1 caf\\'e9 \\'80}", "{caf\xC3\xA9| |\xE2\x82\xAC}"},
        TTreeCase{"StyleChangesSplitNoWord", "{\\rtf1 ab\\b cd\\b0 ef}", "{abcdef}"},
        TTreeCase{"GeneratorGroupIsPassedOver", "{\\rtf1 {\\*\\generator Writer 1.0;}Hello}", "{Hello}"},
        TTreeCase{"PictureGroupIsPassedOver", "{\\rtf1 x{\\pict\\pngblip 89504e47}y}", "{xy}"},
        TTreeCase{"ControlGroupIsPassedOver", "{\\rtf1 x{\\b{\\i}}y}", "{xy}"},
        // Groups hold text, as every run of a word processor's document does.
        TTreeCase{"TextInGroupsIsRead", "{\\rtf1 {\\loch one} {\\b two{\\i three}}{\\par}four}",
                  "{one| |twothree}{four}"},
        TTreeCase{"DestinationsArePassedOver",
                  "{\\rtf1 {\\info{\\title T}}{\\stylesheet{\\s0 Normal;}}{\\header h}{\\*\\bkmkstart x}a"
                  "{\\field{\\*\\fldinst PAGE}{\\fldrslt 7}}{\\footer f}}",
                  "{a7}"},
        TTreeCase{"ShapeResultIsRead", "{\\rtf1 {\\shp{\\*\\shpinst{\\sp{\\sn a}{\\sv 1}}}{\\shprslt r}}}",
                  "{r}"},
        TTreeCase{"UnknownControlWordsArePassedOver", "{\\rtf1\\ansi\\deff0 \\li720\\sa200 Text}", "{Text}"},
        TTreeCase{"ClosingBraceEndsTheDocument", "{\\rtf1 a}b", "{a}"},
        TTreeCase{"DigitAfterBackslashEndsTheBody", "{\\rtf1 a\\1b}", "{a}"},
        TTreeCase{"UnclosedGroupRunsToTheEnd", "{\\rtf1 a{b c", "{ab| |c}"},
        TTreeCase{"NotUtf8IsCp1252", "caf\xE9", "{caf\xC3\xA9}"},
        TTreeCase{"Utf8StaysUtf8", "caf\xC3\xA9", "{caf\xC3\xA9}"}),
    [](const ::testing::TestParamInfo<TTreeCase> &Info) { return std::string(Info.param.Name); });

// A header value may also stand after the font table, as \viewkind4 does here. Reading a plain
// text afterwards must set the values back, or they would describe the previous document.
TEST(RichTextReader, KeepsTheHeaderValues) {
    TKPRichParser parser;
    parser.SetText("{\\rtf1\\ansi\\ansicpg1252\\deff2\\FileDefLang1046{\\fonttbl}\\viewkind4 x}");
    EXPECT_EQ(1, parser.Version);
    EXPECT_TRUE(parser.Ansi);
    EXPECT_EQ(1252, parser.CodePage);
    EXPECT_EQ(2, parser.DefaultFont);
    EXPECT_EQ(1046, parser.DefaultLanguage);
    EXPECT_EQ(4, parser.ViewKind);
    parser.SetText("plain");
    EXPECT_EQ(0, parser.Version);
    EXPECT_FALSE(parser.Ansi);
}

// The outer group is left open on purpose: each test appends its body and the closing brace. The
// leading ";" of the colour table is the automatic colour and is not counted, so red is entry 0 of
// the table but \cf1 in the text.
constexpr const char *Tables = "{\\rtf1\\ansi"
                               "{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\froman Times New Roman;}"
                               "{\\f2\\fmodern\\fcharset2 Courier_New;}}"
                               "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}";

TEST(RichTextReader, ReadsTheFontAndColourTables) {
    TKPRichParser parser;
    parser.SetText(std::string(Tables) + "x}");
    ASSERT_EQ(3, parser.GetFontCount());
    EXPECT_EQ("Arial", parser.GetFont(0).Name);
    EXPECT_EQ("swiss", parser.GetFont(0).Family);
    EXPECT_EQ("Times New Roman", parser.GetFont(1).Name);
    EXPECT_EQ("roman", parser.GetFont(1).Family);
    EXPECT_EQ(2, parser.GetFont(2).Number);
    EXPECT_EQ(2, parser.GetFont(2).Charset);
    // An index outside the table gives the default font.
    EXPECT_EQ("Arial", parser.GetFont(7).Name);
    EXPECT_EQ("nil", parser.GetFont(-1).Family);
    // The colours as written: the empty entry first, the default colour.
    ASSERT_EQ(3, parser.GetColorCount());
    EXPECT_TRUE(parser.GetColor(0).Auto);
    EXPECT_EQ(255, parser.GetColor(1).Red);
    EXPECT_EQ(255, parser.GetColor(2).Blue);
    EXPECT_FALSE(parser.GetColor(2).Auto);
    EXPECT_EQ(0, parser.GetColor(3).Red + parser.GetColor(3).Green + parser.GetColor(3).Blue);
}

TEST(RichTextReader, StylesTakeTheirTableEntries) {
    TKPRichParser parser;
    parser.SetText(std::string(Tables) + "\\f1\\fs25\\cf1\\cb2 a \\plain\\f7\\cf0 b}");
    const TKPRichWordPart *a = FirstPart(parser, 0, 0);
    const TKPRichWordPart *b = FirstPart(parser, 0, 2);
    ASSERT_TRUE(a && b) << Tree(parser);
    EXPECT_EQ(1, a->Style.FontIndex);
    EXPECT_EQ(25, a->Style.FontSize);
    EXPECT_EQ(255, parser.GetColor(a->Style.ForeColor - 1).Red); // \cf1: red
    EXPECT_EQ(255, parser.GetColor(a->Style.BackColor - 1).Blue);
    // No font numbered 7: the default font.
    EXPECT_EQ("Arial", parser.GetFont(b->Style.FontIndex).Name);
    EXPECT_EQ(-1, b->Style.FontIndex);
    EXPECT_TRUE(parser.GetColor(b->Style.ForeColor - 1).Auto);
    EXPECT_EQ(0, b->Style.FontSize);
}

// Fonts are found by their number, whatever their place; every entry is read, its ignorable groups
// (\panose, \falt) passed over; the default font is \deff's.
TEST(RichTextReader, FontsAreFoundByTheirNumber) {
    TKPRichParser parser;
    parser.SetText(
        "{\\rtf1\\ansi\\deff3{\\fonttbl{\\f0\\froman\\fprq2{\\*\\panose 02020603050405020304}Times New "
        "Roman;}{\\f3\\fswiss{\\*\\falt Arial}Liberation Sans;}{\\f39\\fnil Courier New;}"
        "{\\f5\\fnil\\fcharset0 Caf\\'e9{\\*\\falt x};}{\\f6 DejaVu Sans{\\*\\falt y};}"
        "{\\f7\\fswiss\\fcharset0 Noto{\\*\\falt z} Sans;}\\f8 Bare;}"
        "a\\f39 b\\plain c{\\f6 d}e}");
    std::vector<std::string> names;
    for (int i = 0; i < parser.GetFontCount(); ++i)
        names.push_back(std::to_string(parser.GetFont(i).Number) + " " + parser.GetFont(i).Name);
    EXPECT_EQ((std::vector<std::string>{"0 Times New Roman", "3 Liberation Sans", "39 Courier New",
                                        "5 Caf\xC3\xA9", "6 DejaVu Sans", "7 Noto Sans", "8 Bare"}),
              names);
    const auto fontOf = [&](int Element) {
        const TKPRichElement *word = parser.GetParagraphs(0)->GetItems(0);
        return parser.GetFont(static_cast<const TKPRichWordPart *>(word->GetItems(Element))->Style.FontIndex)
            .Name;
    };
    ASSERT_EQ("{abcde}", Tree(parser));
    EXPECT_EQ("Liberation Sans", fontOf(0));
    EXPECT_EQ("Courier New", fontOf(1));
    EXPECT_EQ("Liberation Sans", fontOf(2));
    EXPECT_EQ("DejaVu Sans", fontOf(3));
    EXPECT_EQ("Liberation Sans", fontOf(4));
}

// A table written without the empty entry (as AbiWord writes it): \cf0 is its first colour.
TEST(RichTextReader, ColourIndexesTakeTheTableAsWritten) {
    const struct {
        const char *Table;
        const char *Control;
        bool Auto;
        int Red;
    } cases[] = {{"\\red200\\green0\\blue0;\\red0\\green0\\blue9;", "\\cf0", false, 200},
                 {"\\red200\\green0\\blue0;\\red0\\green0\\blue9;", "\\cf1", false, 0},
                 {";\\red200\\green0\\blue0;", "\\cf0", true, 0},
                 {";\\red200\\green0\\blue0;", "\\cf1", false, 200},
                 {";\\red200\\green0\\blue0;", "\\cf9", false, 0}};
    for (const auto &c : cases) {
        TKPRichParser parser;
        parser.SetText(std::string("{\\rtf1{\\colortbl") + c.Table + "}" + c.Control + " x}");
        const TKPRichWordPart *part = FirstPart(parser);
        ASSERT_NE(part, nullptr) << c.Table << c.Control;
        const TKPRichColor &colour = parser.GetColor(part->Style.ForeColor - 1);
        EXPECT_EQ(c.Auto, colour.Auto) << c.Table << c.Control;
        EXPECT_EQ(c.Red, colour.Red) << c.Table << c.Control;
    }
}

// Each escape with the text it gives, read inside a word.
TEST(RichTextReader, EscapesGiveTheirCharacters) {
    const struct {
        const char *Escape;
        std::string Text;
    } cases[] = {
        {"\\{", "{"},
        {"\\}", "}"},
        {"\\\\", "\\"},
        {"\\~", "\xC2\xA0"},
        {"\\-", ""},
        {"\\_", "-"},
        {"\\'e9", "\xC3\xA9"},
        {"\\u8364?", "\xE2\x82\xAC"},
        {"\\u8364 ?", "\xE2\x82\xAC"},
        {"\\u1046\\'3f", "\xD0\x96"},
        {"\\u-4064?", "\xEF\x80\xA0"}, // negative: 65536 - 4064
        {"\\uc2\\u8364??", "\xE2\x82\xAC"},
        {"\\uc2\\u8364\\'80\\'80", "\xE2\x82\xAC"},
        {"\\uc0\\u8364", "\xE2\x82\xAC"},
        {"\\u8364\\tab ", "\xE2\x82\xAC"}, // a control word stands in as one character
        {"\\uc2\\u8364\\{x", "\xE2\x82\xAC"},
        {"{\\uc3\\u8364}???", "\xE2\x82\xAC???"}, // a brace ends the fallback, and the group its \uc
        {"\\u-10179?\\u-8704?", "\xF0\x9F\x98\x80"},
    };
    for (const auto &c : cases) {
        const std::string text = std::string("{\\rtf1 a") + c.Escape + "b}";
        EXPECT_EQ("{a" + c.Text + "b}", Read(text)) << c.Escape;
    }
    EXPECT_EQ("{a|<tab>|b}", Read("{\\rtf1 a\\tab b}"));
    EXPECT_EQ("{one\\two}", Read("one\\\\two"));
}

// A group keeps the character state it starts with and gives it back at its end.
TEST(RichTextReader, GroupsRestoreTheCharacterState) {
    TKPRichParser parser;
    parser.SetText(std::string(Tables) + "\\b a{\\plain\\i\\cf1\\f1 b{\\b0\\ul c}d}e\\par{\\b0 f}g}");
    const std::string expected[] = {"b+", "i+1", "iu1", "i+1", "b+"};
    const TKPRichElement *word = parser.GetParagraphs(0)->GetItems(0);
    ASSERT_EQ(5, word->GetCount()) << Tree(parser);
    for (int i = 0; i < 5; ++i) {
        const TKPRichStyle &style = static_cast<const TKPRichWordPart *>(word->GetItems(i))->Style;
        std::string got =
            std::string(style.Bold ? "b" : "") + (style.Italic ? "i" : "") + (style.Underline ? "u" : "+");
        if (style.ForeColor)
            got += std::to_string(style.ForeColor - 1);
        EXPECT_EQ(expected[i], got) << i;
    }
    EXPECT_EQ("{abcde}{fg}", Tree(parser));
    EXPECT_FALSE(FirstPart(parser, 1)->Style.Bold);
    EXPECT_TRUE(
        static_cast<const TKPRichWordPart *>(parser.GetParagraphs(1)->GetItems(0)->GetItems(1))->Style.Bold);
}

// The header takes every control word up to the first thing that is none: the body starts after
// a table (here an empty font table) or a text.
constexpr const char *Head = "{\\rtf1{\\fonttbl}";

// With no table in between, \b and \par are still header words: the \par makes no paragraph and
// the \b marks no text. Tests of body styles therefore need a table first.
TEST(RichTextReader, ControlWordsBeforeTheTablesBelongToTheHeader) {
    TKPRichParser parser;
    parser.SetText("{\\rtf1\\b\\par x}");
    EXPECT_EQ("{x}", Tree(parser));
    EXPECT_FALSE(FirstPart(parser)->Style.Bold);
}

TEST(RichTextReader, BoldItalicAndUnderlineTurnOnAndOff) {
    const struct {
        const char *Control;
        bool Bold, Italic, Underline;
    } cases[] = {{"\\b", true, false, false},           {"\\b1", true, false, false},
                 {"\\b\\b0", false, false, false},      {"\\i\\ul", false, true, true},
                 {"\\ul\\ulnone", false, false, false}, {"\\b\\i\\plain", false, false, false},
                 {"\\b\\pard", true, false, false},     {"\\b\\par", true, false, false}};
    for (const auto &c : cases) {
        TKPRichParser parser;
        parser.SetText(std::string(Head) + c.Control + " x}");
        const TKPRichParagraph *last = parser.GetParagraphs(parser.GetParagraphCount() - 1);
        ASSERT_EQ(1, last->GetCount()) << c.Control << Tree(parser);
        const auto *part = static_cast<const TKPRichWordPart *>(last->GetItems(0)->GetItems(0));
        EXPECT_EQ(c.Bold, part->Style.Bold) << c.Control;
        EXPECT_EQ(c.Italic, part->Style.Italic) << c.Control;
        EXPECT_EQ(c.Underline, part->Style.Underline) << c.Control;
    }
}

TEST(RichTextReader, ParagraphAlignments) {
    TKPRichParser parser;
    // A paragraph keeps the properties of the one before it until a \\pard.
    parser.SetText(std::string(Head) + "\\qc a\\par\\qr b\\par\\qj c\\par d\\pard\\par\\ql e\\par f}");
    std::string alignments;
    for (int p = 0; p < parser.GetParagraphCount(); ++p)
        alignments += parser.GetParagraphs(p)->Alignment;
    EXPECT_EQ("crjlll", alignments);
}

// The three texts cover a value too big for 32 bits, a sign without digits in a document, and the
// same in plain text.
TEST(RichTextReader, ANumberThatIsNoIntegerRaises) {
    for (const char *text : {"{\\rtf1 \\fs99999999999 x}", "{\\rtf1 \\fs- x}", "\\li+ x"}) {
        TKPRichParser parser;
        EXPECT_THROW(parser.SetText(text), EConvertError) << text;
        // Not remembered as read: the same text raises again.
        EXPECT_THROW(parser.SetText(text), EConvertError) << text;
    }
    TKPRichParser parser;
    // A sign in front of digits is fine, even where a negative size makes no sense; only something
    // that is no integer raises.
    parser.SetText("{\\rtf1 \\fs-4\\li+20 x}");
    EXPECT_EQ("{x}", Tree(parser));
}

TEST(RichTextReader, ReadsAgainOnlyAChangedText) {
    TKPRichParser parser;
    parser.SetText("{\\rtf1 abc}");
    // The address of the first paragraph serves as the mark: a second reading would build a new
    // tree.
    const TKPRichParagraph *first = parser.GetParagraphs(0);
    parser.SetText("{\\rtf1 abc}");
    EXPECT_EQ(first, parser.GetParagraphs(0));
    // Same length, another text.
    parser.SetText("{\\rtf1 abd}");
    // A comparison by length alone would have kept the old tree here.
    EXPECT_EQ("{abd}", Tree(parser));
    TMemoryStream stream;
    const std::string text = "from a stream";
    stream.Write(text.data(), static_cast<int64_t>(text.size()));
    // Writing leaves the position at the end, so the stream is rewound for the parser to find the
    // text.
    stream.SetPosition(0);
    parser.LoadFromStream(stream);
    EXPECT_EQ("{from| |a| |stream}", Tree(parser));
}

// The tables have to go along with the paragraphs, or the styles of a later text could pick up old
// fonts and colours.
TEST(RichTextReader, ClearEmptiesTheDocument) {
    TKPRichParser parser;
    parser.SetText(std::string(Tables) + "x}");
    parser.Clear();
    EXPECT_EQ(0, parser.GetParagraphCount());
    EXPECT_EQ(0, parser.GetFontCount());
    EXPECT_EQ(0, parser.GetColorCount());
}

TEST(RichTextReader, ElementsKnowTheirParagraphAndParser) {
    TKPRichParser parser;
    parser.SetText("ab cd");
    TKPRichParagraph *paragraph = parser.GetParagraphs(0);
    TKPRichElement *word = paragraph->GetItems(0);
    EXPECT_EQ(paragraph, word->Paragraph());
    EXPECT_EQ(&parser, word->Parser());
    EXPECT_EQ(&parser, word->GetItems(0)->Parser());
    // The destructor has to take the word out of its paragraph, which would otherwise keep a
    // dangling pointer. Of "ab", the blank and "cd", two remain.
    delete word; // leaves its paragraph
    EXPECT_EQ(2, paragraph->GetCount());
    // An index past the end gives null and does not raise; FirstPart builds on this.
    EXPECT_EQ(nullptr, paragraph->GetItems(5));
}

// Texts a data field may hold: each is read in bounded time and memory, without a crash.
TEST(RichTextReader, SurvivesHostileTexts) {
    const std::string texts[] = {
        std::string(100000, '{'),
        "{\\rtf1 " + std::string(100000, '{') + "\\b" + std::string(100000, '}') + "x}",
        "{\\rtf1 " + std::string(50000, '}'),
        std::string("{\\rtf1 \0\x01\x7F\xFF{\\'zz\\'4", 20),
        "{\\rtf1{\\fonttbl" + std::string(20000, '{'),
        "{\\rtf1{\\colortbl;" + std::string(20000, ';'),
        "{\\rtf1 \\fs2147483647\\f2147483647\\cf2147483647 big}",
        std::string(300000, 'a'),
        [] {
            std::string many;
            for (int i = 0; i < 150000; ++i)
                many += "a\\tab\\par ";
            return "{\\rtf1 " + many + "}";
        }(),
        [] {
            // A full font table, and fonts chosen from its end again and again.
            std::string text = "{\\rtf1{\\fonttbl";
            for (int i = 0; i < TKPRichLimits::MaxTableEntries; ++i)
                text += "{\\f" + std::to_string(i) + " F;}";
            text += "}";
            for (int i = 0; i < 500000; ++i)
                text += "\\f4095";
            return text + " x}";
        }(),
        [] {
            // One word of many parts, its style changing at every letter.
            std::string styled;
            for (int i = 0; i < 20000; ++i)
                styled += "x\\b x\\b0 ";
            return "{\\rtf1 " + styled + "}";
        }(),
    };
    for (const std::string &text : texts) {
        TKPRichParser parser;
        const auto start = std::chrono::steady_clock::now();
        parser.SetText(text);
        int elements = parser.GetParagraphCount();
        for (int p = 0; p < parser.GetParagraphCount(); ++p)
            elements += parser.GetParagraphs(p)->GetCount();
        EXPECT_LE(elements, 2 * TKPRichLimits::MaxElements) << text.substr(0, 20);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60)) << text.substr(0, 20);
    }
}

} // namespace
} // namespace kp::test
