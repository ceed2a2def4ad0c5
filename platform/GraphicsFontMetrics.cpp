// Outline metrics of a font for the PDF writer: the face Qt resolves for a name (through
// fontconfig, so "Arial" gives Liberation Sans), read at an em of 1000 units. Widths come from the
// face's design advances, not from hinted pixels, and the descriptor values from the face's own
// head, hhea, OS/2 and post tables, so they match what a PDF reader finds in the font.
#include "GraphicsQt.h"

#include <QRawFont>

namespace kp {

namespace {

// Big-endian fields of a font table; 0 past its end (a short or missing table).
class Table {
public:
    explicit Table(QByteArray data) : FData(std::move(data)) {}
    bool Empty() const { return FData.isEmpty(); }
    int Size() const { return static_cast<int>(FData.size()); }
    uint16_t U16(int offset) const {
        if (offset < 0 || offset + 2 > FData.size())
            return 0;
        const auto *p = reinterpret_cast<const unsigned char *>(FData.constData()) + offset;
        return static_cast<uint16_t>(p[0] << 8 | p[1]);
    }
    int16_t S16(int offset) const { return static_cast<int16_t>(U16(offset)); }
    int32_t S32(int offset) const {
        return static_cast<int32_t>(uint32_t(U16(offset)) << 16 | U16(offset + 2));
    }

private:
    QByteArray FData;
};

QFont FaceFor(const std::string &name, TFontStyles styles) {
    TFont font;
    font.SetName(name);
    font.SetStyle(styles);
    font.SetHeight(-1000);
    QFont f = ToQFont(font);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

} // namespace

TFontOutlineMetrics GetFontOutlineMetrics(const std::string &name, TFontStyles styles) {
    TFontOutlineMetrics m;
    const QRawFont raw = QRawFont::fromFont(FaceFor(name, styles));
    if (!raw.isValid())
        return m;
    const Table head(raw.fontTable("head"));
    const int unitsPerEm = head.U16(18);
    if (head.Empty() || unitsPerEm == 0)
        return m;
    const Table hhea(raw.fontTable("hhea"));
    const Table os2(raw.fontTable("OS/2"));
    const Table post(raw.fontTable("post"));
    const auto scale = [unitsPerEm](double units) { return Round(units * 1000.0 / unitsPerEm); };

    m.HasOutline = true;
    m.IsTrueType = !raw.fontTable("glyf").isEmpty();
    m.FamilyName = raw.familyName().toStdString();

    QString chars;
    for (int c = 0; c < 256; ++c)
        chars.append(QChar(static_cast<char16_t>(Cp1252ToUnicode(static_cast<unsigned char>(c)))));
    const QList<quint32> glyphs = raw.glyphIndexesForString(chars);
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
    m.FirstChar = -1;
    for (int c = 0; c < 256 && c < glyphs.size(); ++c) {
        m.Widths[c] = Round(advances[c].x());
        if (glyphs[c] == 0 || c < 32)
            continue;
        if (m.FirstChar < 0)
            m.FirstChar = c;
        m.LastChar = c;
    }
    if (m.FirstChar < 0)
        m.FirstChar = 0;

    // The framework's ascent and descent are the face's Windows metrics when it has them.
    if (!os2.Empty() && (os2.U16(74) != 0 || os2.U16(76) != 0)) {
        m.Ascent = scale(os2.U16(74));
        m.Descent = scale(os2.U16(76));
    } else {
        m.Ascent = Round(raw.ascent());
        m.Descent = Round(raw.descent());
    }
    m.InternalLeading = m.Ascent + m.Descent - 1000;
    const bool os2HasHeights = os2.U16(0) >= 2 && os2.Size() >= 90;
    m.CapHeight = os2HasHeights ? scale(os2.S16(88)) : Round(raw.capHeight());
    m.XHeight = os2HasHeights ? scale(os2.S16(86)) : Round(raw.xHeight());
    m.ItalicAngle = Round(post.S32(4) / 65536.0);
    m.FontBBox = {scale(head.S16(36)), scale(head.S16(42)), scale(head.S16(40)), scale(head.S16(38))};
    m.MaxWidth = scale(hhea.U16(10));
    m.AvgWidth = scale(os2.S16(2));
    return m;
}

} // namespace kp
