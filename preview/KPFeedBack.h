// The progress window of long runs: the preparation of a report (one bar per report of a chain)
// and every filter run. A small stay-on-top window with a step text, one or more bars and a
// cancel button. Its owner creates it for one run, shows it, drives it through Max, StepCaption,
// Tick and NextBar, and frees it when the run ends; a click on the cancel button reaches the owner
// through OnCancel. Closing the window by its title bar while the run goes on means cancel.
// Finish turns the window into a closable notice and waits until the user closes it (or the
// application ends). Everything runs on the user-interface thread.
#pragma once

#include "platform/Buttons.h"
#include "platform/ComCtrls.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kp {

// The owner's cancel handler; CancelIt arrives True.
using TKPFeedBackCancelEvent = std::function<void(TObject *Sender, bool &CancelIt)>;

class TfrmKPFeedBack : public TForm {
public:
    // Builds the window with Title as its caption and StepCount bars (at least one).
    TfrmKPFeedBack(const std::string &Title, int StepCount);
    ~TfrmKPFeedBack() override;

    // The current bar's maximum := Value, its position := 0. A negative Value is a count nobody
    // knows (a data set that cannot tell its records): the bar then steps by the pages the step
    // text names, each filling part of what is left.
    void Max(int Value);
    // Shows Text as the step text at once, even while the caller keeps the thread busy.
    void StepCaption(const std::string &Text);
    // Steps the current bar, handles the pending messages (so the cancel button works during a
    // run), then raises the silent abort when the application is ending. The messages may free
    // the window: nothing of it is touched after them.
    void Tick();
    void NextBar();
    // Shows the finished state and waits until the button or the title bar closes the window, or
    // the application ends.
    void Finish();

    int GetCurrentBar() const { return FCurrentBar; }
    int GetBarCount() const { return static_cast<int>(FBars.size()); }
    // Raises EListError for an index outside the bars.
    TProgressBar *GetBar(int Index) const;
    // Set by the cancel button (and by closing the window during the run).
    bool GetCancelFlag() const { return FCancelFlag; }
    // Set by closing after Finish.
    bool GetClosedFlag() const { return FClosedFlag; }

    TBitBtn *BitBtnCancel;
    TProgressBar *ProgressBar;
    TTimer *TimerBlink;
    TLabel *LabelStepName;

    TKPFeedBackCancelEvent OnCancel;

protected:
    void DoClose(TCloseAction &Action) override;

private:
    void BitBtnCancelClick(TObject *Sender);
    void TimerBlinkTimer(TObject *Sender);
    void AddBars(int StepCount);
    void StepBar();

    int FCurrentBar = 0;
    std::vector<TProgressBar *> FBars;
    // The current bar's count is unknown: it shows the pages, counted by changes of the step text.
    bool FCountUnknown = false;
    int FPages = 0;
    std::string FPageText;
    bool FCancelFlag = false;
    bool FClosedFlag = false;
    bool FFinished = false;
    // Cleared when the window dies, so a wait inside it notices.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

// A form variable for hosts; nothing in the library assigns or reads it.
extern TfrmKPFeedBack *frmKPFeedBack;

} // namespace kp
