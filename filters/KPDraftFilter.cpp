// The dot-matrix filter's component, its command tables and their code language, the device of a
// document, the printer units and the head movements (see KPDraftFilter.h).
#include "filters/KPDraftFilter.h"

#include "foundation/KPConsts.h"
#include "foundation/KPGraphicStorage.h"
#include "foundation/KPPrinters.h"
#include "foundation/KPUtils.h"
#include "platform/Graphics.h"
#include "platform/ScopeGuard.h"
#include "platform/SysUtils.h"
#include "platform/TypInfo.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kp {

namespace {

// The Epson-like table; ESC/P2 differs only in its fine line spacing. "CharTable" selects the
// table of code page 437 (and the USA set for the bytes below 128), which "CodePage" names.
constexpr std::pair<const char *, const char *> EpsonCodes[] = {
    {"CR", "13"},
    {"LF", "10"},
    {"BS", "8"},
    {"FF", "12"},
    {"Reset", "27,'@',27,'x0'"},
    {"MicroOn", "27,'A',#"},
    {"MicroOff", "27,'2'"},
    {"Space", "32"},
    {"CPP10", "27,'P',18"},
    {"CPP12", "27,'M',18"},
    {"CPP17", "27,'P',15"},
    {"CPP20", "27,'M',15"},
    {"ExpandOn", "27,'W',1"},
    {"ExpandOff", "27,'W',0"},
    {"BoldOn", "27,'G'"},
    {"BoldOff", "27,'H'"},
    {"ItalicOn", "27,'4'"},
    {"ItalicOff", "27,'5'"},
    {"UnderlineOn", "27,'-1'"},
    {"UnderlineOff", "27,'-0'"},
    {"RAW", "27,'L',#l,#h"},
    {"CharTable", "27,'t',1,27,'R',0"},
    {"CodePage", "437"},
};

// Every occurrence of From (letters in any case) replaced by To.
std::string ReplaceIgnoringCase(const std::string &Text, const std::string &From, const std::string &To) {
    // Matches are looked up in the upper-case copy but cut out of Text, so both must have the same
    // length. From must not be empty: the search moves on by its length and would otherwise stay
    // in one place.
    const std::string upper = UpperCase(Text);
    const std::string from = UpperCase(From);
    std::string out;
    size_t at = 0;
    for (size_t found; (found = upper.find(from, at)) != std::string::npos; at = found + from.size())
        out += Text.substr(at, found - at) + To;
    // Text after the last match, or the whole text when there was none. Inserted text is not
    // searched again within this call, so a To that contains From does not loop.
    return out + Text.substr(at);
}

// Strips blanks and tabs from both ends; a text of nothing else gives an empty string, which
// PrintCode takes as the end of a command.
std::string Trimmed(const std::string &Text) {
    const size_t first = Text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return Text.substr(first, Text.find_last_not_of(" \t") - first + 1);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The component

void RegisterKPDraftFilterClasses() {
    // The static local makes the registration run once however often this is called; if it throws,
    // the next call tries again.
    static const bool done = [] {
        // The general filter classes go first, since the class registered below names
        // TKPCustomPrintFilter as its base.
        RegisterKPFiltersClasses();
        RegisterEnum<TKPPrinterFamily>("TKPPrinterFamily", {"fmCustom", "fmEpsonLike", "fmESCP2"});
        RegisterEnum<TKPDeviceKind>("TKPDeviceKind", {"dkPrinterPort", "dkProgram", "dkFileName"});
        RegisterEnum<TKPDraftAccentMethod>("TKPDraftAccentMethod", {"amOverwrite", "amTakeOut", "amSustain"});
        RegisterEnum<TKPDraftEjectMethod>("TKPDraftEjectMethod",
                                          {"ejCompletePage", "ejForceWithCode", "ejLeavePage"});
        RegisterEnum<TKPDitheringMethod>("TKPDitheringMethod",
                                         {"dmNone", "dmColorTable", "dmErrorDiffusion"});
        RegisterEnum<TKPLineDrawMethod>("TKPLineDrawMethod",
                                        {"ldNone", "ldMinusAndPipe", "ldGraphicCharset"});
        RegisterEnum<TKPFillArtMethod>("TKPFillArtMethod", {"fmNone", "fmLetterX", "fmGraphicCharset"});
        RegisterEnum<TKPFormSelection>("TKPFormSelection",
                                       {"fsNone", "fsAccordingToOrientation", "fs80Cols", "fs132Cols"});
        RegisterEnum<TKPStretchCharWidth>("TKPStretchCharWidth",
                                          {"scNone", "scEnlargementsOnly", "scShrinksOnly", "scAlways"});
        RegisterEnum<TKPDraftTextDecoration>("TKPDraftTextDecoration",
                                             {"ddIncludeNone", "ddIncludeAll", "ddCustomized"});
        RegisterEnum<TKPDraftTextStyle>("TKPDraftTextStyle", {"tsItalic", "tsBold", "tsUnderline"});
        RegisterEnum<TKPCPPSelection>("TKPCPPSelection", {"csAutomatic", "csFixed5CPP", "csFixed10CPP",
                                                          "csFixed12CPP", "csFixed17CPP", "csFixed20CPP"});
        using F = TKPDraftFilter;
        auto builder = RegisterClass<F, TKPCustomPrintFilter>("TKPDraftFilter");
        // Stored and NoDefault qualify the property just before them in the chain, so a new
        // property must not be put between the two. The names given here and in the enumerations
        // above are the published ones; renaming one changes what a saved definition has to
        // contain.
        builder.Factory()
            .Object("Commands", &F::GetCommands, &F::SetCommands)
            .Stored(&F::IsCustomPrinterFamily)
            .String("DriverName", &F::GetDriverName, &F::SetDriverName)
            .NoDefault()
            .Enum("DeviceKind", &F::GetDeviceKind, &F::SetDeviceKind)
            .Stored(&F::IsCustomDevice)
            .String("DevicePath", &F::GetDevicePath, &F::SetDevicePath)
            .Stored(&F::IsCustomDevice)
            .Enum("AccentMethod", &F::GetAccentMethod, &F::SetAccentMethod, TKPDraftAccentMethod::amOverwrite)
            .Enum("EjectMethod", &F::GetEjectMethod, &F::SetEjectMethod, TKPDraftEjectMethod::ejCompletePage)
            .Enum("PrinterFamily", &F::GetPrinterFamily, &F::SetPrinterFamily, TKPPrinterFamily::fmEpsonLike)
            .Enum("DitheringMethod", &F::GetDitheringMethod, &F::SetDitheringMethod,
                  TKPDitheringMethod::dmColorTable)
            .Enum("LineDrawMethod", &F::GetLineDrawMethod, &F::SetLineDrawMethod,
                  TKPLineDrawMethod::ldMinusAndPipe)
            .Enum("FillArtMethod", &F::GetFillArtMethod, &F::SetFillArtMethod, TKPFillArtMethod::fmNone)
            .Enum("FormSelection", &F::GetFormSelection, &F::SetFormSelection,
                  TKPFormSelection::fsAccordingToOrientation)
            .Enum("StretchCharWidth", &F::GetStretchCharWidth, &F::SetStretchCharWidth,
                  TKPStretchCharWidth::scShrinksOnly)
            .Enum("TextDecoration", &F::GetTextDecoration, &F::SetTextDecoration,
                  TKPDraftTextDecoration::ddIncludeAll)
            .Set("TextStyles", &F::GetTextStyles, &F::SetTextStyles)
            .Stored(&F::IsCustomTextStyle)
            .Enum("CPPSelection", &F::GetCPPSelection, &F::SetCPPSelection, TKPCPPSelection::csAutomatic);
        PublishFilterProperties(builder);
        return true;
    }();
    static_cast<void>(done);
}

// The command list is created in the initializer list because DefaultCommands in the body already
// fills it.
TKPDraftFilter::TKPDraftFilter(TComponent *AOwner)
    : TKPCustomPrintFilter(AOwner), FCommands(std::make_unique<TStringList>()) {
    ClassOptions.Include(TKPFilterClassOption::foEmulateCopies);
    DefaultCommands();
}

// A document still open here is dropped, not completed: CloseDevice(false) commits no replacing
// file and deletes a file meant for a program.
TKPDraftFilter::~TKPDraftFilter() {
    BeforeDestruction();
    CloseDevice(false);
}

// Copies the lines into the filter's own list, so Value stays the caller's. Null empties the
// table; InternalBeginDoc then fills an empty table with the family's defaults, unless the family
// is fmCustom. Assigning the list to itself is left out.
void TKPDraftFilter::SetCommands(TStrings *Value) {
    if (Value == nullptr)
        FCommands->Clear();
    else if (Value != FCommands.get())
        FCommands->Assign(Value);
}

// A change of family replaces the whole table, edits included. Changing to fmCustom keeps the
// present commands, because DefaultCommands does nothing for it, so commands set before the family
// becomes fmCustom survive.
void TKPDraftFilter::SetPrinterFamily(TKPPrinterFamily Value) {
    if (Value == FPrinterFamily)
        return;
    FPrinterFamily = Value;
    DefaultCommands();
}

// FOptionIndex is the position in the GetOptions list: 0 default, 1 for 80 columns, 2 for 132.
// FormFactorX reads it to scale the page. fsNone leaves the index as it is, so a choice made from
// the list still holds.
void TKPDraftFilter::SetFormSelection(TKPFormSelection Value) {
    FFormSelection = Value;
    switch (Value) {
    case TKPFormSelection::fsAccordingToOrientation:
        FOptionIndex = FFormOrientation == TKPPageOrientation::poLandscape ? 2 : 1;
        break;
    case TKPFormSelection::fs80Cols:
        FOptionIndex = 1;
        break;
    case TKPFormSelection::fs132Cols:
        FOptionIndex = 2;
        break;
    case TKPFormSelection::fsNone:
        break;
    }
}

// Keeps the decoration and the set of styles in step: none empties the set, all fills it, and
// ddCustomized leaves the present set as the starting point.
void TKPDraftFilter::SetTextDecoration(TKPDraftTextDecoration Value) {
    if (Value == FTextDecoration)
        return;
    FTextDecoration = Value;
    if (Value == TKPDraftTextDecoration::ddIncludeNone)
        FTextStyles = {};
    else if (Value == TKPDraftTextDecoration::ddIncludeAll)
        FTextStyles = {TKPDraftTextStyle::tsItalic, TKPDraftTextStyle::tsBold,
                       TKPDraftTextStyle::tsUnderline};
}

// Any real change of the set makes the decoration ddCustomized, even when the new set happens to
// hold all three styles or none. Setting an equal set changes nothing, so the decoration stays.
void TKPDraftFilter::SetTextStyles(TKPDraftTextStyles Value) {
    if (Value == FTextStyles)
        return;
    FTextStyles = Value;
    FTextDecoration = TKPDraftTextDecoration::ddCustomized;
}

// Stored test shared by DeviceKind and DevicePath, so the two are saved together or not at all.
// The default is the printer port with the path "prn" in any case.
bool TKPDraftFilter::IsCustomDevice() const {
    return FDeviceKind != TKPDeviceKind::dkPrinterPort || !SameText(FDevicePath, "prn");
}

// ---------------------------------------------------------------------------------------------
// Commands

void TKPDraftFilter::GetProgrammingCodes(TKPPrinterFamily Family, TStrings &Codes) {
    if (Family == TKPPrinterFamily::fmCustom)
        return;
    for (const auto &[name, value] : EpsonCodes)
        Codes.SetValue(name, value);
    // The parameter of this spacing command counts finer units, and InternalBeginDoc sets
    // FVerticalUnits to 60 for the same family. The two belong together: 1/6 inch is sent as 60
    // here and as 12 with the Epson-like table.
    if (Family == TKPPrinterFamily::fmESCP2)
        Codes.SetValue("MicroOn", "27,'+',#");
}

void TKPDraftFilter::DefaultCommands() {
    if (FPrinterFamily == TKPPrinterFamily::fmCustom)
        return;
    FCommands->Clear();
    GetProgrammingCodes(FPrinterFamily, *FCommands);
}

// Turns a table entry into bytes. An entry is a comma-separated list of quoted text, character
// codes and parameter marks: # is the low byte of Param, #l and #h its low and high bytes, $ its
// decimal digits. With Param 300, "27,'L',#l,#h" gives 27, L, 44, 1, as 1 * 256 + 44 = 300. A name
// without a value gives no bytes, so a command can be switched off by leaving it empty.
std::string TKPDraftFilter::PrintCode(const std::string &Name, int Param) const {
    const std::string value = FCommands->GetValue(Name);
    if (value.empty())
        return {};
    // Read once per value: a command is used for every blank and line feed.
    TParsedCommand &command = FParsedCommands[UpperCase(Name)];
    // The cached parts are kept with the value they came from, so an edited, reloaded or replaced
    // table needs no cache reset: a differing value is parsed again. Empty Parts marks an entry
    // just created by the lookup.
    if (command.Value != value || command.Parts.empty()) {
        // Parsed into a local that is moved into the cache at the end, so an exception halfway
        // leaves no partly read command behind.
        TParsedCommand parsed{value, {}};
        size_t most = 0;
        for (size_t at = 0; at <= value.size();) {
            // The split does not look at quotes, so a comma to be printed has to be given by its
            // code, 44, and not as quoted text.
            size_t comma = value.find(',', at);
            if (comma == std::string::npos)
                comma = value.size();
            const std::string token = Trimmed(value.substr(at, comma - at));
            at = comma + 1;
            // An empty token ends the command: a trailing comma does no harm, and whatever follows
            // two commas in a row is ignored.
            if (token.empty())
                break;
            TCommandPart part;
            if (token.size() >= 2 && token.front() == '\'' && token.back() == '\'')
                part.Text = token.substr(1, token.size() - 2);
            else if (token == "#")
                part.Kind = TCommandPart::ParamByte;
            else if (SameText(token, "#l"))
                part.Kind = TCommandPart::ParamLow;
            else if (SameText(token, "#h"))
                part.Kind = TCommandPart::ParamHigh;
            else if (token == "$")
                part.Kind = TCommandPart::ParamDecimal;
            else
                part.Text.assign(1, static_cast<char>(StrToInt(token)));
            // Upper bound of the bytes written, whatever Param is: 11 is the length of the longest
            // int in decimal, "-2147483648". Other parts count as at least 1, so that empty quoted
            // texts cannot add parts without limit either.
            most += part.Kind == TCommandPart::ParamDecimal ? 11 : std::max<size_t>(part.Text.size(), 1);
            if (most > MaxCommandBytes)
                throw Exception("The printer command " + Name + " writes more than " +
                                IntToStr(static_cast<int>(MaxCommandBytes)) + " bytes");
            // Neighbouring fixed bytes are joined: "27,'@',27,'x0'" becomes one part of five
            // bytes, while a parameter mark starts a part of its own.
            if (part.Kind == TCommandPart::Bytes && !parsed.Parts.empty() &&
                parsed.Parts.back().Kind == TCommandPart::Bytes)
                parsed.Parts.back().Text += part.Text;
            else
                parsed.Parts.push_back(std::move(part));
        }
        // Nothing but blanks or a leading comma: no command, and nothing is cached.
        if (parsed.Parts.empty())
            return {};
        command = std::move(parsed);
    }
    std::string bytes;
    for (const TCommandPart &part : command.Parts) {
        switch (part.Kind) {
        case TCommandPart::Bytes:
            bytes += part.Text;
            break;
        case TCommandPart::ParamByte:
            bytes += static_cast<char>(Param & 0xFF);
            break;
        case TCommandPart::ParamLow:
            bytes += static_cast<char>(Param % 256);
            break;
        case TCommandPart::ParamHigh:
            bytes += static_cast<char>(Param / 256);
            break;
        case TCommandPart::ParamDecimal:
            bytes += IntToStr(Param);
            break;
        }
    }
    return bytes;
}

// ---------------------------------------------------------------------------------------------
// Form options

std::string TKPDraftFilter::GetOptionsLabel() {
    return LS_FormStr;
}

// Built on first use and owned by the filter; callers must not free it. The order of the lines is
// the meaning of FOptionIndex, so it has to stay in step with SetFormSelection, SetOrientation and
// FormFactorX.
TStrings *TKPDraftFilter::GetOptions() {
    if (!FOptions) {
        FOptions = std::make_unique<TStringList>();
        FOptions->Add(LS_DefaultStr);
        FOptions->Add("80 " + LS_ColsStr);
        FOptions->Add("132 " + LS_ColsStr);
    }
    return FOptions.get();
}

// The orientation is kept even when it does not choose the form, because FormFactorX compares the
// two and a later change to fsAccordingToOrientation needs it.
void TKPDraftFilter::SetOrientation(TKPPageOrientation Orientation) {
    FFormOrientation = Orientation;
    if (FFormSelection == TKPFormSelection::fsAccordingToOrientation)
        FOptionIndex = Orientation == TKPPageOrientation::poLandscape ? 2 : 1;
}

// ---------------------------------------------------------------------------------------------
// Printer units

double TKPDraftFilter::FormFactorX() const {
    // The horizontal scale when page and form do not match: a portrait page on the 132-column form
    // is widened by 132 / 80 = 1.65, a landscape page on the 80-column form is narrowed by 80 /
    // 132. In the other cases, the default form included, the width is kept.
    const bool landscape = FFormOrientation == TKPPageOrientation::poLandscape;
    if (!landscape && FOptionIndex == 2)
        return 1.65;
    if (landscape && FOptionIndex == 1)
        return 80.0 / 132.0;
    return 1;
}

// Horizontal units are 1/120 inch: at factor 1, a point 96 pixels right of the page offset is one
// inch and gives 120. The offset is taken off because the head starts at the printable edge, so X
// inside the margin gives a negative result. Fractions are cut off.
int TKPDraftFilter::PixelToPinX(int X) const {
    return std::clamp(Trunc(12 * ((FormFactorX() * (double(X) - FPageOffsetX) / 96) * 10)), -MaxUnits,
                      MaxUnits);
}

// Vertical units are 1/6 inch divided by FVerticalUnits: an inch of 96 pixels is 72 units at 12
// and 360 at 60. FVerticalUnits must therefore be set before a position is converted.
int TKPDraftFilter::PixelToPinY(int Y) const {
    return std::clamp(Trunc(FVerticalUnits * (((double(Y) - FPageOffsetY) / 96) * 6)), -MaxUnits, MaxUnits);
}

// Width of a character in 1/120 inch: 12 at 10 characters per inch, 7 at 17 (7.06 rounded). Zero
// or less falls back to the width of 10.
int TKPDraftFilter::CPPToPins(int CPP) const {
    return CPP > 0 ? Round(12.0 * 10 / CPP) : 12;
}

// Height of a line in vertical units: 8 lines per inch give 9 at FVerticalUnits 12 and 45 at 60.
// Zero or less falls back to 6 lines per inch.
int TKPDraftFilter::LPIToPins(int LPI) const {
    return LPI > 0 ? Round(double(FVerticalUnits) * 6 / LPI) : FVerticalUnits;
}

// The unprintable margin in page pixels, scaled by page size over physical size: a margin of 50 on
// a physical width of 2000 takes 20 pixels of a page 800 wide. A physical size of 0 gives no
// offset instead of a division by zero.
TPoint TKPDraftFilter::PageOffset(const TKPPrinterMetrics &M, int Width, int Height, bool Landscape) {
    const auto part = [](int Size, int Margin, int Physical) {
        return Physical > 0 ? Round(double(Size) * Margin / Physical) : 0;
    };
    // A landscape page lies turned on the sheet, so the sheet's bottom margin becomes the page's
    // left one and the sheet's left margin its top one.
    if (Landscape)
        return {part(Width, M.MarginBottom, M.PhysicalWidth), part(Height, M.MarginLeft, M.PhysicalHeight)};
    return {part(Width, M.MarginLeft, M.PhysicalWidth), part(Height, M.MarginTop, M.PhysicalHeight)};
}

// ---------------------------------------------------------------------------------------------
// The head

void TKPDraftFilter::ResetPage() {
    FHeadX = 0;
    FHeadY = 0;
}

// Sets the line spacing in vertical units. An unchanged height is not sent again unless Force is
// set, as is needed when the printer's own state is not known to match FLineHeight. The spacing of
// 1/6 inch has its own command, MicroOff, which takes no parameter.
void TKPDraftFilter::SetCharHeight(int Height, bool Force) {
    if (Height == FLineHeight && !Force)
        return;
    FLineHeight = Height;
    if (Height == LPIToPins(6))
        Write("MicroOff");
    else
        Write("MicroOn", Height);
}

void TKPDraftFilter::SetVertCompression(int LPI, bool Force) {
    SetCharHeight(LPIToPins(LPI), Force);
}

// Chooses the character pitch and the width by which SetPrintPos counts blanks. A pitch not listed
// sends no pitch command but still sets FCurrentCPP and FCharWidth, so callers should pass 5, 10,
// 12, 17 or 20.
void TKPDraftFilter::SetHorzCompression(int CPP, bool Force) {
    if (CPP == FCurrentCPP && !Force)
        return;
    // Pitch 5 is pitch 10 in double width. The widening has to be taken off first, or it would
    // stay on under the new pitch.
    if (FCurrentCPP == 5)
        Write("ExpandOff");
    switch (CPP) {
    case 5:
        Write("CPP10");
        Write("ExpandOn");
        break;
    case 10:
        Write("CPP10");
        break;
    case 12:
        Write("CPP12");
        break;
    case 17:
        Write("CPP17");
        break;
    case 20:
        Write("CPP20");
        break;
    default:
        break;
    }
    FCurrentCPP = CPP;
    // Width in 1/120 inch, cut to whole units: 24 at pitch 5, 12 at 10, 10 at 12, 7 at 17 and 6 at
    // 20.
    FCharWidth = CPP > 0 ? Trunc(12.0 * 10 / CPP) : 12;
    // Blanks after a pitch change count in the new pitch from the left margin.
    SetPrintPos(FHeadY, 0);
}

// The bits of Styles are 1 bold, 2 italic and 4 underline; a style missing from FTextStyles is
// dropped. Just the differences from the flags are sent: going from 1 to 5 writes UnderlineOn
// alone. The flags must mirror the printer, and InternalBeginDoc clears them for a new document.
void TKPDraftFilter::SetPrintStyle(uint8_t Styles) {
    const bool bold = (Styles & 1) != 0 && FTextStyles.Contains(TKPDraftTextStyle::tsBold);
    const bool italic = (Styles & 2) != 0 && FTextStyles.Contains(TKPDraftTextStyle::tsItalic);
    const bool underline = (Styles & 4) != 0 && FTextStyles.Contains(TKPDraftTextStyle::tsUnderline);
    const auto apply = [this](bool Wanted, bool &Current, const char *On, const char *Off) {
        if (Wanted != Current) {
            Write(Wanted ? On : Off);
            Current = Wanted;
        }
    };
    apply(bold, FBold, "BoldOn", "BoldOff");
    apply(italic, FItalic, "ItalicOn", "ItalicOff");
    apply(underline, FUnderline, "UnderlineOn", "UnderlineOff");
}

// Moves the head to Y and X in printer units by line feeds and blanks. With spacing 12 and the
// head at 0, Y = 30 feeds two lines to 24, then one of height 6. Paper is not moved back: a Y
// above the head leaves the line where it is. X is reached to within one character width.
void TKPDraftFilter::SetPrintPos(int Y, int X) {
    const int l6 = LPIToPins(6);
    // A short last feed, as for Y = 30 above, leaves a small spacing behind. Before a longer way
    // the spacing goes back to 1/6 inch, so that fewer feeds are needed.
    if (Y - FHeadY > FLineHeight && l6 > FLineHeight)
        SetCharHeight(l6, false);
    // A spacing of no height would never get there; whole lines of 1/6 inch instead.
    if (FLineHeight <= 0)
        SetCharHeight(std::max(l6, 1), false);
    if (Y - FHeadY > FLineHeight) {
        // The - 1 leaves the last line to the step below even when the distance divides evenly: 24
        // at spacing 12 feeds one line here and one there. The rest is thus between 1 and
        // FLineHeight.
        const int lines = (Y - FHeadY - 1) / FLineHeight;
        std::string feed = PrintCode("CR") + PrintCode("LF");
        std::string feeds;
        for (int i = 0; i < lines; ++i)
            feeds += feed;
        DeviceWrite(feeds);
        FHeadY += lines * FLineHeight;
        FHeadX = 0;
    }
    // The remaining distance is made the line spacing itself, so a single feed lands exactly on Y.
    if (const int d = Y - FHeadY; d > 0) {
        SetCharHeight(d, false);
        Write("CR");
        Write("LF");
        FHeadY += FLineHeight;
        FHeadX = 0;
    }
    // To the left there is just the carriage return; the blanks below then count from the margin.
    // This is also how a line can be printed over.
    if (X < FHeadX) {
        Write("CR");
        FHeadX = 0;
    }
    // Whole characters only: for X = 30 at width 12 two blanks are sent and FHeadX becomes 24, the
    // place really reached. Keeping the true position stops the remainders from adding up along a
    // line.
    if (FCharWidth > 0 && X - FHeadX >= FCharWidth) {
        const int blanks = (X - FHeadX) / FCharWidth;
        const std::string space = PrintCode("Space");
        std::string run;
        for (int i = 0; i < blanks; ++i)
            run += space;
        DeviceWrite(run);
        FHeadX += blanks * FCharWidth;
    }
}

// ---------------------------------------------------------------------------------------------
// The device

std::string TKPDraftFilter::DeviceFileOfPort(const std::string &Uri) {
    if (!Uri.empty() && Uri.front() == '/')
        return Uri;
    for (const char *scheme : {"file:", "parallel:", "serial:"}) {
        const std::string prefix(scheme);
        if (Uri.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::string path = Uri.substr(prefix.size());
        if (path.compare(0, 2, "//") == 0)
            path.erase(0, 2);
        path = path.substr(0, path.find('?'));
        return !path.empty() && path.front() == '/' ? path : std::string();
    }
    return {};
}

void TKPDraftFilter::DeviceWrite(const std::string &Bytes) {
    // Tested before the device, so a command without bytes is accepted even while no device is
    // open.
    if (Bytes.empty())
        return;
    if (!FDevice)
        throw EInOutError("The printer's device is not open");
    FDevice->Write(Bytes);
}

// Sends the output to a stream of the caller's, which is not owned and must live until
// AttachDevice is called with null. That call writes out what is still buffered before the buffer
// goes.
void TKPDraftFilter::AttachDevice(TStream *Stream) {
    if (Stream) {
        FDevice = std::make_unique<TKPBufferedOutput>(*Stream);
        return;
    }
    if (FDevice)
        FDevice->Flush();
    FDevice.reset();
}

// Opens the output for the device kind. InternalBeginDoc closes it again through
// CloseDevice(false) when something here throws, so the members are set as soon as there is
// something to clean up.
void TKPDraftFilter::OpenDevice() {
    switch (FDeviceKind) {
    case TKPDeviceKind::dkPrinterPort:
        FDeviceFileName = DeviceFileOfPort(KPPrinter()->GetPrinterPort());
        break;
    case TKPDeviceKind::dkProgram:
        FDeviceFileName = GetTempFileName();
        RegisterTempFile(FDeviceFileName);
        // Noted before the file is opened, so that a failure further on still has CloseDevice
        // delete it and take it off the list of temporary files.
        FProgramFile = FDeviceFileName;
        break;
    case TKPDeviceKind::dkFileName:
        FDeviceFileName = FDevicePath;
        break;
    }
    if (FDeviceFileName.empty())
        throw Exception(LS_NoPathToPrinterStr);
    // A file of the user's takes its name only once the document is complete; a device is
    // written as it is.
    if (FDeviceKind == TKPDeviceKind::dkFileName && IsRegularFileOrAbsent(FDeviceFileName)) {
        FReplacingFile = std::make_unique<TKPReplacingFile>(FDeviceFileName);
        FDevice = std::make_unique<TKPBufferedOutput>(FReplacingFile->GetStream());
    } else {
        // A regular file is created anew; an existing device is opened for writing and not
        // created.
        const TFileMode mode =
            IsRegularFileOrAbsent(FDeviceFileName) ? TFileMode::fmCreate : TFileMode::fmOpenWrite;
        FDeviceFile = std::make_unique<TFileStream>(FDeviceFileName, mode);
        FDevice = std::make_unique<TKPBufferedOutput>(*FDeviceFile);
    }
}

// Ends the output. With Complete the buffer is flushed and a replacing file committed; without it
// neither happens. It can be called with nothing open, as InternalBeginDoc does to drop what an
// earlier run left.
void TKPDraftFilter::CloseDevice(bool Complete) {
    {
        // A flush or commit that fails still closes everything, the output left as it was.
        ScopeExit failed([this] { CloseDevice(false); });
        if (Complete && FDevice)
            FDevice->Flush();
        // The buffer goes before the streams it writes to, since it holds a reference to one of
        // them. FReplacingFile is committed after that and released last.
        FDevice.reset();
        FDeviceFile.reset();
        if (Complete && FReplacingFile)
            FReplacingFile->Commit();
        failed.Dismiss();
    }
    FReplacingFile.reset();
    // A program's file that will not be handed over is of no use.
    if (!Complete && !FProgramFile.empty()) {
        DeleteFile(FProgramFile);
        UnregisterTempFile(FProgramFile);
    }
    // Forgets the name so that a later CloseDevice(false) does not delete a file already handed
    // over. FDeviceFileName keeps it, because StartProgram needs it after the close.
    FProgramFile.clear();
}

// Fills in the user's command line: %p is the printer's name, %d its port, %f the file just
// written, each in any case. The first blank ends the program's name and the rest is passed on as
// its arguments.
void TKPDraftFilter::StartProgram() {
    TKPPrinterWrapper *printer = KPPrinter();
    std::string command = ReplaceIgnoringCase(FDevicePath, "%p", printer->GetPrinterName());
    command = ReplaceIgnoringCase(command, "%d", printer->GetPrinterPort());
    command = ReplaceIgnoringCase(command, "%f", FDeviceFileName);
    const size_t blank = command.find(' ');
    // Not waited for, and its failure is not the run's.
    kp::StartProgram(command.substr(0, blank),
                     blank == std::string::npos ? std::string() : command.substr(blank + 1));
}

// ---------------------------------------------------------------------------------------------
// The document

void TKPDraftFilter::InternalBeginDoc() {
    // The paper is set before the metrics are read, so that margins and physical size are those of
    // this document's page.
    TKPPrinterWrapper *printer = KPPrinter();
    const bool landscape = Pages->GetOrientation() == 2;
    printer->SetPaperSize(Pages->GetPaperWidth(), Pages->GetPaperHeight(), landscape, false);
    TKPPrinterMetrics metrics;
    printer->LoadMetrics(metrics);
    // The page as it is drawn: a landscape page is ejected by its own height.
    FPageWidth = Pages->GetOrientedWidth();
    FPageHeight = Pages->GetOrientedHeight();
    const TPoint offset = PageOffset(metrics, FPageWidth, FPageHeight, landscape);
    FPageOffsetX = offset.X;
    FPageOffsetY = offset.Y;
    FResetPending = true;
    // A driver file, when named and present, takes the place of the command table; otherwise the
    // table stays as set. This comes before the code page is read, which is an entry of the same
    // table.
    if (!FDriverName.empty() && FileExists(FDriverName))
        FCommands->LoadFromFile(FDriverName);
    if (FCommands->Count() == 0)
        DefaultCommands();
    // Must precede LPIToPins(6) below and the conversion of any Y, as both are multiples of it.
    FVerticalUnits = FPrinterFamily == TKPPrinterFamily::fmESCP2 ? 60 : 12;
    FCodePage = DraftCodePageOf(FCommands->GetValue("CodePage"));
    FFormFeedRest = 0;
    // The form's length from the paper where the store has one: its page height in pixels is
    // rounded.
    const double paperHeight = Pages->GetOrientedPaperHeight();
    // In inches. For 297 mm this is 11.693, while a rounded height of 1123 pixels would give
    // 11.698: about a third of a 1/72 inch unit too much on each form, which adds up on continuous
    // paper.
    FFormInches = paperHeight > 0 ? paperHeight / 25.4 : std::max(FPageHeight, 0) / 96.0;
    // The state assumed of a freshly reset printer: pitch 10, no styles, 1/6 inch spacing. The
    // setters compare against these values and skip what seems to be set already.
    FCurrentCPP = 10;
    FBold = FItalic = FUnderline = false;
    FCharWidth = CPPToPins(10);
    FLineHeight = LPIToPins(6);
    CloseDevice(false);
    {
        ScopeExit failed([this] { CloseDevice(false); });
        OpenDevice();
        failed.Dismiss();
    }
    ResetPage();
}

void TKPDraftFilter::InternalNewPage() {
    switch (FEjectMethod) {
    case TKPDraftEjectMethod::ejCompletePage: {
        // The whole form from the page's top, so that continuous paper does not drift: the
        // fractions of units left by one form are fed with the next.
        const double form = FVerticalUnits * 6 * FFormInches + FFormFeedRest;
        const int feed = std::clamp(Trunc(form), 0, MaxUnits);
        FFormFeedRest = std::clamp(form - feed, 0.0, 1.0);
        SetPrintPos(feed, PixelToPinX(0));
        break;
    }
    case TKPDraftEjectMethod::ejForceWithCode:
        Write("FF");
        break;
    case TKPDraftEjectMethod::ejLeavePage:
        // Leaves the page after one more 1/6 inch; the next page starts right there on the paper.
        SetPrintPos(FHeadY + FVerticalUnits, PixelToPinX(0));
        break;
    }
    ResetPage();
}

void TKPDraftFilter::InternalEndDoc() {
    // A failed run feeds no more paper and hands nothing to the program; an empty one feeds no
    // blank sheet.
    const bool complete = !GetRunFailed();
    {
        // If ejecting the last page fails, the output is closed as incomplete before the exception
        // goes on, so no half-written document is committed or handed over.
        ScopeExit failed([this] { CloseDevice(false); });
        if (complete && !FResetPending)
            NewPage();
        failed.Dismiss();
    }
    // Closed before the program is started, so that it finds the whole document in the file.
    CloseDevice(complete);
    if (complete && FDeviceKind == TKPDeviceKind::dkProgram)
        StartProgram();
}

} // namespace kp
