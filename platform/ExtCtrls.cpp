// The timer over QTimer, made while the timer runs, and the painted control over a plain QWidget.
#include "ExtCtrls.h"

#include "Graphics.h"
#include "GraphicsQt.h"
#include "Menus.h"
#include "TypInfo.h"
#include "WidgetsQt.h"

#include <QContextMenuEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace kp {

// Backs the timer and the visual controls with Qt objects that are made on demand: a QTimer while
// the timer runs, a widget once CreateWidget is called. For panels, images and bevels, setters
// store the value and push it through UpdateWidget, which does nothing while there is no widget;
// CreateWidget repeats the push after attaching, so earlier settings still show. Mouse and paint
// events return through small QWidget subclasses that forward them inside DispatchEvent. The radio
// group instead keeps a row of child buttons in step with its item list.
struct TTimer::Impl {
    std::unique_ptr<QTimer> Timer;
};

TTimer::TTimer(TComponent *AOwner) : TComponent(AOwner), FImpl(std::make_unique<Impl>()) {
    // Applies the initial property values, so a timer that starts out enabled runs without any
    // setter being called.
    UpdateTimer();
}

TTimer::~TTimer() {
    BeforeDestruction();
    // The timeout callback captures this, so the QTimer goes before the rest of the object does.
    FImpl->Timer.reset();
}

void TTimer::SetEnabled(bool Value) {
    // Setting the same value again must not reach UpdateTimer, which would restart the countdown.
    if (FEnabled == Value)
        return;
    FEnabled = Value;
    UpdateTimer();
}

// A new interval starts a full new countdown. Zero or less stops the timer but leaves FEnabled as
// it is, so a later positive interval starts it again.
void TTimer::SetInterval(int Value) {
    if (FInterval == Value)
        return;
    FInterval = Value;
    UpdateTimer();
}

// Differs from the Enabled property: an enabled timer with interval 0 is not active.
bool TTimer::GetActive() const {
    return FImpl->Timer && FImpl->Timer->isActive();
}

// Rebuilds the timer from the two properties instead of adjusting it; no QTimer exists unless it
// is enabled with a positive interval.
void TTimer::UpdateTimer() {
    FImpl->Timer.reset();
    if (!FEnabled || FInterval <= 0)
        return;
    EnsureGuiApplication();
    FImpl->Timer = std::make_unique<QTimer>();
    // The timer is also the connection's context object, so the connection ends with it.
    QObject::connect(FImpl->Timer.get(), &QTimer::timeout, FImpl->Timer.get(), [this] {
        DispatchEvent([this] {
            // Tested on each tick, so the handler can be assigned or cleared while the timer runs.
            if (OnTimer)
                OnTimer(this);
        });
    });
    FImpl->Timer->start(FInterval);
}

// ---------------------------------------------------------------------------------------------
// TPaintedControl

namespace {

class TPaintWidget : public QWidget {
public:
    TPaintWidget(TPaintedControl *Control, QWidget *Parent) : QWidget(Parent), FControl(Control) {}

protected:
    // Only the exposed part: a page box at a high zoom is far larger than any bitmap should be.
    void paintEvent(QPaintEvent *Event) override {
        const QRect exposed = Event->rect();
        // Stays null when the control supplies no picture, and then nothing is drawn.
        TBitmap *bitmap = nullptr;
        DispatchEvent([&] { bitmap = FControl->PaintArea(FromQRect(exposed)); });
        if (!bitmap)
            return;
        // The bitmap covers only the exposed area, so it is placed at its canvas's origin and not
        // at the widget's corner.
        const TPoint at = bitmap->GetCanvas()->GetOrigin();
        QPainter painter(this);
        painter.drawImage(at.X, at.Y, *bitmap->Image());
    }
    void mousePressEvent(QMouseEvent *Event) override {
        const QPoint at = Event->position().toPoint();
        DispatchEvent([&] {
            FControl->MouseDown(MouseButtonOf(Event->button()), ShiftStateOf(*Event), at.x(), at.y());
        });
    }
    void mouseReleaseEvent(QMouseEvent *Event) override {
        // A click counts on release, with the left button and only inside the widget, so dragging
        // out before letting go cancels it. The position and rect() are both in widget
        // coordinates.
        if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint()))
            DispatchEvent([this] { FControl->Click(); });
    }
    void mouseDoubleClickEvent(QMouseEvent * /*Event*/) override {
        DispatchEvent([this] { FControl->DblClick(); });
    }
    void contextMenuEvent(QContextMenuEvent *Event) override {
        // Yields null both for no menu and for one of another type; either way the event is
        // ignored.
        auto *menu = dynamic_cast<TPopupMenu *>(FControl->GetPopupMenu());
        if (!menu)
            return;
        const QPoint at = Event->globalPos();
        DispatchEvent([&] {
            // Set before the menu opens, so that its handlers can tell which control it was opened
            // for. Popup gets screen coordinates.
            menu->SetPopupComponent(FControl);
            menu->Popup(at.x(), at.y());
        });
    }

