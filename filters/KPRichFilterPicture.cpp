// The RTF filter's pictures: the part of a picture that shows inside its clip rectangle becomes a
// positioned frame holding a Windows metafile, in hexadecimal, whose one stretch record carries
// the picture as an 8-bit device-independent bitmap. The 256 colours are a 6 x 6 x 6 cube and 40
// greys, each pixel taking the nearest of them.
#include "filters/KPRichFilter.h"

#include "filters/KPFilterShapes.h"
#include "filters/KPLittleEndian.h"
#include "foundation/KPMetaVCL.h"
#include "foundation/KPUtils.h"
#include "platform/Graphics.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace kp {

namespace {

constexpr int CubeLevels = 6;
constexpr int CubeStep = 51; // 255 / (CubeLevels - 1)
constexpr int GreyCount = 256 - CubeLevels * CubeLevels * CubeLevels;
// The metafile keeps sizes in signed 16 bits.
constexpr int MaxPictureSide = 32767;

struct TPaletteEntry {
    uint8_t Red, Green, Blue;
};

constexpr std::array<TPaletteEntry, 256> MakePalette() {
    std::array<TPaletteEntry, 256> palette{};
    int n = 0;
    for (int r = 0; r < CubeLevels; ++r)
        for (int g = 0; g < CubeLevels; ++g)
            for (int b = 0; b < CubeLevels; ++b)
                palette[n++] = {uint8_t(r * CubeStep), uint8_t(g * CubeStep), uint8_t(b * CubeStep)};
    // Greys between the cube's own, which already holds black, white and four greys.
    for (int k = 1; k <= GreyCount; ++k) {
        const auto v = static_cast<uint8_t>(k * 255 / (GreyCount + 1));
        palette[n++] = {v, v, v};
    }
    return palette;
}

constexpr std::array<TPaletteEntry, 256> Palette = MakePalette();

int Distance(const TPaletteEntry &E, int R, int G, int B) {
    return (E.Red - R) * (E.Red - R) + (E.Green - G) * (E.Green - G) + (E.Blue - B) * (E.Blue - B);
}

uint8_t NearestIndex(uint32_t Pixel) {
    const int r = (Pixel >> 16) & 0xFF;
    const int g = (Pixel >> 8) & 0xFF;
    const int b = Pixel & 0xFF;
    const auto level = [](int v) { return (v + CubeStep / 2) / CubeStep; };
    int best = level(r) * 36 + level(g) * 6 + level(b);
    const int grey = std::clamp(((r + g + b) / 3 * (GreyCount + 1) + 127) / 255, 1, GreyCount);
    const int greyIndex = CubeLevels * CubeLevels * CubeLevels + grey - 1;
    if (Distance(Palette[greyIndex], r, g, b) < Distance(Palette[best], r, g, b))
        best = greyIndex;
    return static_cast<uint8_t>(best);
}

// The bitmap as a BMP file would hold it after its 14-byte file header: the information header,
// the palette and the rows of palette indexes from the bottom up, each padded to 4 bytes.
std::string Dib8(const TBitmap &Bitmap) {
    const int width = Bitmap.GetWidth();
    const int height = Bitmap.GetHeight();
    const uint32_t stride = (static_cast<uint32_t>(width) + 3) / 4 * 4;
    std::string dib;
    dib.reserve(40 + 1024 + stride * static_cast<uint32_t>(height));
    for (const uint32_t v : {40u, static_cast<uint32_t>(width), static_cast<uint32_t>(height)})
        le::PutU32(dib, v);
    le::PutU16(dib, 1);
    le::PutU16(dib, 8);
    for (const uint32_t v : {0u, stride * static_cast<uint32_t>(height), 0u, 0u, 256u, 0u})
        le::PutU32(dib, v);
    for (const TPaletteEntry &e : Palette) {
        dib += static_cast<char>(e.Blue);
        dib += static_cast<char>(e.Green);
        dib += static_cast<char>(e.Red);
        dib += '\0';
    }
    for (int y = height - 1; y >= 0; --y) {
        const uint32_t *row = Bitmap.ScanLine(y);
        for (int x = 0; x < width; ++x)
            dib += static_cast<char>(NearestIndex(row[x]));
        dib.append(stride - static_cast<uint32_t>(width), '\0');
    }
    return dib;
}

std::string Hex(std::string_view Bytes) {
    std::string hex;
    hex.reserve(Bytes.size() * 2);
    for (const char ch : Bytes)
        hex += ByteToHex(static_cast<uint8_t>(ch));
    return hex;
}

std::string Hex16(uint16_t Value) {
    std::string bytes;
    le::PutU16(bytes, Value);
    return Hex(bytes);
}

std::string Hex32(uint32_t Value) {
    std::string bytes;
    le::PutU32(bytes, Value);
    return Hex(bytes);
}

} // namespace

