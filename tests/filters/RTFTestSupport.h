// Helpers of the RTF filter tests: a reader of the RTF the filter writes, written from the RTF
// syntax (groups, control words with their parameters, control symbols, \'hh and \uN with its
// stand-in, ignorable destinations) and strict about it, and a reader of the Windows metafiles of
// its pictures. unrtf, a reader of its own, checks the texts as well.
#pragma once

#include "platform/SysUtils.h"
#include "tests/filters/FileTestSupport.h"

#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kp::test {

// Two hexadecimal digits as a byte; -1 for anything else.
inline int HexByte(const std::string &Text) {
    // The digits are checked before the conversion because std::stoi is lenient: it would read
    // "4g" as 4 and accept a sign or leading spaces.
    if (Text.size() != 2 || !std::isxdigit(static_cast<unsigned char>(Text[0])) ||
        !std::isxdigit(static_cast<unsigned char>(Text[1])))
        return -1;
    return std::stoi(Text, nullptr, 16);
}

struct TRtfWord {
    std::string Name;
    // Empty when the word has no number, so a plain \b stays distinct from \b0.
    std::optional<int64_t> Param;
};

// A paragraph (up to its \par) with every control word met in it, its own groups included, and
// its text; a picture's hexadecimal data.
struct TRtfParagraph {
    std::vector<TRtfWord> Words;
    std::string Text;
    std::string Picture;

    bool Has(const std::string &Name) const { return Find(Name) != nullptr; }
    // The first occurrence wins when a word is repeated. The pointer leads into Words, so it is
    // good only while the paragraph lives and Words does not change.
    const TRtfWord *Find(const std::string &Name) const {
        for (const TRtfWord &w : Words)
            if (w.Name == Name)
                return &w;
        return nullptr;
    }
    // INT64_MIN stands both for a word that is absent and for one without a parameter; Has tells
    // the two apart.
    int64_t Value(const std::string &Name) const {
        const TRtfWord *w = Find(Name);
        return w && w->Param ? *w->Param : INT64_MIN;
    }
};

struct TRtfDocument {
    std::string Error; // empty for a well-formed document
    std::vector<std::string> Fonts;
    std::vector<uint32_t> Colors; // 0xRRGGBB; the empty entry as 0xFFFFFFFF
    std::vector<TRtfParagraph> Paragraphs;
    // Only Words is filled in these entries; characters inside a drawing group are dropped, so
    // Text and Picture stay empty.
    std::vector<TRtfParagraph> DrawingObjects; // the words of each {\*\do ...} group
    // Starts at 1 and grows with each \page, so it counts the breaks plus one.
    int Pages = 1;

    // The paragraphs with text or a picture, in order.
    std::vector<const TRtfParagraph *> Frames() const {
        // What makes a paragraph a frame here is an \absw among its words. The pointers lead into
        // Paragraphs and must not outlive the document.
        std::vector<const TRtfParagraph *> frames;
        for (const TRtfParagraph &p : Paragraphs)
            if (p.Has("absw"))
                frames.push_back(&p);
        return frames;
    }
    // Compares the whole text, not a part of it, and returns the first frame that matches.
    const TRtfParagraph *FrameWithText(const std::string &Text) const {
        for (const TRtfParagraph *p : Frames())
            if (p->Text == Text)
                return p;
        return nullptr;
    }
};

class TRtfReader {
public:
    // Keeps a reference, not a copy: the bytes must outlive the reader.
    explicit TRtfReader(const std::string &Bytes) : FIn(Bytes) {}

    TRtfDocument Read() {
        try {
            ReadDocument();
        } catch (const std::string &error) {
            // FAt has often moved past the culprit already: a bad plain byte at offset 10 is
            // reported at byte 11. What was read before the error stays in the returned document.
            FDoc.Error = error + " at byte " + std::to_string(FAt);
        }
        return FDoc;
    }

private:
    // Decides where Unicode sends characters. Skip drops them, yet control words met under it are
    // still recorded in the paragraph; under Drawing they go to the drawing instead.
    enum class TDest { Text, Skip, FontTable, ColorTable, Picture, Drawing };
    struct TState {
        TDest Dest = TDest::Text;
    };

