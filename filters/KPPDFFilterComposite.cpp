// Texts that cp1252 cannot hold, in composite fonts. Each character goes to the face that draws it
// on the page (the text's own face, or the one the painter falls back to), and each such face
// becomes one Type0 font over Identity-H whose CIDFontType2 descendant embeds the subset of the
// face's program with the glyphs the document uses, their widths, and a ToUnicode map so that
// readers find and copy the text. CIDs are handed out in order of first use, so the page content
// is written before the subset is cut; the CIDToGIDMap ties them to the subset's glyphs.
#include "filters/KPPDFFilter.h"

#include "filters/KPPDFFilterPrivate.h"
#include "filters/KPPDFOutput.h"
#include "foundation/KPMetaVCL.h"
#include "platform/SysUtils.h"

#include <algorithm>

namespace kp {

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";
// Characters and hexadecimal digits to a line of a stream.
constexpr size_t HexLine = 80;

void AppendHex16(std::string &Out, unsigned Value) {
    for (int shift = 12; shift >= 0; shift -= 4)
        Out += HexDigits[(Value >> shift) & 15];
}

// A character as UTF-16BE digits, a surrogate pair beyond the first plane.
void AppendUtf16Hex(std::string &Out, char32_t Ch) {
    if (Ch < 0x10000) {
        AppendHex16(Out, static_cast<unsigned>(Ch));
        return;
    }
    Ch -= 0x10000;
    AppendHex16(Out, 0xD800 + static_cast<unsigned>(Ch >> 10));
    AppendHex16(Out, 0xDC00 + static_cast<unsigned>(Ch & 0x3FF));
}

// The six capital letters that tell a subset's name apart from the whole face's.
std::string SubsetTag(int Index) {
    std::string tag = "KPAAAA";
    for (int i = 5; i >= 2 && Index > 0; --i, Index /= 26)
        tag[static_cast<size_t>(i)] = static_cast<char>('A' + Index % 26);
    return tag;
}

} // namespace

int TKPPDFFilter::TWriter::CompositeFontOf(const TFontFace &Face, char32_t Ch) {
    TCompositeFonts &composite = *FComposite;
    // The programs opened for a face mostly hold its next characters too; fontconfig is asked
    // only for a character none of them holds.
    std::vector<int> &opened =
        composite.ByFace[Face.Family + "\n" + IntToStr(Face.Weight) + (Face.Italic ? "i" : "")];
    for (const int index : opened)
        if (composite.Fonts[static_cast<size_t>(index)]->Program->GlyphOf(Ch) != 0)
            return index;
    std::unique_ptr<TFontProgram> program = TFontProgram::Open(Face, Ch);
    if (program == nullptr)
        return -1;
    const auto [it, added] = composite.ByKey.emplace(program->GetKey(), int(composite.Fonts.size()));
    if (added) {
        auto font = std::make_unique<TKPPDFCompositeFont>();
        font->Program = std::move(program);
        font->ObjectNumber = AddObj();
        composite.Fonts.push_back(std::move(font));
    }
    if (std::find(opened.begin(), opened.end(), it->second) == opened.end())
        opened.push_back(it->second);
    return it->second;
}

bool TKPPDFFilter::TWriter::CompositeChar(int FontId, char32_t Ch, std::pair<int, uint16_t> &Cid) {
    TCompositeFonts &composite = *FComposite;
    const auto known = composite.Chars.find({FontId, Ch});
    if (known != composite.Chars.end()) {
        Cid = known->second;
        return Cid.first >= 0;
    }
    const TKPPDFFilterFont &font = FFonts[FontId - 1];
    const TFontStyles styles = FromMetaFontStyles(font.Style);
    // Control characters show as blanks; a character no installed face holds is the missing
    // glyph of the text's own face, still found and copied as what it stands for.
    const char32_t drawn = Ch < U' ' ? U' ' : Ch;
    int index = CompositeFontOf(GetCharacterFace(font.Name, styles, drawn), drawn);
    if (index < 0)
        index = CompositeFontOf(GetCharacterFace(font.Name, styles, U' '), U' ');
    Cid = {index, 0};
    if (index >= 0) {
        TKPPDFCompositeFont &target = *composite.Fonts[static_cast<size_t>(index)];
        const uint32_t glyph = target.Program->GlyphOf(drawn);
        const auto known = glyph != 0 ? target.Cids.find(glyph) : target.Cids.end();
        // A face of more than 65,535 glyphs in one document draws the rest as missing.
        if (known != target.Cids.end()) {
            Cid.second = known->second;
        } else if (target.Glyphs.size() <= 0xFFFF) {
            Cid.second = static_cast<uint16_t>(target.Glyphs.size());
            if (glyph != 0)
                target.Cids.emplace(glyph, Cid.second);
            target.Glyphs.push_back(glyph);
            target.Widths.push_back(target.Program->AdvanceOf(glyph));
            target.Texts.emplace_back(1, Ch);
        }
    }
    composite.Chars.emplace(std::pair{FontId, Ch}, Cid);
    return index >= 0;
}

