// The HTML filter's component and its document: the work file that collects the pages between
// markers, the split of that file into the output files with their header, page tools and
// footer, the font classes and the picture files (see KPHTMLFilter.h).
#include "filters/KPHTMLFilter.h"

#include "filters/KPFileOutput.h"
#include "foundation/KPConsts.h"
#include "foundation/KPGraphicStorage.h"
#include "foundation/KPMetaVCL.h"
#include "foundation/KPUtils.h"
#include "platform/ScopeGuard.h"
#include "platform/SysUtils.h"
#include "platform/TypInfo.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace kp {

namespace {

// Together with PageEnd this frames one page in the work file. The begin step writes the first
// start marker, each new-page step closes one frame and opens the next, and the end step closes
// the last. SplitWorkFile then compares whole lines with both markers, so neither may share its
// line with page content.
constexpr std::string_view PageStart = "<HTMLFilter.Page>";
constexpr std::string_view PageEnd = "</HTMLFilter.Page>";

// The named entities of iso-8859-1's characters 160 to 255.
constexpr std::array<std::string_view, 96> Latin1Entities = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",
    "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",
    "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12",
    "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil",
    "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde",
    "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",
    "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",
    "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",
    "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
    "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

// Whether a numeric reference gives the character back. HTML refuses references to surrogates,
// noncharacters and code points beyond Unicode, and reads those of the C1 controls as cp1252.
bool Referable(char32_t Ch) {
    const bool c1 = Ch >= 0x80 && Ch <= 0x9F;
    const bool surrogate = Ch >= 0xD800 && Ch <= 0xDFFF;
    const bool nonCharacter = (Ch >= 0xFDD0 && Ch <= 0xFDEF) || (Ch & 0xFFFE) == 0xFFFE;
    return !c1 && !surrogate && !nonCharacter && Ch <= 0x10FFFF;
}

// A font name as the content of a CSS string: quotation marks and backslashes escaped, and
// whatever could end the style block or lies beyond ASCII as a hexadecimal escape.
std::string CssString(const std::string &Text) {
    std::string out;
    for (size_t i = 0; i < Text.size();) {
        // Utf8Decode moves i past the character it returns, which is why the loop header has no
        // step of its own.
        const char32_t ch = Utf8Decode(Text, i);
        // An escape in digits ends with a blank, because CSS reads on through any hexadecimal
        // digit that follows: é before "a" becomes \E9, blank, a, where without the blank it would
        // be read as the single code E9A.
        if (ch == '"' || ch == '\\')
            out += '\\' + std::string(1, static_cast<char>(ch));
        else if (ch < 32 || ch > 126 || ch == '<' || ch == '>' || ch == '&')
            out += '\\' + IntToHex(ch, 1) + ' ';
        else
            out += static_cast<char>(ch);
    }
    return out;
}

// The generic family of the face the platform finds for a font name, so that a browser without
// the face keeps its kind.
std::string GenericFamily(const std::string &Name) {
    TFont font;
    font.SetName(Name);
    switch (font.GetPitchAndFamily() & 0xF0) {
    case 0x10:
        return "serif";
    case 0x30:
        return "monospace";
    default:
        return "sans-serif";
    }
}

// Whole lines of a stream, without their line ends.
class TLineReader {
public:
    // Keeps a reference only, so the stream must outlive the reader.
    explicit TLineReader(TStream &Stream) : FStream(Stream) {}
    // Returns False only when the stream has ended and no text is left over. An empty line is a
    // result like any other.
    bool Next(std::string &Line) {
        while (true) {
            const size_t end = FBuffer.find('\n', FStart);
            if (end != std::string::npos) {
                Line.assign(FBuffer, FStart, end - FStart);
                FStart = end + 1;
                // Taking off the carriage return lets a marker compare equal whether the work
                // file's lines end in CR LF or in LF alone.
                if (!Line.empty() && Line.back() == '\r')
                    Line.pop_back();
                return true;
            }
            // Text after the last line end still counts as a line. It is handed out once, and the
            // next call finds the buffer used up.
            if (!Fill()) {
                if (FStart >= FBuffer.size())
                    return false;
                Line.assign(FBuffer, FStart);
                FStart = FBuffer.size();
                return true;
            }
        }
    }

private:
    bool Fill() {
        // Drops the lines already handed out, so the buffer holds just the unfinished line plus
        // the next chunk of up to 65536 bytes. FStart has to go back to 0 with it, since it is an
        // offset into this buffer.
        FBuffer.erase(0, FStart);
        FStart = 0;
        char chunk[1 << 16];
        const int64_t n = FStream.Read(chunk, sizeof chunk);
        if (n <= 0)
            return false;
        FBuffer.append(chunk, static_cast<size_t>(n));
        return true;
    }