    void ReadDocument() {
        // Only looks at the prefix without moving FAt, so the loop below reads the opening brace
        // and \rtf1 like any other group and word.
        if (FIn.compare(0, 6, "{\\rtf1") != 0)
            throw std::string("no {\\rtf1 at the start");
        FParagraph = {};
        // A base state below the document's own group. When a closing brace leaves just this one,
        // the document has ended, and LeaveGroup can look at the state beneath the group it
        // closes.
        FStates.push_back({});
        while (FAt < FIn.size()) {
            const char ch = FIn[FAt++];
            if (ch == '{') {
                // A group begins with a copy of its parent's destination, and popping it brings
                // the parent's back. A font entry nested in the font table therefore still feeds
                // the table.
                FStates.push_back(FStates.back());
                FGroupStart = true;
                continue;
            }
            const bool groupStart = FGroupStart;
            FGroupStart = false;
            if (ch == '}') {
                LeaveGroup();
                if (FStates.size() == 1) {
                    Trailing();
                    return;
                }
            } else if (ch == '\\') {
                Control(groupStart);
            } else if (ch != '\r' && ch != '\n') {
                Char(static_cast<unsigned char>(ch));
            }
        }
        throw std::string("the document's group is not closed");
    }

    void Trailing() {
        // Line breaks are all that may follow the last closing brace.
        for (; FAt < FIn.size(); ++FAt)
            if (FIn[FAt] != '\r' && FIn[FAt] != '\n')
                throw std::string("text after the document's group");
    }

    void LeaveGroup() {
        // Checked for each group closed within the font table, nested entries included, so a name
        // must get its ; before its own group ends.
        if (FStates.back().Dest == TDest::FontTable && !FFontName.empty())
            throw std::string("a font name without its ;");
        // Groups nested in a drawing inherit its destination, so only the outermost one, whose
        // parent is not Drawing, files the collected words.
        if (FStates.back().Dest == TDest::Drawing && FStates[FStates.size() - 2].Dest != TDest::Drawing)
            FDoc.DrawingObjects.push_back(std::move(FDrawing));
        FStates.pop_back();
        if (FStates.empty())
            throw std::string("more } than {");
    }

    void Control(bool GroupStart) {
        if (FAt >= FIn.size())
            throw std::string("a backslash at the end");
        const char ch = FIn[FAt];
        if (std::isalpha(static_cast<unsigned char>(ch)))
            return Word(GroupStart);
        ++FAt;
        if (ch == '\\' || ch == '{' || ch == '}')
            return Char(static_cast<unsigned char>(ch));
        if (ch == '*') {
            // Skips the group's text by default; Apply turns the destination into Drawing if the
            // next control word is \do. FIgnorable lasts until that next word.
            FStates.back().Dest = TDest::Skip;
            FIgnorable = true;
            return;
        }
        if (ch == '\'') {
            if (FAt + 2 > FIn.size())
                throw std::string("a cut \\'hh");
            const int byte = HexByte(FIn.substr(FAt, 2));
            if (byte < 0)
                throw std::string("a \\' without two hexadecimal digits");
            FAt += 2;
            // The byte is taken as code page 1252: \'80 gives the euro sign, U+20AC, not U+0080.
            const char32_t decoded = Cp1252ToUnicode(static_cast<unsigned char>(byte));
            // Written as its byte, a ";" is part of a font's name, not its end.
            if (FStates.back().Dest == TDest::FontTable)
                return Utf8Append(FFontName, decoded);
            return Unicode(decoded);
        }
        throw std::string("an unknown control symbol \\") + ch;
    }

    void Word(bool GroupStart) {
        TRtfWord word;
        while (FAt < FIn.size() && std::isalpha(static_cast<unsigned char>(FIn[FAt])))
            word.Name += FIn[FAt++];
        const size_t digits = FAt;
        if (FAt < FIn.size() && FIn[FAt] == '-')
            ++FAt;
        while (FAt < FIn.size() && std::isdigit(static_cast<unsigned char>(FIn[FAt])))
            ++FAt;
        if (FAt > digits) {
            // The minus sign alone moved FAt by one, so a number never began.
            if (FAt == digits + 1 && FIn[digits] == '-')
                throw std::string("a - without digits after \\" + word.Name);
            word.Param = std::stoll(FIn.substr(digits, FAt - digits));
        }
        // One space after a control word ends it and is not text; a second space would be. In
        // "\li-720 A" the parameter is -720 and the text "A".
        if (FAt < FIn.size() && FIn[FAt] == ' ')
            ++FAt;
        Apply(word, GroupStart);
    }