private:
    // Not owned: the control must outlive any event this widget delivers.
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
    // Makes a repeated call harmless: a second widget would replace the attached one.
    if (HandleAllocated())
        return;
    WidgetsNeeded();
    auto *widget = new TPaintWidget(this, ParentWidgetOf(this));
    // The control paints every pixel itself, so Qt need not clear the area first.
    widget->setAttribute(Qt::WA_OpaquePaintEvent);
    // Attached before the children are made, because their CreateWidget asks ParentWidgetOf for
    // the widget to sit in.
    AttachWidget(this, widget);
    CreateChildWidgets(this);
}

// ---------------------------------------------------------------------------------------------
// TPanel

TPanel::TPanel(TComponent *AOwner) : TCaptionControl(AOwner) {
    ControlStyleRef().Include(TControlStyleItem::csAcceptsControls);
    SetBounds(0, 0, 185, 41);
}

TPanel::~TPanel() {
    BeforeDestruction();
}

void TPanel::SetBevelOuter(TBevelCut Value) {
    FBevelOuter = Value;
    UpdateWidget();
    // A bevel takes part in GetClientRect, so switching it on or off moves the aligned children
    // too.
    Realign();
}

void TPanel::SetBevelInner(TBevelCut Value) {
    FBevelInner = Value;
    UpdateWidget();
    Realign();
}

void TPanel::SetBorderWidth(int Value) {
    // A negative width would push the client area outside the panel.
    FBorderWidth = std::max(0, Value);
    Realign();
}

void TPanel::SetAlignment(TAlignment Value) {
    FAlignment = Value;
    UpdateWidget();
}

// Each bevel present adds one pixel to the border width. With a border of 2 and only an outer
// bevel the inset is 3, so a 185 by 41 panel gives (3, 3, 182, 38). On a panel too small for its
// inset, the max calls give an empty rectangle instead of an inverted one.
TRect TPanel::GetClientRect() {
    const int inset = FBorderWidth + (FBevelOuter != TBevelCut::bvNone) + (FBevelInner != TBevelCut::bvNone);
    return Rect(inset, inset, std::max(inset, GetWidth() - inset), std::max(inset, GetHeight() - inset));
}

void TPanel::UpdateWidget() {
    // The cast relies on CreateWidget attaching a QLabel; a change of widget type there must be
    // made here too.
    auto *label = static_cast<QLabel *>(WidgetOf(this));
    if (!label)
        return;
    label->setText(QString::fromStdString(GetCaption()));
    label->setAlignment(QtAlignmentOf(FAlignment) | Qt::AlignVCenter);
    // One QLabel has one frame, so the outer bevel wins and the inner one shows only when there is
    // no outer. A bvSpace bevel draws nothing but still counts in the inset.
    const TBevelCut cut = FBevelOuter != TBevelCut::bvNone ? FBevelOuter : FBevelInner;
    label->setFrameShape(cut == TBevelCut::bvNone || cut == TBevelCut::bvSpace ? QFrame::NoFrame
                                                                               : QFrame::Panel);
    label->setFrameShadow(cut == TBevelCut::bvLowered ? QFrame::Sunken : QFrame::Raised);
}

