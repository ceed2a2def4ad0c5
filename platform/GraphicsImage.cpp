// Bitmaps, icons and pictures of the platform graphics. A bitmap is a QImage of 32-bit pixels
// streamed as a Windows BMP file; an icon keeps the bytes of its ICO file so that saving gives
// back exactly what was loaded, and decodes them only for drawing. Picture data come from page
// files and form files written elsewhere, so every length read from a stream is checked against
// what the stream holds before anything is allocated.
#include "GraphicsQt.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace kp {

namespace {

// The two sizes together, 54 bytes, are the least a BMP stream must hold before LoadFromStream
// reads any field.
constexpr int BmpFileHeaderSize = 14;
constexpr int BmpInfoHeaderSize = 40;
constexpr int BmpV4HeaderSize = 108; // with colour masks, the alpha mask among them
constexpr int IcoHeaderSize = 6;
constexpr int IcoEntrySize = 16;

// Being noreturn, this and IconInvalid work as guards: the code after a failed check is not
// reached.
[[noreturn]] void BitmapInvalid() {
    throw EInvalidGraphic("Bitmap image is not valid");
}
[[noreturn]] void IconInvalid() {
    throw EInvalidGraphic("Icon image is not valid");
}

// Built byte by byte, so neither the host's byte order nor the alignment of p matters. The caller
// guarantees four readable bytes; 28 00 00 00 (hex) gives 40.
uint32_t ReadLE32(const unsigned char *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t ReadLE16(const unsigned char *p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

void PutLE32(std::string &out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutLE16(std::string &out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

// Never negative: a position past the end counts as nothing left, so the callers' length checks
// fail as they do on a short stream.
int64_t Remaining(TStream &stream) {
    return std::max<int64_t>(0, stream.GetSize() - stream.GetPosition());
}

// fromRawData does not copy, so bytes must stay alive until the read is done; the returned image
// has its own pixels. Content detection is off, which makes the format binding: data of another
// kind give a null image, which callers must test for.
QImage DecodeImage(const std::string &bytes, const char *format) {
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    QImage image = reader.read();
    return image;
}

// Uncompressed pixel rows must all be there: a cut file would otherwise load with rows missing.
bool PixelsPresent(const std::string &bytes) {
    // Needs the first 34 bytes of the file; LoadFromStream has read 54 by then. The fields sit
    // after the 14-byte file header, so the width, 4 bytes into the info header, is at 18.
    const auto *h = reinterpret_cast<const unsigned char *>(bytes.data());
    const int64_t offset = ReadLE32(h + 10);
    const int64_t width = static_cast<int32_t>(ReadLE32(h + 18));
    const int64_t height = static_cast<int32_t>(ReadLE32(h + 22));
    const int bitCount = ReadLE16(h + 28);
    const uint32_t compression = ReadLE32(h + 30);
    // Past this test the subtraction that gives the available bytes cannot go negative.
    if (offset > static_cast<int64_t>(bytes.size()) || width < 0)
        return false;
    if (compression != 0 && compression != 3)
        return true; // run-length data: the decoder checks it
    // Rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits make 72 bits, (72 + 31) / 32 =
    // 3 words, so 12 bytes.
    const int64_t rowBytes = (width * bitCount + 31) / 32 * 4;
    // A negative height marks rows stored top-down. It was widened to 64 bits first, so negating
    // even the smallest 32-bit value does not overflow.
    const int64_t rows = height < 0 ? -height : height;
    // Divided, not multiplied: the header's sizes may be as large as a damaged file makes them.
    const int64_t available = static_cast<int64_t>(bytes.size()) - offset;
    // The zero test comes first because it guards the division: a bit count of 0 gives rows of 0
    // bytes.
    return rowBytes == 0 || rows <= available / rowBytes;
}

// A decoded picture as a bitmap keeps it: 32-bit pixels, with alpha only when some pixel is
// transparent and some is not (writers that leave the alpha bytes 0 mean no alpha).
QImage StoredImage(const QImage &decoded) {
    if (!decoded.hasAlphaChannel())
        return decoded.convertToFormat(QImage::Format_RGB32);
    const QImage image = decoded.convertToFormat(QImage::Format_ARGB32);
    // Here opaque means any alpha other than 0, so a picture whose alpha is 128 throughout sets
    // opaque but not clear and is stored without alpha.
    bool opaque = false;
    bool clear = false;
    // The scan ends with the first row after which both kinds have been seen; a picture of one
    // kind is read to its end.
    for (int y = 0; y < image.height() && !(opaque && clear); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            (qAlpha(row[x]) == 0 ? clear : opaque) = true;
    }
    return opaque && clear ? image : image.convertToFormat(QImage::Format_RGB32);
}

// An empty size gives the null image, which is how a bitmap represents being empty. A null image
// for a real size means that the allocation failed, and that throws instead. The fill is needed
// because a new QImage has undefined pixels.
QImage NewWhiteImage(int width, int height) {
    if (width <= 0 || height <= 0)
        return QImage();
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        throw EOutOfResources("Out of system resources");
    image.fill(Qt::white);
    return image;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TGraphic

void TGraphic::SetTransparent(bool value) {
    // Setting the value it already has raises no OnChange.
    if (FTransparent == value)
        return;
    FTransparent = value;
    Changed();
}

void TGraphic::Changed() {
    if (OnChange)
        OnChange(this);
}

void TGraphic::LoadFromFile(const std::string &fileName) {
    TFileStream stream(fileName, TFileMode::fmOpenRead);
    LoadFromStream(stream);
}

void TGraphic::SaveToFile(const std::string &fileName) const {
    TFileStream stream(fileName, TFileMode::fmCreate);
    SaveToStream(stream);
}

// ---------------------------------------------------------------------------------------------
// TBitmap

struct TBitmap::Impl {
    // Null while the bitmap is empty. Loading, sizing and assigning here leave 32-bit pixels,
    // RGB32 or ARGB32, which ScanLine relies on when it hands rows out as uint32_t.
    QImage Image;
    // Made by the first GetCanvas. As the later member it is destroyed before Image.
    std::unique_ptr<TCanvas> Canvas;
};

TBitmap::TBitmap() : FImpl(std::make_unique<Impl>()) {}

// Delegating creates FImpl first; SetSize already reads the current size through it.
TBitmap::TBitmap(int width, int height) : TBitmap() {
    SetSize(width, height);
}

// Defined here, where Impl is a complete type, as destroying it requires.
TBitmap::~TBitmap() = default;

// Pixels changed through this pointer raise no OnChange; whoever writes them must see to the
// notification, as TPicture does by calling SetOwned afterwards.
QImage *TBitmap::Image() {
    return &FImpl->Image;
}
const QImage *TBitmap::Image() const {
    return &FImpl->Image;
}

// Null for a row outside the bitmap. The non-const scanLine first detaches pixels shared with
// another QImage, so writing does not show in copies. A row pointer does not outlive a new size,
// load or assignment, since these replace the image.
uint32_t *TBitmap::ScanLine(int row) {
    if (row < 0 || row >= GetHeight())
        return nullptr;
    return reinterpret_cast<uint32_t *>(FImpl->Image.scanLine(row));
}

const uint32_t *TBitmap::ScanLine(int row) const {
    if (row < 0 || row >= GetHeight())
        return nullptr;
    return reinterpret_cast<const uint32_t *>(FImpl->Image.constScanLine(row));
}

int TBitmap::GetWidth() const {
    return FImpl->Image.width();
}
int TBitmap::GetHeight() const {
    return FImpl->Image.height();
}
bool TBitmap::GetEmpty() const {
    return FImpl->Image.isNull();
}

void TBitmap::SetWidth(int value) {
    SetSize(value, GetHeight());
}
void TBitmap::SetHeight(int value) {
    SetSize(GetWidth(), value);
}

// Keeps the overlapping top left part and leaves the rest white: 10 x 10 made 20 x 5 keeps 10 x 5
// pixels, with white to their right. Negative sizes count as 0, and a 0 on either side empties the
// bitmap. The new image is RGB32, so a resized bitmap has no alpha channel.
void TBitmap::SetSize(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == GetWidth() && height == GetHeight())
        return;
    QImage image = NewWhiteImage(width, height);
    if (!image.isNull() && !FImpl->Image.isNull()) {
        QPainter p(&image);
        // Source mode replaces the white pixels instead of blending the old picture with them.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, FImpl->Image);
    }
    FImpl->Image = std::move(image);
    Changed();
}

// The canvas belongs to the bitmap and refers back to it, so the returned pointer must not be used
// after the bitmap is gone.
TCanvas *TBitmap::GetCanvas() {
    if (!FImpl->Canvas) {
        FImpl->Canvas = std::make_unique<TCanvas>();
        FImpl->Canvas->AttachBitmap(this);
    }
    return FImpl->Canvas.get();
}

void TBitmap::Assign(TPersistent *Source) {
    if (Source == this)
        return;
    // Empties the pixels but leaves the transparency settings as they were.
    if (!Source) {
        FImpl->Image = QImage();
        Changed();
        return;
    }
    // Must be tested before TGraphic, which a bitmap also is: the general branch would redraw the
    // picture and carry over neither the transparency settings nor the pixel format.
    if (auto *other = dynamic_cast<TBitmap *>(Source)) {
        // A deep copy, so that the two bitmaps share no pixel memory.
        FImpl->Image = other->FImpl->Image.copy();
        FTransparent = other->FTransparent;
        FTransparentMode = other->FTransparentMode;
        FTransparentColor = other->FTransparentColor;
        FPixelFormat = other->FPixelFormat;
        Changed();
        return;
    }
    if (auto *graphic = dynamic_cast<TGraphic *>(Source)) {
        // Another graphic, such as an icon, is painted on white at its own size; what it leaves
        // unpainted stays white.
        FImpl->Image = NewWhiteImage(graphic->GetWidth(), graphic->GetHeight());
        if (!FImpl->Image.isNull())
            GetCanvas()->Draw(0, 0, graphic);
        Changed();
        return;
    }
    TGraphic::Assign(Source);
}

// clDefault in the field means that no colour is set. The bottom left pixel then decides, read at
// each call, so painting over that pixel changes the transparent colour.
TColor TBitmap::GetTransparentColor() const {
    if (FTransparentColor != clDefault)
        return FTransparentColor;
    if (GetEmpty())
        return clDefault;
    return FromQRgb(FImpl->Image.pixel(0, GetHeight() - 1));
}

void TBitmap::SetTransparentColor(TColor value) {
    if (FTransparentColor == value)
        return;
    FTransparentColor = value;
    // Keeps mode and colour in step: clDefault goes with automatic, a real colour with fixed.
    FTransparentMode = value == clDefault ? TTransparentMode::tmAuto : TTransparentMode::tmFixed;
    Changed();
}

void TBitmap::SetTransparentMode(TTransparentMode value) {
    if (FTransparentMode == value)
        return;
    FTransparentMode = value;
    if (value == TTransparentMode::tmAuto)
        FTransparentColor = clDefault;
    else
        FTransparentColor = GetTransparentColor();
    Changed();
}

void TBitmap::SetTransparent(bool value) {
    TGraphic::SetTransparent(value);
}

QImage TransparentImage(const TBitmap &bitmap) {
    const QImage &image = *bitmap.Image();
    if (!bitmap.GetTransparent() || image.isNull())
        return image;
    // Alpha is masked off here and in the comparison below: rgb() gives an alpha of 255, while a
    // stored pixel may have another. The remaining 24 bits must match exactly.
    const QRgb key = ToQColor(bitmap.GetTransparentColor()).rgb() & 0xFFFFFFu;
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            if ((row[x] & 0xFFFFFFu) == key)
                row[x] = 0;
        }
    }
    return out;
}

// The image format is the one record of whether there is alpha; SaveToStream picks its header by
// it.
bool TBitmap::GetAlphaChannel() const {
    return FImpl->Image.format() == QImage::Format_ARGB32;
}

// Moves the colour key into the alpha channel. Matching pixels keep their colour with alpha 0 and
// the others get alpha 255: with key FF00FF, FFFF00FF becomes 00FF00FF and FF102030 stays as it
// is.
void TBitmap::TransparencyToAlpha() {
    if (!FTransparent || GetEmpty())
        return;
    const QRgb key = ToQColor(GetTransparentColor()).rgb() & 0xFFFFFFu;
    QImage out = FImpl->Image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            row[x] = (row[x] & 0xFFFFFFu) == key ? (row[x] & 0xFFFFFFu) : (row[x] | 0xFF000000u);
    }
    FImpl->Image = std::move(out);
    // The alpha now carries the transparency, so the colour key is switched off. The field is set
    // directly, which leaves a single OnChange for the whole step.
    FTransparent = false;
    Changed();
}

void TBitmap::Draw(TCanvas &canvas, const TRect &rect) const {
    DrawImage(canvas, rect, TransparentImage(*this));
}

// Builds the whole file in memory and writes it in one call. A 2 x 2 bitmap without alpha takes 14
// + 40 + 16 = 70 bytes. An empty bitmap gives the headers alone, with sizes of 0, which
// LoadFromStream reads back as empty.
void TBitmap::SaveToStream(TStream &stream) const {
    const int w = GetWidth();
    const int h = GetHeight();
    const uint32_t pixelBytes = static_cast<uint32_t>(w) * static_cast<uint32_t>(h) * 4u;
    const bool alpha = GetAlphaChannel();
    const uint32_t infoSize = alpha ? BmpV4HeaderSize : BmpInfoHeaderSize;
    std::string out;
    out.reserve(BmpFileHeaderSize + infoSize + pixelBytes);
    out += "BM";
    PutLE32(out, BmpFileHeaderSize + infoSize + pixelBytes);
    PutLE32(out, 0);
    // Where the pixels start: 54 without alpha, 122 with it.
    PutLE32(out, BmpFileHeaderSize + infoSize);
    PutLE32(out, infoSize);
    PutLE32(out, static_cast<uint32_t>(w));
    PutLE32(out, static_cast<uint32_t>(h)); // positive: rows bottom-up
    // One colour plane, then 32 bits per pixel.
    PutLE16(out, 1);
    PutLE16(out, 32);
    PutLE32(out, alpha ? 3 : 0); // bit fields with alpha, else uncompressed
    PutLE32(out, pixelBytes);
    PutLE32(out, 3780); // 96 dots per inch in dots per metre
    PutLE32(out, 3780);
    // Both palette counts are 0, as 32-bit pixels use no palette.
    PutLE32(out, 0);
    PutLE32(out, 0);
    if (alpha) {
        // Red, green, blue, alpha: the order the header prescribes. The masks describe the
        // little-endian pixel whose bytes are written below as blue, green, red, alpha.
        for (uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u})
            PutLE32(out, mask);
        PutLE32(out, 0x73524742u);    // colour space "sRGB"
        out.append(36 + 3 * 4, '\0'); // end points and gamma, unused for sRGB
    }
    const QImage &image = FImpl->Image;
    // Rows go out last first, to match the positive height. They need no padding, since 4 bytes a
    // pixel always end on a multiple of 4.
    for (int y = h - 1; y >= 0; --y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            out.push_back(static_cast<char>(qBlue(row[x])));
            out.push_back(static_cast<char>(qGreen(row[x])));
            out.push_back(static_cast<char>(qRed(row[x])));
            out.push_back(static_cast<char>(alpha ? qAlpha(row[x]) : 0));
        }
    }
    stream.WriteBytes(out);
}

