// The document tree and the reader. Reading backtracks: every step remembers its position (a
// bookmark), tries its construct and goes back to the bookmark when the construct is not there,
// so that the caller can try the next one. Nothing is reported: what cannot be read is passed
// over as a group or ends the reading, and the paragraphs read so far stay.
#include "controls/KPRichTextParser.h"

#include "foundation/KPMetaVCL.h"
#include "platform/ScopeGuard.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <limits>

namespace kp {

namespace {

// Stands for a control word written without a number. It is not 0, so a bare "\b" turns bold on
// just as "\b1" does; code that uses the number as a quantity has to test for it first, as the
// font size does.
constexpr int NoNumber = std::numeric_limits<int>::max();

bool IsLetter(char C) {
    return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z');
}

bool IsDigitCh(char C) {
    return C >= '0' && C <= '9';
}

// Answers -1 for a character that is no hexadecimal digit, which makes ReadAnyCtrlCh refuse the
// escape.
int HexValue(char C) {
    if (IsDigitCh(C))
        return C - '0';
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    return -1;
}

// Clamps before narrowing, because a plain cast would wrap: 300 gives 255 and not 44, -5 gives 0.
// A component written without a number arrives as NoNumber and gives 255.
uint8_t ColorComponent(int Number) {
    return static_cast<uint8_t>(std::clamp(Number, 0, 255));
}

bool IsOneOf(const std::string &Word, std::initializer_list<std::string_view> Words) {
    for (const std::string_view w : Words)
        if (SameText(Word, w))
            return true;
    return false;
}

// One constant entry that outlives the calls, so that GetFont can hand out a reference even when
// the index is outside the table.
const TKPRichFont &DefaultRichFont() {
    static const TKPRichFont font;
    return font;
}

// Whether the word's text starts with a blank, read from its first part with text: the word of a
// long styled run holds many parts, and joining them for every run read would take quadratic time.
bool StartsWithBlank(const TKPRichWord &Word) {
    for (const TKPRichElement *e : Word.GetElements())
        if (const std::string &text = static_cast<const TKPRichWordPart *>(e)->Text; !text.empty())
            return text.front() == ' ';
    return false;
}

std::string Utf8String(char32_t Ch) {
    std::string out;
    Utf8Append(out, Ch);
    return out;
}

const TKPRichColor &DefaultRichColor() {
    static const TKPRichColor color;
    return color;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Styles and the tree

void TKPRichStyle::Clear() {
    Bold = Italic = Underline = false;
    FontSize = FontIndex = ForeColor = BackColor = 0;
}

// Each part keeps its own copy made here, so later control words change the current style without
// touching text already read. A field added to the style has to be added here and in Clear as
// well.
void TKPRichStyle::Assign(const TKPRichStyle &Source) {
    Bold = Source.Bold;
    Italic = Source.Italic;
    Underline = Source.Underline;
    FontSize = Source.FontSize;
    FontIndex = Source.FontIndex;
    ForeColor = Source.ForeColor;
    BackColor = Source.BackColor;
}

TKPRichElement::TKPRichElement(TKPRichElement *AOwner) : FOwner(AOwner) {
    if (FOwner)
        FOwner->FElements.emplace_back(this);
}

TKPRichElement::~TKPRichElement() {
    FreeElements();
    if (!FOwner)
        return;
    // Freed by someone other than its owner: the owner lets go of it without freeing it again.
    // Children usually die last first, so the search from the back is short.
    auto &siblings = FOwner->FElements;
    const auto it =
        std::find_if(siblings.rbegin(), siblings.rend(), [this](const auto &E) { return E.get() == this; });
    if (it != siblings.rend()) {
        (void)it->release();
        siblings.erase(std::next(it).base());
    }
}

void TKPRichElement::FreeElements() {
    while (!FElements.empty()) {
        const std::unique_ptr<TKPRichElement> child = std::move(FElements.back());
        FElements.pop_back();
        child->FOwner = nullptr; // freed here, at the end of the turn, as no one's child
    }
}

TKPRichElement *TKPRichElement::GetItems(int Index) const {
    return Index >= 0 && Index < GetCount() ? FElements[static_cast<size_t>(Index)].get() : nullptr;
}

TKPRichParagraph *TKPRichElement::Paragraph() const {
    return dynamic_cast<TKPRichParagraph *>(FOwner);
}

// The search starts at the owner, so a parser does not find itself. The result is nullptr for an
// element that hangs in no parser's tree.
TKPRichParser *TKPRichElement::Parser() const {
    for (TKPRichElement *e = FOwner; e; e = e->FOwner)
        if (auto *parser = dynamic_cast<TKPRichParser *>(e))
            return parser;
    return nullptr;
}

TRect TKPRichObject::GetBounds() const {
    const TPoint size = GetSize();
    return {Left, Top, Left + size.X, Top + size.Y};
}

// Only copies the text and the style. Width, Height and Descent stay 0 until NewWordPart measures
// the part, so a part made directly takes no room.
TKPRichWordPart::TKPRichWordPart(TKPRichElement *AOwner, const std::string &AText, const TKPRichStyle &AStyle)
    : TKPRichObject(AOwner), Text(AText) {
    Style.Assign(AStyle);
}

// The deepest descent among the parts, 0 for a word without parts. The unchecked cast here and in
// the next two methods relies on a word having no children but word parts.
int TKPRichWord::GetBaseLine() const {
    int descent = 0;
    for (const TKPRichElement *e : GetElements())
        descent = std::max(descent, static_cast<const TKPRichWordPart *>(e)->Descent);
    return descent;
}

// Parts stand side by side: 30 x 12 and 20 x 18 give 50 x 18. The widths are added in 64 bits,
// because many wide parts could overflow an int, and the sum is clamped at the end.
TPoint TKPRichWord::GetSize() const {
    int64_t width = 0;
    int height = 0;
    for (const TKPRichElement *e : GetElements()) {
        const auto *part = static_cast<const TKPRichWordPart *>(e);
        width += part->Width;
        height = std::max(height, part->Height);
    }
    return {ClampToInt(static_cast<double>(width)), height};
}

std::string TKPRichWord::GetText() const {
    std::string text;
    for (const TKPRichElement *e : GetElements())
        text += static_cast<const TKPRichWordPart *>(e)->Text;
    return text;
}

// The parser supplies the current style and the canvas to measure with, so a word outside a
// parser's tree gets no part and the answer is nullptr.
TKPRichWordPart *TKPRichWord::NewPart(const std::string &Text) {
    TKPRichParser *parser = Parser();
    return parser ? parser->NewWordPart(*this, Text) : nullptr;
}

TKPRichWord *TKPRichParagraph::NewWord() {
    return new TKPRichWord(this);
}

TKPRichTab *TKPRichParagraph::NewTab() {
    return new TKPRichTab(this);
}

// After a tab the last element is no word, so the cast gives nullptr and the text that follows
// starts a new word.
TKPRichWord *TKPRichParagraph::CurrentWord() const {
    return GetElements().empty() ? nullptr : dynamic_cast<TKPRichWord *>(GetElements().back());
}

// Lets a word go on across a style change: "ab", a bold control word and "cd" become one word with
// two parts, which stay together. A word that has no text yet counts as not blank and is used too.
TKPRichWord *TKPRichParagraph::NeedCurrentWord() {
    TKPRichWord *word = CurrentWord();
    if (word && !StartsWithBlank(*word))
        return word;
    return NewWord();
}

// The stop lies strictly beyond X: 47 gives 48, and 48 gives 48 / 48 + 1 = 2, so 96. From 12240,
// the last stop, the next would be number 256, so the answer is 0. Negative positions are handled
// apart because integer division rounds toward zero: -100 would give stop -1.
int TKPRichParagraph::NextTab(int X) const {
    const int stop = X < 0 ? 1 : X / TabStopWidth + 1;
    return stop <= TabStopCount ? stop * TabStopWidth : 0;
}

// ---------------------------------------------------------------------------------------------
// TKPRichParser: the document

TKPRichParser::TKPRichParser(TKPRichElement *AOwner) : TKPRichElement(AOwner) {}

// The base destructor would free the children too, but only after the fields of this class are
// gone.
TKPRichParser::~TKPRichParser() {
    // The paragraphs reach for the parser while they go.
    FreeElements();
}

void TKPRichParser::Clear() {
    FreeElements();
    FFonts.clear();
    FFontPositions.clear();
    FColors.clear();
    FCurrentStyle.reset();
    FGroups.clear();
    FFallbackCount = 1;
    FCurrentParagraph = nullptr;
    FElementCount = 0;
    FExtent = {};
    FLayoutWidth = 0;
    FLayoutWordWrap = true;
    Version = DefaultFont = DefaultLanguage = CodePage = ViewKind = 0;
    Ansi = false;
}

void TKPRichParser::SetText(const std::string &Text) {
    if (FHasText && Text == FLastText)
        return;
    FHasText = false;
    Clear();
    const std::string_view limited = std::string_view(Text).substr(0, TKPRichLimits::MaxTextBytes);
    const std::string utf8 = IsValidUtf8(limited) ? std::string(limited) : Cp1252ToUtf8(limited);
    FText = utf8;
    FPos = 0;
    // A text that fails is read again (and raises again) next time.
    ScopeExit failed([this] { FText = {}; });
    ReadDocument();
    failed.Dismiss();
    FText = {};
    FLastText = Text;
    FHasText = true;
}

// Reads from the stream's present position to its end. A position beyond the end counts as nothing
// to read, and the buffer is capped before it is allocated, so a huge stream does not cost its
// full size in memory.
void TKPRichParser::LoadFromStream(TStream &Stream) {
    const int64_t size = std::max<int64_t>(0, Stream.GetSize() - Stream.GetPosition());
    std::string text(static_cast<size_t>(std::min<int64_t>(size, TKPRichLimits::MaxTextBytes)), '\0');
    // Cuts the string to the bytes that were delivered; otherwise a short read would leave the
    // zero bytes of the preset buffer in the text.
    text.resize(static_cast<size_t>(Stream.Read(text.data(), static_cast<int64_t>(text.size()))));
    SetText(text);
}

TKPRichStyle *TKPRichParser::NeedCurrentStyle() {
    if (!FCurrentStyle) {
        FCurrentStyle = std::make_unique<TKPRichStyle>();
        ResetCharacterStyle(*FCurrentStyle);
    }
    return FCurrentStyle.get();
}

TKPRichParagraph *TKPRichParser::NeedCurrentParagraph() {
    return FCurrentParagraph ? FCurrentParagraph : NewParagraph();
}

TKPRichParagraph *TKPRichParser::NewParagraph() {
    TakeElement();
    const char alignment = FCurrentParagraph ? FCurrentParagraph->Alignment : TKPRichParagraph::AlignLeft;
    FCurrentParagraph = new TKPRichParagraph(this);
    // Paragraph properties hold until a \pard.
    FCurrentParagraph->Alignment = alignment;
    return FCurrentParagraph;
}

const TKPRichFont &TKPRichParser::GetFont(int Index) const {
    return Index >= 0 && Index < GetFontCount() ? *FFonts[static_cast<size_t>(Index)] : DefaultRichFont();
}

const TKPRichColor &TKPRichParser::GetColor(int Index) const {
    return Index >= 0 && Index < GetColorCount() ? *FColors[static_cast<size_t>(Index)] : DefaultRichColor();
}

// The unchecked cast holds as long as the parser's direct children are all paragraphs, which
// NewParagraph makes them. The nullptr for an index out of range passes through it.
TKPRichParagraph *TKPRichParser::GetParagraphs(int Index) const {
    return static_cast<TKPRichParagraph *>(GetItems(Index));
}

// The style is copied into the part first, then set on the canvas, and only then is the text
// measured. The canvas is shared by all parts and still carries the style of the one before, so
// measuring earlier would give wrong sizes.
TKPRichWordPart *TKPRichParser::NewWordPart(TKPRichWord &Word, const std::string &Text) {
    TakeElement();
    auto *part = new TKPRichWordPart(&Word, Text, *NeedCurrentStyle());
    TCanvas &canvas = *NeedAuxBmp().GetCanvas();
    CopyStyleToCanvas(part->Style, canvas);
    part->Width = canvas.TextWidth(Text);
    part->Height = canvas.TextHeight(Text);
    part->Descent = CanvasGetDescent(canvas);
    return part;
}

bool TKPRichParser::TakeElement() {
    if (IsFull())
        return false;
    ++FElementCount;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Small readers

bool TKPRichParser::ReadCh(char &Ch) {
    if (FPos >= FText.size())
        return false;
    Ch = FText[FPos++];
    return true;
}

bool TKPRichParser::ReadThisCh(char Ch) {
    if (FPos < FText.size() && FText[FPos] == Ch) {
        ++FPos;
        return true;
    }
    return false;
}

bool TKPRichParser::ReadThisText(std::string_view Text) {
    // substr raises an exception for a start beyond the end, so the position must not pass
    // FText.size(); at exactly that size the rest is merely empty.
    if (FText.substr(FPos).starts_with(Text)) {
        FPos += Text.size();
        return true;
    }
    return false;
}

void TKPRichParser::SkipSpaces() {
    while (FPos < FText.size() &&
           (FText[FPos] == '\r' || FText[FPos] == '\n' || FText[FPos] == 26 || FText[FPos] == ' '))
        ++FPos;
}

// Unlike SkipSpaces it stops at a blank, because in the body a blank is text, while a bare line
// break is not.
void TKPRichParser::SkipNulls() {
    while (FPos < FText.size() && (FText[FPos] == '\r' || FText[FPos] == '\n' || FText[FPos] == 26))
        ++FPos;
}

bool TKPRichParser::ReadAnyLiteralCh(char &Ch) {
    if (FPos >= FText.size())
        return false;
    // Works on bytes. Without the unsigned type the bytes of a multi-byte UTF-8 character could be
    // negative, fall below 32 and be refused.
    const auto c = static_cast<unsigned char>(FText[FPos]);
    if (c != '\t' && (c < 32 || c == '\\' || c == '{' || c == '}' || c == 127))
        return false;
    Ch = FText[FPos++];
    return true;
}

// The narrower set for font names. The semicolon is not in it, which is what ends a name in
// ReadFontItem.
bool TKPRichParser::ReadAnyTextualCh(char &Ch) {
    if (FPos >= FText.size())
        return false;
    const char c = FText[FPos];
    if (c != ' ' && c != '_' && !IsDigitCh(c) && !IsLetter(c))
        return false;
    Ch = FText[FPos++];
    return true;
}

bool TKPRichParser::ReadUnicodeUnit(char32_t &Unit) {
    const size_t bookmark = GetBookmark();
    int number = 0;
    if (!ReadThisText("\\u") || FPos >= FText.size() || !(IsDigitCh(FText[FPos]) || FText[FPos] == '-') ||
        !ReadAnyNum(number)) {
        GotoBookmark(bookmark);
        return false;
    }
    ReadThisCh(' ');
    // A signed 16-bit number: negative ones stand for the units from 32768 up.
    Unit = static_cast<char32_t>(static_cast<uint16_t>(number));
    SkipFallback();
    return true;
}

void TKPRichParser::SkipFallback() {
    // Each \'hh, control word or symbol, or other character counts as one; a brace ends the
    // fallback early, as it belongs to the group structure.
    for (int n = 0; n < FFallbackCount && FPos < FText.size();) {
        const char c = FText[FPos];
        if (c == '\r' || c == '\n') {
            ++FPos;
            continue;
        }
        if (c == '{' || c == '}')
            return;
        ++n;
        if (c != '\\') {
            // One whole character of the UTF-8 text.
            ++FPos;
            while (FPos < FText.size() && (static_cast<unsigned char>(FText[FPos]) & 0xC0) == 0x80)
                ++FPos;
            continue;
        }
        std::string word;
        int number;
        if (ReadThisText("\\'")) {
            FPos = std::min(FText.size(), FPos + 2);
        } else if (++FPos; ReadAnyWord(word)) {
            // Any control word, the ones read as characters (\tab, \u) too.
            if (!ReadAnyNum(number))
                number = 0;
            ReadThisCh(' ');
        } else {
            FPos = std::min(FText.size(), FPos + 1); // a control symbol
        }
    }
}

bool TKPRichParser::ReadAnyCtrlCh(std::string &Ch) {
    const size_t bookmark = GetBookmark();
    if (FPos + 1 >= FText.size() || FText[FPos] != '\\')
        return false;
    const char next = FText[FPos + 1];
    // Control symbols: the escaped specials, the non-breaking space, the optional hyphen (shown
    // only where a line breaks, which the layout never does inside a word) and the
    // non-breaking hyphen.
    static constexpr struct {
        char Symbol;
        const char *Text;
    } symbols[] = {{'\\', "\\"}, {'{', "{"}, {'}', "}"}, {'~', "\xC2\xA0"}, {'-', ""}, {'_', "-"}};
    for (const auto &symbol : symbols)
        if (next == symbol.Symbol) {
            FPos += 2;
            Ch = symbol.Text;
            return true;
        }
    if (char32_t unit; ReadUnicodeUnit(unit)) {
        if (unit >= 0xD800 && unit < 0xDC00) {
            // A character beyond the first plane comes as two units.
            const size_t second = GetBookmark();
            if (char32_t low; ReadUnicodeUnit(low) && low >= 0xDC00 && low < 0xE000) {
                Ch = Utf8String(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                return true;
            }
            GotoBookmark(second);
            unit = 0xFFFD;
        } else if (unit >= 0xDC00 && unit < 0xE000) {
            unit = 0xFFFD;
        }
        Ch = Utf8String(unit);
        return true;
    }
    ++FPos;
    if (std::string word; ReadAnyWord(word)) {
        if (SameText(word, "tab")) {
            // The blank that ends the control word is not text.
            ReadThisCh(' ');
            Ch = "\t";
            return true;
        }
    } else if (ReadThisCh('\'') && FPos + 2 <= FText.size()) {
        const int high = HexValue(FText[FPos]);
        const int low = HexValue(FText[FPos + 1]);
        if (high >= 0 && low >= 0) {
            FPos += 2;
            Ch = Cp1252ToUtf8(std::string(1, static_cast<char>(high * 16 + low)));
            return true;
        }
    }
    GotoBookmark(bookmark);
    return false;
}

bool TKPRichParser::ReadRun(std::string &Text, bool (TKPRichParser::*ReadOneCh)(char &)) {
    Text.clear();
    bool read = false;
    for (;;) {
        char c;
        std::string ch;
        if ((this->*ReadOneCh)(c))
            Text += c;
        else if (ReadAnyCtrlCh(ch))
            Text += ch;
        else
            return read;
        read = true;
    }
}

bool TKPRichParser::ReadAnyLiteral(std::string &Text) {
    return ReadRun(Text, &TKPRichParser::ReadAnyLiteralCh);
}

bool TKPRichParser::ReadAnyTextual(std::string &Text) {
    return ReadRun(Text, &TKPRichParser::ReadAnyTextualCh);
}

// Digits end the word, which is how "fs24" falls apart into the word "fs" and the number 24.
bool TKPRichParser::ReadAnyWord(std::string &Word) {
    const size_t start = FPos;
    while (FPos < FText.size() && (IsLetter(FText[FPos]) || FText[FPos] == '_'))
        ++FPos;
    Word.assign(FText.substr(start, FPos - start));
    return !Word.empty();
}

bool TKPRichParser::ReadThisWord(std::string_view Word) {
    const size_t bookmark = GetBookmark();
    if (std::string read; ReadAnyWord(read) && SameText(read, Word))
        return true;
    GotoBookmark(bookmark);
    return false;
}

bool TKPRichParser::ReadAnyNum(int &Number) {
    const size_t start = FPos;
    if (FPos < FText.size() && (FText[FPos] == '-' || FText[FPos] == '+'))
        ++FPos;
    while (FPos < FText.size() && IsDigitCh(FText[FPos]))
        ++FPos;
    if (FPos == start)
        return false;
    // A sign alone, or a number beyond the integer range, raises the conversion error.
    Number = StrToInt(FText.substr(start, FPos - start));
    return true;
}

bool TKPRichParser::ReadAnyCtrlWord(std::string &Word, int &Number) {
    const size_t bookmark = GetBookmark();
    if (!ReadThisCh('\\'))
        return false;
    if (ReadThisCh('\r')) {
        ReadThisCh('\n');
        Word = "par";
    } else if (ReadThisCh('\n')) {
        Word = "par";
    } else if (ReadThisCh('*')) {
        Word = "*";
    } else if (!ReadAnyWord(Word) || SameText(Word, "tab") ||
               // \uN is a character, read with the text.
               (Word == "u" && FPos < FText.size() && (IsDigitCh(FText[FPos]) || FText[FPos] == '-'))) {
        GotoBookmark(bookmark);
        return false;
    }
    if (!ReadAnyNum(Number))
        Number = NoNumber;
    ReadThisCh(' ');
    return true;
}

// Compares the whole word, ignoring case, so "f" matches "\f0" but not "\fonttbl". When the answer
// is false the position is restored, but Number may have been overwritten.
bool TKPRichParser::ReadThisCtrlWord(std::string_view Word, int &Number) {
    const size_t bookmark = GetBookmark();
    if (std::string read; ReadAnyCtrlWord(read, Number) && SameText(read, Word))
        return true;
    GotoBookmark(bookmark);
    return false;
}

bool TKPRichParser::ReadThisCtrlWord(std::string_view Word) {
    int number;
    return ReadThisCtrlWord(Word, number);
}

// ---------------------------------------------------------------------------------------------
// The document and its tables

bool TKPRichParser::ReadDocument() {
    // Without an opening brace there is no header and there are no tables; the whole text is read
    // as a body, in which control words still work.
    if (!FText.starts_with('{'))
        return ReadDocumentBody();
    const size_t bookmark = GetBookmark();
    ReadThisCh('{');
    // A text that opens with a brace but not with "\rtf" is given up here, and the document stays
    // empty.
    if (!ReadFileHeader()) {
        GotoBookmark(bookmark);
        return false;
    }
    SkipSpaces();
    // Either table may be missing, so the answers are ignored. They are looked for in this order
    // only; a font table that comes after the colour table is passed over in the body as a group.
    ReadFontTable();
    SkipSpaces();
    ReadColorTable();
    SkipSpaces();
    ReadDocumentBody();
    return ReadThisCh('}');
}

bool TKPRichParser::ReadFileHeader() {
    if (!ReadThisCtrlWord("rtf", Version))
        return false;
    SkipSpaces();
    std::string word;
    int number;
    while (ReadAnyCtrlWord(word, number)) {
        HeaderControlWord(word, number);
        SkipSpaces();
    }
    return true;
}

void TKPRichParser::HeaderControlWord(const std::string &Word, int Number) {
    if (SameText(Word, "ansi"))
        Ansi = true;
    else if (SameText(Word, "ansicpg"))
        CodePage = Number;
    else if (SameText(Word, "deff"))
        DefaultFont = Number;
    else if (SameText(Word, "FileDefLang"))
        DefaultLanguage = Number;
}

bool TKPRichParser::ReadTableStart(std::string_view Word) {
    const size_t bookmark = GetBookmark();
    if (ReadThisCh('{') && (SkipSpaces(), ReadThisCtrlWord(Word)))
        return true;
    GotoBookmark(bookmark);
    return false;
}

bool TKPRichParser::ReadTableBrace(int &Depth, bool &Closed) {
    if (FPos >= FText.size())
        return false;
    if (FText[FPos] == '{') {
        if (FText.substr(FPos + 1).starts_with("\\*"))
            ReadAnyGroup(); // \panose, \falt and the like: nothing the layout uses
        else {
            ++Depth;
            ++FPos;
        }
        return true;
    }
    if (FText[FPos] != '}')
        return false;
    ++FPos;
    Closed = Depth == 0;
    if (Depth > 0)
        --Depth;
    return true;
}

// The table is read as a run of entries, each ended by ";": an entry may be a group of its own
// or not, and may hold ignorable groups ({\*\falt ...}) anywhere.
bool TKPRichParser::ReadFontTable() {
    if (!ReadTableStart("fonttbl"))
        return false;
    std::unique_ptr<TKPRichFont> font;
    const auto commit = [&] {
        if (!font)
            return;
        font->Name = Trim(font->Name);
        if (GetFontCount() < TKPRichLimits::MaxTableEntries) {
            // The first entry of a number is the one \f finds.
            FFontPositions.emplace(font->Number, GetFontCount());
            FFonts.push_back(std::move(font));
        }
        font.reset();
    };
    int depth = 0;
    for (bool closed = false; !closed && FPos < FText.size();) {
        const int before = depth;
        if (ReadTableBrace(depth, closed)) {
            // An entry's group ends its entry, whether or not a ";" did.
            if (depth < before && font && !Trim(font->Name).empty())
                commit();
            continue;
        }
        std::string word;
        int number;
        std::string ch;
        char c;
        if (ReadAnyCtrlWord(word, number)) {
            if (SameText(word, "f")) {
                font = std::make_unique<TKPRichFont>();
                font->Number = number;
                font->Name.clear();
            } else if (!font) {
                continue;
            } else if (IsOneOf(word, {"fnil", "froman", "fswiss", "fmodern", "fscript", "fdecor", "ftech",
                                      "fbidi"})) {
                font->Family = LowerCase(word.substr(1));
            } else if (SameText(word, "fcharset")) {
                font->Charset = number;
            }
        } else if (ReadAnyCtrlCh(ch)) {
            if (font)
                font->Name += ch;
        } else if (ReadCh(c)) {
            if (c == ';')
                commit();
            else if (font && c != '\r' && c != '\n' && c != '\\')
                font->Name += c;
        }
    }
    commit();
    // Text before any \plain is in the default font.
    if (FCurrentStyle)
        FCurrentStyle->FontIndex = FindFont(DefaultFont);
    return true;
}

// Entries as written, each ended by ";": one without a colour (the usual first) is the default
// colour, so \cf0 means the default colour where the table starts with ";" and the first colour
// written where it does not.
bool TKPRichParser::ReadColorTable() {
    if (!ReadTableStart("colortbl"))
        return false;
    auto color = std::make_unique<TKPRichColor>();
    bool given = false;
    int depth = 0;
    for (bool closed = false; !closed && FPos < FText.size();) {
        if (ReadTableBrace(depth, closed))
            continue;
        std::string word;
        int number;
        char c;
        if (ReadAnyCtrlWord(word, number)) {
            const bool red = SameText(word, "red");
            const bool green = SameText(word, "green");
            if (red || green || SameText(word, "blue")) {
                (red ? color->Red : green ? color->Green : color->Blue) = ColorComponent(number);
                given = true;
            }
        } else if (ReadCh(c) && c == ';') {
            color->Auto = !given;
            if (GetColorCount() < TKPRichLimits::MaxTableEntries)
                FColors.push_back(std::move(color));
            color = std::make_unique<TKPRichColor>();
            given = false;
        }
    }
    return true;
}

int TKPRichParser::FindFont(int Number) const {
    const auto it = FFontPositions.find(Number);
    return it == FFontPositions.end() ? -1 : it->second;
}

// ---------------------------------------------------------------------------------------------
// The body

void TKPRichParser::ResetCharacterStyle(TKPRichStyle &Style) const {
    Style.Clear();
    Style.FontIndex = FindFont(DefaultFont);
}

void TKPRichParser::PushGroup() {
    auto saved = std::make_unique<TKPRichStyle>();
    saved->Assign(*NeedCurrentStyle());
    FGroups.push_back({std::move(saved), FFallbackCount});
}

void TKPRichParser::PopGroup() {
    NeedCurrentStyle()->Assign(*FGroups.back().Style);
    FFallbackCount = FGroups.back().FallbackCount;
    FGroups.pop_back();
}

bool TKPRichParser::ReadDocumentBody() {
    const size_t start = GetBookmark();
    const size_t outer = FGroups.size();
    std::string word;
    std::string text;
    int number;
    while (!IsFull()) {
        SkipNulls();
        if (ReadAnyCtrlWord(word, number))
            BodyControlWord(word, number);
        else if (ReadAnyLiteral(text))
            SplitLiteralRun(text);
        else if (ReadDestination())
            continue;
        else if (FPos < FText.size() && FText[FPos] == '{') {
            // Past the depth the reader follows, a group is passed over whole.
            if (FGroups.size() - outer >= TKPRichLimits::MaxGroupDepth)
                ReadAnyGroup();
            else {
                ++FPos;
                PushGroup();
            }
        } else if (FGroups.size() > outer && ReadThisCh('}'))
            PopGroup();
        else
            break;
    }
    // Groups the text leaves open end with it.
    while (FGroups.size() > outer)
        PopGroup();
    return GetBookmark() != start;
}

bool TKPRichParser::ReadDestination() {
    const size_t bookmark = GetBookmark();
    if (!ReadThisCh('{'))
        return false;
    SkipNulls();
    if (FText.substr(FPos).starts_with("\\*")) {
        GotoBookmark(bookmark);
        return ReadAnyGroup();
    }
    std::string word;
    int number;
    const bool control = ReadAnyCtrlWord(word, number);
    GotoBookmark(bookmark);
    if (!control)
        return false;
    if (SameText(word, "fonttbl"))
        return ReadFontTable();
    if (SameText(word, "colortbl"))
        return ReadColorTable();
    // Destinations whose text is not the body's. A field's instruction is passed over while its
    // result is read; a shape's result is read, as it is what readers without shapes show.
    if (!IsOneOf(word,
                 {"stylesheet", "info",     "pict",       "nonshppict", "header",    "headerl",
                  "headerr",    "headerf",  "footer",     "footerl",    "footerr",   "footerf",
                  "fldinst",    "footnote", "annotation", "object",     "xe",        "tc",
                  "txe",        "template", "filetbl",    "revtbl",     "listtable", "listoverridetable",
                  "ftnsep",     "ftnsepc",  "aftnsep",    "aftnsepc",   "ftncn",     "aftncn",
                  "private",    "comment"}))
        return false;
    return ReadAnyGroup();
}

void TKPRichParser::BodyControlWord(const std::string &Word, int Number) {
    TKPRichStyle &style = *NeedCurrentStyle();
    const bool on = Number != 0;
    // A colour index as the style keeps it: 1 for the table's entry 0; beyond the table (or no
    // number) the default entry, black.
    const int colour = Number >= 0 && Number < TKPRichLimits::MaxTableEntries
                           ? Number + 1
                           : TKPRichLimits::MaxTableEntries + 1;
    if (SameText(Word, "viewkind"))
        ViewKind = Number;
    else if (SameText(Word, "par"))
        NewParagraph();
    else if (SameText(Word, "pard"))
        // The paragraph's own properties only: its text keeps its character style, and a \pard
        // after a \par starts no second paragraph.
        NeedCurrentParagraph()->Alignment = TKPRichParagraph::AlignLeft;
    else if (SameText(Word, "plain"))
        ResetCharacterStyle(style);
    else if (SameText(Word, "uc"))
        FFallbackCount = std::clamp(Number == NoNumber ? 1 : Number, 0, 16);
    else if (SameText(Word, "f"))
        style.FontIndex = FindFont(Number);
    else if (SameText(Word, "fs"))
        style.FontSize = std::clamp(Number == NoNumber ? 0 : Number, 0, TKPRichLimits::MaxFontSize);
    else if (SameText(Word, "b"))
        style.Bold = on;
    else if (SameText(Word, "i"))
        style.Italic = on;
    else if (IsOneOf(Word, {"ul", "uld", "uldb", "ulw", "ulth", "uldash"}))
        style.Underline = on;
    else if (SameText(Word, "ulnone"))
        style.Underline = false;
    else if (SameText(Word, "cf"))
        style.ForeColor = colour;
    else if (SameText(Word, "cb") || SameText(Word, "chcbpat"))
        style.BackColor = colour;
    else if (SameText(Word, "highlight"))
        style.BackColor = Number == 0 ? 0 : colour; // 0 is no highlight, not the table's entry 0
    else if (IsOneOf(Word, {"ql", "qr", "qc", "qj"}))
        NeedCurrentParagraph()->Alignment = LowerCase(Word)[1]; // the letter names it
}

// Cuts a run into words, runs of blanks and tabs. "ab  c" with a tab and "d" after it gives "ab",
// two blanks, "c", the tab and "d". A run of blanks gets a word of its own, while other text may
// continue the word that an earlier run began.
void TKPRichParser::SplitLiteralRun(const std::string &Text) {
    size_t i = 0;
    while (i < Text.size() && !IsFull()) {
        TKPRichParagraph &paragraph = *NeedCurrentParagraph();
        if (Text[i] == '\t') {
            TakeElement();
            paragraph.NewTab();
            ++i;
            continue;
        }
        const bool blanks = Text[i] == ' ';
        size_t end = i;
        while (end < Text.size() && Text[end] != '\t' && (Text[end] == ' ') == blanks)
            ++end;
        AddParts(blanks ? *paragraph.NewWord() : *paragraph.NeedCurrentWord(), Text.substr(i, end - i));
        i = end;
    }
}

void TKPRichParser::AddParts(TKPRichWord &Word, const std::string &Text) {
    // A very long run is measured in pieces, each cut at a character's start.
    for (size_t start = 0; start < Text.size() && !IsFull();) {
        size_t end = std::min(Text.size(), start + TKPRichLimits::MaxPartBytes);
        // A byte of the form 10xxxxxx continues a character. When a two-byte character lies across
        // the 4096-byte limit, the cut moves back one byte and the piece has 4095. Keeping at
        // least one byte guarantees progress even if all the bytes are continuation bytes.
        while (end > start + 1 && end < Text.size() && (static_cast<unsigned char>(Text[end]) & 0xC0) == 0x80)
            --end;
        NewWordPart(Word, Text.substr(start, end - start));
        start = end;
    }
}

// Passes over a group whatever it holds: in "{a{b}c}" the depth goes 1, 2, 1, 0. A group that is
// never closed runs to the end of the text and still counts as read.
bool TKPRichParser::ReadAnyGroup() {
    if (!ReadThisCh('{'))
        return false;
    // Counted, not followed: a group nests as deep as the text likes.
    size_t depth = 1;
    while (depth && FPos < FText.size()) {
        const char c = FText[FPos++];
        if (c == '\\' && FPos < FText.size())
            ++FPos; // an escaped brace or backslash
        else if (c == '{')
            ++depth;
        else if (c == '}')
            --depth;
    }
    return true;
}

} // namespace kp
