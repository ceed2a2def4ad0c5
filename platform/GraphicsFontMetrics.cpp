// Outline metrics of a font for the PDF writer: the face Qt resolves for a name (through
// fontconfig, so "Arial" gives Liberation Sans), read at an em of 1000 units. Widths come from the
// face's design advances, not from hinted pixels, and the descriptor values from the face's own
// head, hhea, OS/2 and post tables, so they match what a PDF reader finds in the font. Beside them:
// what kind of face a name resolves to, where the painter draws a font's underline and strike-out,
// and which face draws a character the named face lacks.
#include "GraphicsQt.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include <cmath>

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

QFont FaceFor(const std::string &name, TFontStyles styles, int pixels = 1000) {
    TFont font;
    font.SetName(name);
    font.SetStyle(styles);
    font.SetHeight(-pixels);
    QFont f = ToQFont(font);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// Inked columns of the rows of a picture of one black glyph on white.
std::vector<int> InkPerRow(const QImage &image) {
    std::vector<int> ink(static_cast<size_t>(image.height()));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ++ink[static_cast<size_t>(y)];
    return ink;
}

// A capital I with feet: its lowest inked row is much wider than its middle one.
bool HasSerifs(const QFont &face) {
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.setFont(face);
        p.setPen(Qt::black);
        p.drawText(QPointF(50, 150), QStringLiteral("I"));
    }
    const std::vector<int> ink = InkPerRow(image);
    const auto first = std::find_if(ink.begin(), ink.end(), [](int n) { return n > 0; });
    const auto last = std::find_if(ink.rbegin(), ink.rend(), [](int n) { return n > 0; });
    if (first == ink.end())
        return false;
    const auto top = static_cast<size_t>(first - ink.begin());
    const size_t bottom = ink.size() - 1 - static_cast<size_t>(last - ink.rbegin());
    const int middle = ink[(top + bottom) / 2];
    return middle > 0 && ink[bottom] >= middle * 3 / 2;
}

} // namespace

TFontOutlineMetrics GetFontOutlineMetrics(const std::string &name, TFontStyles styles) {
    TFontOutlineMetrics m;
    const QFont face = FaceFor(name, styles);
    const QRawFont raw = QRawFont::fromFont(face);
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
    // A character the face lacks is drawn by the face the painter falls back to, with its width.
    const QFontMetricsF fallback(face);
    m.FirstChar = -1;
    for (int c = 0; c < 256 && c < glyphs.size(); ++c) {
        m.Widths[c] = glyphs[c] != 0 || c < 32 ? Round(advances[c].x())
                                               : Round(fallback.horizontalAdvance(chars.mid(c, 1)));
        if ((glyphs[c] == 0 && m.Widths[c] == 0) || c < 32)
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

TFontKind GetFontKind(const std::string &name, TFontStyles styles) {
    const QFont face = FaceFor(name, styles);
    const QFontMetricsF metrics(face);
    TFontKind kind;
    kind.FixedPitch =
        metrics.horizontalAdvance(QLatin1Char('i')) == metrics.horizontalAdvance(QLatin1Char('W'));
    kind.Serif = HasSerifs(FaceFor(name, styles, 100));
    kind.Ascent = Round(metrics.ascent());
    return kind;
}

TFontLineMetrics GetFontLineMetrics(const TFont &font) {
    const QFont face = ToQFont(font);
    const QFontMetricsF metrics(face);
    TFontLineMetrics m;
    m.Ascent = metrics.ascent();
    m.Descent = metrics.descent();
    m.Height = QFontMetrics(face).height();
    // Qt keeps the underline off the text above it, but within the descent.
    const double underline = metrics.underlinePos();
    m.UnderlineOffset = std::ceil(underline) + 0.5;
    if (underline <= m.Descent)
        m.UnderlineOffset = std::min(m.UnderlineOffset, m.Descent - 0.5);
    m.StrikeOutOffset = m.Ascent / 3;
    m.LineWidth = metrics.lineWidth();
    return m;
}

TFontFace GetCharacterFace(const std::string &name, TFontStyles styles, char32_t ch) {
    const QFont face = FaceFor(name, styles, 100);
    TFontFace result{QFontInfo(face).family().toStdString(), face.weight(), face.italic()};
    QTextLayout layout(QString::fromUcs4(&ch, 1), face);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.isEmpty() || !runs.front().rawFont().isValid())
        return result;
    const QRawFont raw = runs.front().rawFont();
    return {raw.familyName().toStdString(), raw.weight(), raw.style() != QFont::StyleNormal};
}

} // namespace kp