    void Apply(const TRtfWord &W, bool GroupStart) {
        static_cast<void>(GroupStart);
        TDest &dest = FStates.back().Dest;
        const bool ignorable = FIgnorable;
        FIgnorable = false;
        if (ignorable && W.Name == "do") {
            dest = TDest::Drawing;
            FDrawing = {};
        }
        // Returning here keeps a drawing's words away from the surrounding paragraph: a \par
        // inside the drawing does not end it.
        if (dest == TDest::Drawing) {
            FDrawing.Words.push_back(W);
            return;
        }
        // Words of the header and its tables land here too, so the first paragraph also holds
        // words such as \fonttbl.
        FParagraph.Words.push_back(W);
        // Colour parts are gathered in FColor until the ; comes. The first part replaces the
        // "empty" mark 0xFFFFFFFF with 0, then each is shifted into place: \red255\green128\blue0
        // gives 0xFF0000, then 0xFF8000.
        if (W.Name == "fonttbl")
            dest = TDest::FontTable;
        else if (W.Name == "colortbl")
            dest = TDest::ColorTable;
        else if (dest == TDest::ColorTable && W.Param &&
                 (W.Name == "red" || W.Name == "green" || W.Name == "blue"))
            FColor = (FColor == 0xFFFFFFFFu ? 0 : FColor) | uint32_t(*W.Param) << (W.Name == "red"     ? 16
                                                                                   : W.Name == "green" ? 8
                                                                                                       : 0);
        else if (W.Name == "pict")
            dest = TDest::Picture;
        else if (W.Name == "par")
            EndParagraph();
        else if (W.Name == "page")
            ++FDoc.Pages;
        else if (W.Name == "line")
            Unicode('\n');
        else if (W.Name == "tab")
            Unicode('\t');
        else if (W.Name == "u")
            UnicodeUnit(W);
    }

    void UnicodeUnit(const TRtfWord &W) {
        if (!W.Param)
            throw std::string("a \\u without its number");
        const auto unit = static_cast<uint16_t>(static_cast<int16_t>(*W.Param));
        // The stand-in that follows (one character with \uc1, the default).
        if (FAt >= FIn.size())
            throw std::string("a \\u without its stand-in");
        FAt += FIn[FAt] == '\\' && FIn.compare(FAt, 2, "\\'") == 0 ? 4 : 1;
        if (unit >= 0xD800 && unit < 0xDC00) {
            FHighSurrogate = unit;
            return;
        }
        if (unit >= 0xDC00 && unit < 0xE000 && FHighSurrogate != 0) {
            Unicode(0x10000 + ((char32_t(FHighSurrogate) - 0xD800) << 10) + (unit - 0xDC00));
            FHighSurrogate = 0;
            return;
        }
        Unicode(unit);
    }

    void Char(unsigned char Byte) {
        if (Byte >= 128)
            throw std::string("a byte beyond ASCII written as it is");
        Unicode(Byte);
    }

    void Unicode(char32_t Ch) {
        switch (FStates.back().Dest) {
        case TDest::Text:
            Utf8Append(FParagraph.Text, Ch);
            break;
        case TDest::FontTable:
            // A \'3b does not come through here for a font name, so this ; is a separator.
            if (Ch == ';') {
                FDoc.Fonts.push_back(FFontName);
                FFontName.clear();
            } else {
                Utf8Append(FFontName, Ch);
            }
            break;
        case TDest::ColorTable:
            // A ; with no colour parts before it stores 0xFFFFFFFF, which no real colour equals,
            // since white is 0x00FFFFFF. Other characters in the table are ignored.
            if (Ch == ';') {
                FDoc.Colors.push_back(FColor);
                FColor = 0xFFFFFFFFu;
            }
            break;
        case TDest::Picture:
            // Line breaks within the hexadecimal data are dropped before this point, so wrapped
            // data passes.
            if (!std::isxdigit(static_cast<int>(Ch)))
                throw std::string("a picture byte that is not hexadecimal");
            FParagraph.Picture += static_cast<char>(Ch);
            break;
        case TDest::Skip:
        case TDest::Drawing:
            break;
        }
    }

    void EndParagraph() {
        // Only \par files a paragraph; whatever follows the last one stays in FParagraph and does
        // not reach the document.
        FDoc.Paragraphs.push_back(std::move(FParagraph));
        FParagraph = {};
    }

    const std::string &FIn;
    size_t FAt = 0;
    std::vector<TState> FStates;
    bool FGroupStart = false;
    bool FIgnorable = false;
    // 0 while no high surrogate is waiting.
    uint16_t FHighSurrogate = 0;
    TRtfParagraph FParagraph;
    TRtfParagraph FDrawing;
    std::string FFontName;
    uint32_t FColor = 0xFFFFFFFFu;
    TRtfDocument FDoc;
};