// Replaces the picture only after all checks have passed, so a stream that throws leaves the
// bitmap as it was. Reading ends where the file size says, and data that follow stay in the
// stream.
void TBitmap::LoadFromStream(TStream &stream) {
    const int64_t available = Remaining(stream);
    if (available < BmpFileHeaderSize + BmpInfoHeaderSize)
        BitmapInvalid();
    std::string header = stream.ReadBytes(BmpFileHeaderSize + BmpInfoHeaderSize);
    const auto *h = reinterpret_cast<const unsigned char *>(header.data());
    if (h[0] != 'B' || h[1] != 'M')
        BitmapInvalid();
    // Some writers leave the file size 0 or wrong; the rest of the stream is the file then.
    int64_t fileSize = ReadLE32(h + 2);
    if (fileSize < BmpFileHeaderSize + BmpInfoHeaderSize || fileSize > available)
        fileSize = available;
    std::string bytes = header + stream.ReadBytes(fileSize - static_cast<int64_t>(header.size()));
    const int32_t width = static_cast<int32_t>(ReadLE32(h + 18));
    const int32_t height = static_cast<int32_t>(ReadLE32(h + 22));
    // A size of 0 is an empty bitmap, not an error. This must come before decoding, where a null
    // image counts as invalid.
    if (width == 0 || height == 0) {
        FImpl->Image = QImage();
        Changed();
        return;
    }
    if (!PixelsPresent(bytes))
        BitmapInvalid();
    const QImage image = DecodeImage(bytes, "BMP");
    if (image.isNull())
        BitmapInvalid();
    FImpl->Image = StoredImage(image);
    Changed();
}

