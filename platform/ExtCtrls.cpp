// The timer over QTimer, made while the timer runs, and the painted control over a plain QWidget.
#include "ExtCtrls.h"

#include "Graphics.h"
#include "Menus.h"
#include "TypInfo.h"
#include "WidgetsQt.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace kp {

struct TTimer::Impl {
    std::unique_ptr<QTimer> Timer;
};

TTimer::TTimer(TComponent *AOwner) : TComponent(AOwner), FImpl(std::make_unique<Impl>()) {
    UpdateTimer();
}

TTimer::~TTimer() {
    BeforeDestruction();
    FImpl->Timer.reset();
}

void TTimer::SetEnabled(bool Value) {
    if (FEnabled == Value)
        return;
    FEnabled = Value;
    UpdateTimer();
}

void TTimer::SetInterval(int Value) {
    if (FInterval == Value)
        return;
    FInterval = Value;
    UpdateTimer();
}

bool TTimer::GetActive() const {
    return FImpl->Timer && FImpl->Timer->isActive();
}

void TTimer::UpdateTimer() {
    FImpl->Timer.reset();
    if (!FEnabled || FInterval <= 0)
        return;
    EnsureGuiApplication();
    FImpl->Timer = std::make_unique<QTimer>();
    QObject::connect(FImpl->Timer.get(), &QTimer::timeout, FImpl->Timer.get(), [this] {
        DispatchEvent([this] {
            if (OnTimer)
                OnTimer(this);
        });
    });
    FImpl->Timer->start(FInterval);
}

// ---------------------------------------------------------------------------------------------
// TPaintedControl

namespace {

TMouseButton MouseButtonOf(Qt::MouseButton Button) {
    switch (Button) {
    case Qt::RightButton:
        return TMouseButton::mbRight;
    case Qt::MiddleButton:
        return TMouseButton::mbMiddle;
    default:
        return TMouseButton::mbLeft;
    }
}

TShiftState ShiftStateOf(const QMouseEvent &Event) {
    TShiftState shift;
    const Qt::KeyboardModifiers keys = Event.modifiers();
    if (keys & Qt::ShiftModifier)
        shift.Include(TShiftStateItem::ssShift);
    if (keys & Qt::ControlModifier)
        shift.Include(TShiftStateItem::ssCtrl);
    if (keys & Qt::AltModifier)
        shift.Include(TShiftStateItem::ssAlt);
    const Qt::MouseButtons buttons = Event.buttons() | Event.button();
    if (buttons & Qt::LeftButton)
        shift.Include(TShiftStateItem::ssLeft);
    if (buttons & Qt::RightButton)
        shift.Include(TShiftStateItem::ssRight);
    if (buttons & Qt::MiddleButton)
        shift.Include(TShiftStateItem::ssMiddle);
    return shift;
}

class TPaintWidget : public QWidget {
public:
    TPaintWidget(TPaintedControl *Control, QWidget *Parent) : QWidget(Parent), FControl(Control) {}

protected:
    void paintEvent(QPaintEvent * /*Event*/) override {
        const TBitmap *bitmap = nullptr;
        DispatchEvent([&] { bitmap = FControl->PaintWindow(); });
        if (!bitmap)
            return;
        QPainter painter(this);
        painter.drawImage(0, 0, *bitmap->Image());
    }
    void mousePressEvent(QMouseEvent *Event) override {
        const QPoint at = Event->position().toPoint();
        DispatchEvent([&] {
            FControl->MouseDown(MouseButtonOf(Event->button()), ShiftStateOf(*Event), at.x(), at.y());
        });
    }
    void mouseReleaseEvent(QMouseEvent *Event) override {
        if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint()))
            DispatchEvent([this] { FControl->Click(); });
    }
    void mouseDoubleClickEvent(QMouseEvent * /*Event*/) override {
        DispatchEvent([this] { FControl->DblClick(); });
    }
    void contextMenuEvent(QContextMenuEvent *Event) override {
        auto *menu = dynamic_cast<TPopupMenu *>(FControl->GetPopupMenu());
        if (!menu)
            return;
        const QPoint at = Event->globalPos();
        DispatchEvent([&] {
            menu->SetPopupComponent(FControl);
            menu->Popup(at.x(), at.y());
        });
    }