void TKPRichFilter::WritePicture(const TKPImageObject &Image, const TItem &Item) {
    const TKPMetaRect &r = Image.BoundsRect;
    const TKPMetaRect v = IntersectMetaRect(r, Item.Clip);
    // What shows of the picture is what the frame holds, at the place where it shows.
    if (IsEmptyMetaRect(v))
        return;
    const int width = v.Right - v.Left;
    const int height = v.Bottom - v.Top;
    if (width > MaxPictureSide || height > MaxPictureSide)
        throw Exception("A picture of " + IntToStr(width) + " x " + IntToStr(height) +
                        " pixels is larger than an RTF picture holds");
    const std::unique_ptr<TGraphic> graphic = FromMetaGraphic(Image.Data);
    TBitmap bitmap(width, height);
    bitmap.SetPixelFormat(TPixelFormat::pf32bit);
    if (graphic && !graphic->GetEmpty())
        bitmap.GetCanvas()->StretchDraw(
            Rect(r.Left - v.Left, r.Top - v.Top, r.Right - v.Left, r.Bottom - v.Top), graphic.get());
    WriteLn("\\pard\\plain\\absw" + IntToStr(Twips(width)) + "\\absh-" + IntToStr(Twips(height)) +
            "\\pvpg\\posy" + IntToStr(Twips(v.Top)) + "\\phpg\\posx" + IntToStr(Twips(v.Left)) +
            "{\\*\\flyanchor2\\flypage" + IntToStr(FPageNumber) + "}{\\pict\\wmetafile8\\picw" +
            IntToStr(PictureUnits(width)) + "\\pich" + IntToStr(PictureUnits(height)) + "\\picbmp\\picbpp8");
    WriteMetafile(Dib8(bitmap), width, height);
    WriteLn("");
    WriteLn("}\\par\\pard");
}

void TKPRichFilter::WriteMetafile(const std::string &Dib, int Width, int Height) {
    // S: the size of the bitmap's file, its 14-byte header and the DIB. In 16-bit words the stretch
    // record is its 14 words of fields and the DIB, the file 36 words more.
    const auto s = static_cast<uint32_t>(14 + Dib.size());
    const std::string h = Hex16(static_cast<uint16_t>(Height));
    const std::string w = Hex16(static_cast<uint16_t>(Width));
    int column = 0;
    WrapWrite("010009000003" + Hex32(s / 2 + 43) + "0000", column);
    WrapWrite(Hex32(s / 2 + 7) + "0000050000000B0200000000050000000C02", column);
    WrapWrite(h, column);
    WrapWrite(w, column);
    WrapWrite("05000000090200000000050000000102FFFFFF000400000007010300", column);
    WrapWrite(Hex32(s / 2 + 7), column);
    WrapWrite("430F2000CC000000", column);
    WrapWrite(h, column);
    WrapWrite(w + "00000000", column);
    WrapWrite(h, column);
    WrapWrite(w + "00000000", column);
    // The bytes in runs that end where a line ends when they are written one by one.
    for (size_t at = 0; at < Dib.size();) {
        const auto count = std::min(Dib.size() - at, static_cast<size_t>((WrapColumn - column) / 2 + 1));
        WrapWrite(Hex(std::string_view(Dib).substr(at, count)), column);
        at += count;
    }
    WrapWrite("030000000000", column);
}

} // namespace kp
