// Labels over QLabel and buttons over QPushButton.
#include "StdCtrls.h"

#include "Forms.h"
#include "Graphics.h"
#include "TypInfo.h"
#include "WidgetsQt.h"

#include <QLabel>
#include <QPushButton>

namespace kp {

// ---------------------------------------------------------------------------------------------
// TLabel

TLabel::TLabel(TComponent *AOwner) : TWidgetControl(AOwner) {
    SetBounds(0, 0, 65, 17);
}

TLabel::~TLabel() {
    BeforeDestruction();
}

void TLabel::SetCaption(const std::string &Value) {
    if (FCaption == Value)
        return;
    FCaption = Value;
    AdjustSize();
    if (auto *label = static_cast<QLabel *>(WidgetOf(this)))
        label->setText(QString::fromStdString(FCaption));
    Invalidate();
}

void TLabel::SetAutoSize(bool Value) {
    if (FAutoSize == Value)
        return;
    FAutoSize = Value;
    AdjustSize();
}

void TLabel::FontChanged() {
    TWidgetControl::FontChanged();
    AdjustSize();
}

void TLabel::AdjustSize() {
    if (!FAutoSize || IsLoading())
        return;
    TBitmap measure(1, 1);
    TCanvas *canvas = measure.GetCanvas();
    canvas->GetFont()->Assign(GetFont());
    // An empty caption keeps the height of a line.
    const TSize size = canvas->TextExtent(FCaption.empty() ? " " : FCaption);
    SetBounds(GetLeft(), GetTop(), FCaption.empty() ? 0 : size.cx, size.cy);
}

void TLabel::CreateWidget() {
    if (HandleAllocated())
        return;
    WidgetsNeeded();
    auto *label = new QLabel(QString::fromStdString(FCaption), ParentWidgetOf(this));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    AttachWidget(this, label);
}

// ---------------------------------------------------------------------------------------------
// TButton

TButton::TButton(TComponent *AOwner) : TWidgetControl(AOwner) {
    SetBounds(0, 0, 75, 25);
}

TButton::~TButton() {
    BeforeDestruction();
}

void TButton::SetCaption(const std::string &Value) {
    if (FCaption == Value)
        return;
    FCaption = Value;
    UpdateWidget();
    Invalidate();
}

void TButton::SetDefault(bool Value) {
    if (FDefault == Value)
        return;
    FDefault = Value;
    if (auto *button = static_cast<QPushButton *>(WidgetOf(this)))
        button->setDefault(FDefault);
}

void TButton::Click() {
    if (auto *form = dynamic_cast<TForm *>(GetParentForm(this)))
        form->SetModalResult(FModalResult);
    if (OnClick)
        OnClick(this);
}

void TButton::UpdateWidget() {
    if (auto *button = static_cast<QPushButton *>(WidgetOf(this)))
        button->setText(QString::fromStdString(FCaption));
}

void TButton::CreateWidget() {
    if (HandleAllocated())
        return;
    WidgetsNeeded();
    auto *button = new QPushButton(ParentWidgetOf(this));
    // Enter and Esc are the form's to hand out (see Forms.cpp), not the button's own.
    button->setAutoDefault(false);
    button->setDefault(FDefault);
    QObject::connect(button, &QPushButton::clicked, button, [this] { DispatchEvent([this] { Click(); }); });
    AttachWidget(this, button);
    UpdateWidget();
    CreateChildWidgets(this);
}

void RegisterStdCtrlsClasses() {
    static const bool done = [] {
        RegisterControlsClasses();
        RegisterClass<TLabel, TControl>("TLabel")
            .Factory()
            .String("Caption", &TLabel::GetCaption, &TLabel::SetCaption)
            .Bool("AutoSize", &TLabel::GetAutoSize, &TLabel::SetAutoSize, true);
        RegisterClass<TButton, TWinControl>("TButton")
            .Factory()
            .String("Caption", &TButton::GetCaption, &TButton::SetCaption)
            .Bool("Default", &TButton::GetDefault, &TButton::SetDefault, false)
            .Bool("Cancel", &TButton::GetCancel, &TButton::SetCancel, false)
            .Int("ModalResult", &TButton::GetModalResult, &TButton::SetModalResult, mrNone)
            .Event("OnClick", "TNotifyEvent", &TButton::OnClick);
        return true;
    }();
    (void)done;
}

} // namespace kp
