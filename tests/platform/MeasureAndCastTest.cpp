// The shortcuts the report engine's hot paths take: text widths of ASCII texts from the font's
// character advances (the same widths as Qt's layout of the text), Qt fonts shared between font
// objects of the same face, appends to memory streams, FastCast's remembered answers, and the
// version of the control trees by which parent look-ups are remembered.
#include "GraphicsQt.h"
#include "platform/Classes.h"
#include "platform/Controls.h"

#include <gtest/gtest.h>

#include <QFontMetrics>

#include <random>
#include <string>

namespace kp {
namespace {

// The reference side of the comparisons: Qt measures the text itself, without going through a
// TCanvas, so a wrong remembered advance cannot hide in both numbers.
int QtWidth(const TFont &font, const std::string &text) {
    return QFontMetrics(ToQFont(font)).horizontalAdvance(QString::fromStdString(text));
}

TEST(TextMeasure, AsciiWidthsEqualTheLayoutsWidths) {
    TBitmap bitmap(1, 1);
    TCanvas &canvas = *bitmap.GetCanvas();
    // The fixed seed gives the same texts on every run, so a failing combination can be repeated.
    std::mt19937 random(7);
    for (const char *name : {"Arial", "Times New Roman", "Courier New"})
        for (int size : {6, 8, 10, 13, 21})
            for (TFontStyles style : {TFontStyles{}, TFontStyles{TFontStyle::fsBold, TFontStyle::fsItalic}}) {
                canvas.GetFont()->SetName(name);
                canvas.GetFont()->SetSize(size);
                canvas.GetFont()->SetStyle(style);
                for (int k = 0; k < 40; ++k) {
                    // Lengths run from 1 to 25, and the characters from code 32 (' ' + 0) to 126
                    // (' ' + 94), the printable ASCII range without control characters.
                    std::string text(1 + random() % 25, ' ');
                    for (char &c : text)
                        c = static_cast<char>(' ' + random() % 95);
                    ASSERT_EQ(QtWidth(*canvas.GetFont(), text), canvas.TextWidth(text))
                        << name << size << text;
                }
            }
    // Other texts are laid out.
    EXPECT_EQ(QtWidth(*canvas.GetFont(), "caf\xC3\xA9\tx"), canvas.TextWidth("caf\xC3\xA9\tx"));
    EXPECT_EQ(0, canvas.TextWidth(""));
}

TEST(TextMeasure, AssignedFontsMeasureAsTheirSource) {
    TFont bold;
    bold.SetStyle({TFontStyle::fsBold});
    bold.SetSize(14);
    TFont plain;
    TBitmap bitmap(1, 1);
    TCanvas &canvas = *bitmap.GetCanvas();
    // One canvas font turns bold, plain and bold again. A width or Qt font still remembered from
    // the previous face would show up at the second or third measurement.
    canvas.GetFont()->Assign(&bold);
    const int boldWidth = canvas.TextWidth("Wide text");
    canvas.GetFont()->Assign(&plain);
    const int plainWidth = canvas.TextWidth("Wide text");
    EXPECT_LT(plainWidth, boldWidth);
    EXPECT_EQ(QtWidth(plain, "Wide text"), plainWidth);
    canvas.GetFont()->Assign(&bold);
    EXPECT_EQ(boldWidth, canvas.TextWidth("Wide text"));
    // A changed colour keeps the face.
    plain.SetColor(clRed);
    canvas.GetFont()->Assign(&plain);
    EXPECT_EQ(plainWidth, canvas.TextWidth("Wide text"));
}

TEST(TextMeasure, ScreenMeasuresEqualTheMetricsAndTheCanvas) {
    TFont font;
    TBitmap bitmap(1, 1);
    TCanvas &canvas = *bitmap.GetCanvas();
    for (int size : {6, 9, 14, 30}) {
        font.SetSize(size);
        canvas.GetFont()->Assign(&font);
        EXPECT_EQ(QFontMetrics(ToQFont(font)).height(), ScreenTextHeight(font)) << size;
        EXPECT_EQ(ScreenTextHeight(font), canvas.TextHeight("x"));
        // An empty text, an ASCII text and a text with a two-byte character must agree whether or
        // not the width comes from the advances.
        for (const char *text : {"", "Page 12", "caf\xC3\xA9"}) {
            EXPECT_EQ(canvas.TextWidth(text), ScreenTextWidth(font, text)) << size << text;
            EXPECT_EQ((TSize{canvas.TextWidth(text), canvas.TextHeight(text)}), ScreenTextExtent(font, text));
        }
    }
}

TEST(ControlTree, TheVersionCountsEveryChangeOfParent) {
    TWinControl outer(nullptr), other(nullptr);
    TControl child(nullptr);
    // The counter belongs to no particular control and other tests may have moved it, so readings
    // are compared with an earlier reading and not with a fixed number.
    uint64_t version = ControlTreeVersion();
    child.SetParent(&outer);
    EXPECT_GT(ControlTreeVersion(), version);
    version = ControlTreeVersion();
    child.SetParent(&other);
    EXPECT_GT(ControlTreeVersion(), version);
    version = ControlTreeVersion();
    child.SetParent(nullptr);
    EXPECT_GT(ControlTreeVersion(), version);
    version = ControlTreeVersion();
    // The child has no parent at this point, so this call changes nothing and must leave the
    // version as it was. Otherwise remembered look-ups would be dropped for no reason.
    child.SetParent(nullptr);
    EXPECT_EQ(ControlTreeVersion(), version);
}

TEST(MemoryStream, AppendsAndOverwritesKeepTheBytes) {
    TMemoryStream stream;
    stream.WriteBytes("abc");
    stream.WriteBytes("de");
    // The stream holds "abcde". Writing four bytes from position 1 covers bytes 1 to 4 and ends
    // exactly at the old end, so the "!" after it is an append again and the size becomes 6.
    stream.SetPosition(1);
    stream.WriteBytes("XYZW");
    stream.WriteBytes("!");
    EXPECT_EQ("aXYZW!", stream.Data());
    EXPECT_EQ(6, stream.GetPosition());
}

struct TBaseA : TObject {
    int A = 1;
};
struct TOther {
    virtual ~TOther() = default;
    int B = 2;
};
// TOther has no TObject base, so a TObject pointer reaches it only across the whole object, and
// the resulting address can differ from the one passed in.
struct TBoth : TBaseA, TOther {
    int C = 3;
};
// Objects of this type are more derived than TBoth, so an answer based on comparing the exact type
// with the target would be wrong.
struct TDeeper : TBoth {};

TEST(FastCast, AnswersAsDynamicCastDoesAndKeepsAnswering) {
    TDeeper deeper;
    TBaseA plain;
    // The two types alternate and each comes twice. The second round meets remembered answers, and
    // a success kept for deeper must not be given for plain, nor a null kept for plain be given
    // for deeper.
    TObject *objects[] = {&deeper, &plain, &deeper, &plain};
    for (TObject *object : objects) {
        EXPECT_EQ(dynamic_cast<TBoth *>(object), FastCast<TBoth>(object));
        EXPECT_EQ(dynamic_cast<TOther *>(object), FastCast<TOther>(object)); // a second base: an offset
        const TObject *constant = object;
        EXPECT_EQ(dynamic_cast<const TDeeper *>(constant), FastCast<const TDeeper>(constant));
    }
    // Reading a field through the result shows that the pointer is properly adjusted: a wrong
    // offset would not find 3 in C or 2 in B.
    EXPECT_EQ(3, FastCast<TBoth>(static_cast<TObject *>(&deeper))->C);
    EXPECT_EQ(2, FastCast<TOther>(static_cast<TObject *>(&deeper))->B);
    EXPECT_EQ(nullptr, FastCast<TBoth>(static_cast<TObject *>(nullptr)));
}

} // namespace
} // namespace kp
