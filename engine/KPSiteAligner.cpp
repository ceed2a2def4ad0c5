// The site aligner: every site places its children itself, with 27 alignment kinds and its own
// order (bands stack by band type whatever their positions; children share rows and columns,
// centre themselves, keep one coordinate, or follow anchors), and with AutoSize computes its own
// size from them. The order inside one kind is a precedence that is not a strict weak order
// (a band type decides before positions, positions compare pairwise), so each child is inserted
// before the first one it precedes, as the children come, and never sorted.
#include "engine/KPSite.h"

#include "engine/KPBand.h"
#include "engine/KPSkipper.h"
#include "platform/ScopeGuard.h"

#include <algorithm>
#include <array>

namespace kp {

namespace {

using AK = TKPControlAlign;
// Places a site's children and works out its automatic size. RealignControls is the usual way in:
// it classifies the children, calls AlignChildren when something may have to move, then goes down
// into the child sites. AlignChildren puts each child into a list for its alignment kind and
// serves the lists in a fixed sequence, in which edge strips shrink the area left for the rest.
// PlaceAnchored comes last and records the size in FAlignedSize, which NeedsAlignment compares on
// the next call. The lists are indexed by enumerator value, so faBottomOnly has to stay the last
// one.
constexpr int AlignKindCount = static_cast<int>(AK::faBottomOnly) + 1;
using TAlignLists = std::array<std::vector<TControl *>, AlignKindCount>;

// Alignments that leave the child's width (height) to it when the site sizes itself.
const TKPControlAligns WidthFreeAligns{
    AK::faLeft,      AK::faRight,       AK::faLeftMost,     AK::faRightMost,  AK::faLeftTop,
    AK::faRightTop,  AK::faLeftBottom,  AK::faRightBottom,  AK::faCenter,     AK::faCenterLeft,
    AK::faCenterTop, AK::faCenterRight, AK::faCenterBottom, AK::faClientLeft, AK::faClientRight,
    AK::faHeight,    AK::faLeftOnly,    AK::faRightOnly,    AK::faTopOnly,    AK::faBottomOnly};
// A kind may be in both sets: in CalcSize a faCenter child adds its width and its height, a faTop
// child only its height. faClient is in neither, since its size comes from the site and counting
// it would feed the site's size back into itself.
const TKPControlAligns HeightFreeAligns{
    AK::faTop,          AK::faBottom,    AK::faLeftTop,      AK::faRightTop,  AK::faLeftBottom,
    AK::faRightBottom,  AK::faCenter,    AK::faCenterLeft,   AK::faCenterTop, AK::faCenterRight,
    AK::faCenterBottom, AK::faClientTop, AK::faClientBottom, AK::faWidth,     AK::faLeftOnly,
    AK::faRightOnly,    AK::faTopOnly,   AK::faBottomOnly};
// A site aligned so takes its parent's width (height): its own size cannot follow its children.
const TKPControlAligns WidthFixingAligns{AK::faTop,       AK::faBottom,       AK::faClient,
                                         AK::faClientTop, AK::faClientBottom, AK::faWidth};
// CalcSize keeps the present client height of a site aligned by one of these, whatever its
// children need. faClient is in both fixing sets, so such a site keeps its whole size.
const TKPControlAligns HeightFixingAligns{AK::faLeft,   AK::faRight,      AK::faLeftMost,    AK::faRightMost,
                                          AK::faClient, AK::faClientLeft, AK::faClientRight, AK::faHeight};

// Sets a child's bounds and answers what it took (its constraints may change them).
TRect PlaceChild(TControl *Child, const TRect &Rect) {
    TKPCustomSite::SetChildBounds(Child, Rect);
    return Child->GetBoundsRect();
}

// Children sharing one row (or column) between From and To, the last taking what remains. Place
// gets the child, its start and its share, and answers how far the next one starts.
template <typename F> void Share(const std::vector<TControl *> &List, int From, int To, F Place) {
    // Leaves before the division below, which would be by zero.
    if (List.empty())
        return;
    // Integer division drops a remainder that the last child picks up: 100 pixels for three
    // children give 33, 33 and 34.
    const int share = (To - From) / static_cast<int>(List.size());
    int at = From;
    for (size_t i = 0; i < List.size(); ++i) {
        const bool last = i + 1 == List.size();
        // The next start is whatever Place answers. If it answers the real end, a first child held
        // to 40 pixels instead of 33 pushes the second to 40, and the last of the three gets 100 -
        // 73 = 27.
        at = Place(List[i], at, last ? To - at : share);
    }
}

} // namespace

// Ranks a child for stacking, the smaller weight first. Bands get 10, 20, 30 and so on by the
// ordinal of their type, and a sub-detail one more than the band type of the same ordinal: ordinal
// 2 gives 30 for a band and 31 for a sub-detail, a group's 32 follows both, and the next band type
// has 40. The order of the enumerators is therefore part of the layout.
int TKPCustomSite::AlignWeight(TControl *Control) {
    TControl *c = UnwrapFrame(Control);
    // Static controls and whatever is not a site share weight 0: they precede the weighted sites
    // of their kind and are ordered among themselves by position.
    if (IsStaticControl(c) || !FastCast<TKPCustomSite>(c))
        return 0;
    if (auto *band = FastCast<TKPCustomBand>(c))
        return 10 + 10 * static_cast<int>(band->GetBandType());
    if (auto *sub = FastCast<TKPCustomSubDetail>(c))
        return 11 + 10 * static_cast<int>(sub->GetPositioning());
    if (FastCast<TKPCustomGroup>(c))
        return 32;
    return 100;
}

// Apart from faNone the comparisons are strict, so of two children at the same coordinate neither
// precedes the other. The direction depends on the kind: faRight is filled from the right edge
// inward, so the greater Left comes first.
bool TKPCustomSite::AlignedBefore(TControl *A, TControl *B, TKPControlAlign Kind) {
    const int al = A->GetLeft(), at = A->GetTop(), bl = B->GetLeft(), bt = B->GetTop();
    switch (Kind) {
    case AK::faNone:
        return true;
    case AK::faLeft:
    case AK::faLeftMost:
    case AK::faClient:
    case AK::faCenter:
    case AK::faCenterTop:
    case AK::faClientTop:
    case AK::faWidth:
    case AK::faLeftOnly:
        return al < bl;
    case AK::faTop:
    case AK::faCenterLeft:
    case AK::faCenterRight:
    case AK::faClientLeft:
    case AK::faClientRight:
    case AK::faHeight:
    case AK::faTopOnly:
        return at < bt;
    case AK::faRight:
    case AK::faRightMost:
    case AK::faCenterBottom:
    case AK::faClientBottom:
    case AK::faRightOnly:
        return al > bl;
    case AK::faBottom:
    case AK::faBottomOnly:
        return at > bt;
    case AK::faLeftTop:
        // A corner kind needs both coordinates to agree: with A at (0, 10) and B at (5, 0) neither
        // precedes the other, and the order of insertion decides.
        return al < bl && at < bt;
    case AK::faRightTop:
        return al > bl && at < bt;
    case AK::faLeftBottom:
        return al < bl && at > bt;
    case AK::faRightBottom:
        return al > bl && at > bt;
    }
    return false;
}

// Weight decides first, then the group index if both are bands, and position only after that.
// Moving a band therefore cannot take it past a band of another type in the same list.
bool TKPCustomSite::ControlPrecedes(TControl *A, TControl *B, TKPControlAlign Kind) {
    const int wa = AlignWeight(A);
    const int wb = AlignWeight(B);
    if (wa != wb)
        return wa < wb;
    const auto *ba = FastCast<TKPCustomBand>(UnwrapFrame(A));
    const auto *bb = FastCast<TKPCustomBand>(UnwrapFrame(B));
    if (ba && bb && ba->GetGroupIndex() != bb->GetGroupIndex())
        return ba->GetGroupIndex() < bb->GetGroupIndex();
    return AlignedBefore(A, B, Kind);
}

// With tops 0, 20 and 10 under faTop, the third child goes in before the 20, which gives 0, 10,
// 20. A child that precedes nobody goes to the end, so equals keep the order in which they came.
void TKPCustomSite::InsertInAlignList(std::vector<TControl *> &List, TControl *Control,
                                      TKPControlAlign Kind) {
    // faNone skips the search: AlignedBefore answers true for it, so children of equal weight
    // would each go in front of the last and end up reversed.
    if (Kind != AK::faNone) {
        for (auto it = List.begin(); it != List.end(); ++it)
            if (ControlPrecedes(Control, *it, Kind)) {
                List.insert(it, Control);
                return;
            }
    }
    List.push_back(Control);
}

// A frame that holds something is not resized here: the rectangle is shifted into its coordinates
// and handed to its first child, through this same method in case that is a frame too. With the
// frame at (10, 20), the rectangle (30, 50, 80, 90) becomes (20, 30, 70, 70), still 50 by 40. An
// empty frame takes the rectangle itself.
void TKPCustomSite::SetChildBounds(TControl *Control, const TRect &Rect) {
    if (IsFrame(Control)) {
        auto *frame = static_cast<TWinControl *>(Control);
        if (frame->ControlCount() > 0) {
            const TRect inner{Rect.Left - frame->GetLeft(), Rect.Top - frame->GetTop(),
                              Rect.Right - frame->GetLeft(), Rect.Bottom - frame->GetTop()};
            SetChildBounds(frame->GetControl(0), inner);
            return;
        }
    }
    Control->SetBounds(Rect.Left, Rect.Top, Rect.Width(), Rect.Height());
}

// The entries are reused while Controls() holds the same pointers in the same order; any
// difference rebuilds them all. The result refers to FChildEntries itself, so a reference to an
// entry must not be used after a call that rebuilds the list.
const std::vector<TKPCustomSite::TChildEntry> &TKPCustomSite::ClassifiedChildren() {
    const std::vector<TControl *> &controls = Controls();
    const bool same = controls.size() == FChildEntries.size() &&
                      std::equal(controls.begin(), controls.end(), FChildEntries.begin(),
                                 [](const TControl *c, const TChildEntry &e) { return c == e.Control; });
    if (same)
        return FChildEntries;
    FChildEntries.clear();
    for (TControl *child : controls) {
        TChildEntry entry{child, FastCast<TKPCustomControl>(child), nullptr};
        entry.Site = FastCast<TKPCustomSite>(entry.Report);
        FChildEntries.push_back(entry);
    }
    return FChildEntries;
}

TKPControlAlign TKPCustomSite::EntryAlign(const TChildEntry &Entry) const {
    // Frames answer for their first child, platform controls by their own alignment.
    return Entry.Report ? Entry.Report->GetAlign() : GetControlAlign(Entry.Control);
}

// One aligned child is enough for a pass, even at an unchanged size; hidden children count only at
// design time. Otherwise a changed size or a first alignment is needed. The first one matters even
// if nothing moves, because PlaceAnchored then records the size that later resizes are measured
// from.
bool TKPCustomSite::NeedsAlignment(const std::vector<TChildEntry> &Entries) {
    const bool designing = IsDesigning();
    for (const TChildEntry &entry : Entries)
        if ((designing || entry.Control->GetVisible()) && EntryAlign(entry) != AK::faNone)
            return true;
    const bool resized =
        FAlignedSize.X >= 0 && (FAlignedSize.X != GetWidth() || FAlignedSize.Y != GetHeight());
    return resized || FAlignedSize.X < 0;
}

void TKPCustomSite::AlignChildren(const TRect &Rect) {
    // The lists are filled before any child is placed, because their order depends on the
    // positions the children have now.
    TAlignLists lists;
    const bool designing = IsDesigning();
    // Walks a copy, so a rebuild of FChildEntries cannot invalidate the loop. Outside design time
    // hidden children are left out and take no room.
    for (const TChildEntry &entry : std::vector<TChildEntry>(ClassifiedChildren()))
        if (designing || entry.Control->GetVisible()) {
            const TKPControlAlign kind = EntryAlign(entry);
            InsertInAlignList(lists[static_cast<size_t>(kind)], entry.Control, kind);
        }
    const auto list = [&lists](AK kind) -> const std::vector<TControl *> & {
        return lists[static_cast<size_t>(kind)];
    };
    const auto place = PlaceChild;
    int L = Rect.Left, T = Rect.Top, Rt = Rect.Right, B = Rect.Bottom;

    // Edges first: each child takes a strip off the remaining area.
    const auto leftStrip = [&](AK kind) {
        // The edge moves by the width the child really took, so a constrained child leaves neither
        // a gap nor an overlap.
        for (TControl *c : list(kind))
            L += place(c, {L, T, L + c->GetWidth(), B}).Width();
    };
    const auto rightStrip = [&](AK kind) {
        for (TControl *c : list(kind))
            Rt -= place(c, {Rt - c->GetWidth(), T, Rt, B}).Width();
    };
    // This sequence decides who gets the corners: faLeftMost and faRightMost run the full height,
    // faTop and faBottom fit between them, and faLeft and faRight get the height that remains. In
    // an area of 200 by 100, a faLeftMost 20 wide, a faTop 10 high and a faLeft 30 wide leave (50,
    // 10, 200, 100).
    leftStrip(AK::faLeftMost);
    rightStrip(AK::faRightMost);
    for (TControl *c : list(AK::faTop))
        T += place(c, {L, T, Rt, T + c->GetHeight()}).Height();
    // The first child in the list lies at the very bottom and the later ones stack upward, so of
    // two bottom bands the one with the smaller weight is the lower.
    for (TControl *c : list(AK::faBottom))
        B -= place(c, {L, B - c->GetHeight(), Rt, B}).Height();
    leftStrip(AK::faLeft);
    rightStrip(AK::faRight);

    // From here on the area is fixed. faClient children take nothing off it, so kinds served later
    // may overlap them. The two columns start as the whole area and lose only the height of the
    // corners on their own side.
    const TRect C{L, T, Rt, B};
    TRect leftColumn = C;
    TRect rightColumn = C;
    Share(list(AK::faClient), C.Left, C.Right, [&](TControl *c, int x, int share) {
        return x + place(c, {x, C.Top, x + share, C.Bottom}).Width();
    });

    // Corners along the top, then the row between them.
    int x = C.Left, xr = C.Right;
    for (TControl *c : list(AK::faLeftTop)) {
        const int w = c->GetWidth();
        // Corners of one kind stand side by side, and the lowest bottom edge among them sets where
        // the left column starts.
        leftColumn.Top = std::max(leftColumn.Top, place(c, {x, C.Top, x + w, C.Top + c->GetHeight()}).Bottom);
        x += w;
    }
    for (TControl *c : list(AK::faRightTop)) {
        const int w = c->GetWidth();
        rightColumn.Top =
            std::max(rightColumn.Top, place(c, {xr - w, C.Top, xr, C.Top + c->GetHeight()}).Bottom);
        xr -= w;
    }
    // The corners' widths come off the row, and each child keeps its own height: corners of 50 and
    // 40 in an area from 0 to 300 leave 50 to 260 to share.
    Share(list(AK::faClientTop), x, xr, [&](TControl *c, int at, int share) {
        return at + place(c, {at, C.Top, at + share, C.Top + c->GetHeight()}).Width();
    });

    // Corners along the bottom, then the row between them.
    x = C.Left;
    xr = C.Right;
    for (TControl *c : list(AK::faLeftBottom)) {
        const int w = c->GetWidth();
        // The highest top edge among these corners ends the column, so the corners must be placed
        // before the columns are shared below.
        leftColumn.Bottom =
            std::min(leftColumn.Bottom, place(c, {x, C.Bottom - c->GetHeight(), x + w, C.Bottom}).Top);
        x += w;
    }
    for (TControl *c : list(AK::faRightBottom)) {
        const int w = c->GetWidth();
        rightColumn.Bottom =
            std::min(rightColumn.Bottom, place(c, {xr - w, C.Bottom - c->GetHeight(), xr, C.Bottom}).Top);
        xr -= w;
    }
    Share(list(AK::faClientBottom), x, xr, [&](TControl *c, int at, int share) {
        return at + place(c, {at, C.Bottom - c->GetHeight(), at + share, C.Bottom}).Width();
    });

    // The columns between the corners.
    Share(list(AK::faClientLeft), leftColumn.Top, leftColumn.Bottom, [&](TControl *c, int y, int share) {
        // The child keeps its width and takes its height from the share: between corners ending at
        // 30 and starting at 90, two children get 30 pixels each.
        place(c, {leftColumn.Left, y, leftColumn.Left + c->GetWidth(), y + share});
        return y + share;
    });
    Share(list(AK::faClientRight), rightColumn.Top, rightColumn.Bottom, [&](TControl *c, int y, int share) {
        return y + place(c, {rightColumn.Right - c->GetWidth(), y, rightColumn.Right, y + share}).Height();
    });

    // One coordinate kept, one taken from the client area.
    for (TControl *c : list(AK::faLeftOnly))
        place(c, Bounds(C.Left, c->GetTop(), c->GetWidth(), c->GetHeight()));
    // These kinds take their coordinate from C and shrink nothing, so they may overlap children
    // placed earlier.
    for (TControl *c : list(AK::faRightOnly))
        place(c, {C.Right - c->GetWidth(), c->GetTop(), C.Right, c->GetTop() + c->GetHeight()});
    for (TControl *c : list(AK::faTopOnly))
        place(c, Bounds(c->GetLeft(), C.Top, c->GetWidth(), c->GetHeight()));
    for (TControl *c : list(AK::faBottomOnly))
        place(c, {c->GetLeft(), C.Bottom - c->GetHeight(), c->GetLeft() + c->GetWidth(), C.Bottom});
    for (TControl *c : list(AK::faHeight))
        place(c, {c->GetLeft(), C.Top, c->GetLeft() + c->GetWidth(), C.Bottom});
    for (TControl *c : list(AK::faWidth))
        place(c, {C.Left, c->GetTop(), C.Right, c->GetTop() + c->GetHeight()});

    // Centred in shares of a column or a row.
    Share(list(AK::faCenterLeft), C.Top, C.Bottom, [&](TControl *c, int y, int share) {
        // Half of the spare room goes above the child: a height of 20 in a share of 50 gives d =
        // 15. A child taller than its share gets a negative d and sticks out on both sides: 50 in
        // 30 gives -10.
        const int h = c->GetHeight(), d = (share - h) / 2;
        place(c, {C.Left, y + d, C.Left + c->GetWidth(), y + d + h});
        return y + share;
    });
    Share(list(AK::faCenterTop), C.Left, C.Right, [&](TControl *c, int at, int share) {
        const int w = c->GetWidth(), d = (share - w) / 2;
        place(c, {at + d, C.Top, at + d + w, C.Top + c->GetHeight()});
        return at + share;
    });
    Share(list(AK::faCenterRight), C.Top, C.Bottom, [&](TControl *c, int y, int share) {
        const int h = c->GetHeight(), d = (share - h) / 2;
        place(c, {C.Right - c->GetWidth(), y + d, C.Right, y + d + h});
        return y + share;
    });
    Share(list(AK::faCenterBottom), C.Left, C.Right, [&](TControl *c, int at, int share) {
        const int w = c->GetWidth(), d = (share - w) / 2;
        place(c, {at + d, C.Bottom - c->GetHeight(), at + d + w, C.Bottom});
        return at + share;
    });

    // One centred row.
    int sw = 0, sh = 0;
    for (TControl *c : list(AK::faCenter)) {
        sw += c->GetWidth();
        sh += c->GetHeight();
    }
    // Widths of 30 and 50 in an area from 0 to 200 start at (200 - 80) / 2 = 60, so the children
    // stand at 60 and 90 and the row ends at 140.
    x = (C.Left + C.Right - sw) / 2;
    const int y = (C.Top + C.Bottom - sh) / 2;
    for (TControl *c : list(AK::faCenter)) {
        const int w = c->GetWidth();
        place(c, Bounds(x, y, w, c->GetHeight()));
        x += w;
    }

    // Called even when the list is empty, because it also records the size in FAlignedSize.
    PlaceAnchored(list(AK::faNone));
}

void TKPCustomSite::PlaceAnchored(const std::vector<TControl *> &List) {
    const TPoint old = FAlignedSize;
    const int width = GetWidth(), height = GetHeight();
    // Stored ahead of the early return, so that a first alignment or one during loading still sets
    // the base for the next resize.
    FAlignedSize = {width, height};
    // Only a real resize since the last alignment moves anchored children; the first alignment
    // and a form being loaded only take the size.
    if (old.X < 0 || IsLoading() || (old.X == width && old.Y == height))
        return;
    const int dw = width - old.X, dh = height - old.Y;
    using K = TKPControlAnchorsType;
    for (TControl *c : List) {
        const TKPControlAnchors a = GetControlAnchors(c);
        TRect b = c->GetBoundsRect();
        const TRect before = b;
        // Right alone moves the child, right with left stretches it: when the width goes from 200
        // to 260, a child from 20 to 80 ends up at 80 to 140 or at 20 to 140.
        if (a.Contains(K::fkRight)) {
            if (a.Contains(K::fkLeft))
                b.Right += dw;
            else
                b = {b.Left + dw, b.Top, b.Right + dw, b.Bottom};
        } else if (a.Contains(K::fkLeft) && !a.Contains(K::fkTop) && !a.Contains(K::fkBottom) && old.Y > 0) {
            // Anchored at the left only, the child keeps its height and its top keeps its
            // proportion: a top of 30 becomes 60 when the height goes from 100 to 200.
            const int top = Round(double(b.Top) * height / old.Y);
            b = {b.Left, top, b.Right, top + before.Height()};
        }
        if (a.Contains(K::fkBottom)) {
            if (a.Contains(K::fkTop))
                b.Bottom += dh;
            else
                b = {b.Left, b.Top + dh, b.Right, b.Bottom + dh};
        } else if (a.Contains(K::fkTop) && !a.Contains(K::fkLeft) && !a.Contains(K::fkRight) && old.X > 0) {
            // The counterpart for a child anchored at the top only: its left is scaled and its
            // width kept. A child with no anchors meets none of these branches and stays put.
            const int left = Round(double(b.Left) * width / old.X);
            b = {left, b.Top, left + b.Width(), b.Bottom};
        }
        if (b != before)
            SetChildBounds(c, b);
    }
}

void TKPCustomSite::RealignControls() {
    if (IsLoading() || ControlState.Contains(TKPControlStateType::stAligningControls))
        return;
    // If placing a child calls back into this method, the flag makes that call return at once.
    TSetGuard aligning(ControlState, TKPControlStateType::stAligningControls);
    // Children that are all placed by hand on a site of the same size stay where they are: the
    // common case while a report prepares, where every print realigns its band.
    const std::vector<TChildEntry> *entries = &ClassifiedChildren();
    if (NeedsAlignment(*entries)) {
        AlignChildren(GetClientRect());
        entries = &ClassifiedChildren();
    }
    // By index: a child site's realignment may change this site's children, which are classified
    // again after each one.
    for (size_t i = 0; i < entries->size(); ++i) {
        const TChildEntry &entry = (*entries)[i];
        // The entry of a control that is not a report control records no site, but the control may
        // be a frame around one, so it is unwrapped here.
        if (TKPCustomSite *site =
                entry.Report ? entry.Site : FastCast<TKPCustomSite>(UnwrapFrame(entry.Control))) {
            // Child sites are visited even if this site had nothing to place, since their own
            // children may still need it.
            site->RealignControls();
            entries = &ClassifiedChildren();
        }
    }
}

// RealignControls does nothing during loading, so the first placing is done here without asking
// NeedsAlignment. The client rectangle is read after AdjustBounds, so the children are placed in
// the size that call leaves.
void TKPCustomSite::Loaded() {
    TKPCustomControl::Loaded();
    AdjustBounds();
    AlignChildren(GetClientRect());
}

void TKPCustomSite::CalcSize(TPoint &Size) {
    if (!GetAutoSize()) {
        Size = {GetWidth(), GetHeight()};
        return;
    }
    int sw = 0, sh = 0, maxRight = 0, maxBottom = 0;
    for (TControl *child : Controls()) {
        const TKPControlAlign align = GetControlAlign(child);
        // Unaligned children count by their furthest edge, aligned ones by the sum of their sizes.
        if (align == AK::faNone) {
            maxRight = std::max(maxRight, child->GetLeft() + child->GetWidth());
            maxBottom = std::max(maxBottom, child->GetTop() + child->GetHeight());
            continue;
        }
        if (WidthFreeAligns.Contains(align))
            sw += child->GetWidth();
        if (HeightFreeAligns.Contains(align))
            sh += child->GetHeight();
    }
    const TRect r = GetClientRect();
    // The furthest edge is in site coordinates, so the client's origin comes off: an edge at 120
    // with the client starting at 10 needs 110.
    int d = std::max(sw, maxRight - r.Left);
    int e = std::max(sh, maxBottom - r.Top);
    // A width ruled by the parent, or one no child contributes to, stays at the client's present
    // width, and the sum below then gives back the present size.
    if (WidthFixingAligns.Contains(GetAlign()) || d == 0)
        d = r.Width();
    if (HeightFixingAligns.Contains(GetAlign()) || e == 0)
        e = r.Height();
    // Only the client part is exchanged, and what surrounds it is kept: a width of 220 with a
    // client of 200 and a need of 110 gives 220 + 110 - 200 = 130.
    Size = {GetWidth() + d - r.Width(), GetHeight() + e - r.Height()};
}

} // namespace kp
