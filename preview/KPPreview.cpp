// The page viewer and its page boxes.
#include "preview/KPPreview.h"

#include "foundation/KPConsts.h"
#include "platform/Clipbrd.h"
#include "platform/SysUtils.h"
#include "platform/TypInfo.h"

#include <algorithm>
#include <array>

namespace kp {

namespace {

// A box's frame (2 pixels) and drop shadow (5).
constexpr int FrameAndShadow = 7;
constexpr int ShadowWidth = 5;
const TColor Grey = RGB(128, 128, 128);
const TColor Silver = RGB(192, 192, 192);

int Nearest(double Value) {
    return Round(Value);
}

// Sets all four pen properties each time, because the canvas keeps what earlier painting left on
// it.
void SolidPen(TCanvas &Canvas, int Width, TPenMode Mode, TColor Color) {
    TPen &pen = *Canvas.GetPen();
    pen.SetStyle(TPenStyle::psSolid);
    pen.SetWidth(Width);
    pen.SetMode(Mode);
    pen.SetColor(Color);
}

// Sets the style as well as the colour: PaintMatch leaves the brush clear, and a clear brush would
// fill nothing in the next painting.
void SolidBrush(TCanvas &Canvas, TColor Color) {
    Canvas.GetBrush()->SetStyle(TBrushStyle::bsSolid);
    Canvas.GetBrush()->SetColor(Color);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TKPPreviewBox

TKPPreviewBox::TKPPreviewBox(TKPPreview *Viewer) : TPaintedControl(nullptr), FViewer(Viewer) {
    ControlStyleRef().Include(TControlStyleItem::csOpaque);
    SetBounds(0, 0, 1, 1);
    SetParent(Viewer);
}

TKPPreviewBox::~TKPPreviewBox() {
    BeforeDestruction();
}

// The position in the viewer's list decides which page the box shows. A box not yet in the list
// gets the list's size, which during the viewer's constructor is the index it is about to take.
int TKPPreviewBox::GetBoxIndex() const {
    const auto &boxes = FViewer->FBoxes;
    return static_cast<int>(std::find(boxes.begin(), boxes.end(), this) - boxes.begin());
}

// The first box shows the viewer's current page and the following boxes the pages after it.
// Callers must expect null, which Paint shows as a crossed-out box.
TKPGraphicSurface *TKPPreviewBox::GetPage() {
    if (!FViewer->FPages)
        return nullptr;
    return FViewer->FetchPage(FViewer->FPageIndex + GetBoxIndex());
}

// Turns a page coordinate into a box pixel: at a zoom of 50, 200 becomes 100. UndoZoom goes the
// other way, and both round, so a round trip can be off by a little.
int TKPPreviewBox::DoZoom(int V) const {
    return Nearest(V * FViewer->FZoomFactor / 100);
}

int TKPPreviewBox::UndoZoom(int V) const {
    return Nearest(V / (FViewer->FZoomFactor / 100));
}

// Finds the smallest object under a point in page coordinates, edges included, so that an object
// inside a larger one can be hit. Where a 200 by 100 frame surrounds a 50 by 20 text, the areas
// 20000 and 1000 pick the text. Among equal areas the lowest index wins; -1 means nothing was hit.
int TKPPreviewBox::ObjectIndexAt(TKPGraphicSurface &Page, int X, int Y) const {
    int best = -1;
    int64_t bestArea = 0;
    for (int i = 0; i < Page.GetObjectCount(); ++i) {
        const TKPMetaRect &r = Page.GetObjects(i)->BoundsRect;
        if (X < r.Left || X > r.Right || Y < r.Top || Y > r.Bottom)
            continue;
        // The product is taken in 64 bits, as the area of large bounds may not fit an int.
        const int64_t area = int64_t(r.Right - r.Left) * (r.Bottom - r.Top);
        if (best < 0 || area < bestArea) {
            best = i;
            bestArea = area;
        }
    }
    return best;
}

TKPGraphicObject *TKPPreviewBox::ObjectAt(int X, int Y) {
    TKPGraphicSurface *page = GetPage();
    if (!page)
        return nullptr;
    const int index = ObjectIndexAt(*page, X, Y);
    return index < 0 ? nullptr : page->GetObjects(index);
}

void TKPPreviewBox::ClearSelection() {
    FSelectedPage = -1;
    FSelectedIndex = -1;
}

void TKPPreviewBox::Click() {
    TPaintedControl::Click();
    FViewer->DoEnter();
}

// Passes on the number of the page in this box, not its index, so in multiple mode the zoom lands
// on the page that was clicked.
void TKPPreviewBox::DblClick() {
    TPaintedControl::DblClick();
    FViewer->ZoomPage(GetBoxIndex() + FViewer->GetPageNumber());
}

// Selects only while the viewer is in editing mode. The mouse position comes in box pixels and is
// brought back to page units before the lookup. A click on empty paper stores -1 for both page and
// object, which removes the selection.
void TKPPreviewBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TPaintedControl::MouseDown(Button, Shift, X, Y);
    if (!FViewer->FEditing)
        return;
    TKPGraphicSurface *page = GetPage();
    const int index = page ? ObjectIndexAt(*page, UndoZoom(X), UndoZoom(Y)) : -1;
    // The selection remembers the page's place in the store rather than the box, so after paging
    // the handles are not drawn on another page that happens to have an object with the same
    // index.
    const int pageIndex = index < 0 ? -1 : page->IndexInStorage;
    if (index == FSelectedIndex && pageIndex == FSelectedPage)
        return;
    FSelectedPage = pageIndex;
    FSelectedIndex = index;
    Invalidate();
}

void TKPPreviewBox::Paint() {
    TCanvas &canvas = *GetCanvas();
    TKPGraphicSurface *page = GetPage();
    // The box is opaque: around the frame and its offset shadow shows the viewer's own colour.
    SolidBrush(canvas, FViewer->GetColor());
    canvas.FillRect(Rect(GetWidth() - FrameAndShadow, 0, GetWidth(), GetHeight()));
    canvas.FillRect(Rect(0, GetHeight() - FrameAndShadow, GetWidth(), GetHeight()));
    SolidBrush(canvas, page ? clWhite : Grey);
    SolidPen(canvas, 1, TPenMode::pmCopy, FViewer->FActive ? clBlack : Silver);

    // The paper leaves 7 pixels free at the right and bottom. For a box of 107 by 107 the frame is
    // 0,0 to 100,100, the right shadow 100,5 to 105,105 and the bottom one 5,100 to 100,105, so
    // the shadows meet at the corner without overlapping.
    TRect r = Rect(0, 0, GetWidth() - FrameAndShadow, GetHeight() - FrameAndShadow);
    const TRect rightShadow =
        Rect(r.Right, r.Top + ShadowWidth, r.Right + ShadowWidth, r.Bottom + ShadowWidth);
    const TRect bottomShadow = Rect(r.Left + ShadowWidth, r.Bottom, r.Right, r.Bottom + ShadowWidth);
    canvas.Rectangle(r);
    // The content stays one pixel inside, so it does not cover the frame line.
    r = Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
    if (page) {
        page->PaintTo(canvas, r);
    } else {
        canvas.MoveTo(r.Left, r.Top);
        canvas.LineTo(r.Right, r.Bottom);
        canvas.MoveTo(r.Left, r.Bottom);
        canvas.LineTo(r.Right, r.Top);
    }
    // The shadows are drawn after the page content, and the selection and match marks after both,
    // so the marks stay on top.
    SolidBrush(canvas, Grey);
    canvas.FillRect(rightShadow);
    canvas.FillRect(bottomShadow);
    if (!page)
        return;
    PaintSelection(canvas, *page);
    PaintMatch(canvas, *page);
}

// Draws eight handles around every object of the selected object's group: black when it is alone,
// silver when there are several. An object with group 0 can be selected but gets no handles. The
// index is checked against the page again, since the stored selection may not fit its present
// objects.
void TKPPreviewBox::PaintSelection(TCanvas &Canvas, TKPGraphicSurface &Page) {
    if (FSelectedIndex < 0 || FSelectedPage != Page.IndexInStorage || FSelectedIndex >= Page.GetObjectCount())
        return;
    const int group = Page.GetObjects(FSelectedIndex)->GroupId;
    if (group == 0)
        return;
    std::vector<const TKPGraphicObject *> marked;
    for (int i = 0; i < Page.GetObjectCount(); ++i)
        if (Page.GetObjects(i)->GroupId == group)
            marked.push_back(Page.GetObjects(i));
    SolidPen(Canvas, 1, TPenMode::pmCopy, clWhite);
    SolidBrush(Canvas, marked.size() == 1 ? clBlack : Silver);
    for (const TKPGraphicObject *object : marked) {
        const TKPMetaRect &b = object->BoundsRect;
        const int left = DoZoom(b.Left), top = DoZoom(b.Top), right = DoZoom(b.Right),
                  bottom = DoZoom(b.Bottom);
        const int midX = (left + right) / 2, midY = (top + bottom) / 2;
        const std::array<TPoint, 8> handles = {{{left, top},
                                                {midX, top},
                                                {right, top},
                                                {right, midY},
                                                {right, bottom},
                                                {midX, bottom},
                                                {left, bottom},
                                                {left, midY}}};
        // Each handle is a square reaching 3 pixels to either side of its point; its size does not
        // follow the zoom.
        for (const TPoint &h : handles)
            Canvas.Rectangle(h.X - 3, h.Y - 3, h.X + 3, h.Y + 3);
    }
}

// Frames the last text found, 3 pixels outside its scaled bounds. A white pen in xor mode inverts
// what is below, so the frame shows on light and dark content alike. The pen goes back to copy
// mode at the end, or later drawing on this canvas would invert too.
void TKPPreviewBox::PaintMatch(TCanvas &Canvas, TKPGraphicSurface &Page) {
    if (!FViewer->FMatchShown || Page.IndexInStorage != FViewer->FLastMatchPage ||
        FViewer->FLastMatchObject < 0 || FViewer->FLastMatchObject >= Page.GetObjectCount())
        return;
    const TKPMetaRect &b = Page.GetObjects(FViewer->FLastMatchObject)->BoundsRect;
    SolidPen(Canvas, 3, TPenMode::pmXor, clWhite);
    Canvas.GetBrush()->SetStyle(TBrushStyle::bsClear);
    Canvas.Rectangle(DoZoom(b.Left) - 3, DoZoom(b.Top) - 3, DoZoom(b.Right) + 3, DoZoom(b.Bottom) + 3);
    Canvas.GetPen()->SetMode(TPenMode::pmCopy);
}

// ---------------------------------------------------------------------------------------------
// TKPPreview: the store and the pages

TKPPreview::TKPPreview(TComponent *AOwner) : TScrollBox(AOwner) {
    GetHorzScrollBar()->SetTracking(true);
    GetVertScrollBar()->SetTracking(true);
    FPopupMenu = Create<TPopupMenu>(this);
    auto *copy = Create<TMenuItem>(FPopupMenu);
    copy->SetCaption(LS_CopyStr);
    copy->SetShortCut(ShortCut('C', {TShiftStateItem::ssCtrl}));
    copy->OnClick = [this](TObject *Sender) { CopyPage(Sender); };
    FPopupMenu->GetItems()->Add(copy);
    for (int i = 0; i < BoxCount; ++i) {
        auto *box = Create<TKPPreviewBox>(this);
        box->SetPopupMenu(FPopupMenu);
        box->SetVisible(i == 0);
        FBoxes.push_back(box);
    }
}

TKPPreview::~TKPPreview() {
    // The boxes go first, while the viewer they ask is whole.
    for (TKPPreviewBox *box : FBoxes)
        delete box;
    FBoxes.clear();
    // The link goes before the free notifications: a store without owner may free itself then.
    DropPages();
    BeforeDestruction();
}

TKPPreviewBox *TKPPreview::GetBox(int Index) const {
    if (Index < 0 || Index >= static_cast<int>(FBoxes.size()))
        throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
    return FBoxes[static_cast<size_t>(Index)];
}

// The reader goes first because it was made on the store. FPages is already null when Unlink is
// called, so anything that call sets off finds the viewer without a store.
void TKPPreview::DropPages() {
    FReader.reset();
    TKPGraphicStorage *old = std::exchange(FPages, nullptr);
    if (old)
        old->Unlink(this);
}

// Changes the store, if it is another one, and goes to its first page. Link and the reader belong
// together: DropPages undoes both.
void TKPPreview::SetPages(TKPGraphicStorage *Value) {
    if (Value != FPages) {
        DropPages();
        FPages = Value;
        if (Value) {
            Value->Link(this);
            FReader = std::make_unique<TKPPageReader>(*Value);
        }
        // A new store starts unmarked.
        FLastMatchPage = -1;
        FMatchShown = false;
        for (TKPPreviewBox *box : FBoxes)
            box->ClearSelection();
    }
    // The layout is done here because FirstPage does nothing when the index is already 0, and the
    // new store's paper may have another size.
    RealignBoxes();
    FirstPage();
}

void TKPPreview::Notification(TComponent *AComponent, TOperation Operation) {
    TScrollBox::Notification(AComponent, Operation);
    // The store is being destroyed, so the viewer only forgets it and does not unlink. The index
    // -1 means no page, and thus any valid index set later counts as a change.
    if (Operation == TOperation::opRemove && AComponent == FPages) {
        FReader.reset();
        FPages = nullptr;
        FPageIndex = -1;
        InvalidateBoxes();
    }
}

TKPGraphicSurface *TKPPreview::FetchPage(int Index) {
    return FReader ? FReader->GetPages(Index) : nullptr;
}

int TKPPreview::PageCount() const {
    return FReader ? FReader->GetPageCount() : 0;
}

// An index out of range or equal to the current one is ignored, and then neither scroll position
// nor layout changes. A real change starts at the top left corner of the new page.
void TKPPreview::SetPageIndex(int Value) {
    if (!FPages || Value < 0 || Value >= PageCount() || Value == FPageIndex)
        return;
    FPageIndex = Value;
    GetHorzScrollBar()->SetPosition(0);
    GetVertScrollBar()->SetPosition(0);
    RealignBoxes();
}

// Page numbers start at the store's first page number: with a first number of 5, index 2 is page
// 7. Without a store the number is 0.
int TKPPreview::GetPageNumber() const {
    return FPages ? FPages->GetFirstPageNumber() + FPageIndex : 0;
}

void TKPPreview::SetPageNumber(int Value) {
    if (FPages)
        SetPageIndex(Value - FPages->GetFirstPageNumber());
}

void TKPPreview::FirstPage() {
    if (FPages)
        SetPageNumber(FPages->GetFirstPageNumber());
}

// Goes back far enough to fill the visible boxes: for pages 1 to 10 with two boxes it shows page 9
// first. With fewer pages than boxes it stops at the first page.
void TKPPreview::LastPage() {
    if (FPages)
        SetPageNumber(
            std::max(FPages->GetFirstPageNumber(), FPages->GetLastPageNumber() - FVisibleCount + 1));
}

// Moves by as many pages as are visible, but never past the last one, which may then stand alone
// in the first box.
void TKPPreview::NextPage() {
    if (FPages)
        SetPageNumber(std::min(FPages->GetLastPageNumber(), GetPageNumber() + FVisibleCount));
}

void TKPPreview::PriorPage() {
    if (FPages)
        SetPageNumber(std::max(FPages->GetFirstPageNumber(), GetPageNumber() - FVisibleCount));
}

// ---------------------------------------------------------------------------------------------
// Scrolling

void TKPPreview::PageTop() {
    GetVertScrollBar()->SetPosition(0);
}

// Passes the whole range as the position; no limit is applied here, that is left to the scroll
// bar.
void TKPPreview::PageBottom() {
    GetVertScrollBar()->SetPosition(GetVertScrollBar()->GetRange());
}

void TKPPreview::PageLeft() {
    GetHorzScrollBar()->SetPosition(0);
}

void TKPPreview::PageRight() {
    GetHorzScrollBar()->SetPosition(GetHorzScrollBar()->GetRange());
}

// The step of the four HalfPage methods is the viewer's full height or width. The smaller ScrollUp
// to ScrollRight move by 10.
void TKPPreview::HalfPageUp() {
    GetVertScrollBar()->SetPosition(GetVertScrollBar()->GetPosition() - GetHeight());
}

void TKPPreview::HalfPageDown() {
    GetVertScrollBar()->SetPosition(GetVertScrollBar()->GetPosition() + GetHeight());
}

void TKPPreview::HalfPageLeft() {
    GetHorzScrollBar()->SetPosition(GetHorzScrollBar()->GetPosition() - GetWidth());
}

void TKPPreview::HalfPageRight() {
    GetHorzScrollBar()->SetPosition(GetHorzScrollBar()->GetPosition() + GetWidth());
}

void TKPPreview::ScrollUp() {
    GetVertScrollBar()->SetPosition(GetVertScrollBar()->GetPosition() - 10);
}

void TKPPreview::ScrollDown() {
    GetVertScrollBar()->SetPosition(GetVertScrollBar()->GetPosition() + 10);
}

void TKPPreview::ScrollLeft() {
    GetHorzScrollBar()->SetPosition(GetHorzScrollBar()->GetPosition() - 10);
}

void TKPPreview::ScrollRight() {
    GetHorzScrollBar()->SetPosition(GetHorzScrollBar()->GetPosition() + 10);
}

// ---------------------------------------------------------------------------------------------
// Zoom

void TKPPreview::SetZoomFactor(double Value) {
    // A factor below 10 is ignored, not raised to 10, and the old zoom stays. There is no upper
    // limit here; BoxSide keeps the sizes within int.
    if (Value < 10 || Value == FZoomFactor)
        return;
    FZoomFactor = Value;
    RealignBoxes();
}

// Only sets how many boxes show; the layout is left to the caller.
void TKPPreview::SetMultipleMode(bool Value) {
    FVisibleCount = Value ? BoxCount : 1;
    for (int i = 0; i < BoxCount; ++i)
        FBoxes[static_cast<size_t>(i)]->SetVisible(i < FVisibleCount);
}

int TKPPreview::GetZoomFactorFullWidth() {
    const int ow = FPages ? FPages->GetOrientedWidth() : 0;
    // An empty store has no paper to fit.
    if (ow <= 0)
        return 100;
    // Frame and shadow do not scale, so they come off before the division: a viewer 807 wide and a
    // page 1600 wide give 800 * 100 / 1600 = 50.
    return Nearest((GetWidth() - FrameAndShadow) * 100.0 / ow);
}

int TKPPreview::GetZoomFactorFullPage() {
    const int oh = FPages ? FPages->GetOrientedHeight() : 0;
    if (oh <= 0)
        return 100;
    // The smaller of the two factors makes both width and height fit.
    return std::min(GetZoomFactorFullWidth(), Nearest((GetHeight() - FrameAndShadow) * 100.0 / oh));
}

int TKPPreview::GetZoomFactorMultiplePages() {
    const int ow = FPages ? FPages->GetOrientedWidth() : 0;
    const int oh = FPages ? FPages->GetOrientedHeight() : 0;
    if (ow <= 0 || oh <= 0)
        return 100;
    // The width is shared equally among the visible boxes. FVisibleCount must therefore be set
    // before this is called, as ZoomMultiplePages does.
    const double width = double(GetWidth() - FrameAndShadow) / FVisibleCount;
    return std::min(Nearest(width * 100 / ow), Nearest((GetHeight() - FrameAndShadow) * 100.0 / oh));
}

void TKPPreview::ZoomFullWidth() {
    SetMultipleMode(false);
    SetZoomFactor(GetZoomFactorFullWidth());
}

void TKPPreview::ZoomFullPage() {
    SetMultipleMode(false);
    SetZoomFactor(GetZoomFactorFullPage());
}

void TKPPreview::ZoomMultiplePages() {
    SetMultipleMode(true);
    SetZoomFactor(GetZoomFactorMultiplePages());
}

// Goes to the page and toggles the view: from several pages to one at full width, and from one
// page to several. The page is set first, so the new view starts from it.
void TKPPreview::ZoomPage(int Number) {
    if (Number != GetPageNumber())
        SetPageNumber(Number);
    if (GetMultipleMode())
        ZoomFullWidth();
    else
        ZoomMultiplePages();
}

// ---------------------------------------------------------------------------------------------
// Layout

void TKPPreview::RealignBoxes() {
    if (!FPages)
        return;
    // The ranges follow once all boxes stand in their new places.
    DisableAlign();
    LayoutBoxes();
    EnableAlign();
    if (OnChangeView)
        OnChangeView(this);
}

// A box's side for a page side at the zoom: held within int, whatever the factor.
int TKPPreview::BoxSide(int PageSide) const {
    // The sum is made in floating point and clamped afterwards, so a huge factor cannot overflow.
    // A side of 800 at a zoom of 50 gives 407.
    return ClampToInt(std::nearbyint(PageSide * FZoomFactor / 100) + FrameAndShadow);
}

// Measures the visible boxes first and then places them in a row, each centred on the height of
// the tallest. A row narrower than the viewer is centred: two boxes of 407 in a width of 1000
// start at 93 and 500. A wider row starts at minus the scroll position, because the boxes' places
// are relative to the visible area. The height is treated the same way.
void TKPPreview::LayoutBoxes() {
    const int w0 = BoxSide(FPages->GetOrientedWidth());
    const int h0 = BoxSide(FPages->GetOrientedHeight());
    std::vector<TSize> sizes;
    int64_t sum = 0;
    int tallest = 0;
    for (int i = 0; i < FVisibleCount; ++i) {
        TSize size{w0, h0};
        // Each page may have its own size; a box with no page takes the store's general paper
        // size.
        if (const TKPGraphicSurface *page = FetchPage(FPageIndex + i))
            size = {BoxSide(page->Width), BoxSide(page->Height)};
        sizes.push_back(size);
        sum += size.cx;
        tallest = std::max(tallest, size.cy);
    }
    int x = 0;
    if (sum < GetWidth()) {
        GetHorzScrollBar()->SetPosition(0);
        x = static_cast<int>((GetWidth() - sum) / 2);
    } else {
        x = -GetHorzScrollBar()->GetPosition();
    }
    int y = 0;
    if (tallest < GetHeight()) {
        GetVertScrollBar()->SetPosition(0);
        y = (GetHeight() - tallest) / 2;
    } else {
        y = -GetVertScrollBar()->GetPosition();
    }
    for (int i = 0; i < FVisibleCount; ++i) {
        const TSize size = sizes[static_cast<size_t>(i)];
        TKPPreviewBox *box = FBoxes[static_cast<size_t>(i)];
        box->SetBounds(x, y + (tallest - size.cy) / 2, size.cx, size.cy);
        box->Invalidate();
        x = ClampToInt(double(x) + size.cx);
    }
}

void TKPPreview::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    TScrollBox::SetBounds(ALeft, ATop, AWidth, AHeight);
    // A mere move keeps the layout. The size is read back from the control rather than taken from
    // the arguments, so what counts is the size it really has.
    if (GetWidth() != FLastWidth || GetHeight() != FLastHeight)
        RealignBoxes();
    FLastWidth = GetWidth();
    FLastHeight = GetHeight();
}

void TKPPreview::Click() {
    TScrollBox::Click();
    DoEnter();
}

// ---------------------------------------------------------------------------------------------
// Editing, search and copy

void TKPPreview::CancelEdit() {
    for (int i = 0; i < FVisibleCount; ++i) {
        FBoxes[static_cast<size_t>(i)]->ClearSelection();
        FBoxes[static_cast<size_t>(i)]->Invalidate();
    }
}

void TKPPreview::SetEditing(bool Value) {
    if (FEditing == Value)
        return;
    FEditing = Value;
    if (!Value)
        CancelEdit();
}

void TKPPreview::SetActive(bool Value) {
    FActive = Value;
    InvalidateBoxes();
}

void TKPPreview::InvalidateBoxes() {
    for (int i = 0; i < FVisibleCount; ++i)
        FBoxes[static_cast<size_t>(i)]->Invalidate();
}

// Looks through one page's text objects in the search direction. On the page of the last match it
// starts one object beyond that match, so repeating the search moves on: after a hit at object 4
// it starts at 5, or at 3 going backward. Any other page is searched from its end or beginning,
// and the old match is forgotten. Needle must already be in upper case when MatchCase is false.
bool TKPPreview::SearchPage(int Index, const std::string &Needle, bool MatchCase, bool FindBackward) {
    TKPGraphicSurface *page = FetchPage(Index);
    if (!page)
        return false;
    int start = FindBackward ? page->GetObjectCount() - 1 : 0;
    if (Index == FLastMatchPage)
        start = FLastMatchObject + (FindBackward ? -1 : 1);
    else
        FLastMatchPage = -1;
    const int step = FindBackward ? -1 : 1;
    for (int i = start; i >= 0 && i < page->GetObjectCount(); i += step) {
        const auto *text = dynamic_cast<const TKPTextObject *>(page->GetObjects(i));
        if (!text)
            continue;
        const std::string haystack = MatchCase ? text->Text : AnsiUpperCase(text->Text);
        if (haystack.find(Needle) == std::string::npos)
            continue;
        FLastMatchPage = Index;
        FLastMatchObject = i;
        return true;
    }
    return false;
}

bool TKPPreview::FindText(const std::string &Text, bool /*WholeWords*/, bool MatchCase, bool FindBackward) {
    if (!FPages || Text.empty())
        return false;
    const std::string needle = MatchCase ? Text : AnsiUpperCase(Text);
    const int count = PageCount();
    // Searches from the current page to the end of the store in the given direction and does not
    // wrap around.
    for (int index = FPageIndex; index >= 0 && index < count; index += FindBackward ? -1 : 1) {
        if (!SearchPage(index, needle, MatchCase, FindBackward))
            continue;
        FMatchShown = true;
        // The repaint is asked for before the page changes, because SetPageIndex does nothing when
        // the match is on the current page.
        CancelEdit();
        SetPageIndex(index);
        return true;
    }
    return false;
}

void TKPPreview::CopyPage(TObject * /*Sender*/) {
    // The menu is shared, so the box comes from the component it was opened on. With none, or with
    // a box of another viewer, nothing is copied.
    auto *box = dynamic_cast<TKPPreviewBox *>(FPopupMenu->GetPopupComponent());
    if (!box || box->GetViewer() != this)
        return;
    TKPGraphicSurface *page = box->GetPage();
    if (!page)
        return;
    // The picture has the page's own size, whatever the zoom, and at least one pixel each way. It
    // is filled with white first, since the page's objects need not cover all of it.
    TBitmap bitmap(std::max(1, page->Width), std::max(1, page->Height));
    bitmap.SetPixelFormat(TPixelFormat::pf32bit);
    bitmap.GetCanvas()->GetBrush()->SetColor(clWhite);
    bitmap.GetCanvas()->FillRect(Rect(0, 0, bitmap.GetWidth(), bitmap.GetHeight()));
    page->PaintTo(*bitmap.GetCanvas(), Rect(0, 0, page->Width, page->Height));
    Clipboard()->Assign(bitmap);
}

void RegisterKPPreviewClasses() {
    // The static's initializer runs once, so repeated calls register nothing again. The forms
    // classes are registered first, before the class that names TScrollBox as its base.
    static const bool done = [] {
        RegisterFormsClasses();
        RegisterClass<TKPPreview, TScrollBox>("TKPPreview")
            .Factory()
            .Event("OnChangeView", "TNotifyEvent", &TKPPreview::OnChangeView);
        return true;
    }();
    (void)done;
}

} // namespace kp
