// The rich-text document: a small reader for a subset of RTF (or plain text) that builds a tree of
// paragraphs, words, word parts and tabs with a font table, a colour table and character styles
// (KPRichTextReader.cpp), and the layout that places the words in a width and paints them on a
// canvas or a page (KPRichTextLayout.cpp). A rich-text report control owns one parser.
//
// The text comes from outside (a form, a data field): what the reader does not understand it
// skips, and it bounds what a text can make it hold (see the limits below), so no input crashes
// it, hangs it or takes unbounded memory. Only a control word's number that is no integer (a
// sign alone, or beyond the integer range) raises EConvertError.
#pragma once

#include "platform/Classes.h"
#include "platform/Graphics.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kp {

class TKPGraphicSurface;
class TKPRichParagraph;
class TKPRichParser;

// What one text may make the reader hold. Beyond these the reader stops adding (the rest of the
// text is not read) or clamps, as said for each.
struct TKPRichLimits {
    static constexpr size_t MaxTextBytes = 16u << 20; // bytes read of a text; the rest is ignored
    static constexpr int MaxElements = 100000;        // paragraphs, word parts and tabs together
    static constexpr int MaxTableEntries = 4096;      // fonts, and colours, kept from their tables
    static constexpr int MaxGroupDepth = 1024;        // groups read; deeper ones are passed over
    static constexpr size_t MaxPartBytes = 4096;      // longer runs become several parts of a word
    static constexpr int MaxFontSize = 3276;          // half-points (1638 points)
};

// A character style: font size in half-points (0: none given), font index (a position in the font
// table, -1 for none), colour indexes into the colour table (0: the default colour, n: the n-th
// entry as written, so \cf0 is 1).
class TKPRichStyle : public TObject {
public:
    void Clear();
    void Assign(const TKPRichStyle &Source);

    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    int FontSize = 0;
    int FontIndex = 0;
    int ForeColor = 0;
    int BackColor = 0;
};

class TKPRichFont : public TObject {
public:
    int Number = 0;
    std::string Family = "nil"; // the family control word without its "f"
    int Charset = 0;
    std::string Name = "Arial";
};

class TKPRichColor : public TObject {
public:
    bool Auto = false; // the table's empty entry: the default colour
    uint8_t Red = 0;
    uint8_t Green = 0;
    uint8_t Blue = 0;
};

class TKPRichElement;

// An element's children as plain pointers, in order: for loops, indexing and the ends. A class of
// its own rather than a standard view, which clang 14 cannot build over libstdc++ 12.
class TKPRichElementList {
public:
    using TItems = std::vector<std::unique_ptr<TKPRichElement>>;
    class iterator {
    public:
        explicit iterator(TItems::const_iterator At) : FAt(At) {}
        TKPRichElement *operator*() const { return FAt->get(); }
        iterator &operator++() {
            ++FAt;
            return *this;
        }
        bool operator==(const iterator &) const = default;

    private:
        TItems::const_iterator FAt;
    };
    explicit TKPRichElementList(const TItems &Items) : FItems(&Items) {}
    iterator begin() const { return iterator(FItems->begin()); }
    iterator end() const { return iterator(FItems->end()); }
    size_t size() const { return FItems->size(); }
    bool empty() const { return FItems->empty(); }
    TKPRichElement *operator[](size_t Index) const { return (*FItems)[Index].get(); }
    TKPRichElement *back() const { return FItems->back().get(); }

private:
    const TItems *FItems;
};

// A node of the document tree. An element made with an owner is appended to the owner's
// children, which own it; destroying an element takes it out of its owner and destroys its
// children. The children are seen as plain pointers, in order.
class TKPRichElement : public TObject {
public:
    explicit TKPRichElement(TKPRichElement *AOwner);
    ~TKPRichElement() override;

    TKPRichElement *GetOwner() const { return FOwner; }
    TKPRichElementList GetElements() const { return TKPRichElementList(FElements); }
    int GetCount() const { return static_cast<int>(FElements.size()); }
    TKPRichElement *GetItems(int Index) const; // nullptr out of range
    TKPRichParagraph *Paragraph() const;       // the owner as a paragraph
    TKPRichParser *Parser() const;             // the nearest owner that is the parser

protected:
    void FreeElements();

private:
    TKPRichElement *FOwner = nullptr;
    std::vector<std::unique_ptr<TKPRichElement>> FElements;
};

// A positioned element; Left and Top are pixels, set by the layout.
class TKPRichObject : public TKPRichElement {
public:
    using TKPRichElement::TKPRichElement;
    virtual int GetBaseLine() const = 0; // descent in pixels
    virtual TPoint GetSize() const = 0;
    TRect GetBounds() const;