// The file is first saved to memory because its length is written in front of it; ReadData needs
// that length to find the end.
void TBitmap::WriteData(TStream &stream) const {
    TMemoryStream bmp;
    SaveToStream(bmp);
    stream.WriteValue<int32_t>(static_cast<int32_t>(bmp.GetSize()));
    stream.WriteBytes(bmp.Data());
}

void TBitmap::ReadData(TStream &stream) {
    if (Remaining(stream) < 4)
        BitmapInvalid();
    const int32_t size = stream.ReadValue<int32_t>();
    if (size < 0 || size > Remaining(stream))
        BitmapInvalid();
    // The block gets a stream of its own. If the file size inside it is wrong, LoadFromStream
    // falls back to the end of the block and cannot run into the data after it.
    TStringStream block(stream.ReadBytes(size));
    LoadFromStream(block);
}

// ---------------------------------------------------------------------------------------------
// TIcon

TIcon::TIcon() = default;
TIcon::~TIcon() = default;

// Null while the icon is empty.
const QImage *TIcon::Image() const {
    return FImage.get();
}
int TIcon::GetWidth() const {
    return FImage ? FImage->width() : 0;
}
int TIcon::GetHeight() const {
    return FImage ? FImage->height() : 0;
}
bool TIcon::GetEmpty() const {
    return !FImage;
}

