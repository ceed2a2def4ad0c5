// The PDF filter's images. Before a page object is written, every picture the page draws becomes
// an RGB image object of the document unless the same picture was written already: a logo on every
// page costs one image. Pictures are matched by checksum first and then by their bytes, since a
// 16-bit checksum alone lets two different pictures share one image. Pixel data is written as
// uncompressed hexadecimal text.
#include "filters/KPPDFFilter.h"

#include "filters/KPPDFFilterPrivate.h"
#include "foundation/KPMetaVCL.h"
#include "foundation/KPUtils.h"
#include "platform/SysUtils.h"

namespace kp {

void TKPPDFFilter::TWriter::WritePageImages(const TKPGraphicSurface &Page) {
    for (int i = 0; i < Page.GetObjectCount(); ++i) {
        TKPGraphicObject *object = Page.GetObjects(i);
        if (object->GetKind() == TKPGraphicKind::gkImage) {
            auto *image = static_cast<TKPImageObject *>(object);
            image->Tag = ImageNumberOf(image->Data);
        }
    }
}

int TKPPDFFilter::TWriter::ImageNumberOf(const std::string &Data) {
    const uint16_t crc = CRC16(Data);
    for (const auto &file : FImageFiles)
        if (file->Crc == crc && file->Data == Data)
            return file->ImageNumber;
    // "NIL", empty data and pictures without pixels draw nothing: no image, number 0.
    const std::unique_ptr<TGraphic> graphic = FromMetaGraphic(Data);
    if (graphic == nullptr || graphic->GetEmpty() || graphic->GetWidth() <= 0 || graphic->GetHeight() <= 0)
        return 0;
    int number = 0;
    if (const auto *bitmap = dynamic_cast<const TBitmap *>(graphic.get())) {
        number = WriteBitmap(*bitmap);
    } else {
        TBitmap drawn(graphic->GetWidth(), graphic->GetHeight());
        drawn.SetPixelFormat(TPixelFormat::pf32bit);
        drawn.GetCanvas()->Draw(0, 0, graphic.get());
        number = WriteBitmap(drawn);
    }
    FImageFiles.push_back(std::make_unique<TKPImageFile>(TKPImageFile{number, crc, Data}));
    return number;
}

int TKPPDFFilter::TWriter::WriteBitmap(const TBitmap &Bitmap) {
    const int length = AddObj();
    FImageObjects.push_back(BeginObj(0));
    WriteLn("/Type/XObject");
    WriteLn("/Subtype/Image");
    WriteLn("/Width " + IntToStr(Bitmap.GetWidth()));
    WriteLn("/Height " + IntToStr(Bitmap.GetHeight()));
    WriteLn("/ColorSpace/DeviceRGB");
    WriteLn("/BitsPerComponent 8");
    WriteLn("/Length " + PDF_IndirectObjStr(length));
    WriteLn("/Filter [/ASCIIHexDecode]");
    const int64_t start = BeginStream();
    WriteBitmapData(Bitmap);
    WriteLn(">");
    const int64_t end = EndStream();
    BeginShortObj(length);
    WriteLn(IntToStr(end - start));
    EndShortObj();
    return static_cast<int>(FImageObjects.size());
}

void TKPPDFFilter::TWriter::WriteBitmapData(const TBitmap &Bitmap) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string text;
    int column = 0;
    const auto appendByte = [&](uint32_t byte) {
        text += hex[(byte >> 4) & 15];
        text += hex[byte & 15];
    };
    for (int y = 0; y < Bitmap.GetHeight(); ++y) {
        const uint32_t *row = Bitmap.ScanLine(y);
        for (int x = 0; x < Bitmap.GetWidth(); ++x) {
            appendByte(row[x] >> 16);
            appendByte(row[x] >> 8);
            appendByte(row[x]);
            column += 6;
            // Lines run on across rows: 14 pixels, 84 digits, to a line.
            if (column >= 80) {
                text += "\r\n";
                column = 0;
            }
        }
        if (text.size() >= 1 << 16) {
            Write(text);
            text.clear();
        }
    }
    Write(text);
}

} // namespace kp
