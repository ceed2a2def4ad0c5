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
#include "platform/SysUtils.h"

#include <algorithm>
#include <array>
#include <cstdint>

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

// Positions are summed in 64 bits and clamped to int when placed: a site or a child may have any
// int bounds (a band of height INT_MAX), as the platform's extreme-coordinate paths allow.
using TPos = int64_t;

// Sums of ints are exact in a double, which ClampToInt takes.
int Clamp(TPos V) {
    return ClampToInt(double(V));
}

TRect Edges(TPos Left, TPos Top, TPos Right, TPos Bottom) {
    return {Clamp(Left), Clamp(Top), Clamp(Right), Clamp(Bottom)};
}

// Sets a child's bounds and answers what it took (its constraints may change them), with the
// width and height it took in 64 bits.
struct TPlaced {
    TRect Rect;
    TPos Width() const { return TPos(Rect.Right) - Rect.Left; }
    TPos Height() const { return TPos(Rect.Bottom) - Rect.Top; }
};

TPlaced PlaceChild(TControl *Child, TPos Left, TPos Top, TPos Right, TPos Bottom) {
    TKPCustomSite::SetChildBounds(Child, Edges(Left, Top, Right, Bottom));
    return {Child->GetBoundsRect()};
}

// Children sharing one row (or column) between From and To, the last taking what remains. Place
// gets the child, its start and its share, and answers how far the next one starts.
template <typename F> void Share(const std::vector<TControl *> &List, TPos From, TPos To, F Place) {
    if (List.empty())
        return;
    const TPos share = (To - From) / static_cast<TPos>(List.size());
    TPos at = From;
    for (size_t i = 0; i < List.size(); ++i) {
        const bool last = i + 1 == List.size();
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
    TAlignLists lists;
    const bool designing = IsDesigning();
    for (const TChildEntry &entry : std::vector<TChildEntry>(ClassifiedChildren()))
        if (designing || entry.Control->GetVisible()) {
            const TKPControlAlign kind = EntryAlign(entry);
            InsertInAlignList(lists[static_cast<size_t>(kind)], entry.Control, kind);
        }
    const auto list = [&lists](AK kind) -> const std::vector<TControl *> & {
        return lists[static_cast<size_t>(kind)];
    };
    const auto place = PlaceChild;
    TPos L = Rect.Left, T = Rect.Top, Rt = Rect.Right, B = Rect.Bottom;

    // Edges first: each child takes a strip off the remaining area.
    const auto leftStrip = [&](AK kind) {
        for (TControl *c : list(kind))
            L += place(c, L, T, L + c->GetWidth(), B).Width();
    };
    const auto rightStrip = [&](AK kind) {
        for (TControl *c : list(kind))
            Rt -= place(c, Rt - c->GetWidth(), T, Rt, B).Width();
    };
    leftStrip(AK::faLeftMost);
    rightStrip(AK::faRightMost);
    for (TControl *c : list(AK::faTop))
        T += place(c, L, T, Rt, T + c->GetHeight()).Height();
    for (TControl *c : list(AK::faBottom))
        B -= place(c, L, B - c->GetHeight(), Rt, B).Height();
    leftStrip(AK::faLeft);
    rightStrip(AK::faRight);

    // The client area and the columns between the corners, in 64 bits.
    struct TArea {
        TPos Left, Top, Right, Bottom;
    };
    const TArea C{L, T, Rt, B};
    TArea leftColumn = C;
    TArea rightColumn = C;
    Share(list(AK::faClient), C.Left, C.Right, [&](TControl *c, TPos x, TPos share) {
        return x + place(c, x, C.Top, x + share, C.Bottom).Width();
    });

    // Corners along the top, then the row between them.
    TPos x = C.Left, xr = C.Right;
    for (TControl *c : list(AK::faLeftTop)) {
        const int w = c->GetWidth();
        leftColumn.Top =
            std::max<TPos>(leftColumn.Top, place(c, x, C.Top, x + w, C.Top + c->GetHeight()).Rect.Bottom);
        x += w;
    }
    for (TControl *c : list(AK::faRightTop)) {
        const int w = c->GetWidth();
        rightColumn.Top =
            std::max<TPos>(rightColumn.Top, place(c, xr - w, C.Top, xr, C.Top + c->GetHeight()).Rect.Bottom);
        xr -= w;
    }
    Share(list(AK::faClientTop), x, xr, [&](TControl *c, TPos at, TPos share) {
        return at + place(c, at, C.Top, at + share, C.Top + c->GetHeight()).Width();
    });

    // Corners along the bottom, then the row between them.
    x = C.Left;
    xr = C.Right;
    for (TControl *c : list(AK::faLeftBottom)) {
        const int w = c->GetWidth();
        leftColumn.Bottom = std::min<TPos>(leftColumn.Bottom,
                                           place(c, x, C.Bottom - c->GetHeight(), x + w, C.Bottom).Rect.Top);
        x += w;
    }
    for (TControl *c : list(AK::faRightBottom)) {
        const int w = c->GetWidth();
        rightColumn.Bottom = std::min<TPos>(
            rightColumn.Bottom, place(c, xr - w, C.Bottom - c->GetHeight(), xr, C.Bottom).Rect.Top);
        xr -= w;
    }
    Share(list(AK::faClientBottom), x, xr, [&](TControl *c, TPos at, TPos share) {
        return at + place(c, at, C.Bottom - c->GetHeight(), at + share, C.Bottom).Width();
    });

    // The columns between the corners.
    Share(list(AK::faClientLeft), leftColumn.Top, leftColumn.Bottom, [&](TControl *c, TPos y, TPos share) {
        place(c, leftColumn.Left, y, leftColumn.Left + c->GetWidth(), y + share);
        return y + share;
    });
    Share(list(AK::faClientRight), rightColumn.Top, rightColumn.Bottom, [&](TControl *c, TPos y, TPos share) {
        return y + place(c, rightColumn.Right - c->GetWidth(), y, rightColumn.Right, y + share).Height();
    });

    // One coordinate kept, one taken from the client area.
    const auto width = [](const TControl *c) { return TPos(c->GetWidth()); };
    const auto height = [](const TControl *c) { return TPos(c->GetHeight()); };
    for (TControl *c : list(AK::faLeftOnly))
        place(c, C.Left, c->GetTop(), C.Left + width(c), c->GetTop() + height(c));
    for (TControl *c : list(AK::faRightOnly))
        place(c, C.Right - width(c), c->GetTop(), C.Right, c->GetTop() + height(c));
    for (TControl *c : list(AK::faTopOnly))
        place(c, c->GetLeft(), C.Top, c->GetLeft() + width(c), C.Top + height(c));
    for (TControl *c : list(AK::faBottomOnly))
        place(c, c->GetLeft(), C.Bottom - height(c), c->GetLeft() + width(c), C.Bottom);
    for (TControl *c : list(AK::faHeight))
        place(c, c->GetLeft(), C.Top, c->GetLeft() + width(c), C.Bottom);
    for (TControl *c : list(AK::faWidth))
        place(c, C.Left, c->GetTop(), C.Right, c->GetTop() + height(c));

    // Centred in shares of a column or a row.
    Share(list(AK::faCenterLeft), C.Top, C.Bottom, [&](TControl *c, TPos y, TPos share) {
        const TPos h = height(c), d = (share - h) / 2;
        place(c, C.Left, y + d, C.Left + width(c), y + d + h);
        return y + share;
    });
    Share(list(AK::faCenterTop), C.Left, C.Right, [&](TControl *c, TPos at, TPos share) {
        const TPos w = width(c), d = (share - w) / 2;
        place(c, at + d, C.Top, at + d + w, C.Top + height(c));
        return at + share;
    });
    Share(list(AK::faCenterRight), C.Top, C.Bottom, [&](TControl *c, TPos y, TPos share) {
        const TPos h = height(c), d = (share - h) / 2;
        place(c, C.Right - width(c), y + d, C.Right, y + d + h);
        return y + share;
    });
    Share(list(AK::faCenterBottom), C.Left, C.Right, [&](TControl *c, TPos at, TPos share) {
        const TPos w = width(c), d = (share - w) / 2;
        place(c, at + d, C.Bottom - height(c), at + d + w, C.Bottom);
        return at + share;
    });

    // One centred row.
    TPos sw = 0, sh = 0;
    for (TControl *c : list(AK::faCenter)) {
        sw += width(c);
        sh += height(c);
    }
    x = (C.Left + C.Right - sw) / 2;
    const TPos y = (C.Top + C.Bottom - sh) / 2;
    for (TControl *c : list(AK::faCenter)) {
        const TPos w = width(c);
        place(c, x, y, x + w, y + height(c));
        x += w;
    }

    PlaceAnchored(list(AK::faNone));
}

void TKPCustomSite::PlaceAnchored(const std::vector<TControl *> &List) {
    const TPoint old = FAlignedSize;
    const int width = GetWidth(), height = GetHeight();
    FAlignedSize = {width, height};
    // Only a real resize since the last alignment moves anchored children; the first alignment
    // and a form being loaded only take the size.
    if (old.X < 0 || IsLoading() || (old.X == width && old.Y == height))
        return;
    const TPos dw = TPos(width) - old.X, dh = TPos(height) - old.Y;
    using K = TKPControlAnchorsType;
    for (TControl *c : List) {
        const TKPControlAnchors a = GetControlAnchors(c);
        const TRect before = c->GetBoundsRect();
        TPos left = before.Left, top = before.Top, right = before.Right, bottom = before.Bottom;
        if (a.Contains(K::fkRight)) {
            right += dw;
            if (!a.Contains(K::fkLeft))
                left += dw;
        } else if (a.Contains(K::fkLeft) && !a.Contains(K::fkTop) && !a.Contains(K::fkBottom) && old.Y > 0) {
            top = Round64(double(before.Top) * height / old.Y);
            bottom = top + (TPos(before.Bottom) - before.Top);
        }
        if (a.Contains(K::fkBottom)) {
            bottom += dh;
            if (!a.Contains(K::fkTop))
                top += dh;
        } else if (a.Contains(K::fkTop) && !a.Contains(K::fkLeft) && !a.Contains(K::fkRight) && old.X > 0) {
            const TPos moved = Round64(double(left) * width / old.X);
            right = moved + (right - left);
            left = moved;
        }
        const TRect b = Edges(left, top, right, bottom);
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
    TPos sw = 0, sh = 0, maxRight = 0, maxBottom = 0;
    for (TControl *child : Controls()) {
        const TKPControlAlign align = GetControlAlign(child);
        if (align == AK::faNone) {
            maxRight = std::max(maxRight, TPos(child->GetLeft()) + child->GetWidth());
            maxBottom = std::max(maxBottom, TPos(child->GetTop()) + child->GetHeight());
            continue;
        }
        if (WidthFreeAligns.Contains(align))
            sw += child->GetWidth();
        if (HeightFreeAligns.Contains(align))
            sh += child->GetHeight();
    }
    const TRect r = GetClientRect();
    TPos d = std::max(sw, maxRight - r.Left);
    TPos e = std::max(sh, maxBottom - r.Top);
    if (WidthFixingAligns.Contains(GetAlign()) || d == 0)
        d = r.Width();
    if (HeightFixingAligns.Contains(GetAlign()) || e == 0)
        e = r.Height();
    Size = {Clamp(GetWidth() + d - r.Width()), Clamp(GetHeight() + e - r.Height())};
}

} // namespace kp