// Takes over icons only; null empties the icon, and any other source is left to the base class.
void TIcon::Assign(TPersistent *Source) {
    if (Source == this)
        return;
    if (!Source) {
        FData.clear();
        FImage.reset();
        Changed();
        return;
    }
    auto *other = dynamic_cast<TIcon *>(Source);
    if (!other) {
        TGraphic::Assign(Source);
        return;
    }
    FData = other->FData;
    FImage = other->FImage ? std::make_unique<QImage>(*other->FImage) : nullptr;
    Changed();
}

void TIcon::Draw(TCanvas &canvas, const TRect &rect) const {
    if (FImage)
        DrawImage(canvas, rect, *FImage);
}

void TIcon::LoadFromStream(TStream &stream) {
    const int64_t available = Remaining(stream);
    if (available < IcoHeaderSize)
        IconInvalid();
    const int64_t start = stream.GetPosition();
    std::string header = stream.ReadBytes(IcoHeaderSize);
    const auto *h = reinterpret_cast<const unsigned char *>(header.data());
    const int count = ReadLE16(h + 4);
    // An ICO file starts with a 0 word and then the type, 1 for icons; a file without images is
    // refused too.
    if (ReadLE16(h) != 0 || ReadLE16(h + 2) != 1 || count == 0)
        IconInvalid();
    // At most 65535 entries of 16 bytes, so this stays small. With two entries the directory ends
    // at 6 + 32 = 38.
    const int64_t directoryEnd = IcoHeaderSize + int64_t(count) * IcoEntrySize;
    if (directoryEnd > available)
        IconInvalid();
    std::string directory = stream.ReadBytes(directoryEnd - IcoHeaderSize);
    // The file ends where its last image ends.
    int64_t end = directoryEnd;
    for (int i = 0; i < count; ++i) {
        const auto *e = reinterpret_cast<const unsigned char *>(directory.data()) + i * IcoEntrySize;
        // Size and offset of one image, the offset counted from the start of the icon. Held in 64
        // bits, their sum cannot overflow in the check below.
        const int64_t size = ReadLE32(e + 8);
        const int64_t offset = ReadLE32(e + 12);
        if (offset < directoryEnd || size == 0 || offset + size > available)
            IconInvalid();
        // The maximum, because images need not be stored in directory order: with 50 bytes at 138
        // listed before 100 bytes at 38, the end is still 188.
        end = std::max(end, offset + size);
    }
    std::string bytes = header + directory + stream.ReadBytes(end - directoryEnd);
    QImage image = DecodeImage(bytes, "ICO");
    if (image.isNull()) {
        // After a failed decode the stream stands where the icon began.
        stream.SetPosition(start);
        IconInvalid();
    }
    // Stored only now, after decoding, so that bytes and image always belong together and a failed
    // load keeps the former icon.
    FData = std::move(bytes);
    FImage = std::make_unique<QImage>(image.convertToFormat(QImage::Format_ARGB32));
    Changed();
}

