// Fuzzes the picture readers. The first input byte picks the reader, the rest is its data:
// 0 TBitmap::LoadFromStream (BMP), 1 TIcon::LoadFromStream (ICO), 2 FromMetaGraphic (tagged
// picture data), 3 HexToGraphic (hex of a picture's form-file data). A picture that loads is
// drawn onto a small bitmap.
//
//     cmake --build build-fuzz --target fuzz_pictures   (configured with -DKP_FUZZ=ON)
//     mkdir -p build-fuzz/corpus/pictures
//     KP_FUZZ_WRITE_SEEDS=build-fuzz/corpus/pictures build-fuzz/fuzz_pictures
//     build-fuzz/fuzz_pictures build-fuzz/corpus/pictures -max_total_time=300 \
//         -rss_limit_mb=2048 -timeout=10
#include "FuzzSupport.h"

#include "foundation/KPMetaVCL.h"
#include "foundation/KPUtils.h"
#include "platform/Graphics.h"

#include <cstdio>
#include <memory>
#include <unistd.h>

using namespace kp;

namespace {

enum TPictureReader : char { rdBitmap, rdIcon, rdMeta, rdHex };

std::string Le(uint32_t Value, int Bytes) {
    std::string s;
    for (int i = 0; i < Bytes; ++i)
        s.push_back(static_cast<char>(Value >> (8 * i)));
    return s;
}

std::string Hex(const std::string &Data) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char c : Data) {
        hex.push_back(digits[c >> 4]);
        hex.push_back(digits[c & 15]);
    }
    return hex;
}

// A 2x2 32-bit icon in the DIB layout: the header's height counts the image and its mask.
std::string DibIcon() {
    std::string image = Le(40, 4) + Le(2, 4) + Le(4, 4) + Le(1, 2) + Le(32, 2) + std::string(24, '\0');
    for (uint32_t pixel : {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0x80FFFFFFu})
        image += Le(pixel, 4);
    image += std::string(8, '\0'); // the AND mask, rows padded to 32 bits
    return Le(0, 2) + Le(1, 2) + Le(1, 2) + std::string("\x02\x02\x00\x00", 4) + Le(1, 2) + Le(32, 2) +
           Le(static_cast<uint32_t>(image.size()), 4) + Le(22, 4) + image;
}

// An icon holding a PNG image, as newer icons do.
std::string PngIcon(const TBitmap &Bitmap) {
    const std::string name = "/tmp/kp-fuzz-seed-" + std::to_string(getpid()) + ".png";
    if (!Bitmap.SaveToPngFile(name))
        return {};
    TFileStream file(name, TFileMode::fmOpenRead);
    const std::string png = file.ReadBytes(file.GetSize());
    unlink(name.c_str());
    return Le(0, 2) + Le(1, 2) + Le(1, 2) + std::string("\x03\x02\x00\x00", 4) + Le(1, 2) + Le(32, 2) +
           Le(static_cast<uint32_t>(png.size()), 4) + Le(22, 4) + png;
}

std::string Saved(const TGraphic &Graphic) {
    TMemoryStream stream;
    Graphic.SaveToStream(stream);
    return stream.Data();
}

std::string PictureData(const TGraphic &Graphic) {
    TPicture picture;
    picture.SetGraphic(&Graphic);
    TMemoryStream stream;
    picture.WriteData(stream);
    return stream.Data();
}

std::vector<std::string> Seeds() {
    TBitmap bitmap(3, 2);
    bitmap.GetCanvas()->SetPixel(2, 1, clRed);
    TIcon icon;
    TStringStream iconFile(DibIcon());
    icon.LoadFromStream(iconFile);
    const std::string bmp = Saved(bitmap);
    return {
        char(rdBitmap) + bmp,
        char(rdIcon) + DibIcon(),
        char(rdIcon) + PngIcon(bitmap),
        char(rdMeta) + ToMetaGraphic(&bitmap),
        char(rdMeta) + ToMetaGraphic(&icon),
        char(rdHex) + Hex(PictureData(bitmap)),
        char(rdHex) + Hex(PictureData(icon)),
    };
}

std::unique_ptr<TGraphic> Read(TPictureReader Reader, const std::string &Data) {
    TStringStream stream(Data);
    switch (Reader) {
    case rdBitmap: {
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->LoadFromStream(stream);
        return bitmap;
    }
    case rdIcon: {
        auto icon = std::make_unique<TIcon>();
        icon->LoadFromStream(stream);
        return icon;
    }
    case rdMeta:
        return FromMetaGraphic(Data);
    case rdHex:
        return HexToGraphic(Data);
    }
    return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::UseOffscreenPlatform();
    fuzz::WriteSeedsIfAsked(Seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
    if (Size == 0 || Data[0] > rdHex)
        return 0;
    std::unique_ptr<TGraphic> graphic;
    try {
        graphic = Read(static_cast<TPictureReader>(Data[0]), fuzz::Bytes(Data + 1, Size - 1));
    } catch (const Exception &) {
        return 0;
    }
    if (!graphic)
        return 0;
    TBitmap canvas(8, 8);
    graphic->Draw(*canvas.GetCanvas(), Rect(0, 0, 8, 8));
    return 0;
}
