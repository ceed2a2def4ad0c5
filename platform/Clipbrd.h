// The system clipboard, for pictures: a bitmap put there can be pasted into other programs, and a
// bitmap there can be read back.
#pragma once

#include "Graphics.h"

namespace kp {

class TClipboard {
public:
    // Puts a copy of the bitmap's pixels on the clipboard.
    void Assign(const TBitmap &Bitmap);
    bool HasBitmap() const;
    // Copies the clipboard's picture into Bitmap; false (Bitmap untouched) when it holds none.
    bool GetBitmap(TBitmap &Bitmap) const;
    void Clear();
};

// The process's clipboard (user-interface thread).
TClipboard *Clipboard();

} // namespace kp
