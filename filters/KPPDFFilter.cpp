// The PDF filter's component, settings and document structure: header, information dictionary,
// catalog, page objects with their content streams, resources, page tree, cross-reference table
// and trailer. Objects are numbered in the order of need and may be written after their number
// was handed out; every number handed out is written once before the cross-reference table.
#include "filters/KPPDFFilter.h"

#include "filters/KPPDFFilterPrivate.h"
#include "filters/KPPDFOutput.h"
#include "foundation/KPConsts.h"
#include "foundation/KPGraphicStorage.h"
#include "platform/ScopeGuard.h"
#include "platform/SysUtils.h"
#include "platform/TypInfo.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace kp {

// Turns report pages into a PDF document: TKPPDFFilter holds the settings and passes the run to
// its TWriter, which emits the objects into FOutput. BeginDoc opens the output and writes the
// information dictionary and catalog, DrawPage adds images, a page object and its content stream,
// and EndDoc writes what had to wait: fonts, resources, page tree and cross-reference table. The
// two halves share FObjectCount and FObjectOffsets, where AddObj hands out a number and
// StartObject records where that object begins. Any exit without Commit drops the output through
// Discard. The number, string and name formatters at file level serve these writers and are
// independent of a run.
const std::array<std::string_view, 14> PS1FONTNAMES = {
    "Courier",          "Courier-Bold",   "Courier-Oblique",   "Courier-BoldOblique",
    "Helvetica",        "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
    "Symbol",           "Times-Roman",    "Times-Bold",        "Times-Italic",
    "Times-BoldItalic", "ZapfDingbats"};

// Library-wide defaults that Reset copies into a filter. They exist between StartKPPDFFilter and
// StopKPPDFFilter and are null outside that span, so a user has to test them first.
TKPPDFFilterDocumentInfo *DefaultDocumentInfo = nullptr;
TKPPDFFilterTextControl *DefaultTextControl = nullptr;

void StartKPPDFFilter() {
    DefaultDocumentInfo = new TKPPDFFilterDocumentInfo;
    DefaultDocumentInfo->SetCreator("TavrelReport VCL Library (KPLib for Linux)");
    DefaultTextControl = new TKPPDFFilterTextControl;
}