// Writes the loaded bytes unchanged; an icon without data throws rather than writing nothing.
void TIcon::SaveToStream(TStream &stream) const {
    if (FData.empty())
        IconInvalid();
    stream.WriteBytes(FData);
}

// ---------------------------------------------------------------------------------------------
// TPicture

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::Changed() {
    if (OnChange)
        OnChange(this);
}

// The one place where the graphic is replaced. The former graphic is destroyed, so pointers got
// from GetBitmap or GetIcon end here; null empties the picture.
void TPicture::SetOwned(std::unique_ptr<TGraphic> graphic) {
    FGraphic = std::move(graphic);
    // Passes changes of the graphic on as changes of the picture. It replaces any handler the
    // graphic had and captures this, so the picture must stay at its address while it owns the
    // graphic.
    if (FGraphic)
        FGraphic->OnChange = [this](TObject *) { Changed(); };
    Changed();
}

// Stores a copy; the caller keeps its own graphic.
void TPicture::SetGraphic(const TGraphic *value) {
    if (!value) {
        SetOwned(nullptr);
        return;
    }
    if (value == FGraphic.get())
        return;
    // NewInstance gives an object of the same class, so an icon stays an icon. The copy has no
    // link to the picture until SetOwned, so filling it does not raise the picture's OnChange.
    std::unique_ptr<TGraphic> copy(value->NewInstance());
    copy->Assign(const_cast<TGraphic *>(value));
    // TIcon::Assign does not take over the transparent flag, so it is set here.
    copy->SetTransparent(value->GetTransparent());
    SetOwned(std::move(copy));
}

