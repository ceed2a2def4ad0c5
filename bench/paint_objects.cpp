// Benchmark: paints one A4 page holding 2,000 mixed drawing objects onto a 96-dpi image, as the
// preview does for every visible page, and reports the objects painted per second for the whole
// page and for each kind on its own.
#include "foundation/KPGraphicSurface.h"
#include "foundation/KPMetaVCL.h"

#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <string>

namespace {

using namespace kp;

// A4 is 210 by 297 mm: 210 / 25.4 * 96 is 793.7 and 297 / 25.4 * 96 is 1122.5, rounded up to whole
// pixels.
constexpr int PageWidth = 794; // A4 at 96 dpi
constexpr int PageHeight = 1123;
constexpr int ObjectCount = 2000;

// Takes three draws from the generator the whole page shares, so one call more or less shifts
// every position, size and colour that follows.
TKPMetaColor RandomColor(std::mt19937 &Random) {
    std::uniform_int_distribution<int> byte(0, 255);
    return MetaColor(uint8_t(byte(Random)), uint8_t(byte(Random)), uint8_t(byte(Random)));
}

// Styles run from 1 to 5 and widths from 0 to 3, so the mix includes pens of width zero.
void SetPen(TKPMetaPen &Pen, std::mt19937 &Random) {
    Pen.SetColor(RandomColor(Random));
    Pen.SetStyle(uint8_t(1 + Random() % 5));
    Pen.SetWidth(int(Random() % 4));
}

// The nine drawing kinds in a fixed rotation, each round of them inside a set-clip and reset-clip
// pair, until the page holds ObjectCount objects.
void FillPage(TKPGraphicSurface &Page, const std::string &Picture) {
    // The fixed seed gives every run the same page, which makes the figures of two runs
    // comparable. The distributions are left to the standard library, so another library may lay
    // the page out differently.
    std::mt19937 random(2024);
    // The margins kept free match the largest bounds made below: left is at most 674 and the width
    // at most 119, ending at 793; top is at most 1063 and the height at most 57, ending at 1120.
    // Both stay on the page.
    std::uniform_int_distribution<int> x(0, PageWidth - 120);
    std::uniform_int_distribution<int> y(0, PageHeight - 60);
    const char *words[] = {"Total", "Invoice 2024-117", "Quantity", "Amount due", "Page {PageNumber}"};
    Page.SetMacro("PageNumber", "1");
    for (int i = 0; i < ObjectCount; ++i) {
        const int left = x(random);
        const int top = y(random);
        const TKPMetaRect bounds =
            MetaRect(left, top, left + 20 + int(random() % 100), top + 8 + int(random() % 50));
        // 2,000 objects are 181 full rounds of eleven and nine objects more, so the last round
        // ends with the pixel: cases 0 to 8 have 182 objects each, the images and the clip resets
        // 181. Each object gets the page in its constructor and the local pointer is then dropped;
        // main takes the objects back from the page through GetObjects.
        switch (i % 11) {
        case 0: {
            auto *obj = new TKPSetClipRectObject(&Page);
            // The clip reaches from a random top to the foot of the page, so objects of the same
            // round that lie higher are cut off or hidden, and the whole-page figure includes such
            // objects.
            obj->BoundsRect = MetaRect(0, top, PageWidth, PageHeight);
            break;
        }
        case 1: {
            auto *obj = new TKPTextObject(&Page);
            obj->BoundsRect = bounds;
            obj->Origin = MetaPoint(left, top);
            obj->Text = words[random() % 5];
            // Here i is 11k + 1, so i % 2 alternates from round to round and i % 3 runs through 1,
            // 0, 2: the two fonts share the texts evenly, and two texts in three get the flags 5.
            obj->Font.SetName(i % 2 ? "Arial" : "Times New Roman");
            obj->Font.SetSize(8 + int(random() % 8));
            obj->Alignment = uint8_t(1 + random() % 4);
            obj->TextFlags = (i % 3) ? 5 : 4;
            obj->Brush.SetStyle(2);
            break;
        }
        case 2: {
            auto *obj = new TKPLineObject(&Page);
            obj->FromPoint = MetaPoint(left, top);
            obj->ToPoint = MetaPoint(bounds.Right, bounds.Bottom);
            obj->BoundsRect = bounds;
            SetPen(obj->Pen, random);
            break;
        }
        case 3: {
            auto *obj = new TKPRectangleObject(&Page);
            obj->BoundsRect = bounds;
            SetPen(obj->Pen, random);
            obj->Brush.SetStyle(uint8_t(1 + random() % 8));
            obj->Brush.SetColor(RandomColor(random));
            break;
        }
        case 4: {
            auto *obj = new TKPFillRectObject(&Page);
            obj->BoundsRect = bounds;
            obj->Brush.SetColor(RandomColor(random));
            break;
        }
        case 5: {
            auto *obj = new TKPEllipseObject(&Page);
            obj->BoundsRect = bounds;
            SetPen(obj->Pen, random);
            obj->Brush.SetColor(RandomColor(random));
            break;
        }
        case 6: {
            auto *obj = new TKPPolygonObject(&Page);
            obj->Points = {MetaPoint(left, top), MetaPoint(bounds.Right, top + 5),
                           MetaPoint(left + 10, bounds.Bottom)};
            // The bounds come from the points themselves, since the triangle does not fill the
            // random rectangle it was built from.
            obj->BoundsRect = GetPointsBounds(obj->Points);
            SetPen(obj->Pen, random);
            break;
        }
        case 7: {
            auto *obj = new TKPPolylineObject(&Page);
            obj->Points = {MetaPoint(left, top), MetaPoint(left + 30, top + 20), MetaPoint(left + 60, top)};
            obj->BoundsRect = GetPointsBounds(obj->Points);
            SetPen(obj->Pen, random);
            break;
        }
        case 8: {
            auto *obj = new TKPPixelObject(&Page);
            obj->BoundsRect = MetaRect(left, top, left + 1, top + 1);
            obj->Color = RandomColor(random);
            break;
        }
        case 9: {
            auto *obj = new TKPImageObject(&Page);
            obj->BoundsRect = bounds;
            obj->Data = Picture;
            break;
        }
        default: {
            auto *obj = new TKPResetClipRectObject(&Page);
            obj->BoundsRect = MetaRect(0, 0, PageWidth, PageHeight);
            break;
        }
        }
    }
}

// A 32 by 32 colour ramp, encoded once; every image object gets the same data. The largest channel
// value is 31 * 8 = 248, which still fits a byte.
std::string SamplePicture() {
    TBitmap bitmap(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            bitmap.GetCanvas()->SetPixel(x, y, RGB(x * 8, y * 8, 128));
    return ToMetaGraphic(&bitmap);
}

double Seconds(std::chrono::steady_clock::time_point Since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Since).count();
}

} // namespace