    TStream &FStream;
    std::string FBuffer;
    // Where the text not yet handed out begins in FBuffer.
    size_t FStart = 0;
};

} // namespace

std::string ColorToHex(TColor Color) {
    // A system colour holds an index instead of channels, so it is resolved before the bytes are
    // taken. TColor keeps red in the lowest byte: 0x0000FF gives FF0000.
    const TColor rgb = ColorToRGB(Color);
    return ByteToHex(static_cast<uint8_t>(GetRValue(rgb))) + ByteToHex(static_cast<uint8_t>(GetGValue(rgb))) +
           ByteToHex(static_cast<uint8_t>(GetBValue(rgb)));
}

std::string EncodeISO(const std::string &Text) {
    std::string out;
    out.reserve(Text.size());
    for (size_t i = 0; i < Text.size();) {
        const char32_t ch = Utf8Decode(Text, i);
        if (ch == '&')
            out += "&amp;";
        else if (ch == '>')
            out += "&gt;";
        else if (ch == '<')
            out += "&lt;";
        else if (ch < 32 || ch == 127)
            out += ' '; // a line end would split the work file's lines
        else if (ch < 127)
            out += static_cast<char>(ch);
        else if (ch >= 160 && ch <= 255)
            out.append("&").append(Latin1Entities[ch - 160]).append(";");
        else if (Referable(ch))
            out += "&#" + IntToStr(static_cast<int64_t>(ch)) + ";";
        else
            out += "&#65533;";
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// The component

void RegisterKPHTMLFilterClasses() {
    // The initialiser of a local static runs once, so repeated calls register nothing twice. The
    // base classes go first because the filter is registered as a descendant of
    // TKPCustomSaveFilter.
    static const bool done = [] {
        RegisterKPFiltersClasses();
        RegisterEnum<TKPHTMLDocumentStyle>("TKPHTMLDocumentStyle", {"dsCSS2", "dsOldStyle"});
        auto builder = RegisterClass<TKPHTMLFilter, TKPCustomSaveFilter>("TKPHTMLFilter");
        PublishSaveFilterProperties(builder.Factory())
            .Enum("DocumentStyle", &TKPHTMLFilter::GetDocumentStyle, &TKPHTMLFilter::SetDocumentStyle)
            .Stored(true)
            .Event("OnSaveGraphic", "TKPHTMLSaveGraphicEvent", &TKPHTMLFilter::OnSaveGraphic);
        return true;
    }();
    static_cast<void>(done);
}

TKPHTMLFilter::TKPHTMLFilter(TComponent *AOwner) : TKPCustomSaveFilter(AOwner) {
    // SaveFilterByFileName finds this filter by comparing a file name's extension with this value.
    DefaultExt = ".htm";
    SetDisplayName(LS_WebPageStr);
}

TKPHTMLFilter::~TKPHTMLFilter() {
    // The members are destroyed only after this body, so an end step run from here can still close
    // the work file and drop the pictures.
    BeforeDestruction();
}

void TKPHTMLFilter::FontListNeeded() {
    if (!FFontList)
        FFontList = std::make_unique<TStringList>();
}

// The position in the list is the class number: the key "Arial|10|FF0000" at position 3 is styled
// as font.f3. The list is not emptied between documents and new keys go to its end, so numbers
// already given out stay valid.
int TKPHTMLFilter::AddFont(const TKPMetaFont &Font) {
    FontListNeeded();
    const std::string key =
        Font.GetName() + "|" + IntToStr(Font.GetSize()) + "|" + ColorToHex(FromMetaColor(Font.GetColor()));
    const int index = FFontList->IndexOf(key);
    return index >= 0 ? index : FFontList->Add(key);
}

std::string TKPHTMLFilter::FileNameByIndex(int Index) const {
    if (Index == 0)
        return GetFileName();
    // With "out/rep.htm", index 2 gives "out/rep2.htm"; a name without extension just gets the
    // number at its end. The file name is read afresh on each call, so it must not change between
    // the first picture and the end of the split, or the names would no longer belong together.
    const std::string ext = ExtractFileExt(GetFileName());
    return GetFileName().substr(0, GetFileName().size() - ext.size()) + IntToStr(Index) + ext;
}

bool TKPHTMLFilter::DoSaveGraphic(TGraphic *Graphic, std::string &FileName) {
    std::string ext;
    if (dynamic_cast<TBitmap *>(Graphic) != nullptr)
        ext = "bmp";
    else if (dynamic_cast<TIcon *>(Graphic) != nullptr)
        ext = "ico";
    TMemoryStream stream;
    Graphic->SaveToStream(stream);
    const std::string &data = stream.Data();
    // The checksum is a quick first test that spares comparing the full bytes of most pictures.
    const uint16_t crc = CRC16(data);
    // Two pictures may share a checksum: only the same bytes share a file.
    for (const TKPImageFile &file : FImageFiles)
        if (file.CRC == crc && file.Data == data) {
            FileName = file.FileName;
            return true;
        }
    // The number is used up even when no file comes of it, so a later picture does not get the
    // same suggested name. The first picture of rep.htm is proposed as rep-img1.bmp if it is a
    // bitmap.
    ++FGraphIndex;
    const std::string base = FileNameByIndex(FFileIndex);
    FileName = base.substr(0, base.size() - ExtractFileExt(base).size()) + "-img" + IntToStr(FGraphIndex) +
               "." + ext;
    bool saved = false;
    // The handler may change both the name and the result. A file it writes is its own affair: it
    // does not enter FPictureFiles and takes no part in the commit.
    if (OnSaveGraphic) {
        saved = true;
        OnSaveGraphic(this, Graphic, FileName, saved);
    } else if (!ext.empty()) {
        // Closed here but not committed: the object stays in FPictureFiles until the pages are
        // complete, and is dropped with the list if the run fails.
        auto file = std::make_unique<TKPReplacingFile>(FileName);
        file->GetStream().WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
        file->Close();
        FPictureFiles.push_back(std::move(file));
        saved = true;
    }
    // Remembered under the name the handler may have changed, so a repeat of the picture links to
    // the file really written. A picture that was not saved is not remembered, and is tried again
    // when it recurs.
    if (saved)
        FImageFiles.push_back({FileName, crc, data});
    return saved;
}

// ---------------------------------------------------------------------------------------------
// The work file

void TKPHTMLFilter::InternalBeginDoc() {
    FPrintSize = TPoint{Pages->GetOrientedWidth(), Pages->GetOrientedHeight()};
    // These counters and lists belong to one document and start afresh. The font list is left as
    // it is.
    FFileCount = 0;
    FFileIndex = 0;
    FGraphIndex = 0;
    FImageFiles.clear();
    FPictureFiles.clear();
    FWork.Open();
    WriteWorkLine("");
    WriteWorkLine(std::string(PageStart));
    // WritePageHeader uses the list without a null check, so it must exist even for a document
    // that adds no font.
    FontListNeeded();
}

void TKPHTMLFilter::WriteWorkLine(const std::string &Line) {
    FWork.GetOutput().WriteLn(Line);
}

void TKPHTMLFilter::InternalNewPage() {
    // The empty line ends whatever line the page content left open, so the marker starts a line of
    // its own.
    WriteWorkLine("");
    WriteWorkLine(std::string(PageEnd));
    // Counts pages as they are closed: two calls here and one in the end step make 3.
    ++FFileCount;
    WriteWorkLine("");
    WriteWorkLine(std::string(PageStart));
}

void TKPHTMLFilter::InternalEndDoc() {
    // Runs on every way out, exceptions included. After a successful split the pictures are
    // already committed; otherwise clearing the list drops them uncommitted.
    const ScopeExit cleanUp([this] {
        FWork.Close();
        FPictureFiles.clear();
    });
    // The work file is not open when the begin step failed before opening it.
    if (!FWork.IsOpen())
        return;
    // A failed run writes nothing: earlier files keep what they held.
    if (GetRunFailed())
        return;
    WriteWorkLine("");
    WriteWorkLine(std::string(PageEnd));
    ++FFileCount;
    // Must come before the split, which opens the same file by name for reading. The page count
    // has to be final by then too, as the footer and the page links depend on it.
    FWork.Finish();
    SplitWorkFile();
}

// ---------------------------------------------------------------------------------------------
// The output files

void TKPHTMLFilter::SplitWorkFile() {
    TFileStream work(FWork.GetFileName(), TFileMode::fmOpenRead);
    TLineReader reader(work);
    std::vector<std::unique_ptr<TKPReplacingFile>> files;
    std::unique_ptr<TKPBufferedOutput> out;
    const bool oneFile = FDocumentStyle == TKPHTMLDocumentStyle::dsCSS2;
    // Each face is looked up once, not once a file.
    const std::vector<std::string> styles = FontStyles();
    std::string line;
    while (reader.Next(line)) {
        if (line == PageStart) {
            if (oneFile && FFileIndex > 0)
                continue;
            files.push_back(std::make_unique<TKPReplacingFile>(FileNameByIndex(FFileIndex)));
            out = std::make_unique<TKPBufferedOutput>(files.back()->GetStream());
            WritePageHeader(*out, styles);
        } else if (line == PageEnd) {
            if (!out)
                throw EInOutError("The work file of the HTML filter is damaged");
            WritePageTools(*out);
            if (!oneFile || FFileIndex == FFileCount - 1) {
                WritePageFooter(*out);
                out->Flush();
                out.reset();
                files.back()->Close();
            }
            ++FFileIndex;
        } else if (out) {
            out->WriteLn(line);
        }
    }
    if (out)
        throw EInOutError("The work file of the HTML filter is damaged");
    CommitFiles(files);
}

void TKPHTMLFilter::CommitFiles(std::vector<std::unique_ptr<TKPReplacingFile>> &Pages) {
    // The pictures first: no page ever refers to a file that is not there.
    for (const auto &file : FPictureFiles)
        file->Commit();
    for (const auto &file : Pages)
        file->Commit();
}

std::vector<std::string> TKPHTMLFilter::FontStyles() const {
    std::vector<std::string> styles;
    for (int n = 0; n < FFontList->Count(); ++n) {
        // The name may hold "|" itself: size and colour are the key's last two fields.
        const std::string key = FFontList->Get(n);
        const size_t colorAt = key.rfind('|');
        const size_t sizeAt = key.rfind('|', colorAt - 1);
        const std::string name = key.substr(0, sizeAt);
        styles.push_back("font.f" + IntToStr(n) + " {font-family:\"" + CssString(name) + "\", " +
                         GenericFamily(name) + "; font-size:" + key.substr(sizeAt + 1, colorAt - sizeAt - 1) +
                         "pt; color:#" + key.substr(colorAt + 1) + "}");
    }
    return styles;
}

void TKPHTMLFilter::WritePageHeader(TKPBufferedOutput &F, const std::vector<std::string> &Styles) {
    F.WriteLn("<html>");
    F.WriteLn("");
    F.WriteLn("<head>");
    F.WriteLn("<meta http-equiv=\"Content-Type\" content=\"text/html\" charset=\"iso-8859-1\">");
    F.WriteLn("<meta name=\"GENERATOR\" content=\"TavrelReport 3.23\">");
    // The title is the report's: encoded, so that it can neither end the element nor break it.
    if (const std::string title = Pages != nullptr ? Pages->GetTitle() : std::string(); !title.empty())
        F.WriteLn("<title>" + EncodeISO(title) + "</title>");
    F.WriteLn("<style>");
    // A sheet of paper is a page: of the page's size, without margins, and the navigation bar
    // left out.
    F.WriteLn("@page {size:" + IntToStr(FPrintSize.X) + "px " + IntToStr(FPrintSize.Y) + "px; margin:0;}");
    F.WriteLn("body {margin:0;}");
    // A text keeps its blanks and its one line, as the page paints it, even where it reaches the
    // page's edge.
    F.WriteLn("font {white-space:pre;}");
    F.WriteLn("@media print");
    F.WriteLn("{");
    F.WriteLn(".nonprintable {display:none;}");
    F.WriteLn("}");
    for (const std::string &style : Styles)
        F.WriteLn(style);
    F.WriteLn("</style>");
    F.WriteLn("</head>");
    F.WriteLn("");
    F.WriteLn("<body>");
    F.WriteLn("");
}

void TKPHTMLFilter::WritePageFooter(TKPBufferedOutput &F) {
    F.WriteLn("</body>");
    F.WriteLn("");
    F.WriteLn("</html>");
}

std::string TKPHTMLFilter::RelativeUrl(const std::string &Path) {
    // The files of a document lie side by side: a link by name alone survives moving the folder
    // and a relative FileName. Bytes that could end the attribute or mean something in a URL are
    // escaped.
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string url;
    for (const char ch : ExtractFileName(Path)) {
        // A plain char may be negative beyond ASCII, and the shift below would then index outside
        // the digits. Each byte is escaped by itself: a blank becomes %20, é in UTF-8 becomes
        // %C3%A9.
        const auto byte = static_cast<unsigned char>(ch);
        const bool unreserved = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') ||
                                (ch >= '0' && ch <= '9') || ch == '-' || ch == '.' || ch == '_' || ch == '~';
        if (unreserved)
            url += ch;
        else
            url.append("%").append(1, hex[byte >> 4]).append(1, hex[byte & 15]);
    }
    return url;
}

std::string TKPHTMLFilter::PageLink(int Index, const std::string &Text) const {
    // Text goes in as it stands, so the caller has to encode it first.
    return "<a href=\"" + RelativeUrl(FileNameByIndex(Index)) + "\">" + Text + "</a>";
}

void TKPHTMLFilter::WritePageTools(TKPBufferedOutput &F) {
    // In one file the page blocks break the sheets themselves: a block of its own between them
    // would print on a sheet of its own.
    if (FDocumentStyle == TKPHTMLDocumentStyle::dsCSS2)
        return;
    F.WriteLn("<div class=\"nonprintable\" style=\"width:" + IntToStr(FPrintSize.X) + "px; height:20px\">");
    F.WriteLn("<table width=\"100%\" height=\"100%\">");
    F.WriteLn("<tr>");
    F.WriteLn("<td align=\"center\">");
    if (FFileIndex > 0) {
        F.WriteLn(PageLink(0, EncodeISO("|<")));
        F.WriteLn(PageLink(FFileIndex - 1, EncodeISO("<")));
    }
    const int first = std::max(0, FFileIndex - 20);
    const int last = std::min(first + 20, FFileCount - 1);
    for (int i = first; i <= last; ++i)
        F.WriteLn(i == FFileIndex ? IntToStr(i + 1) : PageLink(i, IntToStr(i + 1)));
    if (FFileIndex < FFileCount - 1) {
        F.WriteLn(PageLink(FFileIndex + 1, EncodeISO(">")));
        F.WriteLn(PageLink(FFileCount - 1, EncodeISO(">|")));
    }
    F.WriteLn("</td>");
    F.WriteLn("</tr>");
    F.WriteLn("</table>");
    F.WriteLn("</div>");
}

} // namespace kp