void TPanel::CreateWidget() {
    if (HandleAllocated())
        return;
    WidgetsNeeded();
    auto *label = new QLabel(ParentWidgetOf(this));
    // Keeps Qt from reading a caption that contains tags as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setAutoFillBackground(true);
    AttachWidget(this, label);
    UpdateWidget();
    CreateChildWidgets(this);
}

// ---------------------------------------------------------------------------------------------
// TImage

TImage::TImage(TComponent *AOwner) : TWidgetControl(AOwner), FPicture(std::make_unique<TPicture>()) {
    SetBounds(0, 0, 105, 105);
    // Changes made directly to the picture object reach the control through this hook, without
    // passing through SetPicture.
    FPicture->OnChange = [this](TObject *) { PictureChanged(); };
}

TImage::~TImage() {
    BeforeDestruction();
}

// Hands the content over with Assign and does not take the caller's object, so FPicture and its
// change hook stay in place.
void TImage::SetPicture(TPicture *Value) {
    FPicture->Assign(Value);
}

void TImage::SetAutoSize(bool Value) {
    if (FAutoSize == Value)
        return;
    FAutoSize = Value;
    PictureChanged();
}

void TImage::PictureChanged() {
    const int width = FPicture->GetWidth();
    const int height = FPicture->GetHeight();
    // An empty picture reports no size and leaves the bounds alone, so the control does not
    // collapse. Otherwise the top left corner stays put and only the size follows.
    if (FAutoSize && width > 0 && height > 0)
        SetBounds(GetLeft(), GetTop(), width, height);
    UpdateWidget();
    Invalidate();
}

void TImage::UpdateWidget() {
    auto *label = static_cast<QLabel *>(WidgetOf(this));
    if (!label)
        return;
    const TGraphic *graphic = FPicture->GetGraphic();
    if (!graphic || graphic->GetEmpty()) {
        // Clears the earlier picture, which the label would otherwise keep showing.
        label->setPixmap(QPixmap());
        return;
    }
    // Any kind of graphic shows through its own drawing on a bitmap of its size.
    TBitmap shown(graphic->GetWidth(), graphic->GetHeight());
    graphic->Draw(*shown.GetCanvas(), Rect(0, 0, graphic->GetWidth(), graphic->GetHeight()));
    label->setPixmap(QPixmap::fromImage(*shown.Image()));
}

void TImage::CreateWidget() {
    if (HandleAllocated())
        return;
    WidgetsNeeded();
    auto *label = new QLabel(ParentWidgetOf(this));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    AttachWidget(this, label);
    UpdateWidget();
}

// ---------------------------------------------------------------------------------------------
// TBevel

TBevel::TBevel(TComponent *AOwner) : TWidgetControl(AOwner) {
    SetBounds(0, 0, 50, 50);
}

TBevel::~TBevel() {
    BeforeDestruction();
}

void TBevel::SetShape(TBevelShape Value) {
    FShape = Value;
    UpdateWidget();
}

void TBevel::SetStyle(TBevelStyle Value) {
    FStyle = Value;
    UpdateWidget();
}

// The left and right shapes share one vertical line style, and top and bottom one horizontal
// style. Shapes without a case of their own become a box.
void TBevel::UpdateWidget() {
    auto *frame = static_cast<QFrame *>(WidgetOf(this));
    if (!frame)
        return;
    switch (FShape) {
    case TBevelShape::bsLeftLine:
    case TBevelShape::bsRightLine:
        frame->setFrameShape(QFrame::VLine);
        break;
    case TBevelShape::bsTopLine:
    case TBevelShape::bsBottomLine:
        frame->setFrameShape(QFrame::HLine);
        break;
    case TBevelShape::bsSpacer:
        frame->setFrameShape(QFrame::NoFrame);
        break;
    default:
        frame->setFrameShape(QFrame::Box);
        break;
    }
    frame->setFrameShadow(FStyle == TBevelStyle::bsLowered ? QFrame::Sunken : QFrame::Raised);
}

