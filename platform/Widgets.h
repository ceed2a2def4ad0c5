// The bridge from the window classes to their Qt widgets. A control of a window class (TForm,
// TLabel, TButton, TProgressBar, ...) is a plain object until its form is shown: then it gets a
// Qt widget inside its parent's, kept in step with its bounds, visibility, enablement, colour and
// font, and it loses the widget when it leaves its parent, with its form's window, or when it
// dies. Each window class makes its own widget in CreateWidget and updates it from its setters;
// everything Qt lives in the platform's sources.
#pragma once

#include "Controls.h"

#include <string>

namespace kp {

// Results of a modal form and of the buttons that close one.
using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;
constexpr TModalResult mrAll = 8;

// A control that shows as a Qt widget.
class IWidgetControl {
public:
    // Makes the widget inside the parent's (which exists; none for a form) and the children's;
    // nothing when it exists.
    virtual void CreateWidget() = 0;
    // The control's place in its parent's Tab sequence (-1: its place of creation) and whether Tab
    // stops at it.
    virtual int GetTabOrder() const = 0;
    virtual bool GetTabStop() const = 0;

protected:
    ~IWidgetControl() = default;
};

bool WidgetExists(const TControl *Control);
// Frees the control's widget with its children's. While Qt delivers an event (a click handler
// that frees its own form), the widget is hidden at once and freed once the event is over.
void DestroyWidget(const TControl *Control);
// Gives the children of Parent that are window classes their widgets.
void CreateChildWidgets(TWinControl *Parent);
// Puts the control's bounds, visibility, enablement, colour and font onto its widget.
void SyncWidget(TControl *Control);
// Paints the widget now rather than at the next message processing.
void RepaintWidget(const TControl *Control);
// Asks for the widget to be painted at the next message processing.
void UpdateWidgetLater(const TControl *Control);
// Gives the control the keyboard focus; a form's window is also raised and activated.
void FocusWidget(const TControl *Control);
// Lets Tab stop at the control's widget or not (a click still focuses it).
void SyncTabStop(const TControl *Control, bool TabStop);
// Orders the Tab sequence of the form's widgets by the controls' TabOrder, each container's
// controls right after the container, and keeps Tab off the controls without TabStop.
void ApplyTabOrder(TWinControl *Form);

// The steps every window class shares, over its base class from the control layer.
template <typename Base> class TWidgetControl : public Base, public IWidgetControl {
public:
    using Base::Base;
    ~TWidgetControl() override { this->BeforeDestruction(); }

    bool HandleAllocated() const { return WidgetExists(this); }
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override {
        Base::SetBounds(ALeft, ATop, AWidth, AHeight);
        SyncWidget(this);
    }
    void SetParent(TWinControl *AParent) override {
        TWinControl *old = this->GetParent();
        Base::SetParent(AParent);
        if (this->GetParent() == old)
            return;
        DestroyWidget(this);
        if (AParent && WidgetExists(AParent))
            CreateWidget();
    }
    void Repaint() { RepaintWidget(this); }
    void SetFocus() { FocusWidget(this); }
    int GetTabOrder() const override { return FTabOrder; }
    void SetTabOrder(int Value) { FTabOrder = Value; }
    // Whether the Tab key stops at the control (a click still focuses it).
    bool GetTabStop() const override { return FTabStop; }
    void SetTabStop(bool Value) {
        FTabStop = Value;
        SyncTabStop(this, Value);
    }

protected:
    void BeforeDestruction() override {
        DestroyWidget(this);
        Base::BeforeDestruction();
    }
    void VisibleChanged() override {
        Base::VisibleChanged();
        SyncWidget(this);
    }
    void EnabledChanged() override {
        Base::EnabledChanged();
        SyncWidget(this);
    }
    void ColorChanged() override {
        Base::ColorChanged();
        SyncWidget(this);
    }
    void FontChanged() override {
        Base::FontChanged();
        SyncWidget(this);
    }

private:
    int FTabOrder = -1;
    bool FTabStop = true;
};

// A window class whose widget shows a caption (check boxes, group boxes, panels, ...).
template <typename Base> class TCaptionControl : public TWidgetControl<Base> {
public:
    using TWidgetControl<Base>::TWidgetControl;

    const std::string &GetCaption() const { return FCaption; }
    void SetCaption(const std::string &Value) {
        if (FCaption == Value)
            return;
        FCaption = Value;
        UpdateWidget();
        this->Invalidate();
    }

protected:
    // Puts the control's own state onto its widget; nothing while it has none.
    virtual void UpdateWidget() = 0;

private:
    std::string FCaption;
};

} // namespace kp