int main() {
    TKPGraphicSurface page;
    page.Width = PageWidth;
    page.Height = PageHeight;
    FillPage(page, SamplePicture());
    TBitmap image(PageWidth, PageHeight);
    TCanvas &canvas = *image.GetCanvas();

    page.PaintTo(canvas, Rect(0, 0, PageWidth, PageHeight)); // warm-up: fonts resolved once
    int rounds = 0;
    const auto start = std::chrono::steady_clock::now();
    // At least five rounds and at least two seconds: a slow machine still averages over several
    // rounds, and a fast one runs long enough for the clock. The time is checked only between
    // rounds, so the last one overruns the limit and the elapsed time is taken afresh after the
    // loop.
    while (rounds < 5 || Seconds(start) < 2.0) {
        page.PaintTo(canvas, Rect(0, 0, PageWidth, PageHeight));
        ++rounds;
    }
    const double elapsed = Seconds(start);
    const int objects = page.GetObjectCount();
    std::printf(
        "page of %d objects, %d rounds in %.3f s: %.0f objects painted per second (%.2f ms per page)\n",
        objects, rounds, elapsed, objects * rounds / elapsed, 1000.0 * elapsed / rounds);

    // Each kind on its own, unscaled, as the page paints it.
    std::map<std::string, std::vector<TKPGraphicObject *>> byKind;
    // The lists borrow the page's objects, so the page must outlive them and stay unchanged. The
    // clip kinds are left out because they draw nothing themselves and would change what the other
    // kinds can paint.
    for (int i = 0; i < objects; ++i) {
        TKPGraphicObject *obj = page.GetObjects(i);
        if (obj->GetKind() != TKPGraphicKind::gkSetClipRect &&
            obj->GetKind() != TKPGraphicKind::gkResetClipRect)
            byKind[obj->ClassName()].push_back(obj);
    }
    // The map is ordered by class name, so the lines come out in the same order each run. With at
    // least 0.3 s for each of the nine kinds this part takes 2.7 s or more.
    for (const auto &[kind, list] : byKind) {
        int kindRounds = 0;
        const auto kindStart = std::chrono::steady_clock::now();
        while (kindRounds < 5 || Seconds(kindStart) < 0.3) {
            for (TKPGraphicObject *obj : list)
                obj->PaintTo(canvas, 1.0, 1.0, 0, 0);
            ++kindRounds;
        }
        const double kindElapsed = Seconds(kindStart);
        std::printf("  %-24s %5zu objects: %10.0f per second\n", kind.c_str(), list.size(),
                    list.size() * kindRounds / kindElapsed);
    }
    std::fflush(stdout);
    return 0;
}
