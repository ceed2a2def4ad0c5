// A small reader of the ESC/P codes the dot-matrix filter writes, as a printer would follow them:
// where the head is (columns of 1/120 inch across, 1/360 inch down the paper from the first
// form's top), which character table is selected, each character printed (overprinted ones in one
// cell), each band of bit image and each form feed. Codes it does not know are an error, so a
// test sees any byte the printer would take for something else.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kp::test {

struct TEscpBand {
    int X = 0, Y = 0;    // the head where the band starts
    std::string Columns; // one byte a column, the top dot in bit 7
};

struct TEscpDocument {
    int CharTable = -1;                               // of ESC t, -1 when none was selected
    std::map<std::pair<int, int>, std::string> Cells; // (Y, X) to the bytes printed there
    std::vector<TEscpBand> Bands;
    int FormFeeds = 0;
    std::string Error; // the first code the reader did not know
};

class TEscpDecoder {
public:
    static TEscpDocument Decode(const std::string &Bytes) {
        TEscpDecoder d;
        d.Run(Bytes);
        return d.FOut;
    }

private:
    int CharWidth() const {
        const int width = FCondensed ? (FElite ? 6 : 7) : (FElite ? 10 : 12);
        return FDouble ? 2 * width : width;
    }
    void Reset() {
        FElite = FCondensed = FDouble = false;
        FSpacing = 60;
    }
    void Fail(const std::string &What, size_t At) {
        if (FOut.Error.empty())
            FOut.Error = What + " at byte " + std::to_string(At);
    }
    void Run(const std::string &b) {
        const auto byte = [&b](size_t i) { return i < b.size() ? static_cast<unsigned char>(b[i]) : 0; };
        for (size_t i = 0; i < b.size(); ++i) {
            const unsigned char c = byte(i);
            switch (c) {
            case 13:
                FX = 0;
                continue;
            case 10:
                FY += FSpacing;
                continue;
            case 12:
                ++FOut.FormFeeds;
                FX = 0;
                continue;
            case 8:
                FX -= CharWidth();
                continue;
            case 15:
                FCondensed = true;
                continue;
            case 18:
                FCondensed = false;
                continue;
            case 27:
                break;
            default:
                if (c < 32) {
                    Fail("control byte " + std::to_string(c), i);
                    continue;
                }
                FOut.Cells[{FY, FX}] += static_cast<char>(c);
                FX += CharWidth();
                continue;
            }
            const unsigned char code = byte(++i);
            switch (code) {
            case '@':
                Reset();
                break;
            case 'x':
            case 'W':
            case '-':
            case 'R':
                if (code == 'W')
                    FDouble = (byte(i + 1) & 1) != 0;
                ++i;
                break;
            case 't':
                FOut.CharTable = byte(++i);
                break;
            case 'P':
                FElite = false;
                break;
            case 'M':
                FElite = true;
                break;
            case 'G':
            case 'H':
            case '4':
            case '5':
                break;
            case '2':
                FSpacing = 60;
                break;
            case 'A':
                FSpacing = 5 * byte(++i);
                break;
            case '+':
                FSpacing = byte(++i);
                break;
            case 'L': {
                const int n = byte(i + 1) + 256 * byte(i + 2);
                i += 2;
                FOut.Bands.push_back({FX, FY, b.substr(i + 1, static_cast<size_t>(n))});
                i += static_cast<size_t>(n);
                FX += n; // a column of 120 dpi images is one unit
                break;
            }
            default:
                Fail("ESC " + std::to_string(code), i);
                break;
            }
        }
    }

    TEscpDocument FOut;
    int FX = 0, FY = 0, FSpacing = 60;
    bool FElite = false, FCondensed = false, FDouble = false;
};

} // namespace kp::test
