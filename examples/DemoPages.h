// The page metafile in the main example: records a small store of three pages (a title, boxes,
// lines and an ellipse), saves it as a page file and paints its first page to a PNG picture.
#pragma once

#include "foundation/KPMetaFile.h"

#include <iostream>
#include <string>

namespace demo {

inline void RecordDemoPage(kp::TKPGraphicSurface &page, int number) {
    page.GetFont()->SetName("Arial");
    page.GetFont()->SetSize(20);
    page.GetFont()->SetStyle({kp::TFontStyle::fsBold});
    page.GetBrush()->SetStyle(kp::TBrushStyle::bsClear);
    page.TextOut(60, 50, "{Title}");
    page.GetFont()->SetSize(10);
    page.GetFont()->SetStyle({});
    page.TextOut(60, 90, "Page " + kp::IntToStr(number) + " of {LastPageNumber}");

    page.GetPen()->SetColor(kp::clNavy);
    page.GetPen()->SetWidth(2);
    page.MoveTo(60, 120);
    page.LineTo(734, 120);

    page.GetBrush()->SetStyle(kp::TBrushStyle::bsSolid);
    for (int i = 0; i < 4; ++i) {
        page.GetBrush()->SetColor(i % 2 ? kp::RGB(220, 230, 245) : kp::RGB(250, 235, 210));
        const int top = 150 + i * 60;
        page.Rectangle(60, top, 734, top + 50);
        page.GetBrush()->SetStyle(kp::TBrushStyle::bsClear);
        page.TextRect(kp::Rect(70, top + 15, 720, top + 35), 70, top + 15,
                      "Row " + kp::IntToStr(i + 1) + " of page " + kp::IntToStr(number));
        page.GetBrush()->SetStyle(kp::TBrushStyle::bsSolid);
    }

    page.GetBrush()->SetColor(kp::clYellow);
    page.GetPen()->SetColor(kp::clMaroon);
    page.Ellipse(300, 420, 500, 560);
    page.GetPen()->SetStyle(kp::TPenStyle::psDash);
    page.MoveTo(60, 600);
    page.LineTo(734, 600);
}

// Writes outDir + "/demo.qdx" and outDir + "/demo-page1.png".
inline void DemoPages(const std::string &outDir) {
    const int pageCount = 3;
    kp::TKPGraphicStorage store;
    store.SetTitle("Page metafile demo");
    store.SetPaperWidth(210);
    store.SetPaperHeight(297);
    store.SetFirstPageNumber(1);
    store.SetLastPageNumber(pageCount);
    for (int i = 1; i <= pageCount; ++i) {
        auto *page = new kp::TKPGraphicSurface;
        page->Width = store.GetWidth();
        page->Height = store.GetHeight();
        RecordDemoPage(*page, i);
        store.Add(page);
    }
    const std::string dir = kp::IncludeTrailingPathDelimiter(outDir);
    store.SaveToFile(dir + "demo" + kp::PageFileExt);

    // Paint what the file holds, as a viewer opening it would.
    kp::TKPGraphicStorage loaded;
    loaded.LoadFromFile(dir + "demo" + kp::PageFileExt);
    kp::TKPGraphicSurface *first = loaded.GetPages(0);
    kp::TBitmap bitmap(loaded.GetOrientedWidth(), loaded.GetOrientedHeight());
    first->PaintTo(*bitmap.GetCanvas(), kp::Rect(0, 0, bitmap.GetWidth(), bitmap.GetHeight()));
    if (!bitmap.SaveToPngFile(dir + "demo-page1.png"))
        throw kp::EInOutError("Cannot write " + dir + "demo-page1.png");
    std::cout << "Page store: " << loaded.GetPageCount() << " pages saved as " << dir << "demo"
              << kp::PageFileExt << ", page 1 painted to " << dir << "demo-page1.png\n";
}

} // namespace demo