bool TKPPDFFilter::TWriter::CompositeRuns(const std::string &Text, int FontId,
                                          std::vector<TKPPDFCompositeRun> &Runs) {
    Runs.clear();
    for (size_t i = 0; i < Text.size();) {
        std::pair<int, uint16_t> cid;
        if (!CompositeChar(FontId, Utf8Decode(Text, i), cid))
            return false;
        if (Runs.empty() || Runs.back().Font != cid.first)
            Runs.push_back({cid.first, {}});
        Runs.back().Cids.push_back(cid.second);
    }
    return true;
}

int TKPPDFFilter::TWriter::CompositeWidth(const std::vector<TKPPDFCompositeRun> &Runs, int Size) const {
    int64_t units = 0;
    for (const TKPPDFCompositeRun &run : Runs) {
        const TKPPDFCompositeFont &font = *FComposite->Fonts[static_cast<size_t>(run.Font)];
        for (const uint16_t cid : run.Cids)
            units += font.Widths[cid];
    }
    return Round(double(units) * Size * 96 / 72 / 1000);
}

void TKPPDFFilter::TWriter::WriteCompositeText(double X, double Y,
                                               const std::vector<TKPPDFCompositeRun> &Runs, int Size) {
    TKPPDFContent &out = FContent;
    out.Add("BT\r\n");
    for (size_t i = 0; i < Runs.size(); ++i) {
        out.Add("/C");
        out.AddInt(Runs[i].Font + 1);
        out.Add(' ');
        out.AddInt(Size);
        out.Add(" Tf\r\n");
        // Each run goes on where the one before it ended.
        if (i == 0) {
            out.AddNumber(X);
            out.Add(' ');
            out.AddNumber(Y);
            out.Add(" Td\r\n");
        }
        std::string digits = "<";
        for (const uint16_t cid : Runs[i].Cids)
            AppendHex16(digits, cid);
        digits += "> Tj\r\n";
        out.Add(digits);
    }
    out.Add("ET\r\n");
}

void TKPPDFFilter::TWriter::WriteCompositeFonts() {
    for (int i = 0; i < static_cast<int>(FComposite->Fonts.size()); ++i)
        WriteCompositeFont(i);
}

int TKPPDFFilter::TWriter::WriteHexStream(std::string_view Bytes, std::string_view Entries) {
    const int length = AddObj();
    const int number = BeginObj(0);
    WriteLn(std::string(Entries) + "/Length " + PDF_IndirectObjStr(length));
    WriteLn("/Filter [/ASCIIHexDecode]");
    const int64_t start = BeginStream();
    std::string line;
    for (const char ch : Bytes) {
        const auto byte = static_cast<unsigned char>(ch);
        line += HexDigits[byte >> 4];
        line += HexDigits[byte & 15];
        if (line.size() >= HexLine) {
            WriteLn(line);
            line.clear();
        }
    }
    line += '>';
    WriteLn(line);
    const int64_t end = EndStream();
    BeginShortObj(length);
    WriteLn(IntToStr(end - start));
    EndShortObj();
    return number;
}