    int Left = 0;
    int Top = 0;
};

// A run of text in one style, measured when it is made.
class TKPRichWordPart : public TKPRichObject {
public:
    TKPRichWordPart(TKPRichElement *AOwner, const std::string &AText, const TKPRichStyle &AStyle);
    int GetBaseLine() const override { return Descent; }
    TPoint GetSize() const override { return {Width, Height}; }

    std::string Text; // UTF-8
    TKPRichStyle Style;
    int Width = 0;
    int Height = 0;
    int Descent = 0;
};

// A word or a run of blanks, made of parts.
class TKPRichWord : public TKPRichObject {
public:
    using TKPRichObject::TKPRichObject;
    int GetBaseLine() const override;
    TPoint GetSize() const override;
    std::string GetText() const;
    TKPRichWordPart *NewPart(const std::string &Text);
};

class TKPRichTab : public TKPRichElement {
public:
    using TKPRichElement::TKPRichElement;
};

class TKPRichParagraph : public TKPRichElement {
public:
    static constexpr int TabStopCount = 255;
    static constexpr int TabStopWidth = 48;

    using TKPRichElement::TKPRichElement;
    TKPRichWord *NewWord();
    TKPRichTab *NewTab();
    TKPRichWord *CurrentWord() const; // the last element when it is a word
    TKPRichWord *NeedCurrentWord();   // that word unless it starts with a blank, else a new one
    // The first tab stop beyond X (stop i at i * 48 pixels, 1 to 255), 0 when there is none.
    int NextTab(int X) const;

    // The alignments by the letter of their control word (\ql, \qr, \qc, \qj).
    static constexpr char AlignLeft = 'l';
    static constexpr char AlignRight = 'r';
    static constexpr char AlignCenter = 'c';
    static constexpr char AlignJustify = 'j';
    // An empty paragraph still takes a line of this many pixels.
    static constexpr int EmptyHeight = 10;

    char Alignment = AlignLeft;
};

class TKPRichParser : public TKPRichElement {
public:
    explicit TKPRichParser(TKPRichElement *AOwner = nullptr);
    ~TKPRichParser() override;

    // --- Reading (KPRichTextReader.cpp) ------------------------------------------------------
    // Reads Text unless it is the text read last. A text that is not valid UTF-8 is read as
    // cp1252; "\'hh" bytes are cp1252 always.
    void SetText(const std::string &Text);
    void LoadFromStream(TStream &Stream);
    // Empties fonts, colours and paragraphs; forgets the style, the current paragraph, the layout
    // and the header values.
    void Clear();

    TKPRichStyle *NeedCurrentStyle();
    TKPRichParagraph *NeedCurrentParagraph();
    // A new paragraph with the paragraph properties of the current one.
    TKPRichParagraph *NewParagraph();
    // Entries by position; an index outside the table gives a default entry ("Arial", black).
    const TKPRichFont &GetFont(int Index) const;
    // The position of the font numbered Number, -1 when the table has none.
    int FindFont(int Number) const;
    const TKPRichColor &GetColor(int Index) const;
    int GetFontCount() const { return static_cast<int>(FFonts.size()); }
    int GetColorCount() const { return static_cast<int>(FColors.size()); }
    TKPRichParagraph *GetParagraphs(int Index) const;
    int GetParagraphCount() const { return GetCount(); }
    // A new part of Word in the current style, measured.
    TKPRichWordPart *NewWordPart(TKPRichWord &Word, const std::string &Text);

    // --- Layout and painting (KPRichTextLayout.cpp) ------------------------------------------
    bool GetWordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value) { FWordWrap = Value; }
    void Format(int Width);
    // Whether Format must run again for Width and the current word wrap.
    bool NeedsFormat(int Width) const { return Width != FLayoutWidth || FWordWrap != FLayoutWordWrap; }
    // The largest right and bottom edges of the words laid out.
    TPoint GetExtent() const { return FExtent; }
    void PaintTo(TCanvas &Target, const TRect &Rect);
    void PaintTo(TKPGraphicSurface &Target, const TRect &Rect);
    void CopyStyleToCanvas(const TKPRichStyle &Style, TCanvas &Target) const;
    void CopyStyleToCanvas(const TKPRichStyle &Style, TKPGraphicSurface &Target) const;
    TBitmap &NeedAuxBmp();

    // --- Header values as read ---------------------------------------------------------------
    int Version = 0;
    bool Ansi = false;
    int DefaultFont = 0;
    int DefaultLanguage = 0;
    int CodePage = 0;
    int ViewKind = 0;
    std::string DefaultFontName = "Arial";
    TColor DefaultColor = clBlack;