inline TRtfDocument ReadRtf(const std::string &Bytes) {
    return TRtfReader(Bytes).Read();
}

// A picture's metafile, checked record by record: the header's sizes, one stretch record with an
// 8-bit DIB, the end record.
struct TMetafilePicture {
    std::string Error;
    int Width = 0;
    int Height = 0;
    int Bits = 0;
    std::string Dib;

    // The colour of a pixel (0, 0 at the top-left) as 0xRRGGBB.
    uint32_t Pixel(int X, int Y) const {
        // Expects an 8-bit DIB with a full palette and X, Y inside the picture; Bits is there for
        // the caller to check. Rows are padded to 4 bytes, so a width of 5 takes 8.
        const uint32_t stride = (static_cast<uint32_t>(Width) + 3) / 4 * 4;
        // The pixels follow the 40-byte header and 256 palette entries of 4 bytes. Rows are stored
        // bottom-up: with a height of 3, Y = 0 is the third stored row.
        const auto index = static_cast<unsigned char>(Dib[40 + 1024 + (Height - 1 - Y) * stride + X]);
        // A palette entry holds blue, green, red and a spare byte, in that order.
        const size_t at = 40 + index * 4;
        return uint32_t(static_cast<unsigned char>(Dib[at + 2])) << 16 |
               uint32_t(static_cast<unsigned char>(Dib[at + 1])) << 8 | static_cast<unsigned char>(Dib[at]);
    }
};

inline TMetafilePicture ReadMetafile(const std::string &Hex) {
    TMetafilePicture picture;
    std::string bytes;
    for (size_t i = 0; i + 1 < Hex.size(); i += 2)
        bytes += static_cast<char>(HexByte(Hex.substr(i, 2)));
    // Little-endian. A read past the end gives 0, so a cut file fails the checks below instead of
    // being read out of bounds.
    const auto u16 = [&bytes](size_t At) -> uint32_t {
        return At + 2 <= bytes.size()
                   ? static_cast<unsigned char>(bytes[At]) | static_cast<unsigned char>(bytes[At + 1]) << 8
                   : 0;
    };
    const auto u32 = [&u16](size_t At) { return u16(At) | u16(At + 2) << 16; };
    if (Hex.size() % 2 != 0 || bytes.size() < 18 || u16(0) != 1 || u16(2) != 9 || u16(4) != 0x300) {
        picture.Error = "no metafile header";
        return picture;
    }
    // Metafile sizes count 16-bit words, hence the doubling here and for each record.
    if (u32(6) * 2 != bytes.size()) {
        picture.Error = "the header's size is not the file's";
        return picture;
    }
    uint32_t largest = 0;
    size_t at = 18;
    while (true) {
        const uint32_t words = u32(at);
        const uint32_t function = u16(at + 4);
        // Size and function alone take 3 words. Refusing less also keeps the loop moving, as a
        // size of 0 would leave it at the same record for ever.
        if (words < 3 || at + words * 2 > bytes.size()) {
            picture.Error = "a record past the end";
            return picture;
        }
        largest = std::max(largest, words);
        if (function == 0x0F43) {
            picture.Height = static_cast<int>(u16(at + 12));
            picture.Width = static_cast<int>(u16(at + 14));
            // Size, function, raster operation, colour use, then 8 words of sizes and origins.
            picture.Dib = bytes.substr(at + 28, words * 2 - 28);
            // The DIB's own header starts at 28: its size, then width and height. The height must
            // match as a positive number, which means the bottom-up rows Pixel relies on.
            if (u32(at + 28) != 40 || static_cast<int>(u32(at + 32)) != picture.Width ||
                static_cast<int>(u32(at + 36)) != picture.Height)
                picture.Error = "the DIB's size is not the record's";
            picture.Bits = static_cast<int>(u16(at + 42));
        }
        at += words * 2;
        // The end record has function 0; it is measured and stepped over first, so at must now
        // equal the file's size.
        if (function == 0)
            break;
    }
    if (at != bytes.size())
        picture.Error = "bytes after the end record";
    else if (largest != u32(12))
        picture.Error = "the header's largest record is not the largest";
    return picture;
}

// The text unrtf reads from the file.
inline std::string UnrtfText(const std::string &Path) {
    // The exit code is not looked at, so a failed run shows only as a text other than the expected
    // one.
    return RunTool("unrtf --text --nopict " + Quoted(Path)).Output;
}

} // namespace kp::test