void TPicture::Assign(TPersistent *Source) {
    if (Source == this)
        return;
    if (!Source) {
        SetOwned(nullptr);
        return;
    }
    if (auto *picture = dynamic_cast<TPicture *>(Source)) {
        SetGraphic(picture->GetGraphic());
        return;
    }
    if (auto *graphic = dynamic_cast<TGraphic *>(Source)) {
        SetGraphic(graphic);
        return;
    }
    TPersistent::Assign(Source);
}

// Asking for a bitmap has an effect: if the picture holds anything else, or nothing, that is
// replaced by an empty bitmap and OnChange is raised. The picture owns the result.
TBitmap *TPicture::GetBitmap() {
    if (auto *bitmap = dynamic_cast<TBitmap *>(FGraphic.get()))
        return bitmap;
    SetOwned(std::make_unique<TBitmap>());
    return static_cast<TBitmap *>(FGraphic.get());
}

// Works as GetBitmap does: a bitmap held until now is discarded.
TIcon *TPicture::GetIcon() {
    if (auto *icon = dynamic_cast<TIcon *>(FGraphic.get()))
        return icon;
    SetOwned(std::make_unique<TIcon>());
    return static_cast<TIcon *>(FGraphic.get());
}

int TPicture::GetWidth() const {
    return FGraphic ? FGraphic->GetWidth() : 0;
}
int TPicture::GetHeight() const {
    return FGraphic ? FGraphic->GetHeight() : 0;
}

