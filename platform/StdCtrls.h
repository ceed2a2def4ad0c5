// The standard controls of the window classes: the label (a line of text that can size itself to
// it), the push button (a caption, a click event, the default and cancel roles that Enter and
// Esc reach, and the modal result it gives its form), the one-line edit, the combo box, the check
// box, the radio button and the group box. Values set in code change the objects at once, shown
// or not; what the user does on a widget comes back into the object, then its event runs.
#pragma once

#include "Widgets.h"

#include <memory>
#include <string>

namespace kp {

// The size a label's caption takes as the label draws it in Font: accelerator marks take no room,
// and an empty caption has no width but a line's height.
TSize LabelTextExtent(const TFont &Font, const std::string &Caption);

class TLabel : public TWidgetControl<TControl> {
public:
    explicit TLabel(TComponent *AOwner);
    ~TLabel() override;

    // "&x" marks x as the accelerator (shown underlined; Alt with it focuses FocusControl), "&&"
    // shows one "&".
    const std::string &GetCaption() const { return FCaption; }
    void SetCaption(const std::string &Value);
    // While set, the label's size follows its text in its font, whatever bounds it is given (a
    // right-aligned label keeps its right edge).
    bool GetAutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    // Where the text sits in the label's width.
    TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    // The control the caption's accelerator focuses.
    TWinControl *GetFocusControl() const { return FFocusControl; }
    void SetFocusControl(TWinControl *Value);

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void CreateWidget() override;

protected:
    void FontChanged() override;
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    void AdjustSize();
    void UpdateWidget();

    std::string FCaption;
    TWinControl *FFocusControl = nullptr;
    bool FAutoSize = true;
    TAlignment FAlignment = TAlignment::taLeftJustify;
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
    void Click() override;

    void CreateWidget() override;

protected:
    // Puts the caption (and what a derived button adds) onto the widget.
    virtual void UpdateWidget();

private:
    std::string FCaption;
    bool FDefault = false;
    bool FCancel = false;
    TModalResult FModalResult = mrNone;
};

// A one-line text edit. OnChange runs after every change of the text, typed or set in code.
class TEdit : public TWidgetControl<TWinControl> {
public:
    explicit TEdit(TComponent *AOwner);
    ~TEdit() override;

    const std::string &GetText() const { return FText; }
    void SetText(const std::string &Value);
    bool GetReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);

    void CreateWidget() override;

    TNotifyEvent OnChange;

protected:
    virtual void Change();

private:
    void TextTyped(const std::string &Value);

    std::string FText;
    bool FReadOnly = false;
};

enum class TComboBoxStyle { csDropDown, csSimple, csDropDownList };

// A list of texts, each with an optional object, of which one is chosen. A drop-down list offers
// only its items; the other styles take typed text too. OnChange runs when the user chooses or
// types, not when the choice is set in code.
class TComboBox : public TWidgetControl<TWinControl> {
public:
    explicit TComboBox(TComponent *AOwner);
    ~TComboBox() override;

    TStrings *GetItems() const { return FItems.get(); }
    void SetItems(TStrings *Value); // copies
    // -1 for no choice; other values outside the items are ignored. A change of the items that
    // drops the chosen one leaves no choice.
    int GetItemIndex() const { return FItemIndex; }
    void SetItemIndex(int Value);
    // The chosen item's text, or the typed text of the styles that take one.
    std::string GetText() const;
    void SetText(const std::string &Value);
    TComboBoxStyle GetStyle() const { return FStyle; }
    void SetStyle(TComboBoxStyle Value);
    int GetItemHeight() const { return FItemHeight; }
    void SetItemHeight(int Value) { FItemHeight = Value; }
    int GetDropDownCount() const { return FDropDownCount; }
    void SetDropDownCount(int Value) { FDropDownCount = Value; }

    // What the user's choice of item Index, or typing Value into the box, does (also for a test
    // that stands in for the user).
    void Choose(int Index);
    void TypeText(const std::string &Value);
    void CreateWidget() override;

    TNotifyEvent OnChange;

protected:
    virtual void Change();

private:
    void ItemsChanged();
    void UpdateWidget();

    std::unique_ptr<TStringList> FItems;
    int FItemIndex = -1;
    std::string FText;
    TComboBoxStyle FStyle = TComboBoxStyle::csDropDown;
    int FItemHeight = 13;
    int FDropDownCount = 8;
};

// The base of the check box and the radio button: a caption and a checked state, both shown on
// the widget; the user's click runs Click, which decides the new state.
class TButtonControl : public TCaptionControl<TWinControl> {
public:
    using TCaptionControl::TCaptionControl;

    bool GetChecked() const { return FChecked; }
    virtual void SetChecked(bool Value);

protected:
    void UpdateWidget() override;
    // Makes the widget: ButtonWidget is a new QAbstractButton (a void pointer keeps Qt out).
    void AttachButton(void *ButtonWidget);

private:
    bool FChecked = false;
};

// A box that is ticked or not; a click toggles it, then OnClick runs.
class TCheckBox : public TButtonControl {
public:
    explicit TCheckBox(TComponent *AOwner);
    ~TCheckBox() override;
    // Toggles the box, then runs OnClick.
    void Click() override;
    void CreateWidget() override;
};

// One choice of several: checking a radio button unchecks the other radio buttons of its parent.
// Tab stops at the checked one (checking sets TabStop, unchecking clears it).
class TRadioButton : public TButtonControl {
public:
    explicit TRadioButton(TComponent *AOwner);
    ~TRadioButton() override;
    void SetChecked(bool Value) override;
    // Checks the button, then runs OnClick.
    void Click() override;
    void CreateWidget() override;
};

// A frame with a caption around a group of controls, which are placed inside it.
class TGroupBox : public TCaptionControl<TWinControl> {
public:
    explicit TGroupBox(TComponent *AOwner);
    ~TGroupBox() override;

    void CreateWidget() override;

protected:
    void UpdateWidget() override;
};

void RegisterStdCtrlsClasses();

} // namespace kp