void TKPPDFFilter::TWriter::WriteToUnicode(const TKPPDFCompositeFont &Font, int Number) {
    std::string map = "/CIDInit /ProcSet findresource begin\r\n12 dict begin\r\nbegincmap\r\n"
                      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\r\n"
                      "/CMapName /Adobe-Identity-UCS def\r\n/CMapType 2 def\r\n"
                      "1 begincodespacerange\r\n<0000> <FFFF>\r\nendcodespacerange\r\n";
    // A map names at most 100 codes a block.
    const size_t count = Font.Glyphs.size() - 1;
    for (size_t first = 1; first <= count; first += 100) {
        const size_t last = std::min(count, first + 99);
        map += IntToStr(int64_t(last - first + 1)) + " beginbfchar\r\n";
        for (size_t cid = first; cid <= last; ++cid) {
            map += '<';
            AppendHex16(map, static_cast<unsigned>(cid));
            map += "> <";
            for (const char32_t ch : Font.Texts[cid])
                AppendUtf16Hex(map, ch);
            map += ">\r\n";
        }
        map += "endbfchar\r\n";
    }
    map += "endcmap\r\nCMapName currentdict /CMap defineresource pop\r\nend\r\nend\r\n";
    const int length = AddObj();
    BeginObj(Number);
    WriteLn("/Length " + PDF_IndirectObjStr(length));
    const int64_t start = BeginStream();
    Write(map);
    const int64_t end = EndStream();
    BeginShortObj(length);
    WriteLn(IntToStr(end - start));
    EndShortObj();
}

void TKPPDFFilter::TWriter::WriteCompositeFont(int Index) {
    const TKPPDFCompositeFont &font = *FComposite->Fonts[static_cast<size_t>(Index)];
    const TFontProgram &program = *font.Program;
    std::vector<uint32_t> subsetGlyphs;
    const std::string subset = program.Subset(font.Glyphs, subsetGlyphs);
    std::string baseName = SubsetTag(Index) + "+";
    AppendPdfName(baseName, program.GetPostScriptName());
    const int descendant = AddObj();
    const int toUnicode = AddObj();

    BeginObj(font.ObjectNumber);
    WriteLn("/Type/Font/Subtype/Type0/BaseFont/" + baseName + "/Encoding/Identity-H");
    WriteLn("/DescendantFonts [ " + PDF_IndirectObjStr(descendant) + " ]");
    WriteLn("/ToUnicode " + PDF_IndirectObjStr(toUnicode));
    EndObj();

    // The CIDs' glyphs in the subset, two bytes each; those of the whole face when it could not be cut.
    std::string cidToGid;
    for (size_t cid = 0; cid < font.Glyphs.size(); ++cid) {
        const uint32_t glyph = subset.empty() ? font.Glyphs[cid] : subsetGlyphs[cid];
        cidToGid += static_cast<char>((glyph >> 8) & 255);
        cidToGid += static_cast<char>(glyph & 255);
    }
    const int cidToGidMap = WriteHexStream(cidToGid, "");
    const int fontFile =
        subset.empty() ? 0 : WriteHexStream(subset, "/Length1 " + IntToStr(int64_t(subset.size())) + "\r\n");
    const int descriptor = AddObj();

    BeginObj(descendant);
    WriteLn("/Type/Font/Subtype/CIDFontType2/BaseFont/" + baseName);
    WriteLn("/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>");
    WriteLn("/FontDescriptor " + PDF_IndirectObjStr(descriptor));
    std::string widths = "/DW 1000\r\n/W [ 0 [";
    for (size_t cid = 0; cid < font.Widths.size(); ++cid) {
        if (cid > 0 && cid % 18 == 0)
            widths += "\r\n";
        widths += ' ';
        widths += IntToStr(font.Widths[cid]);
    }
    widths += " ] ]";
    WriteLn(widths);
    WriteLn("/CIDToGIDMap " + PDF_IndirectObjStr(cidToGidMap));
    EndObj();

    const TFontProgramMetrics m = program.GetMetrics();
    BeginObj(descriptor);
    WriteLn("/Type/FontDescriptor/FontName/" + baseName);
    // Symbolic: the glyphs are chosen by the CIDs, not by a standard character set.
    WriteLn("/Flags " + IntToStr(4 | (m.FixedPitch ? 1 : 0) | (m.ItalicAngle != 0 ? 64 : 0)));
    WriteLn("/FontBBox [ " + IntToStr(m.BBoxLeft) + " " + IntToStr(m.BBoxBottom) + " " +
            IntToStr(m.BBoxRight) + " " + IntToStr(m.BBoxTop) + " ]");
    WriteLn("/ItalicAngle " + IntToStr(m.ItalicAngle));
    WriteLn("/Ascent " + IntToStr(m.Ascent));
    WriteLn("/Descent " + IntToStr(m.Descent));
    WriteLn("/CapHeight " + IntToStr(m.CapHeight));
    WriteLn("/StemV 80");
    if (fontFile != 0)
        WriteLn("/FontFile2 " + PDF_IndirectObjStr(fontFile));
    EndObj();

    WriteToUnicode(font, toUnicode);
}

} // namespace kp
