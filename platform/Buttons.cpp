// The picture button over QPushButton with an icon; the standard pictures are the current Qt
// style's dialog-button icons. The speed button over QToolButton.
#include "Buttons.h"

#include "Forms.h"
#include "GraphicsQt.h"
#include "TypInfo.h"
#include "WidgetsQt.h"

#include <QApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

#include <array>

namespace kp {

namespace {

// Implements two buttons that keep their state in their own fields and copy it to a Qt widget in
// UpdateWidget, which does nothing beyond the base class's part while no widget exists. Setting a
// kind on the picture button fills in caption, modal result, roles and glyph from one table. The
// speed button's widget reports mouse presses and releases to the control, and its clicked signal
// leads to Click, which settles the group state before the inherited click runs. The control's own
// down flag, not Qt's checked state, decides what is shown.
constexpr int GlyphSize = 16;

struct TKindInfo {
    const char *Caption;
    TModalResult Result;
    QStyle::StandardPixmap Picture;
};

// By kind, in the order of TBitBtnKind from bkOK on.
constexpr std::array<TKindInfo, 10> Kinds = {{
    {"OK", mrOk, QStyle::SP_DialogOkButton},
    {"Cancel", mrCancel, QStyle::SP_DialogCancelButton},
    {"&Help", mrNone, QStyle::SP_DialogHelpButton},
    {"&Yes", mrYes, QStyle::SP_DialogYesButton},
    {"&No", mrNo, QStyle::SP_DialogNoButton},
    {"&Close", mrNone, QStyle::SP_DialogCloseButton},
    {"Abort", mrAbort, QStyle::SP_DialogAbortButton},
    {"&Retry", mrRetry, QStyle::SP_DialogRetryButton},
    {"&Ignore", mrIgnore, QStyle::SP_DialogIgnoreButton},
    {"&All", mrAll, QStyle::SP_DialogYesToAllButton},
}};

// Kind must not be bkCustom, which has no row: the table starts at bkOK, so bkOK (1) reads row 0
// and bkAll (10) reads row 9, while bkCustom (0) would wrap to a huge index.
const TKindInfo &KindInfo(TBitBtnKind Kind) {
    return Kinds[static_cast<size_t>(Kind) - 1];
}

// The style's picture for a kind, on the button face colour.
std::unique_ptr<TBitmap> StandardGlyph(TBitBtnKind Kind) {
    WidgetsNeeded();
    const QIcon icon = QApplication::style()->standardIcon(KindInfo(Kind).Picture);
    auto glyph = std::make_unique<TBitmap>(GlyphSize, GlyphSize);
    QImage &pixels = *glyph->Image();
    // The icon is painted over this fill, so the face colour remains wherever the icon is
    // transparent.
    pixels.fill(ToQColor(clBtnFace));
    QPainter painter(&pixels);
    icon.paint(&painter, QRect(0, 0, GlyphSize, GlyphSize));
    return glyph;
}

} // namespace

TBitBtn::TBitBtn(TComponent *AOwner) : TButton(AOwner), FGlyph(std::make_unique<TBitmap>()) {}

// Called from this destructor, while FGlyph still exists and virtual calls still reach this
// class's overrides.
TBitBtn::~TBitBtn() {
    BeforeDestruction();
}

void TBitBtn::SetKind(TBitBtnKind Value) {
    if (FKind == Value)
        return;
    FKind = Value;
    // Going back to bkCustom drops only the picture; caption, modal result and the default and
    // cancel roles stay as the previous kind left them.
    if (Value == TBitBtnKind::bkCustom) {
        FGlyph = std::make_unique<TBitmap>();
        UpdateWidget();
        return;
    }
    const TKindInfo &info = KindInfo(Value);
    // Both roles are assigned for each standard kind, so a change from bkOK to bkCancel also takes
    // the default role away.
    SetDefault(Value == TBitBtnKind::bkOK || Value == TBitBtnKind::bkYes);
    SetCancel(Value == TBitBtnKind::bkCancel || Value == TBitBtnKind::bkNo);
    SetModalResult(info.Result);
    // This replaces the bitmap object, so a pointer obtained earlier from GetGlyph is no longer
    // valid; SetGlyph keeps the object and changes its content.
    FGlyph = StandardGlyph(Value);
    // A form file read sets the caption it holds before or after the kind; the kind's own caption
    // only fills an empty one then.
    if (!IsLoading() || GetCaption().empty())
        SetCaption(info.Caption);
    UpdateWidget();
}

void TBitBtn::SetGlyph(TBitmap *Value) {
    FGlyph->Assign(Value);
    UpdateWidget();
}

// A bkClose button on a form closes it and skips the inherited click; without a form it clicks
// like any other kind.
void TBitBtn::Click() {
    auto *form = dynamic_cast<TForm *>(GetParentForm(this));
    if (FKind == TBitBtnKind::bkClose && form)
        form->Close();
    else
        TButton::Click();
}

void TBitBtn::UpdateWidget() {
    TButton::UpdateWidget();
    auto *button = static_cast<QPushButton *>(WidgetOf(this));
    if (!button)
        return;
    if (FGlyph->GetEmpty()) {
        button->setIcon(QIcon());
        return;
    }
    button->setIcon(QIcon(QPixmap::fromImage(TransparentImage(*FGlyph))));
    button->setIconSize(QSize(FGlyph->GetWidth(), FGlyph->GetHeight()));
}

// ---------------------------------------------------------------------------------------------
// TSpeedButton

TSpeedButton::TSpeedButton(TComponent *AOwner)
    : TCaptionControl(AOwner), FGlyph(std::make_unique<TBitmap>()) {
    SetBounds(0, 0, 23, 22);
}

TSpeedButton::~TSpeedButton() {
    BeforeDestruction();
}

void TSpeedButton::SetGlyph(TBitmap *Value) {
    FGlyph->Assign(Value);
    UpdateWidget();
}

void TSpeedButton::SetFlat(bool Value) {
    FFlat = Value;
    UpdateWidget();
}

// Outside a group the call is ignored. FDown changes before the siblings are told, and they
// receive false, which skips the loop, so the recursion ends one level down. With A down in group
// 1, SetDown(true) on B raises A.
void TSpeedButton::SetDown(bool Value) {
    if (FDown == Value || FGroupIndex == 0)
        return;
    FDown = Value;
    if (Value && GetParent())
        for (TControl *sibling : GetParent()->Controls())
            if (auto *button = dynamic_cast<TSpeedButton *>(sibling);
                button && button != this && button->FGroupIndex == FGroupIndex)
                button->SetDown(false);
    UpdateWidget();
    Invalidate();
}

void TSpeedButton::Click() {
    // A raised button always goes down. One that is down goes up only with FAllowAllUp; otherwise
    // the argument is true again and SetDown returns at once.
    if (FGroupIndex != 0)
        SetDown(!FDown || !FAllowAllUp);
    TCaptionControl::Click();
}

void TSpeedButton::UpdateWidget() {
    auto *button = static_cast<QToolButton *>(WidgetOf(this));
    if (!button)
        return;
    button->setText(QString::fromStdString(GetCaption()));
    button->setAutoRaise(FFlat);
    // Must precede setChecked, which Qt ignores on a button that is not checkable.
    button->setCheckable(FGroupIndex != 0);
    button->setChecked(FDown);
    button->setToolTip(GetShowHint() ? QString::fromStdString(GetHint()) : QString());
    if (FGlyph->GetEmpty()) {
        button->setIcon(QIcon());
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        return;
    }
    button->setIcon(QIcon(QPixmap::fromImage(TransparentImage(*FGlyph))));
    button->setIconSize(QSize(FGlyph->GetWidth(), FGlyph->GetHeight()));
    button->setToolButtonStyle(GetCaption().empty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
}

namespace {

// Reports the presses and releases of the mouse to the button, before Qt's own handling.
class TToolButtonWidget : public QToolButton {
public:
    TToolButtonWidget(TSpeedButton *Button, QWidget *Parent) : QToolButton(Parent), FButton(Button) {}

protected:
    void mousePressEvent(QMouseEvent *Event) override {
        Report(*Event, true);
        QToolButton::mousePressEvent(Event);
    }
    void mouseReleaseEvent(QMouseEvent *Event) override {
        // Reported before Qt's handler, which emits clicked, so MouseUp comes before Click.
        Report(*Event, false);
        QToolButton::mouseReleaseEvent(Event);
    }

private:
    void Report(const QMouseEvent &Event, bool Down) {
        const QPoint at = Event.position().toPoint();
        TSpeedButton *button = FButton;
        DispatchEvent([&] {
            if (Down)
                button->MouseDown(MouseButtonOf(Event.button()), ShiftStateOf(Event), at.x(), at.y());
            else
                button->MouseUp(MouseButtonOf(Event.button()), ShiftStateOf(Event), at.x(), at.y());
        });
    }
    TSpeedButton *FButton;
};

} // namespace

void TSpeedButton::CreateWidget() {
    if (HandleAllocated())
        return;
    WidgetsNeeded();
    auto *button = new TToolButtonWidget(this, ParentWidgetOf(this));
    // A speed button is drawn, never focused: Tab and the focus pass it by.
    button->setFocusPolicy(Qt::NoFocus);
    // Qt has already toggled a checkable button when clicked arrives. If Click leaves FDown
    // unchanged, as for a down button without FAllowAllUp, SetDown refreshes nothing, so the
    // checked state is set back from FDown here.
    QObject::connect(button, &QToolButton::clicked, button, [this, button] {
        DispatchEvent([this] { Click(); });
        if (WidgetOf(this) == button)
            button->setChecked(FDown);
    });
    // Attaching comes first because UpdateWidget finds the widget through WidgetOf.
    AttachWidget(this, button);
    UpdateWidget();
}

void RegisterButtonsClasses() {
    // The static initialiser runs the registration once, however often the function is called.
    static const bool done = [] {
        RegisterStdCtrlsClasses();
        RegisterEnum<TBitBtnKind>("TBitBtnKind", {"bkCustom", "bkOK", "bkCancel", "bkHelp", "bkYes", "bkNo",
                                                  "bkClose", "bkAbort", "bkRetry", "bkIgnore", "bkAll"});
        RegisterClass<TBitBtn, TButton>("TBitBtn").Factory().Enum("Kind", &TBitBtn::GetKind,
                                                                  &TBitBtn::SetKind, TBitBtnKind::bkCustom);
        // Down takes effect only once GroupIndex is not 0, because SetDown drops the value
        // otherwise.
        RegisterClass<TSpeedButton, TControl>("TSpeedButton")
            .Factory()
            .String("Caption", &TSpeedButton::GetCaption, &TSpeedButton::SetCaption)
            .Bool("Flat", &TSpeedButton::GetFlat, &TSpeedButton::SetFlat, false)
            .Int("GroupIndex", &TSpeedButton::GetGroupIndex, &TSpeedButton::SetGroupIndex, 0)
            .Bool("Down", &TSpeedButton::GetDown, &TSpeedButton::SetDown, false)
            .Event("OnClick", "TNotifyEvent", &TSpeedButton::OnClick);
        return true;
    }();
    (void)done;
}

} // namespace kp
