// The clipboard over QClipboard.
#include "Clipbrd.h"

#include "GraphicsQt.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <cstring>

namespace kp {

void TClipboard::Assign(const TBitmap &Bitmap) {
    // QGuiApplication hands out its clipboard only once an application object exists, so this call
    // precedes each access.
    EnsureGuiApplication();
    QGuiApplication::clipboard()->setImage(*Bitmap.Image());
}

bool TClipboard::HasBitmap() const {
    EnsureGuiApplication();
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasImage();
}

bool TClipboard::GetBitmap(TBitmap &Bitmap) const {
    if (!HasBitmap())
        return false;
    // Fixes the pixel size at four bytes, which the row copy below counts on: a 10-pixel row is 40
    // bytes. Rows are copied singly because the two images may pad their lines differently.
    const QImage image = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_ARGB32);
    Bitmap.SetSize(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(Bitmap.ScanLine(y), image.constScanLine(y), size_t(image.width()) * 4);
    return true;
}

void TClipboard::Clear() {
    EnsureGuiApplication();
    QGuiApplication::clipboard()->clear();
}

TClipboard *Clipboard() {
    static TClipboard clipboard;
    return &clipboard;
}

} // namespace kp