void TBevel::CreateWidget() {
    if (HandleAllocated())
        return;
    WidgetsNeeded();
    auto *frame = new QFrame(ParentWidgetOf(this));
    AttachWidget(this, frame);
    UpdateWidget();
}

// ---------------------------------------------------------------------------------------------
// TSplitter

namespace {

class TSplitterWidget : public QFrame {
public:
    TSplitterWidget(TSplitter *Splitter, QWidget *Parent) : QFrame(Parent), FSplitter(Splitter) {}

protected:
    // Screen coordinates are needed because the splitter itself moves as its neighbour is resized,
    // which would shift widget coordinates during the drag.
    void mousePressEvent(QMouseEvent *Event) override { FLast = Event->globalPosition().toPoint(); }
    void mouseMoveEvent(QMouseEvent *Event) override {
        const QPoint at = Event->globalPosition().toPoint();
        const bool vertical =
            FSplitter->GetAlign() == TAlign::alTop || FSplitter->GetAlign() == TAlign::alBottom;
        const int delta = vertical ? at.y() - FLast.y() : at.x() - FLast.x();
        // Each delta is the step since the previous event, not since the press: pressing at 100
        // and moving to 104 and then 110 sends 4 and 6.
        FLast = at;
        DispatchEvent([this, delta] { FSplitter->MoveBy(delta); });
    }

private:
    TSplitter *FSplitter;
    QPoint FLast;
};

} // namespace

TSplitter::TSplitter(TComponent *AOwner) : TWidgetControl(AOwner) {
    SetAlign(TAlign::alLeft);
    SetBounds(0, 0, 3, 100);
}

TSplitter::~TSplitter() {
    BeforeDestruction();
}

// Finds the control to resize by geometry: a visible sibling with the same alignment whose edge
// exactly meets the splitter's. With alLeft, a panel at left 0 and width 120 matches a splitter at
// left 120. For alRight and alBottom the neighbour lies on the far side, so its near edge is
// compared with the splitter's far edge.
TControl *TSplitter::ResizedControl() const {
    if (!GetParent())
        return nullptr;
    for (TControl *c : GetParent()->Controls()) {
        if (c == this || !c->GetVisible() || c->GetAlign() != GetAlign())
            continue;
        const bool before = GetAlign() == TAlign::alTop      ? c->GetTop() + c->GetHeight() == GetTop()
                            : GetAlign() == TAlign::alBottom ? c->GetTop() == GetTop() + GetHeight()
                            : GetAlign() == TAlign::alRight  ? c->GetLeft() == GetLeft() + GetWidth()
                                                             : c->GetLeft() + c->GetWidth() == GetLeft();
        if (before)
            return c;
    }
    return nullptr;
}

// Delta is positive to the right or downwards. A right or bottom neighbour lies beyond the
// splitter and shrinks as Delta grows: at alRight, width 200 and Delta 15 give 185. The size stops
// at 1, so width 5 with Delta -20 at alLeft gives 1.
void TSplitter::MoveBy(int Delta) {
    TControl *control = ResizedControl();
    if (!control || Delta == 0)
        return;
    switch (GetAlign()) {
    case TAlign::alTop:
        control->SetHeight(std::max(1, control->GetHeight() + Delta));
        break;
    case TAlign::alBottom:
        control->SetHeight(std::max(1, control->GetHeight() - Delta));
        break;
    case TAlign::alRight:
        control->SetWidth(std::max(1, control->GetWidth() - Delta));
        break;
    // Any other alignment is treated as alLeft, as in the last branch of ResizedControl.
    default:
        control->SetWidth(std::max(1, control->GetWidth() + Delta));
        break;
    }
}

void TSplitter::CreateWidget() {
    if (HandleAllocated())
        return;
    WidgetsNeeded();
    auto *frame = new TSplitterWidget(this, ParentWidgetOf(this));
    const bool vertical = GetAlign() == TAlign::alTop || GetAlign() == TAlign::alBottom;
    frame->setCursor(vertical ? Qt::SplitVCursor : Qt::SplitHCursor);
    AttachWidget(this, frame);
}