protected:
    // --- Reading steps: each answers whether it read its construct, and when not it leaves the
    // position where it was.
    bool ReadDocument();
    bool ReadFileHeader();
    bool ReadFontTable();
    bool ReadColorTable();
    bool ReadDocumentBody();
    // A destination group, whose text is not the document's: a table (read), an ignorable
    // "{\*...}" or a known destination such as \info, \pict or a header (passed over).
    bool ReadDestination();
    bool ReadAnyGroup();
    bool ReadAnyCtrlWord(std::string &Word, int &Number);
    bool ReadThisCtrlWord(std::string_view Word);
    bool ReadThisCtrlWord(std::string_view Word, int &Number);
    bool ReadAnyLiteral(std::string &Text);
    bool ReadAnyTextual(std::string &Text);
    bool ReadAnyLiteralCh(char &Ch);
    bool ReadAnyTextualCh(char &Ch);
    // The character as UTF-8 of a control symbol or of \tab, \'hh (cp1252) or \uN; empty for the
    // optional hyphen.
    bool ReadAnyCtrlCh(std::string &Ch);
    bool ReadAnyWord(std::string &Word);
    bool ReadThisWord(std::string_view Word);
    bool ReadAnyNum(int &Number);
    bool ReadThisText(std::string_view Text);
    bool ReadThisCh(char Ch);
    bool ReadCh(char &Ch);
    void SkipSpaces();
    void SkipNulls();
    size_t GetBookmark() const { return FPos; }
    void GotoBookmark(size_t Bookmark) { FPos = Bookmark; }

private:
    template <typename Target> void PaintParts(Target &Into, const TRect &Rect);
    template <typename Target> void ApplyStyle(const TKPRichStyle &Style, Target &Into) const;
    // The longest run of characters that ReadOneCh reads, and of control characters.
    bool ReadRun(std::string &Text, bool (TKPRichParser::*ReadOneCh)(char &));
    // "{" and the control word Word that opens a table.
    bool ReadTableStart(std::string_view Word);
    // One step inside a table: a nested "{\*...}" passed over, another brace counted into Depth
    // (false at the table's own "}"), or nothing else read.
    bool ReadTableBrace(int &Depth, bool &Closed);
    void BodyControlWord(const std::string &Word, int Number);
    void HeaderControlWord(const std::string &Word, int Number);
    // \uN: its UTF-16 unit, then the \ucN fallback characters passed over.
    bool ReadUnicodeUnit(char32_t &Unit);
    void SkipFallback();
    // The character properties \plain gives: none, in the default font.
    void ResetCharacterStyle(TKPRichStyle &Style) const;
    void PushGroup();
    void PopGroup();
    void SplitLiteralRun(const std::string &Text);
    void AddParts(TKPRichWord &Word, const std::string &Text);
    // Counts one more paragraph, part or tab (a word holds one part at least); false once the
    // limit is reached.
    bool TakeElement();
    bool IsFull() const { return FElementCount >= TKPRichLimits::MaxElements; }
    void FormatParagraph(TKPRichParagraph &Paragraph, int64_t Width, int64_t Limit, int64_t &Y);

    std::vector<std::unique_ptr<TKPRichFont>> FFonts;
    std::unordered_map<int, int> FFontPositions; // font number to its place in FFonts
    std::vector<std::unique_ptr<TKPRichColor>> FColors;
    std::unique_ptr<TKPRichStyle> FCurrentStyle;
    // A group keeps the character state it starts with, and gives it back at its end.
    struct TGroupState {
        std::unique_ptr<TKPRichStyle> Style;
        int FallbackCount = 1;
    };
    std::vector<TGroupState> FGroups;
    int FFallbackCount = 1; // \ucN: characters that stand in for a \uN
    TKPRichParagraph *FCurrentParagraph = nullptr;
    int FElementCount = 0;

    std::string_view FText; // only while reading
    size_t FPos = 0;
    // The text read last, kept whole: a same-length text with the same checksum is still
    // another text (data-bound rich texts of one template differ in a few characters).
    std::string FLastText;
    bool FHasText = false;

    bool FWordWrap = true;
    int FLayoutWidth = 0;
    bool FLayoutWordWrap = true;
    TPoint FExtent;
    std::unique_ptr<TBitmap> FAuxBmp;
};

} // namespace kp