// Setting the pointers to null after the delete lets a later Reset see that the defaults are gone,
// and makes a second call harmless.
void StopKPPDFFilter() {
    delete DefaultDocumentInfo;
    DefaultDocumentInfo = nullptr;
    delete DefaultTextControl;
    DefaultTextControl = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Settings objects

void TKPPDFFilterDocumentInfo::Assign(TPersistent *Source) {
    // A null Source or one of another class fails the cast and is left to the base class.
    if (const auto *source = dynamic_cast<const TKPPDFFilterDocumentInfo *>(Source))
        F = source->F;
    else
        TPersistent::Assign(Source);
}

// Goes back to the values a fresh TEntries has, not to the library-wide defaults; those come back
// through TKPPDFFilter::Reset.
void TKPPDFFilterDocumentInfo::Clear() {
    F = TEntries();
}

void TKPPDFFilterTextControl::Assign(TPersistent *Source) {
    if (const auto *source = dynamic_cast<const TKPPDFFilterTextControl *>(Source))
        F = source->F;
    else
        TPersistent::Assign(Source);
}

// FormFeed is switched off explicitly, so a cleared object has it off whatever initial value
// TSettings gives it.
void TKPPDFFilterTextControl::Clear() {
    F = TSettings();
    F.FormFeed = false;
}

void TKPPDFFilterPageSetup::Assign(TPersistent *Source) {
    const auto *source = dynamic_cast<const TKPPDFFilterPageSetup *>(Source);
    if (source == nullptr) {
        TPersistent::Assign(Source);
        return;
    }
    F = source->F;
    Layout = source->Layout;
}

// Empties the computed members as well: the work area in Layout and the Cells grid stay blank
// until FixupPageSetup derives them again.
void TKPPDFFilterPageSetup::Clear() {
    F = TSettings();
    Layout = TLayout();
    Cells = {};
}

// ---------------------------------------------------------------------------------------------
// Published properties

namespace {

void RegisterSettingsClasses() {
    RegisterEnum<TKPPDFFilterPageMode>("TKPPDFFilterPageMode",
                                       {"pmRegular", "pmOutlines", "pmThumbs", "pmFullScreen"});
    RegisterEnum<TKPPDFFilterPageLayout>(
        "TKPPDFFilterPageLayout",
        {"plRegular", "plSinglePage", "plOneColumn", "plTwoColumnLeft", "plTwoColumnRight"});
    RegisterEnum<TKPPDFFilterFontEncoding>("TKPPDFFilterFontEncoding",
                                           {"feNoEncoding", "feMacRomanEncoding", "feWinAnsiEncoding"});
    RegisterEnum<TKPPDFFilterFontType>("TKPPDFFilterFontType", {"ftPsType1", "ftTrueType"});
    RegisterEnum<TKPPDFFilterViewerOption>(
        "TKPPDFFilterViewerOption",
        {"voRegular", "voHideToolBar", "voHideMenuBar", "voHideWindowUI", "voFitWindow", "voCenterWindow"});
    RegisterEnum<TKPPDFFilterDashPattern>(
        "TKPPDFFilterDashPattern",
        {"dpRegular", "dpSolid", "dp33", "dp1222", "dp2121", "dp23535", "dp13232"});
    RegisterEnum<TKPPDFFilterColumnBorder>("TKPPDFFilterColumnBorder",
                                           {"cbRegular", "cbSplitter", "cbBorder"});

    using TInfo = TKPPDFFilterDocumentInfo;
    RegisterClass<TInfo, TPersistent>("TKPPDFFilterDocumentInfo")
        .String("Title", &TInfo::GetTitle, &TInfo::SetTitle)
        .String("Subject", &TInfo::GetSubject, &TInfo::SetSubject)
        .String("Author", &TInfo::GetAuthor, &TInfo::SetAuthor)
        .String("KeyWords", &TInfo::GetKeyWords, &TInfo::SetKeyWords)
        .String("Creator", &TInfo::GetCreator, &TInfo::SetCreator)
        .String("Producer", &TInfo::GetProducer, &TInfo::SetProducer);
    using TText = TKPPDFFilterTextControl;
    RegisterClass<TText, TPersistent>("TKPPDFFilterTextControl")
        .Bool("FormFeed", &TText::GetFormFeed, &TText::SetFormFeed)
        .Bool("WordWrap", &TText::GetWordWrap, &TText::SetWordWrap)
        .Int("TabSize", &TText::GetTabSize, &TText::SetTabSize);
    using TSetup = TKPPDFFilterPageSetup;
    RegisterClass<TSetup, TPersistent>("TKPPDFFilterPageSetup")
        .Bool("LandScape", &TSetup::GetLandScape, &TSetup::SetLandScape)
        .Bool("PageBorder", &TSetup::GetPageBorder, &TSetup::SetPageBorder)
        .Enum("ColumnBorder", &TSetup::GetColumnBorder, &TSetup::SetColumnBorder)
        .Enum("BorderDashPattern", &TSetup::GetBorderDashPattern, &TSetup::SetBorderDashPattern)
        .Int("ColumnCount", &TSetup::GetColumnCount, &TSetup::SetColumnCount)
        .Int("RowCount", &TSetup::GetRowCount, &TSetup::SetRowCount)
        .Int("FontPointSize", &TSetup::GetFontPointSize, &TSetup::SetFontPointSize)
        .Int("ColumnFontPointSize", &TSetup::GetColumnFontPointSize, &TSetup::SetColumnFontPointSize)
        .Int("LeadingPointSize", &TSetup::GetLeadingPointSize, &TSetup::SetLeadingPointSize)
        .Int("ColumnLeadingPointSize", &TSetup::GetColumnLeadingPointSize, &TSetup::SetColumnLeadingPointSize)
        .Int("CharCount", &TSetup::GetCharCount, &TSetup::SetCharCount);
}

} // namespace

// May be called any number of times: the work sits in the initializer of a function-local static,
// which the language runs once, even with several threads calling. The base filter classes are
// registered first because TKPPDFFilter is registered as a descendant of TKPCustomSaveFilter.
void RegisterKPPDFFilterClasses() {
    static const bool done = [] {
        RegisterKPFiltersClasses();
        RegisterSettingsClasses();
        using enum TKPPDFFilterPageMode;
        auto builder = RegisterClass<TKPPDFFilter, TKPCustomSaveFilter>("TKPPDFFilter");
        PublishSaveFilterProperties(builder.Factory())
            .Object("DocumentInfo", &TKPPDFFilter::GetDocumentInfo, &TKPPDFFilter::SetDocumentInfo)
            .Set("ViewerOptions", &TKPPDFFilter::GetViewerOptions, &TKPPDFFilter::SetViewerOptions,
                 TKPPDFFilterViewerOptions{TKPPDFFilterViewerOption::voRegular})
            .Enum("PageMode", &TKPPDFFilter::GetPageMode, &TKPPDFFilter::SetPageMode, pmRegular)
            .Enum("FullPageMode", &TKPPDFFilter::GetFullPageMode, &TKPPDFFilter::SetFullPageMode, pmRegular)
            .Enum("PageLayout", &TKPPDFFilter::GetPageLayout, &TKPPDFFilter::SetPageLayout,
                  TKPPDFFilterPageLayout::plRegular)
            .Enum("FontEncoding", &TKPPDFFilter::GetFontEncoding, &TKPPDFFilter::SetFontEncoding,
                  TKPPDFFilterFontEncoding::feWinAnsiEncoding)
            .Bool("ForceASCII", &TKPPDFFilter::GetForceASCII, &TKPPDFFilter::SetForceASCII, false);
        return true;
    }();
    static_cast<void>(done);
}

// ---------------------------------------------------------------------------------------------
// The component

TKPPDFFilter::TKPPDFFilter(TComponent *AOwner)
    : TKPCustomSaveFilter(AOwner), FDocumentInfo(std::make_unique<TKPPDFFilterDocumentInfo>()),
      FPageSetup(std::make_unique<TKPPDFFilterPageSetup>()),
      FTextControl(std::make_unique<TKPPDFFilterTextControl>()), FWriter(std::make_unique<TWriter>(*this)) {
    DefaultExt = ".pdf";
    SetDisplayName(LS_PDFFormatStr);
    // Derives leading, character count and cells from the initial page setup, so the object is
    // consistent from construction on. Reset then copies the library-wide document information and
    // text settings, neither of which feeds this calculation.
    FixupPageSetup();
    Reset();
}

TKPPDFFilter::~TKPPDFFilter() {
    // Run here and not left to the base destructor: at this point FWriter and the settings objects
    // still exist and virtual calls still reach this class.
    BeforeDestruction();
}

namespace {

// A nil value clears the owned settings object, any other is copied into it.
template <typename T> void AssignOrClear(T &Target, T *Value) {
    if (Value == nullptr)
        Target.Clear();
    else
        Target.Assign(Value);
}

} // namespace

// The filter keeps its own object and copies from Value, so the caller retains ownership of what
// it passes. Pointers got earlier from the filter stay valid, since the owned object is never
// replaced.
void TKPPDFFilter::SetDocumentInfo(TKPPDFFilterDocumentInfo *Value) {
    AssignOrClear(*FDocumentInfo, Value);
}

void TKPPDFFilter::SetPageSetup(TKPPDFFilterPageSetup *Value) {
    AssignOrClear(*FPageSetup, Value);
}

void TKPPDFFilter::SetTextControl(TKPPDFFilterTextControl *Value) {
    AssignOrClear(*FTextControl, Value);
}

// Returns the writer to its idle state and reloads the defaults. The page setup and the viewer
// settings keep their values.
void TKPPDFFilter::Reset() {
    FWriter->Reset();
    // A filter made after the library's shut-down keeps its own defaults.
    if (DefaultDocumentInfo != nullptr)
        FDocumentInfo->Assign(DefaultDocumentInfo);
    if (DefaultTextControl != nullptr)
        FTextControl->Assign(DefaultTextControl);
}

namespace {

// Brings a column or row count into 1 to Max. Zero becomes 1 because FixupPageSetup divides by the
// result.
uint16_t ClampCount(uint16_t Value, uint16_t Max) {
    return Value == 0 ? 1 : std::min(Value, Max);
}

// Saturates instead of wrapping: 40000 becomes 32767, not a negative coordinate.
int16_t ToInt16(int Value) {
    return static_cast<int16_t>(std::clamp(Value, -32768, 32767));
}

} // namespace

// Recomputes the derived members of the page setup from the ones a user sets. The steps depend on
// each other: font sizes before leadings, media size before character count and work area, clamped
// counts before the cells. It has to run again after a change to paper, margins, gaps or counts
// for Cells to match.
void TKPPDFFilter::FixupPageSetup() {
    TKPPDFFilterPageSetup &setup = *FPageSetup;
    if (setup.GetFontPointSize() == 0)
        setup.SetFontPointSize(10);
    setup.SetLeadingPointSize(static_cast<uint16_t>(PDF_CalcTextLeadingPointSize(setup.GetFontPointSize())));
    if (setup.GetColumnFontPointSize() == 0)
        setup.SetColumnFontPointSize(10);
    setup.SetColumnLeadingPointSize(
        static_cast<uint16_t>(PDF_CalcTextLeadingPointSize(setup.GetColumnFontPointSize())));
    // The media size is always rebuilt from the paper size before the swap, so repeated calls in
    // landscape do not turn the page back and forth.
    setup.Layout.MediaSize = setup.Layout.PaperSize;
    if (setup.GetLandScape())
        std::swap(setup.Layout.MediaSize.Width, setup.Layout.MediaSize.Height);
    const int width =
        setup.Layout.MediaSize.Width - setup.Layout.Margins.Left - setup.Layout.Margins.Right + 1;
    // The product is rounded first and then divided as integers, which cuts the fraction: a width
    // of 540 gives 6210 / 72 = 86 characters. Margins wider than the paper make the value
    // negative, and the clamp turns that into 0.
    setup.SetCharCount(static_cast<uint16_t>(std::clamp(Round(width * 11.5) / 72, 0, 65535)));
    setup.SetColumnCount(ClampCount(setup.GetColumnCount(), TKPPDFFilterPageSetup::MaxColumns));
    setup.SetRowCount(ClampCount(setup.GetRowCount(), TKPPDFFilterPageSetup::MaxRows));

    // The work area inside the margins, cut into equal cells separated by the column gap.
    TKPPDFFilterPageSetup::TRect16 &area = setup.Layout.WorkArea;
    area = {setup.Layout.Margins.Left, setup.Layout.Margins.Top,
            ToInt16(setup.Layout.MediaSize.Width - setup.Layout.Margins.Right),
            ToInt16(setup.Layout.MediaSize.Height - setup.Layout.Margins.Bottom)};
    const int columns = setup.GetColumnCount();
    const int rows = setup.GetRowCount();
    // There is one gap fewer than there are columns. A work area 540 wide with 3 columns and a gap
    // of 12 gives (540 - 24) / 3 = 172, with cells starting 0, 184 and 368 from its left edge.
    // What the integer division leaves over stays unused at the right, and for rows at the bottom.
    const int cellWidth = (area.Right - area.Left - (columns - 1) * setup.Layout.ColumnGap.Width) / columns;
    const int cellHeight = (area.Bottom - area.Top - (rows - 1) * setup.Layout.ColumnGap.Height) / rows;
    for (int c = 0; c < TKPPDFFilterPageSetup::MaxColumns; ++c)
        for (int r = 0; r < TKPPDFFilterPageSetup::MaxRows; ++r) {
            if (c >= columns || r >= rows) {
                // Cells outside the current grid are emptied so that none survives from an
                // earlier, larger one.
                setup.Cells[c][r] = {};
                continue;
            }
            const int left = area.Left + c * (cellWidth + setup.Layout.ColumnGap.Width);
            const int top = area.Top + r * (cellHeight + setup.Layout.ColumnGap.Height);
            setup.Cells[c][r] = {ToInt16(left), ToInt16(top), ToInt16(left + cellWidth),
                                 ToInt16(top + cellHeight)};
        }
}

// ---------------------------------------------------------------------------------------------
// Number and text formats

namespace {

// The exact decimal rounding of X to four places, trailing zeros dropped.
char *FormatFixedFour(char *Out, double X) {
    // Roomy enough because FormatPdfNumber clamps first: 1e14 takes a sign, 15 digits, the point
    // and 4 decimals, 21 characters in all.
    char buffer[40];
    char *end = std::to_chars(buffer, buffer + sizeof buffer, X, std::chars_format::fixed, 4).ptr;
    // With four decimals requested there is always a point, and it stops this loop before the
    // zeros of the whole part: "100.0000" becomes "100." here and "100" in the next step.
    while (end[-1] == '0')
        --end;
    if (end[-1] == '.')
        --end;
    std::string_view text(buffer, end - buffer);
    // A small negative value such as -0.00001 rounds to "-0.0000" and is trimmed to "-0"; it is
    // written as a plain zero.
    if (text == "-0")
        text = "0";
    return std::copy(text.begin(), text.end(), Out);
}

} // namespace

// Writes at most four decimals, without exponent, trailing zeros or a bare point. NaN and the
// infinities become 0. AppendPdfNumber and TKPPDFContent both come through here, so a value reads
// the same whichever way it is written.
char *FormatPdfNumber(char *Out, double X) {
    // Page coordinates are ints: the clamp only keeps a damaged value's text short.
    X = std::isfinite(X) ? std::clamp(X, -1e14, 1e14) : 0.0;
    // Ten thousandths as a whole number print faster than the double, and every page has many
    // numbers. The product lies within a part in 2^53 of the exact one, so only a product whose
    // rest comes that close to a half needs the exact decimal rounding.
    const double scaled = X * 10000;
    const double rounded = std::nearbyint(scaled);
    // 0.03125 scales to 312.5, exactly a half, and takes the slow path; 12.34567 scales to about
    // 123456.7 and does not. From 2^51 on the tolerance itself reaches 0.5, so products that large
    // go to the exact rounding too.
    if (std::abs(std::abs(scaled - rounded) - 0.5) <= std::abs(scaled) * 0x1p-52)
        return FormatFixedFour(Out, X);
    // The clamp bounds the product by 1e18, which fits into 64 bits. A small negative value gives
    // 0 units here, so no minus sign is written for it.
    auto units = static_cast<int64_t>(rounded);
    char *end = Out;
    if (units < 0) {
        *end++ = '-';
        units = -units;
    }
    end = std::to_chars(end, Out + PdfNumberChars, units / 10000).ptr;
    // The digits are filled from the right so that leading zeros are kept. 0.05 is 500 units:
    // whole part 0, fraction 500, digits 0500, trimmed to "0.05". 12.5 is 125000 units and ends as
    // "12.5". A whole number skips this block and gets no point.
    if (int fraction = static_cast<int>(units % 10000); fraction != 0) {
        *end = '.';
        for (int i = 4; i > 0; --i, fraction /= 10)
            end[i] = static_cast<char>('0' + fraction % 10);
        end += 5;
        // The fraction is not zero here, so a nonzero digit stops the loop before it reaches the
        // point.
        while (end[-1] == '0')
            --end;
    }
    return end;
}

void AppendPdfNumber(std::string &Out, double X) {
    char buffer[PdfNumberChars];
    Out.append(buffer, static_cast<size_t>(FormatPdfNumber(buffer, X) - buffer));
}

// Escapes Text for use between parentheses, which the caller writes itself. Parentheses and the
// backslash get a backslash in front, control characters become three octal digits: a line feed,
// byte 10, turns into \012. That four-for-one case is why Out needs four times the length. Bytes
// from 128 up pass unchanged, so Text must already be in the encoding the reader will apply.
char *FormatPdfString(char *Out, std::string_view Text) {
    // Most bytes of a text pass as they are: one look-up tells them.
    static constexpr auto Plain = [] {
        // Built at compile time and indexed by the unsigned byte; a plain char may be negative for
        // bytes from 128 up and would index outside the table.
        std::array<bool, 256> plain{};
        for (int byte = 32; byte < 256; ++byte)
            plain[byte] = byte != 127 && byte != '(' && byte != ')' && byte != '\\';
        return plain;
    }();
    for (const char ch : Text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (Plain[byte]) {
            *Out++ = ch;
        } else if (ch == '(' || ch == ')' || ch == '\\') {
            *Out++ = '\\';
            *Out++ = ch;
        } else if (byte < 32 || byte == 127) {
            *Out++ = '\\';
            *Out++ = static_cast<char>('0' + (byte >> 6));
            *Out++ = static_cast<char>('0' + ((byte >> 3) & 7));
            *Out++ = static_cast<char>('0' + (byte & 7));
        } else {
            *Out++ = ch;
        }
    }
    return Out;
}

// Grows Out to the worst case, formats in place and cuts back to what was written. Text must not
// refer to Out's own characters, because the first resize may move them.
void AppendPdfString(std::string &Out, std::string_view Text) {
    const size_t start = Out.size();
    Out.resize(start + Text.size() * 4);
    Out.resize(static_cast<size_t>(FormatPdfString(Out.data() + start, Text) - Out.data()));
}

// Tells whether the UTF-8 text can be written in code page 1252 without loss, which decides
// between the two string forms in WriteInfo. An empty text fits.
bool FitsCp1252(std::string_view Text) {
    // The loop has no step of its own: ASCII bytes advance i by one, and Utf8Decode moves it past
    // a longer sequence.
    for (size_t i = 0; i < Text.size();) {
        if (static_cast<unsigned char>(Text[i]) < 0x80)
            ++i;
        else if (UnicodeToCp1252(Utf8Decode(Text, i)) < 0)
            return false;
    }
    return true;
}

// Appends Name without the leading slash, which is the caller's part. Blanks, delimiters, control
// characters and bytes from 127 up are written as # and two hex digits, so "A B" becomes "A#20B".
// The # itself is among the delimiters, since it would otherwise start an escape.
void AppendPdfName(std::string &Out, std::string_view Name) {
    static constexpr std::string_view delimiters = "()<>[]{}/%#";
    static constexpr char hex[] = "0123456789ABCDEF";
    for (const char ch : Name) {
        const auto byte = static_cast<unsigned char>(ch);
        // A PDF name cannot hold a zero byte, not even in escaped form, so it is left out.
        if (byte == 0)
            continue;
        if (byte > ' ' && byte < 127 && delimiters.find(ch) == std::string_view::npos) {
            Out += ch;
            continue;
        }
        Out += '#';
        Out += hex[byte >> 4];
        Out += hex[byte & 15];
    }
}

// Pads but never cuts: 7 at width 2 gives "07", 123 at width 2 stays "123".
std::string TKPPDFFilter::PDF_Zeros(int64_t Value, int Width) {
    std::string digits = IntToStr(Value);
    if (static_cast<int>(digits.size()) < Width)
        digits.insert(0, Width - digits.size(), '0');
    return digits;
}

std::string TKPPDFFilter::PDF_FloatToStr(double X) {
    std::string text;
    AppendPdfNumber(text, X);
    return text;
}

std::string TKPPDFFilter::PDF_CurrentDateTimeStr() {
    // The clock is read once, so that date and time belong to the same instant even around
    // midnight.
    const TDateTime now = Now();
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDate(now, year, month, day);
    DecodeTime(now, hour, minute, second, msec);
    return "D:" + PDF_Zeros(year, 4) + PDF_Zeros(month, 2) + PDF_Zeros(day, 2) + PDF_Zeros(hour, 2) +
           PDF_Zeros(minute, 2) + PDF_Zeros(second, 2);
}

std::string TKPPDFFilter::PDF_IndirectObjStr(int N) {
    return IntToStr(N) + " 0 R";
}

// Gives the operator that sets the dash pattern: lengths of dashes and gaps in brackets, then how
// far into the pattern a line starts. "[3 5] 6 d" starts 6 units in, inside the gap, so a line
// begins with 2 off, then 3 on and 5 off. dpRegular gives an empty string, which leaves the
// current pattern alone.
std::string TKPPDFFilter::PDF_GetDashPattern(TKPPDFFilterDashPattern Pattern) {
    switch (Pattern) {
    case TKPPDFFilterDashPattern::dpSolid:
        return "[] 0 d";
    case TKPPDFFilterDashPattern::dp33:
        return "[3] 0 d";
    case TKPPDFFilterDashPattern::dp1222:
        return "[2] 0 d";
    case TKPPDFFilterDashPattern::dp2121:
        return "[2 1] 0 d";
    case TKPPDFFilterDashPattern::dp23535:
        return "[3 5] 6 d";
    case TKPPDFFilterDashPattern::dp13232:
        return "[2 3] 11 d";
    case TKPPDFFilterDashPattern::dpRegular:
        break;
    }
    return {};
}

int TKPPDFFilter::PDF_CalcTextLeadingPointSize(int Size) {
    // Size 10 gives 10 * 14.5 / 12 = 12.08, rounded to 12. A size of 0 counts as 10, as in
    // FixupPageSetup.
    return Round((Size == 0 ? 10 : Size) * 14.5 / 12);
}

std::string TKPPDFFilter::PDF_EncodeText(std::string_view Text) {
    std::string encoded;
    AppendPdfString(encoded, Text);
    return encoded;
}

// ---------------------------------------------------------------------------------------------
// Writing primitives

void TKPPDFFilter::TWriter::Write(std::string_view Text) {
    FOutput->Write(Text);
}

void TKPPDFFilter::TWriter::WriteLn(std::string_view Text) {
    FOutput->Write(Text);
    FOutput->Write("\r\n");
}

// Hands out the next object number, starting at 1, and makes sure it has a slot in FObjectOffsets.
// The slot is filled when the object is started, so each number taken here needs a later BeginObj
// or BeginShortObj; otherwise the cross-reference table would list an offset where no such object
// begins.
int TKPPDFFilter::TWriter::AddObj() {
    if (FObjectCount == static_cast<int>(FObjectOffsets.size()))
        FObjectOffsets.resize(FObjectOffsets.size() * 2 + 1024);
    return ++FObjectCount;
}

// Starts object N, or a newly numbered one when N is 0, and returns its number. Objects cannot be
// nested, so the previous one has to be ended before this call.
int TKPPDFFilter::TWriter::StartObject(int N, std::string_view Header) {
    if (N == 0)
        N = AddObj();
    // Taken before the line is written: the cross-reference entry has to point at the object
    // number itself.
    const int64_t offset = FOutput->GetPosition();
    TKPPDFOutput::CheckOffset(offset);
    // Numbers start at 1 and slots at 0. Starting the same number twice would replace the first
    // offset.
    FObjectOffsets[N - 1] = offset;
    std::string line = IntToStr(N);
    line += Header;
    WriteLn(line);
    return N;
}

int TKPPDFFilter::TWriter::BeginObj(int N) {
    return StartObject(N, " 0 obj <<");
}

void TKPPDFFilter::TWriter::EndObj() {
    WriteLn(">> endobj");
}

int TKPPDFFilter::TWriter::BeginShortObj(int N) {
    return StartObject(N, " 0 obj");
}

void TKPPDFFilter::TWriter::EndShortObj() {
    WriteLn("endobj");
}

// Closes the dictionary opened by BeginObj, so its entries, /Length included, must be written
// before this. The position returned is the first byte of the stream data, after the line end that
// follows the keyword.
int64_t TKPPDFFilter::TWriter::BeginStream() {
    WriteLn(">>");
    WriteLn("stream");
    return FOutput->GetPosition();
}

// Ends the stream and its object together; EndObj must not follow. The returned position is taken
// before the keyword, so subtracting the result of BeginStream gives the number of data bytes.
int64_t TKPPDFFilter::TWriter::EndStream() {
    const int64_t end = FOutput->GetPosition();
    WriteLn("endstream");
    WriteLn("endobj");
    return end;
}

// ---------------------------------------------------------------------------------------------
// The run

void TKPPDFFilter::InternalBeginDoc() {
    FWriter->BeginDoc();
}

void TKPPDFFilter::InternalDrawPage(TKPGraphicSurface *Page) {
    FWriter->DrawPage(Page);
}

void TKPPDFFilter::InternalEndDoc() {
    // The end step follows a failed run too; that document is dropped.
    FWriter->EndDoc(GetRunFailed());
}

void TKPPDFFilter::DiscardOutput() {
    FWriter->Discard();
}

TKPPDFFilter::TWriter::TWriter(TKPPDFFilter &Filter) : F(Filter) {}

TKPPDFFilter::TWriter::~TWriter() = default;

// Lets go of an output still open without committing it. Most of the per-document state is left
// for WriteBeginDoc to clear.
void TKPPDFFilter::TWriter::Reset() {
    FPageObjects.clear();
    FObjectCount = 0;
    FOutput.reset();
}

void TKPPDFFilter::TWriter::BeginDoc() {
    FPrintWidth = F.Pages != nullptr ? F.Pages->GetOrientedWidth() : 0;
    FPrintHeight = F.Pages != nullptr ? F.Pages->GetOrientedHeight() : 0;
    // Both measures are replaced even when one is valid, so a page never mixes its own width with
    // the default height.
    if (FPrintWidth <= 0 || FPrintHeight <= 0) {
        FPrintWidth = DefaultPageWidth;
        FPrintHeight = DefaultPageHeight;
    }
    FImageFiles.clear();
    FOutput = std::make_unique<TKPPDFOutput>(F.GetFileName());
    // If writing the opening objects throws, the output is dropped before the exception leaves.
    // FOutput is then null, which turns later DrawPage and EndDoc calls into no-ops.
    ScopeExit failed([this] { Discard(); });
    WriteBeginDoc();
    failed.Dismiss();
}

void TKPPDFFilter::TWriter::DrawPage(TKPGraphicSurface *Page) {
    if (FOutput == nullptr || Page == nullptr)
        return;
    // Images are objects of their own and have to be complete before BeginPage, which leaves the
    // page's content stream open until EndPage.
    WritePageImages(*Page);
    int width = 0;
    int height = 0;
    PageSize(*Page, width, height);
    BeginPage(width, height);
    WritePageObjects(*Page);
    EndPage();
}

void TKPPDFFilter::TWriter::EndDoc(bool Failed) {
    // Nothing is open when BeginDoc failed or the output was already discarded.
    if (FOutput == nullptr)
        return;
    if (Failed) {
        Discard();
        return;
    }
    {
        // Covers both the closing objects and the commit: an exception from either drops the
        // document. The guard is dismissed only once Commit has returned.
        ScopeExit failed([this] { Discard(); });
        WriteEndDoc();
        FOutput->Commit();
        failed.Dismiss();
    }
    FOutput.reset();
    // The face files stay mapped only while a document uses them.
    FComposite.reset();
}

void TKPPDFFilter::TWriter::Discard() {
    FOutput.reset();
    FImageFiles.clear();
    FComposite.reset();
}

void TKPPDFFilter::TWriter::PageSize(const TKPGraphicSurface &Page, int &Width, int &Height) const {
    Width = Page.Width;
    Height = Page.Height;
    if (Width <= 0 || Height <= 0) {
        Width = FPrintWidth;
        Height = FPrintHeight;
    }
}

// ---------------------------------------------------------------------------------------------
// The document

void TKPPDFFilter::TWriter::WriteBeginDoc() {
    // Clears everything that belongs to one document, so a filter can be run again. Zero in the
    // number members means that no object has been assigned, a state WriteOutlines tests for.
    FObjectCount = 0;
    FObjectOffsets.clear();
    FOutlineCount = 0;
    FPageObjects.clear();
    FFonts.clear();
    FFontMetrics.clear();
    FComposite = std::make_unique<TCompositeFonts>();
    FLastFontId = 0;
    FImageObjects.clear();
    FPageTreeNumber = 0;
    FOutlinesNumber = 0;
    FCatalogNumber = 0;
    FInfoNumber = 0;
    FResourcesNumber = 0;
    FContentsNumber = 0;
    FLengthNumber = 0;
    WriteBOF();
    WriteInfo();
    WriteCatalog();
    // Reserved now because each page refers to it, written in WriteResources once fonts and images
    // are known. In a document without outlines the information dictionary is object 1, the
    // catalog 2, the page tree 3 and the resources 4; with outlines the resources get 5.
    FResourcesNumber = AddObj();
}

void TKPPDFFilter::TWriter::WriteBOF() {
    WriteLn("%PDF-1.2");
}

void TKPPDFFilter::TWriter::WriteInfo() {
    FInfoNumber = BeginObj(0);
    WriteLn("/CreationDate(" + PDF_CurrentDateTimeStr() + ")");
    const TKPPDFFilterDocumentInfo &info = *F.FDocumentInfo;
    // The pointers refer to the settings object's own strings, which outlive this loop. Empty
    // entries are left out of the dictionary.
    const std::pair<const char *, const std::string *> entries[] = {
        {"/Title", &info.GetTitle()},     {"/Subject", &info.GetSubject()},
        {"/Author", &info.GetAuthor()},   {"/Keywords", &info.GetKeyWords()},
        {"/Creator", &info.GetCreator()}, {"/Producer", &info.GetProducer()}};
    for (const auto &[key, value] : entries) {
        if (value->empty())
            continue;
        std::string line = key;
        // The text is converted to single bytes before escaping, because a reader takes each byte
        // of a literal string as one character.
        if (FitsCp1252(*value)) {
            line += '(';
            AppendPdfString(line, Utf8ToCp1252(*value));
            line += ')';
        } else {
            // Any other text is a Unicode text string: UTF-16BE after its byte order mark.
            line += "<FEFF";
            // Four hex digits per unit, highest first, which gives the big-endian byte order the
            // mark announces: U+0416 is written as 0416. A character beyond U+FFFF arrives as two
            // surrogate units and takes eight digits.
            for (const char16_t unit : Utf8ToUtf16(*value))
                for (int shift = 12; shift >= 0; shift -= 4)
                    line += "0123456789ABCDEF"[(unit >> shift) & 15];
            line += '>';
        }
        WriteLn(line);
    }
    EndObj();
}

namespace {

const char *PageModeName(TKPPDFFilterPageMode Mode) {
    switch (Mode) {
    case TKPPDFFilterPageMode::pmOutlines:
        return "/UseOutlines";
    case TKPPDFFilterPageMode::pmThumbs:
        return "/UseThumbs";
    case TKPPDFFilterPageMode::pmFullScreen:
        return "/FullScreen";
    case TKPPDFFilterPageMode::pmRegular:
        break;
    }
    return "";
}

const char *PageLayoutName(TKPPDFFilterPageLayout Layout) {
    switch (Layout) {
    case TKPPDFFilterPageLayout::plSinglePage:
        return "/SinglePage";
    case TKPPDFFilterPageLayout::plOneColumn:
        return "/OneColumn";
    case TKPPDFFilterPageLayout::plTwoColumnLeft:
        return "/TwoColumnLeft";
    case TKPPDFFilterPageLayout::plTwoColumnRight:
        return "/TwoColumnRight";
    case TKPPDFFilterPageLayout::plRegular:
        break;
    }
    return "";
}

} // namespace

void TKPPDFFilter::TWriter::WriteCatalog() {
    FCatalogNumber = BeginObj(0);
    WriteLn("/Type/Catalog");
    // The page tree, and the outlines below, are referred to before they exist; WritePageTree and
    // WriteOutlines write them under these numbers at the end.
    FPageTreeNumber = AddObj();
    WriteLn("/Pages " + PDF_IndirectObjStr(FPageTreeNumber));
    if (F.FPageMode == TKPPDFFilterPageMode::pmOutlines) {
        FOutlinesNumber = AddObj();
        WriteLn("/Outlines " + PDF_IndirectObjStr(FOutlinesNumber));
    }
    if (F.FPageMode != TKPPDFFilterPageMode::pmRegular)
        WriteLn(std::string("/PageMode") + PageModeName(F.FPageMode));
    if (F.FPageLayout != TKPPDFFilterPageLayout::plRegular)
        WriteLn(std::string("/PageLayout") + PageLayoutName(F.FPageLayout));

    using enum TKPPDFFilterViewerOption;
    const std::pair<TKPPDFFilterViewerOption, const char *> options[] = {
        {voHideToolBar, "/HideToolbar true"},
        {voHideMenuBar, "/HideMenubar true"},
        {voHideWindowUI, "/HideWindowUI true"},
        {voFitWindow, "/FitWindow true"},
        {voCenterWindow, "/CenterWindow true"}};
    // Collected first so that the dictionary is left out when no preference is set. voRegular has
    // no entry of its own and adds nothing.
    std::vector<std::string> preferences;
    for (const auto &[option, line] : options)
        if (F.FViewerOptions.Contains(option))
            preferences.emplace_back(line);
    // This entry names the mode a viewer takes on leaving full screen, so it has a meaning only
    // together with pmFullScreen. Regular and full screen are not passed on.
    if (F.FPageMode == TKPPDFFilterPageMode::pmFullScreen &&
        (F.FFullPageMode == TKPPDFFilterPageMode::pmOutlines ||
         F.FFullPageMode == TKPPDFFilterPageMode::pmThumbs))
        preferences.push_back(std::string("/NonFullScreenPageMode") + PageModeName(F.FFullPageMode));
    if (!preferences.empty()) {
        WriteLn("/ViewerPreferences <<");
        for (const std::string &line : preferences)
            WriteLn(line);
        WriteLn(">>");
    }
    EndObj();
}

// Writes the complete page object, then opens its content stream and leaves it open: what is
// written to FOutput from here until EndPage becomes page content. No other object may be started
// in between.
void TKPPDFFilter::TWriter::BeginPage(int Width, int Height) {
    FPageHeight = Height;
    if (FPageObjects.size() == FPageObjects.capacity())
        FPageObjects.reserve(FPageObjects.size() * 2 + 512);
    FPageObjects.push_back(BeginObj(0));
    WriteLn("/Type/Page");
    WriteLn("/Parent " + PDF_IndirectObjStr(FPageTreeNumber));
    WriteLn("/Resources " + PDF_IndirectObjStr(FResourcesNumber));
    WriteLn("/MediaBox [ 0 0 " + PDF_FloatToStr(PDF_PixelsToPoints(Width)) + " " +
            PDF_FloatToStr(PDF_PixelsToPoints(Height)) + " ]");
    FContentsNumber = AddObj();
    WriteLn("/Contents " + PDF_IndirectObjStr(FContentsNumber));
    EndObj();

    // The length is unknown until the content has been written, so /Length refers to a separate
    // object that EndPage fills in. For a first page without images and with no number taken in
    // between, page, contents and length are objects 5, 6 and 7 in a document without outlines.
    FLengthNumber = AddObj();
    BeginObj(FContentsNumber);
    WriteLn("/Length " + PDF_IndirectObjStr(FLengthNumber));
    FStreamStart = BeginStream();
}

void TKPPDFFilter::TWriter::EndPage() {
    // The length is the difference of two output positions, so all content has to reach FOutput
    // before this call.
    const int64_t end = EndStream();
    BeginShortObj(FLengthNumber);
    WriteLn(IntToStr(end - FStreamStart));
    EndShortObj();
}

void TKPPDFFilter::TWriter::WriteEndDoc() {
    // Readers reject a document without pages: a run over none writes one empty page.
    if (FPageObjects.empty()) {
        BeginPage(FPrintWidth, FPrintHeight);
        EndPage();
    }
    // The order matters at the end: the cross-reference table covers the numbers handed out so
    // far, so every object has to be written before WriteXRef. The trailer and the closing lines
    // then use the count and the offset it leaves behind.
    WriteFonts();
    WriteCompositeFonts();
    WriteResources();
    WriteOutlines();
    WritePageTree();
    WriteXRef();
    WriteTrailer();
    WriteEOF();
}

// Writes the one resource dictionary that all pages share. A font or image is named by its
// position in its list plus one, such as /F1, /C1 or /Image1, so the lists must keep their order
// once page content uses these names.
void TKPPDFFilter::TWriter::WriteResources() {
    BeginObj(FResourcesNumber);
    WriteLn("/ProcSet [ /PDF/Text/ImageB ]");
    WriteLn("/Font <<");
    for (size_t i = 0; i < FFonts.size(); ++i)
        WriteLn("/F" + IntToStr(int64_t(i) + 1) + " " + PDF_IndirectObjStr(FFonts[i].ObjectNumber));
    for (size_t i = 0; i < FComposite->Fonts.size(); ++i)
        WriteLn("/C" + IntToStr(int64_t(i) + 1) + " " +
                PDF_IndirectObjStr(FComposite->Fonts[i]->ObjectNumber));
    WriteLn(">>");
    WriteLn("/XObject <<");
    for (size_t i = 0; i < FImageObjects.size(); ++i)
        WriteLn("/Image" + IntToStr(int64_t(i) + 1) + " " + PDF_IndirectObjStr(FImageObjects[i]));
    WriteLn(">>");
    EndObj();
}

void TKPPDFFilter::TWriter::WriteOutlines() {
    // The number was reserved in WriteCatalog for the outline page mode alone; in the other modes
    // there is no reference to satisfy.
    if (FOutlinesNumber == 0)
        return;
    BeginObj(FOutlinesNumber);
    WriteLn("/Count " + IntToStr(FOutlineCount));
    EndObj();
}

void TKPPDFFilter::TWriter::WritePageTree() {
    BeginObj(FPageTreeNumber);
    WriteLn("/Type/Pages");
    WriteLn("/Count " + IntToStr(static_cast<int64_t>(FPageObjects.size())));
    // A default for pages without a box of their own. BeginPage writes one for each page, and that
    // one takes precedence.
    WriteLn("/MediaBox [ 0 0 " + PDF_FloatToStr(PDF_PixelsToPoints(FPrintWidth)) + " " +
            PDF_FloatToStr(PDF_PixelsToPoints(FPrintHeight)) + " ]");
    std::string kids = "/Kids [ ";
    for (const int page : FPageObjects) {
        kids += PDF_IndirectObjStr(page);
        kids += ' ';
        // Long lists go out in pieces of about 4 KB, so the string stays small for a document of
        // many thousands of pages. A piece ends after a blank, which keeps references whole.
        if (kids.size() >= 4096) {
            Write(kids);
            kids.clear();
        }
    }
    kids += ']';
    WriteLn(kids);
    EndObj();
}

void TKPPDFFilter::TWriter::WriteXRef() {
    FXRefOffset = FOutput->GetPosition();
    TKPPDFOutput::CheckOffset(FXRefOffset);
    WriteLn("xref");
    // The count is one higher than the number of objects because entry 0, the head of the free
    // list, is part of the table.
    WriteLn("0 " + IntToStr(FObjectCount + 1));
    WriteLn("0000000000 65535 f");
    std::string entry;
    for (int i = 0; i < FObjectCount; ++i) {
        // The format requires entries of exactly 20 bytes, since readers compute their positions:
        // 10 digits, 8 characters for generation and type, and the two-byte line end from WriteLn.
        // PDF_Zeros does not shorten, so an offset of more than ten digits would break that width.
        entry = PDF_Zeros(FObjectOffsets[i], 10);
        entry += " 00000 n";
        WriteLn(entry);
    }
}

void TKPPDFFilter::TWriter::WriteTrailer() {
    WriteLn("trailer");
    WriteLn("<<");
    // The size is the highest object number plus one, the same count the cross-reference table
    // starts with.
    WriteLn("/Size " + IntToStr(FObjectCount + 1));
    WriteLn("/Root " + PDF_IndirectObjStr(FCatalogNumber));
    WriteLn("/Info " + PDF_IndirectObjStr(FInfoNumber));
    WriteLn(">>");
}

// A reader starts from the end of the document: the offset written here leads it to the
// cross-reference table, so WriteXRef must have run before.
void TKPPDFFilter::TWriter::WriteEOF() {
    WriteLn("startxref");
    WriteLn(IntToStr(FXRefOffset));
    WriteLn("%%EOF");
}

} // namespace kp