void TPicture::LoadFromFile(const std::string &fileName) {
    // The extension alone chooses the loader, in any letter case. Icons and BMP files go through
    // their own classes, which keep the ICO bytes and the BMP alpha; other formats are decoded by
    // Qt into a bitmap without alpha.
    const std::string ext = LowerCase(ExtractFileExt(fileName));
    if (ext == ".ico" || ext == ".bmp") {
        std::unique_ptr<TGraphic> graphic;
        if (ext == ".ico")
            graphic = std::make_unique<TIcon>();
        else
            graphic = std::make_unique<TBitmap>();
        // Loaded before SetOwned, so a file that throws leaves the present picture in place.
        graphic->LoadFromFile(fileName);
        SetOwned(std::move(graphic));
        return;
    }
    // Qt lists its formats without the dot, so ".png" becomes "png". The empty case is kept apart
    // because substr(1) throws on an empty string.
    const QByteArray format = QByteArray::fromStdString(ext.empty() ? std::string() : ext.substr(1));
    if (ext.empty() || !QImageReader::supportedImageFormats().contains(format))
        throw EInvalidGraphic("Unknown picture file extension (" + ext + ")");
    TMemoryStream file;
    file.LoadFromFile(fileName);
    const QImage image = DecodeImage(file.Data(), format.constData());
    if (image.isNull())
        throw EInvalidGraphic("Bitmap image is not valid");
    auto bitmap = std::make_unique<TBitmap>();
    *bitmap->Image() = image.convertToFormat(QImage::Format_RGB32);
    SetOwned(std::move(bitmap));
}

void TPicture::LoadFromBytes(const std::string &bytes) {
    auto bitmap = std::make_unique<TBitmap>();
    // With no file name to go by, the first two bytes decide: "BM" goes to the bitmap's own
    // loader, anything else to Qt, which finds the format from the content.
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
        TStringStream stream(bytes);
        bitmap->LoadFromStream(stream); // checked for cut pixel rows
    } else {
        QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setDecideFormatFromContent(true);
        const QImage image = reader.read();
        if (image.isNull())
            throw EInvalidGraphic("Bitmap image is not valid");
        *bitmap->Image() = image.convertToFormat(QImage::Format_RGB32);
    }
    SetOwned(std::move(bitmap));
}

// An empty picture creates no file.
void TPicture::SaveToFile(const std::string &fileName) const {
    if (FGraphic)
        FGraphic->SaveToFile(fileName);
}

namespace {

// These names go into the stream and must match, apart from letter case, those ReadData knows. A
// graphic of another class gives an empty name.
std::string GraphicClassName(const TGraphic *graphic) {
    if (dynamic_cast<const TBitmap *>(graphic))
        return "TBitmap";
    if (dynamic_cast<const TIcon *>(graphic))
        return "TIcon";
    return {};
}

} // namespace

// Writes a length byte, the class name and then the graphic's own data: 7, "TBitmap", the block
// from TBitmap::WriteData. With an empty name the single byte 0 is all, which reads back as an
// empty picture.
void TPicture::WriteData(TStream &stream) const {
    const std::string name = GraphicClassName(FGraphic.get());
    stream.WriteValue<uint8_t>(static_cast<uint8_t>(name.size()));
    stream.WriteBytes(name);
    if (!name.empty())
        FGraphic->WriteData(stream);
}

void TPicture::ReadData(TStream &stream) {
    if (Remaining(stream) < 1)
        throw EReadError("Stream read error");
    const int length = stream.ReadValue<uint8_t>();
    // Upper case makes the comparison below independent of how the writer spelled the class name.
    const std::string name = UpperCase(stream.ReadBytes(length));
    std::unique_ptr<TGraphic> graphic;
    if (name == "TBITMAP")
        graphic = std::make_unique<TBitmap>();
    else if (name == "TICON")
        graphic = std::make_unique<TIcon>();
    else if (!name.empty())
        throw EInvalidGraphic("Unknown picture class " + name);
    if (graphic)
        graphic->ReadData(stream);
    // Reached only when the graphic has been read completely; an exception before this keeps the
    // old picture. A name of length 0 arrives here as null and empties it.
    SetOwned(std::move(graphic));
}

} // namespace kp
