// The preview window, built in code from its toolbar table, its defaults, the setup component and
// the preview routines.
#include "preview/KPPreviewForm.h"

#include "filters/KPFilters.h"
#include "foundation/KPConsts.h"
#include "foundation/KPPrinters.h"
#include "foundation/KPUtils.h"
#include "platform/Dialogs.h"
#include "platform/ScopeGuard.h"
#include "platform/SysUtils.h"
#include "platform/TypInfo.h"
#include "preview/KPDialogParts.h"
#include "preview/KPPreviewGlyphs.h"
#include "preview/KPPrintDialog.h"
#include "preview/KPSaveDialog.h"

#include <algorithm>
#include <memory>
#include <set>

namespace kp {

// Opens page stores, given in memory or loaded from a file or stream, in a window whose toolbar
// and keys act on the current one of its viewers. PreviewPagesWithOptions builds the window, hands
// the store to the first viewer, sets the zoom and shows it; closing the window frees it. Viewers
// report changes through OnChangeView, which rewrites the page and zoom boxes, while typing in
// those boxes drives the viewer, and two guard flags keep this circle from feeding itself. Print
// and save run through RunJob, between the events of the one registered TKPPreviewSetup. The
// Default variables supply PreviewPages with its options, and a closing window writes its state
// back to them.
TWindowState DefaultWindowState = TWindowState::wsMaximized;
TFormStyle DefaultFormStyle = TFormStyle::fsNormal;
bool DefaultShowModal = false;
TPosition DefaultPosition = TPosition::poScreenCenter;
TBorderIcons DefaultBorderIcons{TBorderIcon::biSystemMenu, TBorderIcon::biMinimize, TBorderIcon::biMaximize};
std::string DefaultHelpFile;
int DefaultHelpContext = 0;
std::string DefaultCaption;
double DefaultZoomFactor = 100;
// Cleared when a preview is opened and set once a print job has gone through FilterPages, so after
// a modal preview the caller can read whether the user printed.
bool SentToPrinter = false;
TRect DefaultWindowBounds;

namespace {

// The one setup component of the running program, or null. It is not owned here: the component
// enters itself in AfterConstruction and takes itself out in its destructor.
TKPPreviewSetup *SetupInstance = nullptr;

// Milliseconds. The interval is both the period of the timer and the amount each tick adds to the
// timer's tag, so the tag approximates the time a button has been held and can be compared with
// RepeatDelay.
constexpr int RepeatInterval = 100;
constexpr int RepeatDelay = 500;
// The fixed zoom factors of the zoom box's first items.
constexpr double ZoomSteps[] = {500, 200, 150, 100, 75, 50, 25, 10};

// The store's title as a file name: no blanks around it, no control characters and none that
// file systems refuse; characters beyond ASCII stay.
std::string ProposedFileName(const std::string &Title) {
    // A title " Sales: Q1/Q2 " becomes "Sales Q1Q2": the outer blanks are trimmed, the colon and
    // the slash dropped, the inner blank kept.
    std::string name;
    for (const char c : Trim(Title)) {
        // Through the unsigned type the bytes of characters beyond ASCII are 128 or more; as a
        // signed char they would be negative and fall under the test for control characters.
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127 || std::string_view("\"*/:<>?\\|").find(c) != std::string_view::npos)
            continue;
        name += c;
    }
    // An empty result stays empty instead of being expanded to a path, because
    // SpeedButtonSaveClick tests for it to fall back on the filter's own file name.
    return name.empty() ? name : ExpandFileName(name);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TKPPreviewForm: layout

TKPPreviewForm::TKPPreviewForm(TComponent *AOwner) : TForm(AOwner) {
    SetName("KPPreviewForm");
    SetBounds(520, 220, 815, 375);
    SetCaption(LS_PreviewStr);
    SetColor(clBtnFace);
    SetDialogFont(this, 11);
    SetAutoScroll(false);
    // Lets the form see keys before the focused control does, which FormKeyDown relies on to page
    // and scroll while the page or zoom box has the focus.
    SetKeyPreview(true);
    OnKeyDown = [this](TObject *Sender, uint16_t &Key, TShiftState Shift) {
        FormKeyDown(Sender, Key, Shift);
    };

    // The timer runs for the life of the window; TimerRepeatTimer does nothing visible unless a
    // page button is held.
    TimerRepeat = Create<TTimer>(this);
    TimerRepeat->SetName("TimerRepeat");
    TimerRepeat->SetInterval(RepeatInterval);
    TimerRepeat->OnTimer = [this](TObject *Sender) { TimerRepeatTimer(Sender); };
    PanelContainer = AddControl<TPanel>(this, this, "PanelContainer", 0, 23, 815, 352);
    PanelContainer->SetBevelOuter(TBevelCut::bvLowered);
    PanelContainer->SetCaption(" ");
    PanelTools = AddControl<TPanel>(this, this, "PanelTools", 0, 0, 815, 23);
    PanelTools->SetBevelOuter(TBevelCut::bvNone);
    PanelTools->SetBorderWidth(1);
    PanelTools->SetCaption(" ");
    PanelTools->SetAlign(TAlign::alTop);
    PanelContainer->SetAlign(TAlign::alClient);
    // The order matters from here on: CreateShortCuts scans the buttons that BuildToolbar made,
    // NewPreview needs PanelContainer as parent, and OrganizePreviews divides by the number of
    // viewers, so one must exist.
    BuildToolbar();
    EnableButtons();
    CreateShortCuts();
    NewPreview();
    OrganizePreviews();
}

// Viewers and the find dialog are created without an owner, so they are deleted by hand here. The
// splitters are not: each is owned by its viewer and dies with it, and only the list of pointers
// is cleared.
TKPPreviewForm::~TKPPreviewForm() {
    // The viewers go first (their splitters with them), while the window they report to is whole.
    for (TKPPreview *viewer : FPreviews)
        delete viewer;
    FPreviews.clear();
    FSplitters.clear();
    FCurrent = nullptr;
    delete FFindDialog;
    FFindDialog = nullptr;
    BeforeDestruction();
}

// Places a flat button on the tool panel; Left and Width are pixels on that panel. Glyph is
// hexadecimal bitmap text, or null for a button that shows only its caption. An empty Hint also
// switches the hint display off.
TSpeedButton *TKPPreviewForm::ToolButton(const std::string &Name, int Left, int Width,
                                         const std::string &Caption, const std::string &Hint,
                                         const char *Glyph) {
    auto *button = AddControl<TSpeedButton>(this, PanelTools, Name, Left, 1, Width, 22);
    button->SetFlat(true);
    button->SetSpacing(-1);
    button->SetCaption(Caption);
    button->SetHint(Hint);
    button->SetShowHint(!Hint.empty());
    if (Glyph)
        button->SetGlyph(HexToBitmap(Glyph).get());
    return button;
}

TBevel *TKPPreviewForm::Separator(const std::string &Name, int Left) {
    auto *bevel = AddControl<TBevel>(this, PanelTools, Name, Left, 1, 2, 21);
    bevel->SetShape(TBevelShape::bsLeftLine);
    return bevel;
}

void TKPPreviewForm::BuildToolbar() {
    // Made in the order of the window's members: the accelerators follow the component order.
    SpeedButtonPrint = ToolButton("SpeedButtonPrint", 1, 50, LS_PrintStr, LS_PrintStr, nullptr);
    SpeedButtonPrint->OnClick = [this](TObject *Sender) { SpeedButtonPrintClick(Sender); };
    SpeedButtonSetup = ToolButton("SpeedButtonSetup", 162, 22, "", LS_ConfigPrinterStr, glyphs::Setup);
    SpeedButtonSetup->OnClick = [this](TObject *Sender) { SpeedButtonSetupClick(Sender); };
    SpeedButtonFirst = ToolButton("SpeedButtonFirst", 195, 22, "", LS_FirstPageStr, glyphs::First);
    // The viewer is looked up at click time, not captured, so the button follows whichever viewer
    // is current.
    SpeedButtonFirst->OnClick = [this](TObject *) { GetPreview()->FirstPage(); };
    SpeedButtonPrior = ToolButton("SpeedButtonPrior", 217, 22, "", LS_PriorPageStr, glyphs::Prior);
    SpeedButtonNext = ToolButton("SpeedButtonNext", 378, 22, "", LS_NextPageStr, glyphs::Next);
    // These two work on press and release rather than on click, so that holding one repeats the
    // step. The button's tag is 1 while it is held and 0 otherwise, and TimerRepeatTimer reads it.
    for (TSpeedButton *button : {SpeedButtonPrior, SpeedButtonNext}) {
        button->OnMouseDown = [this, button](TObject *, TMouseButton Mouse, TShiftState, int, int) {
            RepeatMouseDown(button, Mouse);
        };
        button->OnMouseUp = [button](TObject *, TMouseButton Mouse, TShiftState, int, int) {
            if (Mouse == TMouseButton::mbLeft)
                button->SetTag(0);
        };
    }
    SpeedButtonLast = ToolButton("SpeedButtonLast", 400, 22, "", LS_LastPageStr, glyphs::Last);
    SpeedButtonLast->OnClick = [this](TObject *) { GetPreview()->LastPage(); };
    SpeedButtonZoomDown = ToolButton("SpeedButtonZoomDown", 433, 22, "", "", glyphs::ZoomOut);
    SpeedButtonZoomDown->OnClick = [this](TObject *Sender) { SpeedButtonZoomDownClick(Sender); };
    SpeedButtonZoomUp = ToolButton("SpeedButtonZoomUp", 455, 22, "", "", glyphs::ZoomIn);
    SpeedButtonZoomUp->OnClick = [this](TObject *Sender) { SpeedButtonZoomUpClick(Sender); };
    SpeedButtonClose = ToolButton("SpeedButtonClose", 695, 49, LS_CloseStr, LS_CloseStr, nullptr);
    SpeedButtonClose->OnClick = [this](TObject *) { Close(); };
    Bevel1 = Separator("Bevel1", 156);
    Bevel2 = Separator("Bevel2", 189);
    Bevel3 = Separator("Bevel3", 427);
    Bevel4 = Separator("Bevel4", 626);
    SpeedButtonSave = ToolButton("SpeedButtonSave", 51, 50, LS_SaveStr, LS_SaveToFileStr, nullptr);
    SpeedButtonSave->OnClick = [this](TObject *Sender) { SpeedButtonSaveClick(Sender); };
    SpeedButtonViews = ToolButton("SpeedButtonViews", 632, 22, "", LS_DivideScreenStr, glyphs::Views);
    SpeedButtonViews->OnClick = [this](TObject *Sender) { SpeedButtonViewsClick(Sender); };
    Bevel5 = Separator("Bevel5", 658);
    BuildPageBox();
    BuildZoomBox();
    PanelCredit = AddControl<TPanel>(this, PanelTools, "PanelCredit", 790, 1, 22, 21);
    PanelCredit->SetBevelOuter(TBevelCut::bvNone);
    PanelCredit->SetAlign(TAlign::alRight);
    SpeedButtonCredit = AddControl<TSpeedButton>(this, PanelCredit, "SpeedButtonCredit", 0, 0, 22, 22);
    SpeedButtonCredit->SetFlat(true);
    SpeedButtonCredit->SetGlyph(HexToBitmap(glyphs::Credit).get());
    SpeedButtonEdit = ToolButton("SpeedButtonEdit", 663, 22, "", LS_EditStr, glyphs::Edit);
    // A group index with AllowAllUp makes this a toggle: one click leaves the button down, the
    // next lets it up again.
    SpeedButtonEdit->SetGroupIndex(1);
    SpeedButtonEdit->SetAllowAllUp(true);
    SpeedButtonEdit->OnClick = [this](TObject *Sender) { SpeedButtonEditClick(Sender); };
    Bevel6 = Separator("Bevel6", 689);
    SpeedButtonSend = ToolButton("SpeedButtonSend", 101, 50, LS_SendStr, LS_SendToStr, nullptr);
    SpeedButtonSend->OnClick = [this](TObject *Sender) { SpeedButtonSendClick(Sender); };
}

void TKPPreviewForm::BuildPageBox() {
    PanelPages = AddControl<TPanel>(this, PanelTools, "PanelPages", 242, 1, 134, 21);
    PanelPages->SetBevelOuter(TBevelCut::bvNone);
    LabelPage = AddLabel(this, PanelPages, "LabelPage", LS_PageStr, 0, 4, 35, 13);
    LabelOf = AddLabel(this, PanelPages, "LabelOf", LS_OfStr, 80, 4, 12, 13);
    EditPageNo = AddControl<TEdit>(this, PanelPages, "EditPageNo", 40, 0, 37, 21);
    // RefreshPageNo takes this handler off while it writes the box, so it runs for changes made by
    // the user.
    EditPageNo->OnChange = [this](TObject *Sender) { EditPageNoChange(Sender); };
    PanelPageCount = AddControl<TPanel>(this, PanelPages, "PanelPageCount", 96, 0, 37, 21);
    PanelPageCount->SetBevelOuter(TBevelCut::bvLowered);
    PanelPageCount->SetAlignment(TAlignment::taLeftJustify);
    PanelPageCount->SetCaption("0");
}

void TKPPreviewForm::BuildZoomBox() {
    PanelZoom = AddControl<TPanel>(this, PanelTools, "PanelZoom", 478, 1, 145, 21);
    PanelZoom->SetBevelOuter(TBevelCut::bvNone);
    ComboBoxZoom = AddControl<TComboBox>(this, PanelZoom, "ComboBoxZoom", 0, 0, 145, 21);
    ComboBoxZoom->SetStyle(TComboBoxStyle::csDropDown);
    ComboBoxZoom->SetDropDownCount(11);
    ComboBoxZoom->SetItemHeight(13);
    // The order of all eleven items is a contract with ComboBoxZoomChange, which works by index:
    // these eight must match ZoomSteps one by one, and the three added below must stay at 8, 9 and
    // 10.
    for (const char *item : {"500%", "200%", "150%", "100%", "75%", "50%", "25%", "10%"})
        ComboBoxZoom->GetItems()->Add(item);
    ComboBoxZoom->GetItems()->Add(LS_EntireWidthStr);
    ComboBoxZoom->GetItems()->Add(LS_EntirePageStr);
    ComboBoxZoom->GetItems()->Add(LS_MultiplePagesStr);
    ComboBoxZoom->OnChange = [this](TObject *Sender) { ComboBoxZoomChange(Sender); };
}

// Sets the buttons from the printer and the registered setup. Without a setup, print, save and
// edit keep their state, while send is disabled because it has nothing to call. The constructor
// calls this once, so a setup changed later does not show in a window that is already built.
void TKPPreviewForm::EnableButtons() {
    SpeedButtonSetup->SetEnabled(KPPrinter()->SetupEnabled());
    const TKPPreviewSetup *setup = PreviewSetup();
    if (!setup) {
        SpeedButtonSend->SetEnabled(false);
        return;
    }
    SpeedButtonPrint->SetEnabled(setup->EnabledButtons.Contains(TKPPreviewFormButtons::pbPrint));
    SpeedButtonSave->SetEnabled(setup->EnabledButtons.Contains(TKPPreviewFormButtons::pbSave));
    // Sending is done wholly by the OnSend handler, so the button also needs one to be assigned,
    // not just to be listed in EnabledButtons.
    SpeedButtonSend->SetEnabled(setup->EnabledButtons.Contains(TKPPreviewFormButtons::pbSend) &&
                                static_cast<bool>(setup->OnSend));
    // Any single edit option is enough to offer editing.
    SpeedButtonEdit->SetEnabled(!setup->EditOptions.Empty());
}

// Gives each captioned speed button an accelerator: the first ASCII letter or digit of its caption
// that no earlier button took. With "Save" made before "Send", the first becomes "&Save" and the
// second "S&end". A caption whose characters are all taken stays without one, and empty captions
// are passed over.
void TKPPreviewForm::CreateShortCuts() {
    std::set<char> used;
    for (TComponent *component : Components()) {
        auto *button = dynamic_cast<TSpeedButton *>(component);
        if (!button)
            continue;
        std::string caption = button->GetCaption();
        for (size_t i = 0; i < caption.size(); ++i) {
            const char upper = UpperCase(std::string_view(&caption[i], 1))[0];
            const bool eligible = (upper >= '0' && upper <= '9') || (upper >= 'A' && upper <= 'Z');
            if (!eligible || used.contains(upper))
                continue;
            // Letters are recorded in upper case, so "s" and "S" count as the same key.
            used.insert(upper);
            caption.insert(i, "&");
            button->SetCaption(caption);
            break;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Viewers

TKPPreview *TKPPreviewForm::GetPreviews(int Index) const {
    // The index is checked here because the vector's own operator does not check it; with no
    // viewers, GetPreview raises this error too.
    if (Index < 0 || Index >= GetPreviewCount())
        throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
    return FPreviews[static_cast<size_t>(Index)];
}

TKPPreview *TKPPreviewForm::GetPreview() const {
    return GetPreviews(FCurrentIndex);
}

// Makes Viewer the one that toolbar, keys and search act on. It must already be in FPreviews:
// otherwise the index found equals the size of the list and the next GetPreview raises. The former
// viewer is deactivated first, so one viewer at most is marked active through here.
void TKPPreviewForm::SetPreview(TKPPreview *Viewer) {
    if (FCurrent)
        FCurrent->SetActive(false);
    FCurrent = Viewer;
    Viewer->SetActive(true);
    FCurrentIndex =
        static_cast<int>(std::find(FPreviews.begin(), FPreviews.end(), Viewer) - FPreviews.begin());
    RefreshPageNo();
    RefreshZoom();
}

// Adds a viewer with its splitter at the end of both lists, which run in parallel: entry i of one
// belongs to entry i of the other. It does not lay anything out, so a call of OrganizePreviews has
// to follow.
void TKPPreviewForm::NewPreview() {
    auto *viewer = Create<TKPPreview>(nullptr);
    viewer->SetWidth(0);
    viewer->OnChangeView = [this](TObject *Sender) { ViewChanged(Sender); };
    // Entering a viewer makes it the current one, so a click into the other half of a divided
    // window redirects the toolbar.
    viewer->OnEnter = [this, viewer](TObject *) { SetPreview(viewer); };
    viewer->SetParent(PanelContainer);
    // Owned by the viewer, so that deleting the viewer removes the splitter as well.
    auto *splitter = Create<TSplitter>(viewer);
    splitter->SetWidth(0);
    splitter->SetAutoSnap(false);
    splitter->SetParent(PanelContainer);
    FPreviews.push_back(viewer);
    FSplitters.push_back(splitter);
    // A further viewer shows the same store as the first; the first one gets its store from
    // PreviewPagesWithOptions after the window is built.
    if (FPreviews.size() > 1)
        viewer->SetPages(FPreviews.front()->GetPages());
}

// Removes the viewer added last but never the only one, since the rest of the window counts on
// GetPreview finding a viewer.
void TKPPreviewForm::ReleasePreview() {
    if (FPreviews.size() < 2)
        return;
    TKPPreview *last = FPreviews.back();
    FPreviews.pop_back();
    FSplitters.pop_back();
    // Must be forgotten before the delete: SetPreview below calls SetActive on FCurrent and would
    // otherwise reach a deleted viewer.
    if (last == FCurrent)
        FCurrent = nullptr;
    delete last;
    // With two viewers and the second current, FCurrentIndex is 1 and the count is now 1, so the
    // first viewer takes over. If the first was current, index 0 still holds and nothing changes.
    if (FCurrentIndex >= GetPreviewCount())
        SetPreview(FPreviews.back());
}

// Stacks the viewers from top to bottom with a splitter after each but the last, which fills what
// is left. A client height of 375 and two viewers give 375 / 2 = 187: the first viewer at 0, its
// splitter at 187 with height 3, the second viewer from 190 down.
void TKPPreviewForm::OrganizePreviews() {
    const int count = GetPreviewCount();
    // All alignments are released before any position is set, because an aligned control would be
    // moved back by the layout.
    for (int i = 0; i < count; ++i) {
        FPreviews[static_cast<size_t>(i)]->SetAlign(TAlign::alNone);
        FSplitters[static_cast<size_t>(i)]->SetAlign(TAlign::alNone);
    }
    const int height = ClientHeight() / count;
    int top = 0;
    for (int i = 0; i < count; ++i) {
        TKPPreview *viewer = FPreviews[static_cast<size_t>(i)];
        TSplitter *splitter = FSplitters[static_cast<size_t>(i)];
        // The last viewer needs no splitter below it; hiding it also covers the step back from two
        // viewers to one, when the first viewer's splitter had been visible.
        if (i == count - 1) {
            splitter->SetVisible(false);
            viewer->SetTop(top);
            viewer->SetAlign(TAlign::alClient);
            break;
        }
        viewer->SetBounds(viewer->GetLeft(), top, viewer->GetWidth(), height);
        viewer->SetAlign(TAlign::alTop);
        splitter->SetBounds(splitter->GetLeft(), top + height, splitter->GetWidth(), 3);
        splitter->SetAlign(TAlign::alTop);
        splitter->SetVisible(true);
        top += height + 3;
    }
}

// Handler of every viewer's OnChangeView. The page count comes from the viewer that reports, 0
// without a store, while the page number and zoom are read from the current viewer.
void TKPPreviewForm::ViewChanged(TObject *Sender) {
    const auto *viewer = static_cast<TKPPreview *>(Sender);
    PanelPageCount->SetCaption(IntToStr(viewer->GetPages() ? viewer->GetPages()->GetPageCount() : 0));
    RefreshPageNo();
    RefreshZoom();
}

// ---------------------------------------------------------------------------------------------
// Page edit and zoom box

void TKPPreviewForm::RefreshPageNo() {
    // While the user types a page number the box is left alone; rewriting it on each keystroke
    // would disturb the entry. The list is empty while the first viewer is still being created
    // with its handler already connected, and GetPreview would raise then.
    if (FPageGuard || FPreviews.empty())
        return;
    // Takes the handler off for the rest of the method, so that SetText is not mistaken for a
    // user's entry and sent back to the viewer.
    const TValueGuard quiet(EditPageNo->OnChange, TNotifyEvent());
    // The box shows the position in the store, not the store's own page numbering: index 0 reads
    // 1, and the index -1 of a viewer without pages reads 0.
    EditPageNo->SetText(IntToStr(GetPreview()->GetPageIndex() + 1));
}

void TKPPreviewForm::EditPageNoChange(TObject * /*Sender*/) {
    // Held until the method returns, so it covers the way from SetPageIndex through OnChangeView
    // and ViewChanged back to RefreshPageNo.
    const TValueGuard guard(FPageGuard, true);
    // A text that is no number gives 0, a position the viewer refuses like any other outside it.
    if (const int number = CountOf(EditPageNo->GetText()); number > 0)
        GetPreview()->SetPageIndex(number - 1);
}

void TKPPreviewForm::RefreshZoom() {
    // Set while ComboBoxZoomChange runs, so the user's text stays in the box. After choosing the
    // full width the box therefore keeps showing that item instead of the resulting percentage.
    if (FZoomGuard || FPreviews.empty())
        return;
    const TValueGuard quiet(ComboBoxZoom->OnChange, TNotifyEvent());
    std::string text = FloatToStr(GetPreview()->GetZoomFactor());
    // With a comma as the decimal separator, 82.5 is shown as "82,5%"; ComboBoxZoomChange turns
    // the comma back when such a text is edited.
    std::replace(text.begin(), text.end(), '.', FormatSettings().DecimalSeparator);
    // Clears the selected item first, since ComboBoxZoomChange falls back on the item index and
    // would otherwise find a choice that no longer applies.
    ComboBoxZoom->SetItemIndex(-1);
    ComboBoxZoom->SetText(text + "%");
}

// Runs on each keystroke as well as on a choice from the list. Typing "150%" goes through "1",
// which is below 10 and changes nothing, "15", which zooms to 15, "150", which zooms to 150, and
// finally "150%", which matches item 2 and sets ZoomSteps[2], again 150.
void TKPPreviewForm::ComboBoxZoomChange(TObject * /*Sender*/) {
    const TValueGuard guard(FZoomGuard, true);
    const std::string text = ComboBoxZoom->GetText();
    TStrings *items = ComboBoxZoom->GetItems();
    double value = 0;
    int index = ComboBoxZoom->GetItemIndex();
    int item = -1;
    // The text is compared with the items before it is read as a number, so the three fitting
    // modes, which have no number, are found by their wording. A match leaves value at 0 and so
    // leads to the choice by index below.
    for (int i = 0; i < items->Count() && item < 0; ++i)
        if (items->Get(i) == text)
            item = i;
    if (item >= 0) {
        index = item;
    } else {
        std::string number = text;
        if (const size_t percent = number.find('%'); percent != std::string::npos)
            number.erase(percent, 1);
        if (const size_t comma = number.find(','); comma != std::string::npos)
            number[comma] = '.';
        value = PtStrToFloat(number, 0);
    }
    TKPPreview *viewer = GetPreview();
    // The same lower limit as the viewer's own: smaller values go on to the item index, which is
    // -1 and so without effect when no item is selected.
    if (value >= 10) {
        viewer->SetZoomFactor(value);
        return;
    }
    if (index >= 0 && index < static_cast<int>(std::size(ZoomSteps)))
        viewer->SetZoomFactor(ZoomSteps[index]);
    else if (index == 8)
        viewer->ZoomFullWidth();
    else if (index == 9)
        viewer->ZoomFullPage();
    else if (index == 10)
        viewer->ZoomMultiplePages();
}

void TKPPreviewForm::SpeedButtonZoomUpClick(TObject * /*Sender*/) {
    GetPreview()->SetZoomFactor(GetPreview()->GetZoomFactor() + 10);
    RefreshZoom();
}

void TKPPreviewForm::SpeedButtonZoomDownClick(TObject * /*Sender*/) {
    // Without the limit a zoom of 15 would ask for 5, which the viewer ignores, and the button
    // would seem dead; this way it ends at 10.
    GetPreview()->SetZoomFactor(std::max(GetPreview()->GetZoomFactor() - 10, 10.0));
    RefreshZoom();
}

// ---------------------------------------------------------------------------------------------
// Buttons, keys and the repeating page steps

void TKPPreviewForm::RepeatMouseDown(TSpeedButton *Button, TMouseButton MouseButton) {
    if (MouseButton != TMouseButton::mbLeft)
        return;
    Button->SetTag(1);
    TimerRepeat->SetTag(0);
    StepPage(Button);
}

void TKPPreviewForm::StepPage(TSpeedButton *Button) {
    if (Button == SpeedButtonPrior)
        GetPreview()->PriorPage();
    else
        GetPreview()->NextPage();
}

// Counts the holding time in the timer's tag. After a press the tag is 0 and the first six ticks
// raise it to 600; the seventh finds it above 500 and turns the first repeated page, and each
// later tick turns another.
void TKPPreviewForm::TimerRepeatTimer(TObject * /*Sender*/) {
    if (TimerRepeat->GetTag() > RepeatDelay) {
        const bool prior = SpeedButtonPrior->GetTag() > 0;
        const bool next = SpeedButtonNext->GetTag() > 0;
        // Equal means that neither button is held, or both are. Returning before the addition also
        // stops the tag from growing while the window is idle.
        if (prior == next)
            return;
        StepPage(prior ? SpeedButtonPrior : SpeedButtonNext);
    }
    TimerRepeat->SetTag(TimerRepeat->GetTag() + RepeatInterval);
}

// Switches between one viewer and two. The layout is redone in both cases, as neither NewPreview
// nor ReleasePreview does it.
void TKPPreviewForm::SpeedButtonViewsClick(TObject * /*Sender*/) {
    if (GetPreviewCount() == 1)
        NewPreview();
    else
        ReleasePreview();
    OrganizePreviews();
}

void TKPPreviewForm::SpeedButtonEditClick(TObject * /*Sender*/) {
    GetPreview()->SetEditing(!GetPreview()->GetEditing());
}

void TKPPreviewForm::SpeedButtonSetupClick(TObject * /*Sender*/) {
    KPPrinter()->ExecuteSetup();
}

// Ctrl gives the wider or edge-bound variant of a key for paging and scrolling. A key handled here
// is set to 0 at the end and so does not reach the focused control: the left arrow scrolls the
// page even while the cursor is in the page box.
void TKPPreviewForm::FormKeyDown(TObject * /*Sender*/, uint16_t &Key, TShiftState Shift) {
    const bool ctrl = Shift.Contains(TShiftStateItem::ssCtrl);
    TKPPreview *viewer = GetPreview();
    switch (Key) {
    case VK_ESCAPE:
        SpeedButtonClose->Click();
        break;
    case VK_PRIOR:
        ctrl ? viewer->PageTop() : viewer->PriorPage();
        break;
    case VK_NEXT:
        ctrl ? viewer->PageBottom() : viewer->NextPage();
        break;
    case VK_HOME:
        ctrl ? viewer->FirstPage() : viewer->PageLeft();
        break;
    case VK_END:
        ctrl ? viewer->LastPage() : viewer->PageRight();
        break;
    case VK_LEFT:
        ctrl ? viewer->HalfPageLeft() : viewer->ScrollLeft();
        break;
    case VK_RIGHT:
        ctrl ? viewer->HalfPageRight() : viewer->ScrollRight();
        break;
    case VK_UP:
        ctrl ? viewer->HalfPageUp() : viewer->ScrollUp();
        break;
    case VK_DOWN:
        ctrl ? viewer->HalfPageDown() : viewer->ScrollDown();
        break;
    // Letter keys arrive as their upper-case code, so this covers Ctrl+F in either case. Without
    // Ctrl the method returns with Key untouched, and a plain letter still reaches the control.
    case 'F':
    case VK_F3:
        if (!ctrl)
            return;
        ShowFindDialog();
        break;
    default:
        return;
    }
    Key = 0;
}

// Creates the dialog on first use and keeps it for the window's life, so later calls show the same
// one again. Its handler captures this window, which is why the destructor deletes the dialog
// along with it.
void TKPPreviewForm::ShowFindDialog() {
    if (!FFindDialog) {
        FFindDialog = Create<TfrmKPFindDialog>(nullptr, 0);
        FFindDialog->OnFind = [this](TObject *Sender, const std::string &Text, TKPFindOptions Options,
                                     bool &Found) { Find(Sender, Text, Options, Found); };
    }
    FFindDialog->SetActiveControl(FFindDialog->EditTextToFind);
    FFindDialog->Show();
}

void TKPPreviewForm::Find(TObject * /*Sender*/, const std::string &Text, TKPFindOptions Options,
                          bool &Found) {
    // Searches in the viewer that is current at the moment of the search, which may have changed
    // since the dialog was opened.
    Found = GetPreview()->FindText(Text, Options.Contains(TKPFindOption::foWholeWords),
                                   Options.Contains(TKPFindOption::foMatchCase),
                                   Options.Contains(TKPFindOption::foFindBackward));
}

// Saves the window state for the next PreviewPages call. The action is set after the inherited
// call, so the window is freed whatever that call chose; PreviewPagesWithOptions creates it
// without an owner and relies on this.
void TKPPreviewForm::DoClose(TCloseAction &Action) {
    TForm::DoClose(Action);
    DefaultWindowState = GetWindowState();
    DefaultWindowBounds = GetBoundsRect();
    Action = TCloseAction::caFree;
}

// ---------------------------------------------------------------------------------------------
// Print, save and send

void TKPPreviewForm::RestoreFocus(TControl *Remembered) {
    if (auto *edit = dynamic_cast<TEdit *>(Remembered))
        edit->SetFocus();
    else if (auto *box = dynamic_cast<TComboBox *>(Remembered))
        box->SetFocus();
    else
        EditPageNo->SetFocus();
}

// The frame shared by print and save: Before event, job, focus restored, After event. Job receives
// the current viewer's store, which may be null, and returns true when it was carried out; a
// cancelled dialog returns false and the After event is left out. The events are passed as member
// pointers, so one body serves both pairs.
void TKPPreviewForm::RunJob(TNotifyEvent TKPPreviewSetup::*Before, TNotifyEvent TKPPreviewSetup::*After,
                            const std::function<bool(TKPGraphicStorage *Pages)> &Job) {
    TKPPreviewSetup *setup = PreviewSetup();
    if (setup && setup->*Before)
        (setup->*Before)(this);
    // Focus and store are read after the Before event, so what its handler changes is taken into
    // account.
    TControl *active = Screen()->GetActiveControl();
    TKPGraphicStorage *pages = GetPreview()->GetPages();
    bool done = false;
    {
        // The inner block ends before the After event, so the handler finds the focus already
        // restored; the guard also restores it when the job throws.
        const ScopeExit restore([this, active] { RestoreFocus(active); });
        done = Job(pages);
    }
    if (done && setup && setup->*After)
        (setup->*After)(this);
}

void TKPPreviewForm::SpeedButtonPrintClick(TObject * /*Sender*/) {
    RunJob(&TKPPreviewSetup::BeforePrint, &TKPPreviewSetup::AfterPrint, [](TKPGraphicStorage *Pages) {
        // The parameters are shared and outlive the dialog, so those of an earlier job are cleared
        // before this store's page count and orientation are entered.
        TKPPrintParams *params = PrintParams();
        params->Clear();
        params->SetMaxPage(Pages ? Pages->GetPageCount() : 0);
        params->SetOrientation(Pages && Pages->GetOrientation() == 2 ? TKPPageOrientation::poLandscape
                                                                     : TKPPageOrientation::poPortrait);
        const std::unique_ptr<TKPPrintDialog> dialog(Create<TKPPrintDialog>(nullptr));
        // The dialog opens even without a store, with a maximum page of 0; accepting it then
        // prints nothing and counts as not done.
        if (!dialog->Execute() || !Pages)
            return false;
        FilterPages(Pages, params->GetFilter(), params->GetFromPage(), params->GetToPage(),
                    params->GetPrintInBackground());
        SentToPrinter = true;
        return true;
    });
}

void TKPPreviewForm::SpeedButtonSaveClick(TObject * /*Sender*/) {
    RunJob(&TKPPreviewSetup::BeforeSave, &TKPPreviewSetup::AfterSave, [](TKPGraphicStorage *Pages) {
        TKPSaveParams *params = SaveParams();
        params->Clear();
        params->SetMaxPage(Pages ? Pages->GetPageCount() : 0);
        params->SetFileName(ProposedFileName(Pages ? Pages->GetTitle() : std::string()));
        // Reached when there is no store, or its title is empty or made up of refused characters
        // only.
        if (params->GetFileName().empty() && params->GetFilter())
            params->SetFileName(params->GetFilter()->GetFileName());
        const std::unique_ptr<TKPSaveDialog> dialog(Create<TKPSaveDialog>(nullptr));
        if (!dialog->Execute() || !Pages)
            return false;
        // A filter writes the chosen page range in its own format. Without one the store saves
        // itself through SaveToFile, which is given no page range.
        if (TKPCustomSaveFilter *filter = params->GetFilter()) {
            filter->SetFileName(params->GetFileName());
            filter->FilterPages(Pages, params->GetFromPage(), params->GetToPage(),
                                params->GetSaveInBackground());
        } else {
            Pages->SaveToFile(params->GetFileName());
        }
        return true;
    });
}

// Does not go through RunJob: there is no result to test, so AfterSend fires whatever OnSend did,
// unless a handler throws. Unassigned events are skipped.
void TKPPreviewForm::SpeedButtonSendClick(TObject * /*Sender*/) {
    TKPPreviewSetup *setup = PreviewSetup();
    if (!setup)
        return;
    for (const TNotifyEvent *event : {&setup->BeforeSend, &setup->OnSend, &setup->AfterSend})
        if (*event)
            (*event)(this);
}

// ---------------------------------------------------------------------------------------------
// TKPPreviewSetup

TKPPreviewSetup::TKPPreviewSetup(TComponent *AOwner) : TComponent(AOwner) {}

// A second instance that was turned away in AfterConstruction, or one in the designer, is
// destroyed through here too, and the comparison keeps it from removing the registered one.
TKPPreviewSetup::~TKPPreviewSetup() {
    BeforeDestruction();
    if (SetupInstance == this)
        SetupInstance = nullptr;
}

// Registers the component as the program's setup. Instances in the designer are neither registered
// nor counted, so several forms can be open there at once; at run time a second one raises.
void TKPPreviewSetup::AfterConstruction() {
    TComponent::AfterConstruction();
    if (IsDesigning())
        return;
    if (SetupInstance)
        throw Exception("Only one instance of " + ClassName() + " is allowed.");
    SetupInstance = this;
}

TKPPreviewSetup *PreviewSetup() {
    return SetupInstance;
}

// ---------------------------------------------------------------------------------------------
// Preview routines

void PreviewPagesWithOptions(TKPGraphicStorage *Pages, bool ShowModal, TFormStyle FormStyle,
                             TPosition Position, TWindowState WindowState, TBorderIcons BorderIcons,
                             const std::string &HelpFile, int HelpContext, const std::string &Caption) {
    SentToPrinter = false;
    auto *window = Create<TKPPreviewForm>(nullptr);
    {
        // Until the window is shown nothing else would free it, so an exception in any of these
        // steps deletes it here.
        ScopeExit failed([window] { delete window; });
        TKPPreview *viewer = window->GetPreview();
        viewer->SetPages(Pages);
        // DefaultZoomFactor carries either a percentage or one of three special values, which must
        // be tested before the plain number. Any other value that is not above 0 leaves the
        // viewer's zoom as it is.
        if (DefaultZoomFactor == zfFullWidth)
            viewer->ZoomFullWidth();
        else if (DefaultZoomFactor == zfFullPage)
            viewer->ZoomFullPage();
        else if (DefaultZoomFactor == zfMultiplePages)
            viewer->ZoomMultiplePages();
        else if (DefaultZoomFactor > 0)
            viewer->SetZoomFactor(DefaultZoomFactor);
        window->RefreshZoom();
        window->SetPosition(Position);
        window->SetWindowState(WindowState);
        window->SetBorderIcons(BorderIcons);
        window->SetHelpFile(HelpFile);
        window->SetHelpContext(HelpContext);
        // An empty caption keeps the one set by the form's constructor.
        if (!Caption.empty())
            window->SetCaption(Caption);
        window->SetFormStyle(FormStyle);
        // From here on the window frees itself when it closes, so the guard must not delete it a
        // second time.
        failed.Dismiss();
    }
    if (ShowModal) {
        // The window must not be used after this call, as closing it has asked for its release.
        window->ShowModal();
        return;
    }
    // The window may already be visible after the settings above; then it only takes the focus.
    if (window->GetVisible())
        window->SetFocus();
    else
        window->Show();
}

void PreviewPages(TKPGraphicStorage *Pages) {
    PreviewPagesWithOptions(Pages, DefaultShowModal, DefaultFormStyle, DefaultPosition, DefaultWindowState,
                            DefaultBorderIcons, DefaultHelpFile, DefaultHelpContext, DefaultCaption);
}

namespace {

// Loads a new ownerless store and previews it; the store goes with the window's last viewer, or
// at once when no viewer took it.
template <typename L> void PreviewLoaded(L Load) {
    auto *store = new TKPGraphicStorage(nullptr);
    // Covers a load that throws: no viewer has linked the store yet, so it is deleted here.
    ScopeExit failed([store] {
        if (store->GetLinkCount() == 0)
            delete store;
    });
    {
        // The block limits the busy cursor to the loading; with a modal preview it would otherwise
        // stay until the window is closed.
        const TBusyCursor busy;
        Load(*store);
    }
    PreviewPages(store);
    // By now the store belongs to the viewers, and after a modal preview it may already be gone,
    // so the guard must not look at it any more.
    failed.Dismiss();
}

} // namespace

void PreviewFromFile(const std::string &FileName) {
    // Checked before anything is created, so a missing file gives this message rather than a
    // stream error.
    if (!FileExists(FileName))
        throw Exception(LS_FileNotFoundStr + " \"" + FileName + "\"");
    PreviewLoaded([&](TKPGraphicStorage &Store) { Store.LoadFromFile(FileName); });
}

void PreviewFromStream(TStream &Stream) {
    PreviewLoaded([&](TKPGraphicStorage &Store) { Store.LoadFromStream(Stream); });
}

// Returns true and sets FileName when the user accepts; on cancel FileName keeps its value.
bool ExecutePageFileDialog(std::string &FileName) {
    const std::unique_ptr<TOpenDialog> dialog(Create<TOpenDialog>(nullptr));
    dialog->SetDefaultExt(FormatFileExt(PageFileExt));
    dialog->SetFilter(AddFileFilter("", PageFileLabel, PageFileExt));
    dialog->SetFilterIndex(1);
    dialog->SetTitle(LS_LoadReportStr);
    if (!dialog->Execute())
        return false;
    FileName = dialog->GetFileName();
    return true;
}

void PreviewFromFileDialog() {
    std::string name;
    if (ExecutePageFileDialog(name))
        PreviewFromFile(name);
}

// ---------------------------------------------------------------------------------------------
// Published properties

void RegisterKPPreviewFormClasses() {
    // The initialiser of a local static runs once, on the first call, so repeated calls do not
    // register the classes twice.
    static const bool done = [] {
        RegisterFormsClasses();
        RegisterEnum<TKPPreviewFormButtons>("TKPPreviewFormButtons", {"pbPrint", "pbSave", "pbSend"});
        RegisterEnum<TKPPreviewEditOptions>(
            "TKPPreviewEditOptions",
            {"eoCanReposition", "eoCanResizeItems", "eoCanEditText", "eoCanDeleteItems", "eoCanPointOut"});
        using S = TKPPreviewSetup;
        // The defaults given here equal the initial values of the matching Default variables at
        // the head, and the two should be changed together. ZoomFactor has no default and leaves
        // the question of storing to IsZoomFactorStored.
        RegisterClass<S, TComponent>("TKPPreviewSetup")
            .Factory()
            .Enum("WindowState", &S::GetWindowState, &S::SetWindowState, TWindowState::wsMaximized)
            .Enum("FormStyle", &S::GetFormStyle, &S::SetFormStyle, TFormStyle::fsNormal)
            .Bool("ShowModal", &S::GetShowModal, &S::SetShowModal, false)
            .Enum("Position", &S::GetPosition, &S::SetPosition, TPosition::poScreenCenter)
            .Set("BorderIcons", &S::GetBorderIcons, &S::SetBorderIcons,
                 TBorderIcons{TBorderIcon::biSystemMenu, TBorderIcon::biMinimize, TBorderIcon::biMaximize})
            .TypeName("TBorderIcons")
            .String("HelpFile", &S::GetHelpFile, &S::SetHelpFile)
            .Int("HelpContext", &S::GetHelpContext, &S::SetHelpContext, 0)
            .String("Caption", &S::GetCaption, &S::SetCaption)
            .Float("ZoomFactor", &S::GetZoomFactor, &S::SetZoomFactor, std::nullopt)
            .Stored(&S::IsZoomFactorStored)
            .Set("EnabledButtons", &S::GetEnabledButtons, &S::SetEnabledButtons,
                 TKPPreviewFormButtonsSet{TKPPreviewFormButtons::pbPrint, TKPPreviewFormButtons::pbSave,
                                          TKPPreviewFormButtons::pbSend})
            .Set("EditOptions", &S::GetEditOptions, &S::SetEditOptions, TKPPreviewEditOptionsSet{})
            .Event("BeforePrint", "TNotifyEvent", &S::BeforePrint)
            .Event("AfterPrint", "TNotifyEvent", &S::AfterPrint)
            .Event("BeforeSave", "TNotifyEvent", &S::BeforeSave)
            .Event("AfterSave", "TNotifyEvent", &S::AfterSave)
            .Event("BeforeSend", "TNotifyEvent", &S::BeforeSend)
            .Event("OnSend", "TNotifyEvent", &S::OnSend)
            .Event("AfterSend", "TNotifyEvent", &S::AfterSend);
        return true;
    }();
    (void)done;
}

} // namespace kp
