// A page with every kind of object, the seed of the page harnesses.
#pragma once

#include "FuzzSupport.h"
#include "foundation/KPGraphicSurface.h"
#include "platform/Graphics.h"

#include <cstdint>
#include <string>

namespace kp::fuzz {

inline TKPGraphicSurface *SeedPage(const std::string &Title) {
    auto *page = new TKPGraphicSurface;
    page->Width = 200;
    page->Height = 280;
    page->SetOrientation(1);
    page->SetPaperWidth(210);
    page->SetPaperHeight(297);
    page->Macros.Add("Page=1");
    page->GetFont()->SetName("Arial");
    page->TextOut(10, 10, Title + " {LastPageNumber}");
    page->TextRectEx(Rect(10, 30, 100, 50), 10, 30, "Clipped", 3, 1, tfTextRect);
    page->GetPen()->SetWidth(2);
    page->MoveTo(10, 60);
    page->LineTo(150, 60);
    page->Rectangle(10, 70, 50, 90);
    page->Ellipse(60, 70, 100, 90);
    page->FillRect(Rect(110, 70, 130, 90));
    page->SetPixels(5, 5, clGreen);
    page->Polygon({Point(10, 100), Point(30, 120), Point(10, 120)}, 2);
    page->Polyline({Point(40, 100), Point(60, 120), Point(80, 100)}, 2);
    page->SetClipRect(Rect(0, 130, 100, 200));
    TBitmap bitmap(3, 2);
    bitmap.GetCanvas()->SetPixel(1, 1, clBlue);
    page->StretchDraw(Rect(0, 130, 30, 150), &bitmap);
    page->ResetClipRect();
    return page;
}

// Reads a store or a page from the fuzzer's bytes; false when the reader refused them.
template <typename T> bool LoadFrom(const uint8_t *Data, size_t Size, T &Target) {
    try {
        TStringStream input(Bytes(Data, Size));
        Target.LoadFromStream(input);
        return true;
    } catch (const Exception &) {
        return false;
    }
}

// Paints a page onto a small bitmap. Pictures are decoded when painted: a damaged one raises there.
inline void PaintTolerantly(TKPGraphicSurface &Page, int Size) {
    TBitmap bitmap(Size, Size);
    try {
        Page.PaintTo(*bitmap.GetCanvas(), Rect(0, 0, Size, Size));
    } catch (const EInvalidGraphic &) {
    }
}

} // namespace kp::fuzz
