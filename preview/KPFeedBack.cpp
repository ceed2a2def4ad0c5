// The progress window, built in code from its layout table.
#include "preview/KPFeedBack.h"

#include "foundation/KPConsts.h"
#include "preview/KPDialogParts.h"

namespace kp {

TfrmKPFeedBack *frmKPFeedBack = nullptr;

// Builds the whole window by hand, giving it no owner, so whoever creates it must free it. AddBars
// comes last because it reads the geometry of ProgressBar and BitBtnCancel and then changes the
// form's height.
TfrmKPFeedBack::TfrmKPFeedBack(const std::string &Title, int StepCount) : TForm(nullptr) {
    SetName("frmKPFeedBack");
    SetBounds(GetLeft(), GetTop(), 393, 129);
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetFormStyle(TFormStyle::fsStayOnTop);
    SetPosition(TPosition::poMainFormCenter);
    SetAutoScroll(false);
    SetColor(clBtnFace);
    SetDialogFont(this, 11);

    LabelStepName = Create<TLabel>(this);
    LabelStepName->SetName("LabelStepName");
    LabelStepName->SetParent(this);
    LabelStepName->SetBounds(14, 12, 39, 13);
    SetDialogFont(LabelStepName, 12);
    LabelStepName->GetFont()->SetColor(clWindowText);
    LabelStepName->SetCaption(LS_WaitStr);

    ProgressBar = Create<TProgressBar>(this);
    ProgressBar->SetName("ProgressBar");
    ProgressBar->SetParent(this);
    ProgressBar->SetBounds(14, 28, 355, 17);
    ProgressBar->SetMin(0);
    ProgressBar->SetMax(100);
    ProgressBar->SetStep(1);

    BitBtnCancel = Create<TBitBtn>(this);
    BitBtnCancel->SetName("BitBtnCancel");
    BitBtnCancel->SetParent(this);
    BitBtnCancel->SetBounds(151, 65, 85, 25);
    BitBtnCancel->SetKind(TBitBtnKind::bkCancel);
    BitBtnCancel->SetTabOrder(0);
    BitBtnCancel->SetCaption(LS_CancelStr);
    BitBtnCancel->OnClick = [this](TObject *Sender) { BitBtnCancelClick(Sender); };

    TimerBlink = Create<TTimer>(this);
    TimerBlink->SetName("TimerBlink");
    TimerBlink->SetEnabled(false);
    TimerBlink->SetInterval(300);
    TimerBlink->OnTimer = [this](TObject *Sender) { TimerBlinkTimer(Sender); };

    SetActiveControl(BitBtnCancel);
    SetCaption(Title);
    AddBars(StepCount);
}

// BeforeDestruction runs in this body, while the members still exist. Clearing the shared flag
// tells a Finish loop further up the stack that the window has gone.
TfrmKPFeedBack::~TfrmKPFeedBack() {
    BeforeDestruction();
    *FAlive = false;
}

// Stacks the extra bars under ProgressBar, each a copy of the one above moved down by its height
// plus 2. With three bars their tops are 28, 47 and 66, and the form grows by 2 * 19 = 38, from
// 129 to 167. The button, 64 above the bottom edge, moves from 65 to 103. A StepCount below 2
// leaves the single bar.
void TfrmKPFeedBack::AddBars(int StepCount) {
    // The button keeps its distance from the bottom edge as the window grows.
    const int buttonGap = GetHeight() - BitBtnCancel->GetTop();
    FBars.push_back(ProgressBar);
    int grown = 0;
    for (int n = 2; n <= StepCount; ++n) {
        const TProgressBar *previous = FBars.back();
        auto *bar = Create<TProgressBar>(this);
        bar->SetName("ProgressBar" + IntToStr(n));
        bar->SetParent(previous->GetParent());
        bar->SetBounds(previous->GetLeft(), previous->GetTop() + previous->GetHeight() + 2,
                       previous->GetWidth(), previous->GetHeight());
        bar->SetStep(previous->GetStep());
        grown += previous->GetHeight() + 2;
        FBars.push_back(bar);
    }
    SetHeight(GetHeight() + grown);
    BitBtnCancel->SetTop(GetHeight() - buttonGap);
}

TProgressBar *TfrmKPFeedBack::GetBar(int Index) const {
    if (Index < 0 || Index >= GetBarCount())
        throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
    return FBars[static_cast<size_t>(Index)];
}

void TfrmKPFeedBack::Max(int Value) {
    TProgressBar *bar = GetBar(FCurrentBar);
    FCountUnknown = Value < 0;
    FPages = 0;
    // The text already showing is the baseline, so only a later change of it counts as a page.
    FPageText = LabelStepName->GetCaption();
    bar->SetMax(FCountUnknown ? 1 : Value);
    bar->SetPosition(0);
}

// With a known count this is a plain step. Otherwise each change of the step text adds a page and
// the bar shows FPages of FPages + 1: 1 of 2, then 2 of 3, then 3 of 4, so it advances but never
// fills.
void TfrmKPFeedBack::StepBar() {
    TProgressBar *bar = GetBar(FCurrentBar);
    if (!FCountUnknown) {
        bar->StepIt();
        return;
    }
    // Ticks come per record; the step text changes per page.
    const std::string &text = LabelStepName->GetCaption();
    if (text == FPageText)
        return;
    FPageText = text;
    ++FPages;
    // The maximum is raised first: on the second page a position of 2 against the old maximum of 2
    // would be a full bar.
    bar->SetMax(FPages + 1);
    bar->SetPosition(FPages);
}

void TfrmKPFeedBack::StepCaption(const std::string &Text) {
    LabelStepName->SetCaption(Text);
    LabelStepName->Repaint();
}

void TfrmKPFeedBack::Tick() {
    StepBar();
    Application()->ProcessMessages();
    // Only the application is asked here, because the messages just handled may have freed this
    // window. A cancel click is not tested either; it reaches the owner through OnCancel and the
    // flag.
    if (Application()->GetTerminated())
        throw EAbort("");
}

// The index is not checked here: going past the last bar shows up as EListError from GetBar at the
// next Max or Tick. An unknown count has to be announced again through Max for each bar.
void TfrmKPFeedBack::NextBar() {
    ++FCurrentBar;
    FCountUnknown = false;
}

void TfrmKPFeedBack::Finish() {
    LabelStepName->SetCaption(LS_FinishedStr);
    BitBtnCancel->SetKind(TBitBtnKind::bkOK);
    BitBtnCancel->SetCaption(LS_CloseStr);
    BitBtnCancel->SetDefault(true);
    TimerBlink->SetEnabled(true);
    FFinished = true;
    // The copy keeps the flag itself alive after the window is freed. The loop must test it first,
    // since FClosedFlag is a member and may only be read while the window exists.
    const std::shared_ptr<bool> alive = FAlive;
    while (*alive && !FClosedFlag && !Application()->GetTerminated())
        Application()->HandleMessage();
}

void TfrmKPFeedBack::BitBtnCancelClick(TObject * /*Sender*/) {
    // The button's kind tells the two phases apart: bkOK is set only by Finish, so a click then
    // just ends the wait.
    if (BitBtnCancel->GetKind() == TBitBtnKind::bkOK) {
        FClosedFlag = true;
        return;
    }
    FCancelFlag = true;
    // The handler gets the flag itself by reference, so it can set it back to false and refuse the
    // cancel.
    if (OnCancel)
        OnCancel(this, FCancelFlag);
}

void TfrmKPFeedBack::DoClose(TCloseAction &Action) {
    TForm::DoClose(Action);
    // While the run goes on, the window stays and closing it asks the owner to stop; afterwards
    // it is the close the user is asked for.
    if (!FFinished) {
        Action = TCloseAction::caNone;
        BitBtnCancelClick(this);
        return;
    }
    FClosedFlag = true;
}

void TfrmKPFeedBack::TimerBlinkTimer(TObject * /*Sender*/) {
    LabelStepName->SetVisible(!LabelStepName->GetVisible());
}

} // namespace kp