// ---------------------------------------------------------------------------------------------
// TRadioGroup

TRadioGroup::TRadioGroup(TComponent *AOwner) : TGroupBox(AOwner), FItems(std::make_unique<TStringList>()) {
    FItems->OnChange = [this](TObject *) { ItemsChanged(); };
}

TRadioGroup::~TRadioGroup() {
    BeforeDestruction();
    // The list is freed after this body, and a change notice from it must not reach a group that
    // is partly destroyed.
    FItems->OnChange = nullptr;
}

void TRadioGroup::SetItems(TStrings *Value) {
    FItems->Assign(Value);
}

// Button positions equal item positions, because ItemsChanged keeps one button per item.
TRadioButton *TRadioGroup::GetButton(int Index) const {
    if (Index < 0 || Index >= static_cast<int>(FButtons.size()))
        throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
    return FButtons[static_cast<size_t>(Index)];
}

// Reuses the existing buttons: the surplus is deleted from the end, missing ones are appended,
// then every caption is rewritten. A button therefore belongs to a position and not to a text.
void TRadioGroup::ItemsChanged() {
    while (static_cast<int>(FButtons.size()) > FItems->Count()) {
        delete FButtons.back();
        FButtons.pop_back();
    }
    while (static_cast<int>(FButtons.size()) < FItems->Count()) {
        auto *button = new TRadioButton(nullptr); // the group, its parent, frees it
        button->SetParent(this);
        // Captures the button and not its index; ButtonClicked looks the position up when the
        // click comes.
        button->OnClick = [this, button](TObject *) { ButtonClicked(button); };
        FButtons.push_back(button);
    }
    for (int i = 0; i < FItems->Count(); ++i)
        FButtons[static_cast<size_t>(i)]->SetCaption(FItems->Get(i));
    // With item 2 selected, shrinking the list to two items leaves nothing selected.
    if (FItemIndex >= FItems->Count())
        FItemIndex = -1;
    // Repeated even when the index is unchanged, so that new buttons get their checked state as
    // well.
    SetItemIndex(FItemIndex);
    ArrangeButtons();
}

void TRadioGroup::SetItemIndex(int Value) {
    // Any index out of range becomes -1, which equals no button's position, so the loop unchecks
    // them all.
    FItemIndex = Value >= 0 && Value < FItems->Count() ? Value : -1;
    for (size_t i = 0; i < FButtons.size(); ++i)
        FButtons[i]->SetChecked(static_cast<int>(i) == FItemIndex);
}

void TRadioGroup::ButtonClicked(TRadioButton *Button) {
    const auto it = std::find(FButtons.begin(), FButtons.end(), Button);
    // Stored before Click, so the group's click handler already reads the new index.
    if (it != FButtons.end())
        FItemIndex = static_cast<int>(it - FButtons.begin());
    Click();
}

void TRadioGroup::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    TGroupBox::SetBounds(ALeft, ATop, AWidth, AHeight);
    // Follows the base call, because the layout reads the new width and height back from the
    // control.
    ArrangeButtons();
}

void TRadioGroup::ArrangeButtons() {
    // One column below the caption, the rows sharing the height.
    constexpr int CaptionHeight = 14;
    const int count = static_cast<int>(FButtons.size());
    // Also guards the division by count below.
    if (count == 0)
        return;
    // At height 105 with three buttons a row is (105 - 14 - 4) / 3 = 29, putting the tops at 14,
    // 43 and 72. A group too low for its rows still gives each button one pixel.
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
        // Runs before TImage is registered, whose entry names TControl as its base and publishes a
        // picture object.
        RegisterGraphicsClasses();
        RegisterControlsClasses();
        RegisterClass<TImage, TControl>("TImage")
            .Factory()
            .Object("Picture", &TImage::GetPicture, &TImage::SetPicture)
            .Bool("AutoSize", &TImage::GetAutoSize, &TImage::SetAutoSize, false);
        return true;
    }();
    (void)done;
}

} // namespace kp
