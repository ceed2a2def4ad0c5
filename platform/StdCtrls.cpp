// Labels over QLabel, buttons over QPushButton, edits over QLineEdit, combo boxes over QComboBox,
// check boxes over QCheckBox, radio buttons over QRadioButton and group boxes over QGroupBox.
#include "StdCtrls.h"

#include "Forms.h"
#include "Graphics.h"
#include "GraphicsQt.h"
#include "TypInfo.h"
#include "WidgetsQt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

namespace kp {

namespace {

// Compares count, texts and order, so that TComboBox::UpdateWidget refills the widget only when
// the list has really changed.
bool SameItems(const QComboBox &Box, const TStrings &Items) {
    if (Box.count() != Items.Count())
        return false;
    for (int i = 0; i < Items.Count(); ++i)
        if (Box.itemText(i).toStdString() != Items.Get(i))
            return false;
    return true;
}

// A caption as shown without its accelerator mark: "&x" gives "x", "&&" gives "&".
std::string StripHotkey(const std::string &Caption) {
    std::string shown;
    shown.reserve(Caption.size());
    for (size_t i = 0; i < Caption.size(); ++i) {
        // Skips the mark and copies the character after it unseen, so the second "&" of a pair is
        // kept: "&Save && E&xit" gives "Save & Exit". A mark at the very end has nothing to skip
        // to and stays.
        if (Caption[i] == '&' && i + 1 < Caption.size())
            ++i;
        shown += Caption[i];
    }
    return shown;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TLabel

TSize LabelTextExtent(const TFont &Font, const std::string &Caption) {
    // Qt's font metrics need an application object, and a label can be measured before any window
    // exists.
    EnsureGuiApplication();
    // As QLabel measures its text: whole pixels around the text's fractional advance.
    const QFontMetrics metrics(ToQFont(Font));
    // The box of 1048576 pixels a side leaves room for any ordinary caption, and TextShowMnemonic
    // keeps the "&" marks out of the measured width.
    const QRect box = metrics.boundingRect(
        QRect(0, 0, 1 << 20, 1 << 20), Qt::AlignLeft | Qt::TextShowMnemonic, QString::fromStdString(Caption));
    // An empty caption has no width but keeps the height of one text line.
    return {Caption.empty() ? 0 : box.width(), std::max(box.height(), metrics.height())};
}

TLabel::TLabel(TComponent *AOwner) : TWidgetControl(AOwner) {
    SetBounds(0, 0, 65, 17);
}

TLabel::~TLabel() {
    // Called while the object is still a whole TLabel: once this destructor is over, virtual calls
    // no longer reach its overrides. The other controls here do the same.
    BeforeDestruction();
}

void TLabel::SetCaption(const std::string &Value) {
    if (FCaption == Value)
        return;
    FCaption = Value;
    // Measures FCaption, so the new caption must already be stored.
    AdjustSize();
    UpdateWidget();
    Invalidate();
}

void TLabel::SetAutoSize(bool Value) {
    if (FAutoSize == Value)
        return;
    FAutoSize = Value;
    AdjustSize();
}

void TLabel::SetAlignment(TAlignment Value) {
    if (FAlignment == Value)
        return;
    FAlignment = Value;
    // Without a widget the value just waits in the field, and CreateWidget applies it later. The
    // other setters rely on the same pattern.
    if (auto *label = static_cast<QLabel *>(WidgetOf(this)))
        label->setAlignment(QtAlignmentOf(FAlignment) | Qt::AlignTop);
    Invalidate();
}

void TLabel::SetFocusControl(TWinControl *Value) {
    SetReference(this, FFocusControl, Value);
    // The focus control decides both the buddy and whether the caption keeps its accelerator mark,
    // so both are set anew.
    UpdateWidget();
}

void TLabel::Notification(TComponent *AComponent, TOperation Operation) {
    TWidgetControl::Notification(AComponent, Operation);
    ClearReference(FFocusControl, AComponent, Operation);
}

void TLabel::FontChanged() {
    TWidgetControl::FontChanged();
    // The same caption takes another size in another font.
    AdjustSize();
}

void TLabel::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    // With auto-size on, the width and height asked for give way to the measured ones. While
    // loading, the given bounds are kept as they are.
    if (FAutoSize && !IsLoading()) {
        // For a right-aligned label with left 10 and width 100, a text 60 wide gives left 10 + 100
        // - 60 = 50 and width 60; the right edge stays at 110.
        const TSize size = LabelTextExtent(*GetFont(), FCaption);
        // A right-aligned label grows to the left: its right edge stays where the layout put it.
        if (FAlignment == TAlignment::taRightJustify)
            ALeft += AWidth - size.cx;
        AWidth = size.cx;
        AHeight = size.cy;
    }
    TWidgetControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TLabel::AdjustSize() {
    // Passing the present bounds back is enough, because SetBounds puts the measured size in their
    // place. With auto-size off nothing changes.
    SetBounds(GetLeft(), GetTop(), GetWidth(), GetHeight());
}

void TLabel::UpdateWidget() {
    auto *label = static_cast<QLabel *>(WidgetOf(this));
    if (!label)
        return;
    // The control to focus gets its widget first when it shares a shown parent with the label.
    if (auto *target = dynamic_cast<IWidgetControl *>(FFocusControl);
        target && !WidgetExists(FFocusControl) && FFocusControl->GetParent() &&
        WidgetExists(FFocusControl->GetParent()))
        target->CreateWidget();
    // Null when there is no control to focus or its widget is not there yet. That clears the
    // buddy, and the caption goes in stripped: "&Name" shows as "Name".
    QWidget *buddy = WidgetOf(FFocusControl);
    label->setBuddy(buddy);
    // Qt reads the accelerator only for a label with a control to focus.
    label->setText(QString::fromStdString(buddy ? FCaption : StripHotkey(FCaption)));
}

void TLabel::CreateWidget() {
    if (HandleAllocated())
        return;
    WidgetsNeeded();
    auto *label = new QLabel(ParentWidgetOf(this));
    // QLabel would otherwise guess the format and could render a caption such as "<b>x</b>" as
    // markup.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(QtAlignmentOf(FAlignment) | Qt::AlignTop);
    // Attach before updating: UpdateWidget finds the label through WidgetOf and does nothing
    // without it.
    AttachWidget(this, label);
    UpdateWidget();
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
    // The form gets the button's result before the inherited click runs, so a result set on the
    // form during that click is the one that stands. A button outside a TForm skips this step.
    if (auto *form = dynamic_cast<TForm *>(GetParentForm(this)))
        form->SetModalResult(FModalResult);
    TWidgetControl::Click();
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
    // The button is also the context object, so the connection ends with the widget.
    QObject::connect(button, &QPushButton::clicked, button, [this] { DispatchEvent([this] { Click(); }); });
    AttachWidget(this, button);
    UpdateWidget();
    CreateChildWidgets(this);
}

// ---------------------------------------------------------------------------------------------
// TEdit

TEdit::TEdit(TComponent *AOwner) : TWidgetControl(AOwner) {
    SetBounds(0, 0, 121, 21);
}

TEdit::~TEdit() {
    BeforeDestruction();
}

void TEdit::SetText(const std::string &Value) {
    if (FText == Value)
        return;
    FText = Value;
    if (auto *edit = static_cast<QLineEdit *>(WidgetOf(this)))
        edit->setText(QString::fromStdString(FText));
    // QLineEdit::setText does not emit textEdited, so TextTyped is not called as well and OnChange
    // runs once, with or without a widget.
    Change();
}

void TEdit::SetReadOnly(bool Value) {
    FReadOnly = Value;
    if (auto *edit = static_cast<QLineEdit *>(WidgetOf(this)))
        edit->setReadOnly(FReadOnly);
}

void TEdit::TextTyped(const std::string &Value) {
    // Stored before Change, so a handler reads the new text. Nothing is written back to the
    // widget, which already shows it; doing so would move the user's cursor.
    FText = Value;
    Change();
}

void TEdit::Change() {
    if (OnChange)
        OnChange(this);
}

void TEdit::CreateWidget() {
    if (HandleAllocated())
        return;
    WidgetsNeeded();
    auto *edit = new QLineEdit(QString::fromStdString(FText), ParentWidgetOf(this));
    edit->setReadOnly(FReadOnly);
    QObject::connect(edit, &QLineEdit::textEdited, edit, [this](const QString &text) {
        // The text is captured by reference, so DispatchEvent has to run the callable before it
        // returns.
        DispatchEvent([this, &text] { TextTyped(text.toStdString()); });
    });
    AttachWidget(this, edit);
}

// ---------------------------------------------------------------------------------------------
// TComboBox

TComboBox::TComboBox(TComponent *AOwner) : TWidgetControl(AOwner), FItems(std::make_unique<TStringList>()) {
    SetBounds(0, 0, 145, 21);
    // Edits made directly on the list also arrive here, which keeps the index in range and the
    // widget in step.
    FItems->OnChange = [this](TObject *) { ItemsChanged(); };
}

TComboBox::~TComboBox() {
    BeforeDestruction();
    // The list outlives this destructor's body, so its hook is cut before it could call into a box
    // that is partly gone.
    FItems->OnChange = nullptr;
}

void TComboBox::SetItems(TStrings *Value) {
    // The box keeps its own list object and with it the OnChange hook; Value is only the source of
    // the assignment.
    FItems->Assign(Value);
}

void TComboBox::ItemsChanged() {
    // With five items and index 4, deleting one leaves a count of 4, so the index falls to -1. An
    // index still in range keeps its number, even if another item now stands there.
    if (FItemIndex >= FItems->Count())
        FItemIndex = -1;
    UpdateWidget();
}

void TComboBox::SetItemIndex(int Value) {
    // An index out of range is ignored, not clamped; -1 is valid and means no selection. This path
    // does not raise OnChange, unlike Choose.
    if (Value < -1 || Value >= FItems->Count() || Value == FItemIndex)
        return;
    FItemIndex = Value;
    UpdateWidget();
}

std::string TComboBox::GetText() const {
    // A pure drop-down list has no free text: its text is the chosen item, or empty without one.
    // The other styles answer from FText.
    if (FStyle == TComboBoxStyle::csDropDownList)
        return FItemIndex >= 0 ? FItems->Get(FItemIndex) : std::string();
    return FText;
}

void TComboBox::SetText(const std::string &Value) {
    if (FStyle == TComboBoxStyle::csDropDownList) {
        // In this style a text can only select an item; one that is not in the list gives -1 and
        // clears the selection.
        SetItemIndex(FItems->IndexOf(Value));
        return;
    }
    FText = Value;
    UpdateWidget();
}

void TComboBox::SetStyle(TComboBoxStyle Value) {
    if (FStyle == Value)
        return;
    FStyle = Value;
    if (QWidget *widget = WidgetOf(this))
        static_cast<QComboBox *>(widget)->setEditable(FStyle != TComboBoxStyle::csDropDownList);
    UpdateWidget();
}

// Takes the user's pick from the list. The item's text is copied so that GetText is right in the
// editable styles too, and OnChange runs even when the same item is picked again.
void TComboBox::Choose(int Index) {
    if (Index < -1 || Index >= FItems->Count())
        return;
    FItemIndex = Index;
    if (Index >= 0)
        FText = FItems->Get(Index);
    UpdateWidget();
    Change();
}

void TComboBox::TypeText(const std::string &Value) {
    FText = Value;
    // Typing a listed text selects its item, and other text gives -1. The widget is left alone,
    // since it already shows what was typed.
    FItemIndex = FItems->IndexOf(Value);
    Change();
}

void TComboBox::Change() {
    if (OnChange)
        OnChange(this);
}

void TComboBox::UpdateWidget() {
    auto *box = static_cast<QComboBox *>(WidgetOf(this));
    if (!box)
        return;
    // The widget's own signals would report these changes as the user's.
    const QSignalBlocker quiet(box);
    if (!SameItems(*box, *FItems)) {
        box->clear();
        for (int i = 0; i < FItems->Count(); ++i)
            box->addItem(QString::fromStdString(FItems->Get(i)));
    }
    // Must follow the refill: Qt selects the first item added to an empty box by itself, which
    // would show a choice that FItemIndex does not have.
    box->setCurrentIndex(FItemIndex);
    // Setting index -1 empties the edit field, so free text is written back after it. With an item
    // selected, Qt has already put the item's text there.
    if (box->isEditable() && FItemIndex < 0)
        box->setEditText(QString::fromStdString(FText));
    box->setMaxVisibleItems(std::max(1, FDropDownCount));
}

void TComboBox::CreateWidget() {
    if (HandleAllocated())
        return;
    WidgetsNeeded();
    auto *box = new QComboBox(ParentWidgetOf(this));
    box->setEditable(FStyle != TComboBoxStyle::csDropDownList);
    // Otherwise Qt would add typed text to the widget's list on Enter, and that list would no
    // longer match FItems.
    box->setInsertPolicy(QComboBox::NoInsert);
    // Qt emits activated for the user's choices only, not for setCurrentIndex, so updates from
    // code do not come back through Choose.
    QObject::connect(box, &QComboBox::activated, box,
                     [this](int index) { DispatchEvent([this, index] { Choose(index); }); });
    AttachWidget(this, box);
    UpdateWidget();
    // lineEdit() is null unless the box is editable, so a pure drop-down list gets no typing
    // handler.
    if (QLineEdit *edit = box->lineEdit())
        QObject::connect(edit, &QLineEdit::textEdited, box, [this](const QString &text) {
            DispatchEvent([this, &text] { TypeText(text.toStdString()); });
        });
}

// ---------------------------------------------------------------------------------------------
// TCheckBox, TRadioButton, TGroupBox

void TButtonControl::SetChecked(bool Value) {
    if (FChecked == Value)
        return;
    FChecked = Value;
    UpdateWidget();
    Invalidate();
}

void TButtonControl::UpdateWidget() {
    auto *button = static_cast<QAbstractButton *>(WidgetOf(this));
    if (!button)
        return;
    button->setText(QString::fromStdString(GetCaption()));
    // setChecked does not emit clicked, so showing the state cannot start another Click.
    button->setChecked(FChecked);
}

// The pointer arrives untyped, so it must be a widget derived from QAbstractButton; the check box
// and the radio button both pass theirs through here.
void TButtonControl::AttachButton(void *ButtonWidget) {
    auto *button = static_cast<QAbstractButton *>(ButtonWidget);
    // The object decides the new state; the widget only shows it.
    button->setAutoExclusive(false);
    // Qt flips the widget before it emits clicked, so the object's state is put back afterwards.
    // Clicking a radio button that is already chosen unchecks the widget, SetChecked(true) finds
    // nothing to change, and the last line checks it again.
    QObject::connect(button, &QAbstractButton::clicked, button, [this, button] {
        DispatchEvent([this] { Click(); });
        // A click handler may have destroyed or replaced the widget, so it is touched only while
        // it still belongs to this control.
        if (WidgetOf(this) == button)
            button->setChecked(FChecked);
    });
    AttachWidget(this, button);
    UpdateWidget();
}

TCheckBox::TCheckBox(TComponent *AOwner) : TButtonControl(AOwner) {
    SetBounds(0, 0, 97, 17);
}

TCheckBox::~TCheckBox() {
    BeforeDestruction();
}

void TCheckBox::Click() {
    // The state flips before the inherited click, so code run by that click sees the new value.
    SetChecked(!GetChecked());
    TButtonControl::Click();
}

void TCheckBox::CreateWidget() {
    if (HandleAllocated())
        return;
    WidgetsNeeded();
    AttachButton(new QCheckBox(ParentWidgetOf(this)));
}

TRadioButton::TRadioButton(TComponent *AOwner) : TButtonControl(AOwner) {
    SetBounds(0, 0, 113, 17);
    // Tab stops at the chosen button of a group only.
    SetTabStop(false);
}

TRadioButton::~TRadioButton() {
    BeforeDestruction();
}

void TRadioButton::SetChecked(bool Value) {
    // Also ends the work early for siblings that are already off.
    if (GetChecked() == Value)
        return;
    TButtonControl::SetChecked(Value);
    SetTabStop(Value);
    // Only switching on reaches the siblings, and they are switched off, so the calls go one level
    // deep. If A is chosen and B is set, B takes the tab stop and A loses check and tab stop.
    // Switching the chosen button off leaves none chosen.
    if (Value && GetParent())
        for (TControl *sibling : GetParent()->Controls())
            if (auto *radio = dynamic_cast<TRadioButton *>(sibling); radio && radio != this)
                radio->SetChecked(false);
}

void TRadioButton::Click() {
    // Sets rather than toggles: a click on the chosen button leaves it chosen, and the inherited
    // click still runs.
    SetChecked(true);
    TButtonControl::Click();
}

void TRadioButton::CreateWidget() {
    if (HandleAllocated())
        return;
    WidgetsNeeded();
    // The objects keep one button of a parent checked; Qt's own grouping would go by widget.
    AttachButton(new QRadioButton(ParentWidgetOf(this)));
}

TGroupBox::TGroupBox(TComponent *AOwner) : TCaptionControl(AOwner) {
    ControlStyleRef().Include(TControlStyleItem::csAcceptsControls);
    SetBounds(0, 0, 185, 105);
}

TGroupBox::~TGroupBox() {
    BeforeDestruction();
}

void TGroupBox::UpdateWidget() {
    if (auto *box = static_cast<QGroupBox *>(WidgetOf(this)))
        box->setTitle(QString::fromStdString(GetCaption()));
}

void TGroupBox::CreateWidget() {
    if (HandleAllocated())
        return;
    WidgetsNeeded();
    auto *box = new QGroupBox(ParentWidgetOf(this));
    AttachWidget(this, box);
    UpdateWidget();
    // The children come last, once the box is attached and can serve as their parent widget.
    CreateChildWidgets(this);
}

void RegisterStdCtrlsClasses() {
    // The static's initializer runs once, even with several threads calling, so repeated calls
    // register nothing twice.
    static const bool done = [] {
        // Comes first because the classes below name TControl and TWinControl as their parents.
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
        RegisterClass<TEdit, TWinControl>("TEdit")
            .Factory()
            .String("Text", &TEdit::GetText, &TEdit::SetText)
            .Bool("ReadOnly", &TEdit::GetReadOnly, &TEdit::SetReadOnly, false)
            .Event("OnChange", "TNotifyEvent", &TEdit::OnChange);
        // Registered ahead of TComboBox, whose Style property uses this enumeration.
        RegisterEnum<TComboBoxStyle>("TComboBoxStyle", {"csDropDown", "csSimple", "csDropDownList"});
        // Items stands before ItemIndex: SetItemIndex drops an index past the current count, so a
        // value applied before the items would be lost.
        RegisterClass<TComboBox, TWinControl>("TComboBox")
            .Factory()
            .Enum("Style", &TComboBox::GetStyle, &TComboBox::SetStyle, TComboBoxStyle::csDropDown)
            .Object("Items", &TComboBox::GetItems, &TComboBox::SetItems)
            .Int("ItemIndex", &TComboBox::GetItemIndex, &TComboBox::SetItemIndex, -1)
            .Int("ItemHeight", &TComboBox::GetItemHeight, &TComboBox::SetItemHeight, 13)
            .Event("OnChange", "TNotifyEvent", &TComboBox::OnChange);
        // Registered straight under TWinControl, so the caption and checked state shared through
        // TButtonControl are listed for the check box and again for the radio button.
        RegisterClass<TCheckBox, TWinControl>("TCheckBox")
            .Factory()
            .String("Caption", &TCheckBox::GetCaption, &TCheckBox::SetCaption)
            .Bool("Checked", &TCheckBox::GetChecked, &TCheckBox::SetChecked, false)
            .Event("OnClick", "TNotifyEvent", &TCheckBox::OnClick);
        RegisterClass<TRadioButton, TWinControl>("TRadioButton")
            .Factory()
            .String("Caption", &TRadioButton::GetCaption, &TRadioButton::SetCaption)
            .Bool("Checked", &TRadioButton::GetChecked, &TRadioButton::SetChecked, false)
            .Event("OnClick", "TNotifyEvent", &TRadioButton::OnClick);
        RegisterClass<TGroupBox, TWinControl>("TGroupBox")
            .Factory()
            .String("Caption", &TGroupBox::GetCaption, &TGroupBox::SetCaption);
        return true;
    }();
    (void)done;
}

} // namespace kp
