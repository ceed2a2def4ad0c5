// The page viewer over a store of small pages: navigation by page number, zoom factors and the
// box layout, the painting of a box (compared, pixel by pixel, with the page's own painting),
// selection of a control's objects, text search, copying a page, and the store's lifetime.
#include "preview/KPPreview.h"

#include "foundation/KPConsts.h"
#include "platform/Clipbrd.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace kp {
namespace {

const TColor Grey = RGB(128, 128, 128);
const TColor Silver = RGB(192, 192, 192);

// A bitmap row stores red in the third byte, while TColor has it in the lowest, so the channels
// are taken apart and put together again: 0x00FF0000 in the row becomes clRed. X and Y must lie
// inside the bitmap.
TColor PixelAt(const TBitmap &Bitmap, int X, int Y) {
    const uint32_t p = Bitmap.ScanLine(Y)[X];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

// A page of Width x Height pixels with a filled rectangle (its own group) and the given texts
// (one group each).
TKPGraphicSurface *MakePage(int Width, int Height, const std::vector<std::string> &Texts = {}) {
    // The caller gets a raw pointer and hands it to a store. The rectangle is object 0 and the
    // texts follow as 1, 2 and so on, which the search test relies on.
    auto *page = new TKPGraphicSurface;
    page->Width = Width;
    page->Height = Height;
    NewGroupId();
    page->GetBrush()->SetColor(clRed);
    page->FillRect(Rect(10, 10, 60, 40));
    int y = 50;
    for (const std::string &text : Texts) {
        // Objects drawn after this call share the new group, so calling it before each text keeps
        // every text apart from the others.
        NewGroupId();
        page->TextOut(10, y, text);
        // The texts start at 50, below the rectangle, and go down in steps of 20: three texts
        // stand at 50, 70 and 90.
        y += 20;
    }
    return page;
}

class KPPreviewTest : public testing::Test {
protected:
    void SetUp() override { LoadEnglishStrings(); }
    // A store of Count pages of 200 x 300, numbered from 1.
    TKPGraphicStorage *Store(int Count) {
        auto *store = new TKPGraphicStorage(&FOwner);
        for (int i = 0; i < Count; ++i)
            store->Add(MakePage(200, 300, {"Page " + IntToStr(i + 1)}));
        store->SetFirstPageNumber(1);
        store->SetLastPageNumber(Count);
        return store;
    }
    // A box is 7 pixels wider and higher than its page, so the default width of 807 fits a page of
    // 800 exactly. There is no owner or parent; the unique_ptr alone frees the viewer.
    std::unique_ptr<TKPPreview> Viewer(int Width = 807, int Height = 400) {
        auto viewer = std::unique_ptr<TKPPreview>(Create<TKPPreview>(nullptr));
        viewer->SetBounds(0, 0, Width, Height);
        return viewer;
    }

    // Owns the stores. Viewers are locals of the tests and are gone before this member is
    // destroyed.
    TComponent FOwner{nullptr};
};

TEST_F(KPPreviewTest, WithoutPagesNothingMoves) {
    const auto viewer = Viewer();
    EXPECT_EQ(viewer->GetZoomFactor(), 100);
    // Without a current page the index is -1 and the page number 0, one below the first valid
    // value of each.
    EXPECT_EQ(viewer->GetPageIndex(), -1);
    EXPECT_EQ(viewer->GetPageNumber(), 0);
    EXPECT_FALSE(viewer->GetMultipleMode());
    EXPECT_FALSE(viewer->GetEditing());
    EXPECT_TRUE(viewer->GetBox(0)->GetVisible());
    // The three boxes exist from the start, but only the first shows outside multiple mode. Index
    // 3 is past the last box and throws.
    EXPECT_FALSE(viewer->GetBox(1)->GetVisible());
    EXPECT_THROW(viewer->GetBox(3), EListError);
    int views = 0;
    // Counts only real changes of view, so calls that find no page to go to must leave it at 0.
    viewer->OnChangeView = [&](TObject *) { ++views; };
    viewer->NextPage();
    viewer->LastPage();
    viewer->SetPageIndex(0);
    viewer->RealignBoxes();
    EXPECT_EQ(viewer->GetPageIndex(), -1);
    EXPECT_EQ(views, 0);
    // With no page there is no paper size to divide by, and each fitted factor falls back to 100.
    EXPECT_EQ(viewer->GetZoomFactorFullWidth(), 100);
    EXPECT_EQ(viewer->GetZoomFactorFullPage(), 100);
    EXPECT_EQ(viewer->GetZoomFactorMultiplePages(), 100);
    EXPECT_FALSE(viewer->FindText("Page", false, false, false));
    EXPECT_EQ(viewer->GetBox(0)->GetPage(), nullptr);
}

TEST_F(KPPreviewTest, AnEmptyStoreHasNoPaperToDivideBy) {
    const auto viewer = Viewer();
    viewer->SetPages(Store(0));
    EXPECT_EQ(viewer->GetZoomFactorFullWidth(), 100);
    EXPECT_EQ(viewer->GetZoomFactorFullPage(), 100);
    EXPECT_EQ(viewer->GetZoomFactorMultiplePages(), 100);
    EXPECT_EQ(viewer->GetPageIndex(), -1);
}

TEST_F(KPPreviewTest, ZoomFactorsFitTheViewersSize) {
    auto *store = new TKPGraphicStorage(&FOwner);
    store->Add(MakePage(800, 600));
    const auto viewer = Viewer(807, 400);
    viewer->SetPages(store);
    EXPECT_EQ(viewer->GetZoomFactorFullWidth(), 100);
    // The viewer's height of 400 less the 7 pixels of frame and shadow leaves 393 for a page of
    // 600, about 65.5 percent before rounding.
    EXPECT_EQ(viewer->GetZoomFactorFullPage(), Round(393 * 100.0 / 600));
    viewer->SetMultipleMode(true);
    // The smaller of two limits wins: three pages across give 33.3, rounded to 33, while the
    // height would allow about 66.
    EXPECT_EQ(viewer->GetZoomFactorMultiplePages(),
              std::min(Round(800 / 3.0 * 100 / 800), Round(393 * 100.0 / 600)));

    // Factors below 10 are ignored, not raised to 10: the viewer keeps the 100 it had.
    for (const double ignored : {9.9, 0.0, -50.0}) {
        viewer->SetZoomFactor(ignored);
        EXPECT_EQ(viewer->GetZoomFactor(), 100);
    }
    // 10 itself is allowed, so the lower limit is inclusive, and 5000 is taken unchanged.
    for (const double taken : {10.0, 5000.0}) {
        viewer->SetZoomFactor(taken);
        EXPECT_EQ(viewer->GetZoomFactor(), taken);
    }
    viewer->ZoomFullWidth();
    EXPECT_FALSE(viewer->GetMultipleMode());
    EXPECT_EQ(viewer->GetZoomFactor(), 100);
}

TEST_F(KPPreviewTest, BoxesAreCentredSideBySide) {
    auto *store = Store(3);
    store->Add(MakePage(300, 200)); // a landscape page keeps its own shape
    store->SetLastPageNumber(4);
    const auto viewer = Viewer(1000, 400);
    int views = 0;
    viewer->OnChangeView = [&](TObject *) { ++views; };
    viewer->SetPages(store);
    EXPECT_GT(views, 0);
    EXPECT_EQ(viewer->GetPageIndex(), 0);
    EXPECT_EQ(viewer->GetPageNumber(), 1);
    // One page of 207 x 307 in the middle.
    EXPECT_EQ(viewer->GetBox(0)->GetBoundsRect(), Bounds((1000 - 207) / 2, (400 - 307) / 2, 207, 307));
    viewer->SetZoomFactor(50);
    viewer->SetMultipleMode(true);
    viewer->SetPageNumber(2); // pages 2, 3 and 4
    // Only the page is scaled by the zoom; the 7 pixels for frame and shadow stay the same at
    // every factor.
    const int w = 100 + 7, h = 150 + 7, wl = 150 + 7, hl = 100 + 7;
    // The three boxes are centred as one row: 107 + 107 + 157 makes 371, which leaves 629 and puts
    // x at 314.
    const int x = (1000 - (2 * w + wl)) / 2;
    const int y = (400 - h) / 2;
    EXPECT_EQ(viewer->GetBox(0)->GetBoundsRect(), Bounds(x, y, w, h));
    EXPECT_EQ(viewer->GetBox(1)->GetBoundsRect(), Bounds(x + w, y, w, h));
    // The row is as high as its tallest box, here 157. The landscape box is 107 high and is moved
    // down by half the difference, 25 pixels.
    EXPECT_EQ(viewer->GetBox(2)->GetBoundsRect(), Bounds(x + 2 * w, y + (h - hl) / 2, wl, hl));
}

TEST_F(KPPreviewTest, PagingInMultipleModeMovesByThree) {
    const auto viewer = Viewer();
    viewer->SetPages(Store(7));
    viewer->ZoomMultiplePages();
    EXPECT_TRUE(viewer->GetMultipleMode());
    EXPECT_TRUE(viewer->GetBox(2)->GetVisible());
    viewer->NextPage();
    EXPECT_EQ(viewer->GetPageNumber(), 4);
    viewer->LastPage();
    // The last page is shown in the third box, not the first: with 7 pages the row starts at 5 and
    // holds 5, 6 and 7.
    EXPECT_EQ(viewer->GetPageNumber(), 5);
    EXPECT_EQ(viewer->GetBox(2)->GetPage()->IndexInStorage, 6);
    viewer->NextPage();
    // From page 5 a step of three would lead to 8, so it stops at 7, the last page, which then
    // stands in the first box.
    EXPECT_EQ(viewer->GetPageNumber(), 7); // the last page number caps it
    // Going back is a plain step of three from 7, so it reaches 4 and not the 5 that LastPage had
    // chosen.
    viewer->PriorPage();
    EXPECT_EQ(viewer->GetPageNumber(), 4);
    viewer->FirstPage();
    EXPECT_EQ(viewer->GetPageNumber(), 1);

    // Hooked up only now, so the paging above does not count. At the first page, PriorPage and
    // both invalid indexes must change nothing and report nothing.
    int views = 0;
    viewer->OnChangeView = [&](TObject *) { ++views; };
    viewer->PriorPage();
    viewer->SetPageIndex(7); // beyond the store
    viewer->SetPageIndex(-1);
    EXPECT_EQ(viewer->GetPageIndex(), 0);
    EXPECT_EQ(views, 0);
}

TEST_F(KPPreviewTest, ABoxBeyondTheStoreIsGreyWithACross) {
    const auto viewer = Viewer();
    viewer->SetPages(Store(2));
    viewer->SetMultipleMode(true);
    viewer->RealignBoxes();
    TKPPreviewBox *third = viewer->GetBox(2);
    // The store has pages 0 and 1, so the third box has none, yet it stays visible and is painted
    // as a placeholder.
    EXPECT_EQ(third->GetPage(), nullptr);
    EXPECT_EQ(third->GetWidth(), 207); // the store's paper: its first page
    EXPECT_EQ(third->GetHeight(), 307);
    const TBitmap *pixels = third->PaintWindow();
    // This point lies away from both diagonals, so it shows the plain background of the
    // placeholder.
    EXPECT_EQ(PixelAt(*pixels, 50, 20), Grey);
    EXPECT_EQ(PixelAt(*pixels, 100, 150), Silver); // the cross meets in the middle
    EXPECT_EQ(PixelAt(*pixels, 0, 0), Silver);     // the frame
}

// A box is opaque: every pixel it owns is painted, the corners beside the offset shadow and the
// edge past it in the viewer's colour, whatever the bitmap held before.
TEST_F(KPPreviewTest, ABoxPaintsEveryPixelItClaims) {
    const auto viewer = Viewer();
    viewer->SetPages(Store(1));
    viewer->RealignBoxes();
    TKPPreviewBox *box = viewer->GetBox(0);
    const int w = box->GetWidth();
    const int h = box->GetHeight();
    TCanvas *canvas = box->GetCanvas();
    // Fills the box's own bitmap with a colour that nothing in the box uses. Any lime pixel found
    // after painting is one the box left out.
    canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
    canvas->GetBrush()->SetColor(clLime);
    canvas->FillRect(Rect(0, 0, w, h));
    const TBitmap *pixels = box->PaintWindow();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_NE(PixelAt(*pixels, x, y), clLime) << x << "," << y;
    // For a box of 207 x 307 these are the corner at the right above the shadow, the corner at the
    // bottom left of it, the outermost corner, and the right edge beyond the shadow.
    const TPoint margins[] = {{w - 3, 2}, {2, h - 3}, {w - 1, h - 1}, {w - 1, h / 2}};
    for (const TPoint &p : margins)
        EXPECT_EQ(PixelAt(*pixels, p.X, p.Y), ColorToRGB(viewer->GetColor())) << p.X << "," << p.Y;
    EXPECT_EQ(PixelAt(*pixels, w - 4, h / 2), Grey); // the shadow
}

TEST_F(KPPreviewTest, ABoxPaintsItsPageAsThePageItselfDoes) {
    const auto viewer = Viewer();
    viewer->SetPages(Store(1));
    viewer->SetZoomFactor(150);
    TKPPreviewBox *box = viewer->GetBox(0);
    const TBitmap *painted = box->PaintWindow();
    const int w = box->GetWidth(), h = box->GetHeight();
    ASSERT_EQ(w, 307);
    // The page alone, painted into the same rectangle.
    TBitmap expected(w, h);
    // The box lays its page on white, so the comparison bitmap needs the same ground before the
    // page is painted onto it.
    expected.GetCanvas()->GetBrush()->SetColor(clWhite);
    expected.GetCanvas()->FillRect(Rect(0, 0, w, h));
    // Leaves out the one-pixel frame at the left and top, and the frame and shadow at the right
    // and bottom. Only the page itself is compared.
    const TRect inner = Rect(1, 1, w - 8, h - 8);
    box->GetPage()->PaintTo(*expected.GetCanvas(), inner);
    // Differences are summed and checked once, so a wrong painting gives one failure with a count
    // and not thousands of messages.
    int differences = 0;
    for (int y = inner.Top; y < inner.Bottom; ++y)
        for (int x = inner.Left; x < inner.Right; ++x)
            differences += PixelAt(*painted, x, y) != PixelAt(expected, x, y);
    EXPECT_EQ(differences, 0);
    // At 150 percent the rectangle from 10 to 60 across and 10 to 40 down covers about 15 to 90
    // and 15 to 60, so this point is well inside it.
    EXPECT_EQ(PixelAt(*painted, 20, 20), clRed);
    // Frame silver (black once the viewer is active), shadows grey, corners outside them the box's.
    EXPECT_EQ(PixelAt(*painted, 0, 100), Silver);
    EXPECT_EQ(PixelAt(*painted, w - 3, 100), Grey);
    EXPECT_EQ(PixelAt(*painted, 100, h - 3), Grey);
    viewer->SetActive(true);
    EXPECT_EQ(PixelAt(*box->PaintWindow(), 0, 100), clBlack);
}

TEST_F(KPPreviewTest, APartOfABoxPaintsAsTheWholeDoes) {
    const auto viewer = Viewer();
    viewer->SetPages(Store(1));
    viewer->SetZoomFactor(150);
    TKPPreviewBox *box = viewer->GetBox(0);
    TBitmap whole;
    // Keeps a copy of the full painting, so it stays unchanged when the box paints again below.
    whole.Assign(box->PaintWindow());
    const TRect part = Rect(5, 20, 120, 90);
    const TBitmap *painted = box->PaintArea(part);
    ASSERT_EQ(painted->GetWidth(), part.Width());
    ASSERT_EQ(painted->GetHeight(), part.Height());
    int differences = 0;
    // The partial bitmap starts at the corner of the part, so the box's point (5, 20) is its point
    // (0, 0); that is why Left and Top are subtracted.
    for (int y = part.Top; y < part.Bottom; ++y)
        for (int x = part.Left; x < part.Right; ++x)
            differences += PixelAt(*painted, x - part.Left, y - part.Top) != PixelAt(whole, x, y);
    EXPECT_EQ(differences, 0);

    // At any zoom only the part asked for is made: a corner of a box as large as a side can be.
    viewer->SetZoomFactor(1e12);
    EXPECT_EQ(box->GetWidth(), std::numeric_limits<int>::max());
    const TBitmap *corner = box->PaintArea(Rect(0, 0, 50, 50));
    EXPECT_EQ(corner->GetWidth(), 50);
    EXPECT_EQ(PixelAt(*corner, 0, 10), Silver);
}

TEST_F(KPPreviewTest, DoubleClicksZoomOntoAPage) {
    const auto viewer = Viewer();
    viewer->SetPages(Store(5));
    viewer->ZoomMultiplePages();
    // In multiple mode a double click picks the clicked page: the second box holds page 2, which
    // is then shown alone at full width.
    viewer->GetBox(1)->DblClick();
    EXPECT_FALSE(viewer->GetMultipleMode());
    EXPECT_EQ(viewer->GetPageNumber(), 2);
    EXPECT_EQ(viewer->GetZoomFactor(), viewer->GetZoomFactorFullWidth());
    // The double click also works the other way, and page 2 remains the first page shown instead
    // of going back to page 1.
    viewer->GetBox(0)->DblClick();
    EXPECT_TRUE(viewer->GetMultipleMode());
    EXPECT_EQ(viewer->GetPageNumber(), 2);
}

TEST_F(KPPreviewTest, EditingSelectsTheSmallestObjectAndMarksItsGroup) {
    auto *store = new TKPGraphicStorage(&FOwner);
    auto *page = new TKPGraphicSurface;
    page->Width = 200;
    page->Height = 300;
    NewGroupId();
    // The objects get the indexes 0, 1 and 2 in drawing order; the checks below use them.
    page->Rectangle(0, 0, 150, 150);     // a big frame
    page->Rectangle(100, 100, 140, 140); // and a smaller one in the same group
    NewGroupId();
    page->Rectangle(20, 20, 60, 60); // alone in its group
    store->Add(page);
    const auto viewer = Viewer(400, 400);
    viewer->SetPages(store);
    TKPPreviewBox *box = viewer->GetBox(0);
    box->MouseDown(TMouseButton::mbLeft, {}, 30, 30);
    EXPECT_EQ(box->GetSelectedIndex(), -1); // not editing
    viewer->SetEditing(true);
    box->MouseDown(TMouseButton::mbLeft, {}, 30, 30);
    // The point (30, 30) lies in the big frame and in the 40 x 40 rectangle, and the smaller one,
    // object 2, wins.
    EXPECT_EQ(box->GetSelectedIndex(), 2);
    EXPECT_EQ(box->ObjectAt(120, 120)->BoundsRect, MetaRect(100, 100, 140, 140));
    const TBitmap *one = box->PaintWindow();
    EXPECT_EQ(PixelAt(*one, 40, 20), clBlack); // a black handle at the top middle

    box->MouseDown(TMouseButton::mbLeft, {}, 120, 120);
    EXPECT_EQ(box->GetSelectedIndex(), 1);
    const TBitmap *two = box->PaintWindow();
    // Selecting object 1 marks object 0 too, because they share a group: (0, 0) is a corner of the
    // big frame and (120, 100) the top middle of the small one. An object alone in its group has
    // black handles instead.
    EXPECT_EQ(PixelAt(*two, 0, 0), Silver); // handles of both objects, silver
    EXPECT_EQ(PixelAt(*two, 120, 100), Silver);
    EXPECT_EQ(PixelAt(*two, 122, 100 - 3), clWhite); // the handle's white edge
    // Leaving edit mode also drops the selection, so no handles remain on the page.
    viewer->SetEditing(false);
    EXPECT_EQ(box->GetSelectedIndex(), -1);
}

TEST_F(KPPreviewTest, SearchFindsTheNextTextWhateverItsCase) {
    auto *store = new TKPGraphicStorage(&FOwner);
    store->Add(MakePage(200, 300, {"Intro", "total CITY", "City hall"}));
    store->Add(MakePage(200, 300, {"nothing"}));
    store->Add(MakePage(200, 300, {"Capital city"}));
    store->SetFirstPageNumber(1);
    store->SetLastPageNumber(3);
    const auto viewer = Viewer();
    viewer->SetPages(store);
    // The rectangle is object 0, the texts follow it.
    EXPECT_TRUE(viewer->FindText("city", false, false, false));
    EXPECT_EQ(viewer->GetLastMatchPage(), 0);
    EXPECT_EQ(viewer->GetLastMatchObject(), 2);
    // The same search goes on after the last match: object 2 is followed by "City hall", object 3,
    // on the same page.
    EXPECT_TRUE(viewer->FindText("city", false, false, false));
    EXPECT_EQ(viewer->GetLastMatchObject(), 3);
    // The second page has no match and is skipped, so the viewer moves straight to index 2.
    EXPECT_TRUE(viewer->FindText("city", false, false, false));
    EXPECT_EQ(viewer->GetPageIndex(), 2);
    EXPECT_EQ(viewer->GetLastMatchObject(), 1);
    // The search does not start again from the first page. When nothing more is found, the viewer
    // stays where it is.
    EXPECT_FALSE(viewer->FindText("city", false, false, false));
    EXPECT_EQ(viewer->GetPageIndex(), 2);
    // Backward: the objects before the match, then the pages before.
    EXPECT_TRUE(viewer->FindText("CITY", false, true, true));
    EXPECT_EQ(viewer->GetPageIndex(), 0);
    EXPECT_EQ(viewer->GetLastMatchObject(), 2);
    // An empty text counts as not found, although it could be said to occur in every string.
    EXPECT_FALSE(viewer->FindText("", false, false, false));
    EXPECT_FALSE(viewer->FindText("hall", false, true, true)); // before "total CITY": nothing
}

TEST_F(KPPreviewTest, TheMatchIsMarked) {
    auto *store = new TKPGraphicStorage(&FOwner);
    store->Add(MakePage(200, 300, {"Straße"}));
    const auto viewer = Viewer();
    viewer->SetPages(store);
    TBitmap before;
    // Copied before the search, so the picture without the mark is still there to compare with.
    before.Assign(viewer->GetBox(0)->PaintWindow());
    // The locale's upper case: "straße" finds the text whatever the case mapping of "ß" gives.
    ASSERT_TRUE(viewer->FindText("straße", false, false, false));
    EXPECT_TRUE(viewer->GetMatchShown());
    const TBitmap *after = viewer->GetBox(0)->PaintWindow();
    // Object 0 is the red rectangle; the text is object 1.
    const TKPMetaRect b = viewer->GetBox(0)->GetPage()->GetObjects(1)->BoundsRect;
    // The mark reaches beyond the text's bounds, so a point 3 pixels to the left of them must
    // change. Only the change is checked, not the colour.
    EXPECT_NE(PixelAt(*after, b.Left - 3, b.Top + 2), PixelAt(before, b.Left - 3, b.Top + 2));
}

TEST_F(KPPreviewTest, CopyPutsThePageOnTheClipboardAtFullSize) {
    const auto viewer = Viewer();
    viewer->SetPages(Store(1));
    // Half size is set on purpose: a copy made from the screen would be 100 x 150, while the
    // clipboard must receive the page's own 200 x 300.
    viewer->SetZoomFactor(50);
    viewer->SetMultipleMode(true);
    viewer->RealignBoxes();
    TPopupMenu *menu = dynamic_cast<TPopupMenu *>(viewer->GetBox(0)->GetPopupMenu());
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->GetItems()->Count(), 1);
    TMenuItem *copy = menu->GetItems()->GetItem(0);
    EXPECT_EQ(copy->GetCaption(), LS_CopyStr);
    EXPECT_EQ(ShortCutToText(copy->GetShortCut()), "Ctrl+C");

    // The clipboard is shared with other tests, so an old bitmap has to go before checking that
    // nothing is copied.
    Clipboard()->Clear();
    // The menu item learns which box it acts on from the popup component, which a real right click
    // would set. Here the test sets it by hand.
    menu->SetPopupComponent(viewer->GetBox(1)); // an empty box: nothing
    copy->Click();
    EXPECT_FALSE(Clipboard()->HasBitmap());
    menu->SetPopupComponent(viewer->GetBox(0));
    copy->Click();
    TBitmap pasted;
    ASSERT_TRUE(Clipboard()->GetBitmap(pasted));
    EXPECT_EQ(pasted.GetWidth(), 200);
    EXPECT_EQ(pasted.GetHeight(), 300);
    EXPECT_EQ(PixelAt(pasted, 20, 20), clRed);
}

TEST_F(KPPreviewTest, TheStoresLifetime) {
    // An ownerless store goes with the last viewer that links it.
    auto *store = new TKPGraphicStorage(nullptr);
    store->Add(MakePage(200, 300));
    auto first = Viewer();
    auto second = Viewer();
    first->SetPages(store);
    second->SetPages(store);
    // Each viewer showing the store counts as one link, and the count decides when a store without
    // an owner is freed.
    EXPECT_EQ(store->GetLinkCount(), 2);
    first.reset();
    EXPECT_EQ(store->GetLinkCount(), 1);
    // This was the last link, so `store` points to freed memory from here on and must not be used
    // again.
    second.reset(); // frees the store: the leak checker sees it

    // A store its owner frees leaves the viewer.
    auto *owned = Store(2);
    const auto viewer = Viewer();
    viewer->SetPages(owned);
    // Here the store goes first, while the viewer still shows it. The viewer has to let go of the
    // store and of the page in its box.
    delete owned;
    EXPECT_EQ(viewer->GetPages(), nullptr);
    EXPECT_EQ(viewer->GetBox(0)->GetPage(), nullptr);
    // Neither paging nor painting may touch the deleted pages; it is enough that both calls
    // return.
    viewer->NextPage();
    viewer->GetBox(0)->PaintWindow();
}

TEST_F(KPPreviewTest, ScrollingMovesTheBoxes) {
    const auto viewer = Viewer(300, 200);
    viewer->SetPages(Store(1));
    viewer->SetZoomFactor(400); // 807 x 1207
    TKPPreviewBox *box = viewer->GetBox(0);
    EXPECT_EQ(box->GetTop(), 0);
    EXPECT_TRUE(viewer->GetVertScrollBar()->IsScrollBarVisible());
    // A single scroll step is 10 pixels, and the box moves up as the view goes down.
    viewer->ScrollDown();
    EXPECT_EQ(box->GetTop(), -10);
    // Despite its name, the step is the viewer's full height: from -10 another 200 pixels lead to
    // -210.
    viewer->HalfPageDown();
    EXPECT_EQ(box->GetTop(), -210);
    viewer->PageBottom();
    EXPECT_EQ(viewer->GetVertScrollBar()->GetPosition(), viewer->GetVertScrollBar()->MaxPosition());
    // At the end of the range the lower edge of the box meets the lower edge of the client area,
    // with no gap below it.
    EXPECT_EQ(box->GetTop() + box->GetHeight(), viewer->ClientHeight());
    viewer->PageTop();
    EXPECT_EQ(box->GetTop(), 0);
    viewer->PageRight();
    EXPECT_EQ(box->GetLeft() + box->GetWidth(), viewer->ClientWidth());
    const int right = box->GetLeft();
    viewer->ScrollLeft();
    EXPECT_EQ(box->GetLeft(), right + 10);
    viewer->HalfPageLeft(); // the whole width
    EXPECT_EQ(box->GetLeft(), right + 10 + 300);
    // Less than the 300 pixels of a full step is left, so the position stops at 0 and no gap opens
    // at the left.
    viewer->HalfPageLeft();
    EXPECT_EQ(box->GetLeft(), 0); // held at the start
    // A new page index starts at the top left.
    viewer->PageBottom();
    viewer->SetZoomFactor(401);
    EXPECT_LT(box->GetTop(), 0); // a zoom keeps the scroll position
}

TEST_F(KPPreviewTest, AClickOnABoxEntersTheViewer) {
    const auto viewer = Viewer();
    viewer->SetPages(Store(1));
    int enters = 0;
    // The sender must be the viewer even when a box inside it was clicked, since a window uses it
    // to tell which viewer was entered.
    viewer->OnEnter = [&](TObject *Sender) {
        EXPECT_EQ(Sender, viewer.get());
        ++enters;
    };
    viewer->GetBox(0)->Click();
    viewer->Click();
    EXPECT_EQ(enters, 2);
}

TEST_F(KPPreviewTest, TheViewerShowsInAWindow) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 500, 400);
    // The form owns the viewer and frees it, so there is no unique_ptr here. Owner and parent are
    // separate things: without SetParent the viewer would not appear in the form.
    auto *viewer = Create<TKPPreview>(&form);
    viewer->SetParent(&form);
    viewer->SetBounds(0, 0, 480, 380);
    viewer->SetPages(Store(3));
    form.Show();
    // Showing the form creates the handles for the viewer and for the boxes inside it, which the
    // tests without a window never need.
    EXPECT_TRUE(viewer->HandleAllocated());
    EXPECT_TRUE(viewer->GetBox(0)->HandleAllocated());
    viewer->ZoomMultiplePages();
    // At 300 percent even one box is 607 pixels wide, more than the viewer's 480, so the
    // horizontal scroll bar has to appear.
    viewer->SetZoomFactor(300);
    Application()->ProcessMessages();
    EXPECT_TRUE(viewer->GetHorzScrollBar()->IsScrollBarVisible());
    viewer->GetBox(0)->Repaint();
}

} // namespace
} // namespace kp
