// The bytes of a page's content stream while the PDF filter builds them. A listing page has
// thousands of short operators and numbers: they are appended inline into one growing buffer,
// which goes to the output in large pieces.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

namespace kp {

// The most characters a number takes in the PDF filter's number format.
inline constexpr size_t PdfNumberChars = 32;

// Writes X at Out as the filter's numbers read (see AppendPdfNumber); Out has PdfNumberChars of
// room. Returns the end of what it wrote.
char *FormatPdfNumber(char *Out, double X);
// Writes Text at Out as string-literal content (see AppendPdfString); Out has four times the
// length of Text of room. Returns the end of what it wrote.
char *FormatPdfString(char *Out, std::string_view Text);

class TKPPDFContent {
public:
    void Add(std::string_view Text) {
        if (Text.empty())
            return;
        std::memcpy(Room(Text.size()), Text.data(), Text.size());
        FSize += Text.size();
    }
    void Add(char Ch) {
        *Room(1) = Ch;
        ++FSize;
    }
    // A whole number of an int's range, in the digits AddNumber gives it.
    void AddInt(int64_t N) {
        char *at = Room(PdfNumberChars);
        FSize = static_cast<size_t>(std::to_chars(at, at + PdfNumberChars, N).ptr - FData.get());
    }
    void AddNumber(double X) {
        FSize = static_cast<size_t>(FormatPdfNumber(Room(PdfNumberChars), X) - FData.get());
    }
    // Pixels at 96 per inch as points, in AddNumber's digits. Page coordinates are mostly whole
    // pixels, three quarters of a point each: their digits need no rounding.
    void AddPixels(double Pixels) {
        constexpr double Limit = 0x1p32;
        if (Pixels >= -Limit && Pixels <= Limit) {
            const auto whole = static_cast<int64_t>(Pixels);
            if (static_cast<double>(whole) == Pixels) {
                AddQuarters(whole * 3);
                return;
            }
        }
        AddNumber(Pixels / 96 * 72);
    }
    void AddString(std::string_view Text) {
        if (Text.empty())
            return;
        FSize = static_cast<size_t>(FormatPdfString(Room(Text.size() * 4), Text) - FData.get());
    }
    std::string_view View() const { return {FData.get(), FSize}; }
    size_t Size() const { return FSize; }
    void Clear() { FSize = 0; }

private:
    // Quarters / 4, with at most two decimals.
    void AddQuarters(int64_t Quarters) {
        char *at = Room(PdfNumberChars);
        if (Quarters < 0) {
            *at++ = '-';
            Quarters = -Quarters;
        }
        at = std::to_chars(at, at + PdfNumberChars - 5, Quarters / 4).ptr;
        // Four bytes copied whatever the fraction's length: a copy of fixed size is one move.
        static constexpr char Fractions[4][4] = {"", ".25", ".5", ".75"};
        static constexpr size_t Lengths[4] = {0, 3, 2, 3};
        const auto quarter = static_cast<size_t>(Quarters % 4);
        std::memcpy(at, Fractions[quarter], 4);
        FSize = static_cast<size_t>(at + Lengths[quarter] - FData.get());
    }
    // Where N more bytes go.
    char *Room(size_t N) {
        if (FCapacity - FSize < N)
            Grow(N);
        return FData.get() + FSize;
    }
    void Grow(size_t N) {
        size_t capacity = FCapacity < 256 ? 256 : FCapacity * 2;
        while (capacity - FSize < N)
            capacity *= 2;
        auto data = std::make_unique_for_overwrite<char[]>(capacity);
        if (FSize > 0)
            std::memcpy(data.get(), FData.get(), FSize);
        FData = std::move(data);
        FCapacity = capacity;
    }

    std::unique_ptr<char[]> FData;
    size_t FSize = 0;
    size_t FCapacity = 0;
};

} // namespace kp
