// The page viewer: a scrolling control that shows the pages of a page store, one page or three
// side by side, each scaled by the zoom factor and drawn with a frame and a drop shadow. It
// pages, zooms (to the width, the whole page or several pages), searches the recorded texts,
// copies a page to the clipboard as a picture and, while editing, marks every drawing object of
// the report control under the mouse. Each page is a TKPPreviewBox child. The preview window holds
// one or two viewers; a host may place one on its own form. User-interface thread only.
//
// Pages come from the store on every paint, hit test and search, through the viewer's own page
// reader, and are never kept across calls: the store holds only a few pages in memory. So a
// selection or a match is remembered by page and object index, never by object.
#pragma once

#include "foundation/KPGraphicStorage.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Menus.h"

#include <memory>
#include <string>
#include <vector>

namespace kp {

class TKPPreview;

// One page of the viewer; created by the viewer, which frees it.
class TKPPreviewBox : public TPaintedControl {
public:
    explicit TKPPreviewBox(TKPPreview *Viewer);
    ~TKPPreviewBox() override;

    TKPPreview *GetViewer() const { return FViewer; }
    // The box's place in the viewer's list: it shows the page PageIndex + that place.
    int GetBoxIndex() const;
    // The page shown, lent for the current call only; none beyond the store or without one.
    TKPGraphicSurface *GetPage();
    int DoZoom(int V) const;
    int UndoZoom(int V) const;
    // The smallest object of the page whose bounds (edges included) hold the page point (X, Y);
    // lent like the page. None without page or hit.
    TKPGraphicObject *ObjectAt(int X, int Y);
    // The selected object, by its index in the page shown when it was picked; -1 for none.
    int GetSelectedIndex() const { return FSelectedIndex; }
    void ClearSelection();

    void Click() override;
    void DblClick() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;

protected:
    void Paint() override;

private:
    int ObjectIndexAt(TKPGraphicSurface &Page, int X, int Y) const;
    void PaintSelection(TCanvas &Canvas, TKPGraphicSurface &Page);
    void PaintMatch(TCanvas &Canvas, TKPGraphicSurface &Page);

    TKPPreview *FViewer;
    int FSelectedPage = -1;
    int FSelectedIndex = -1;
};

class TKPPreview : public TScrollBox {
public:
    // The number of page boxes, and so the pages shown in multiple mode.
    static constexpr int BoxCount = 3;

    explicit TKPPreview(TComponent *AOwner);
    ~TKPPreview() override;

    // The store shown (linked while shown, not owned); setting one lays out and goes to its first
    // page.
    TKPGraphicStorage *GetPages() const { return FPages; }
    void SetPages(TKPGraphicStorage *Value);
    // The 0-based index of the first page shown; -1 without pages.
    int GetPageIndex() const { return FPageIndex; }
    void SetPageIndex(int Value);
    // The store's numbering: its first page number plus the page index; 0 without pages.
    int GetPageNumber() const;
    void SetPageNumber(int Value);
    double GetZoomFactor() const { return FZoomFactor; }
    // Percent; values below 10 are ignored.
    void SetZoomFactor(double Value);
    bool GetMultipleMode() const { return FVisibleCount > 1; }
    void SetMultipleMode(bool Value);
    int GetVisibleCount() const { return FVisibleCount; }
    bool GetEditing() const { return FEditing; }
    void SetEditing(bool Value);
    // The viewer the user works with: its page frames are black instead of silver.
    bool GetActive() const { return FActive; }
    void SetActive(bool Value);
    TKPPreviewBox *GetBox(int Index) const; // raises EListError outside 0 .. BoxCount - 1

    void FirstPage();
    void LastPage();
    void NextPage();
    void PriorPage();

    void PageTop();
    void PageBottom();
    void PageLeft();
    void PageRight();
    void HalfPageUp();
    void HalfPageDown();
    void HalfPageLeft();
    void HalfPageRight();
    void ScrollUp();
    void ScrollDown();
    void ScrollLeft();
    void ScrollRight();

    int GetZoomFactorFullWidth();
    int GetZoomFactorFullPage();
    int GetZoomFactorMultiplePages();
    void ZoomFullWidth();
    void ZoomFullPage();
    void ZoomMultiplePages();
    // Shows page Number; then at full width when several pages were shown, else several pages.
    void ZoomPage(int Number);

    // Finds the next text object (from the first page shown, forward or backward) whose recorded
    // text contains Text, shows its page and marks it. WholeWords is carried: any substring
    // matches.
    bool FindText(const std::string &Text, bool WholeWords, bool MatchCase, bool FindBackward);
    void CancelEdit();
    void InvalidateBoxes();
    void RealignBoxes();
    // The pop-up item's handler: the page of the box the menu was opened on, at 100 %, to the
    // clipboard as a bitmap.
    void CopyPage(TObject *Sender);

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void Click() override;

    // The last match, as the boxes mark it.
    int GetLastMatchPage() const { return FLastMatchPage; }
    int GetLastMatchObject() const { return FLastMatchObject; }
    bool GetMatchShown() const { return FMatchShown; }

    TNotifyEvent OnChangeView;

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    friend class TKPPreviewBox;

    // The store's page at Index through the viewer's reader, lent until the viewer's next fetch.
    TKPGraphicSurface *FetchPage(int Index);
    int PageCount() const;
    void DropPages();
    void LayoutBoxes();
    int BoxSide(int PageSide) const;
    bool SearchPage(int Index, const std::string &Needle, bool MatchCase, bool FindBackward);

    std::vector<TKPPreviewBox *> FBoxes;
    int FVisibleCount = 1;
    double FZoomFactor = 100;
    TKPGraphicStorage *FPages = nullptr;
    std::unique_ptr<TKPPageReader> FReader;
    int FPageIndex = -1;
    int FLastWidth = 0;
    int FLastHeight = 0;
    bool FEditing = false;
    TPopupMenu *FPopupMenu = nullptr;
    int FLastMatchPage = -1;
    int FLastMatchObject = 0;
    bool FMatchShown = false;
    bool FActive = false;
};

void RegisterKPPreviewClasses();

} // namespace kp
