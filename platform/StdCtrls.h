// The standard controls of the window classes: the label (a line of text that can size itself to
// it) and the push button (a caption, a click event, the default and cancel roles that Enter and
// Esc reach, and the modal result it gives its form).
#pragma once

#include "Widgets.h"

#include <string>

namespace kp {

class TLabel : public TWidgetControl<TControl> {
public:
    explicit TLabel(TComponent *AOwner);
    ~TLabel() override;

    const std::string &GetCaption() const { return FCaption; }
    void SetCaption(const std::string &Value);
    // While set, the label's size follows its text in its font.
    bool GetAutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);

    void CreateWidget() override;

protected:
    void FontChanged() override;

private:
    void AdjustSize();

    std::string FCaption;
    bool FAutoSize = true;
};

class TButton : public TWidgetControl<TWinControl> {
public:
    explicit TButton(TComponent *AOwner);
    ~TButton() override;

    const std::string &GetCaption() const { return FCaption; }
    void SetCaption(const std::string &Value);
    // Enter on the form clicks the default button, Esc the cancel button.
    bool GetDefault() const { return FDefault; }
    void SetDefault(bool Value);
    bool GetCancel() const { return FCancel; }
    void SetCancel(bool Value) { FCancel = Value; }
    // Given to the parent form when the button is clicked; a result other than mrNone closes a
    // modal form.
    TModalResult GetModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult Value) { FModalResult = Value; }

    // What a click does: the modal result to the form, then OnClick.
    virtual void Click();

    void CreateWidget() override;

    TNotifyEvent OnClick;

protected:
    // Puts the caption (and what a derived button adds) onto the widget.
    virtual void UpdateWidget();

private:
    std::string FCaption;
    bool FDefault = false;
    bool FCancel = false;
    TModalResult FModalResult = mrNone;
};

void RegisterStdCtrlsClasses();

} // namespace kp