private:
    TPaintedControl *FControl;
};

} // namespace

TPaintedControl::TPaintedControl(TComponent *AOwner) : TWidgetControl(AOwner) {}

TPaintedControl::~TPaintedControl() {
    BeforeDestruction();
}

void TPaintedControl::Invalidate() {
    TWidgetControl::Invalidate();
    UpdateWidgetLater(this);
}

void TPaintedControl::CreateWidget() {
    if (HandleAllocated())
        return;
    WidgetsNeeded();
    auto *widget = new TPaintWidget(this, ParentWidgetOf(this));
    // The control paints every pixel itself, so Qt need not clear the area first.
    widget->setAttribute(Qt::WA_OpaquePaintEvent);
    AttachWidget(this, widget);
    CreateChildWidgets(this);
}

// ---------------------------------------------------------------------------------------------
// TRadioGroup

TRadioGroup::TRadioGroup(TComponent *AOwner) : TGroupBox(AOwner), FItems(std::make_unique<TStringList>()) {
    FItems->OnChange = [this](TObject *) { ItemsChanged(); };
}

TRadioGroup::~TRadioGroup() {
    BeforeDestruction();
    FItems->OnChange = nullptr;
}

void TRadioGroup::SetItems(TStrings *Value) {
    FItems->Assign(Value);
}

TRadioButton *TRadioGroup::GetButton(int Index) const {
    if (Index < 0 || Index >= static_cast<int>(FButtons.size()))
        throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
    return FButtons[static_cast<size_t>(Index)];
}

void TRadioGroup::ItemsChanged() {
    while (static_cast<int>(FButtons.size()) > FItems->Count()) {
        delete FButtons.back();
        FButtons.pop_back();
    }
    while (static_cast<int>(FButtons.size()) < FItems->Count()) {
        auto *button = new TRadioButton(nullptr); // the group, its parent, frees it
        button->SetParent(this);
        button->OnClick = [this, button](TObject *) { ButtonClicked(button); };
        FButtons.push_back(button);
    }
    for (int i = 0; i < FItems->Count(); ++i)
        FButtons[static_cast<size_t>(i)]->SetCaption(FItems->Get(i));
    if (FItemIndex >= FItems->Count())
        FItemIndex = -1;
    SetItemIndex(FItemIndex);
    ArrangeButtons();
}

void TRadioGroup::SetItemIndex(int Value) {
    FItemIndex = Value >= 0 && Value < FItems->Count() ? Value : -1;
    for (size_t i = 0; i < FButtons.size(); ++i)
        FButtons[i]->SetChecked(static_cast<int>(i) == FItemIndex);
}

void TRadioGroup::ButtonClicked(TRadioButton *Button) {
    const auto it = std::find(FButtons.begin(), FButtons.end(), Button);
    if (it != FButtons.end())
        FItemIndex = static_cast<int>(it - FButtons.begin());
    Click();
}

void TRadioGroup::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    TGroupBox::SetBounds(ALeft, ATop, AWidth, AHeight);
    ArrangeButtons();
}

void TRadioGroup::ArrangeButtons() {
    // One column below the caption, the rows sharing the height.
    constexpr int CaptionHeight = 14;
    const int count = static_cast<int>(FButtons.size());
    if (count == 0)
        return;
    const int row = std::max(1, (GetHeight() - CaptionHeight - 4) / count);
    for (int i = 0; i < count; ++i)
        FButtons[static_cast<size_t>(i)]->SetBounds(8, CaptionHeight + i * row, std::max(1, GetWidth() - 12),
                                                    row);
}

void RegisterExtCtrlsClasses() {
    static const bool done = [] {
        RegisterClass<TTimer, TComponent>("TTimer")
            .Factory()
            .Bool("Enabled", &TTimer::GetEnabled, &TTimer::SetEnabled, true)
            .Int("Interval", &TTimer::GetInterval, &TTimer::SetInterval, 1000)
            .Event("OnTimer", "TNotifyEvent", &TTimer::OnTimer);
        return true;
    }();
    (void)done;
}

} // namespace kp
