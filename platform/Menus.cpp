// Menu items and pop-up menus; an open menu is a QMenu built from the items, freed when it closes.
#include "Menus.h"

#include "TypInfo.h"
#include "WidgetsQt.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

#include <algorithm>

namespace kp {

// Packs a key and its modifiers into one number, keeps menu items as a tree, and turns that tree
// into Qt actions when a menu pops up. Items know their parent, and Add, Remove and the destructor
// keep both directions of that link in step. A triggered action leads back to the item's Click,
// which calls OnClick.
TShortCut ShortCut(uint16_t Key, TShiftState Shift) {
    TShortCut result = Key & 0xFF;
    if (Shift.Contains(TShiftStateItem::ssShift))
        result |= scShift;
    if (Shift.Contains(TShiftStateItem::ssCtrl))
        result |= scCtrl;
    if (Shift.Contains(TShiftStateItem::ssAlt))
        result |= scAlt;
    return result;
}

namespace {

// Modifiers without a key give an empty sequence. For 0x53 with scCtrl the low byte equals Qt's
// code for S, so the result is Ctrl+S.
QKeySequence KeySequenceOf(TShortCut Value) {
    if ((Value & 0xFF) == 0)
        return {};
    int key = Value & 0xFF;
    if (Value & scShift)
        key |= Qt::SHIFT;
    if (Value & scCtrl)
        key |= Qt::CTRL;
    if (Value & scAlt)
        key |= Qt::ALT;
    return QKeySequence(key);
}

// Calls itself for submenus. A hidden item is skipped together with everything beneath it.
void AddActions(QMenu &Menu, const TMenuItem &Parent) {
    for (int i = 0; i < Parent.Count(); ++i) {
        TMenuItem *item = Parent.GetItem(i);
        if (!item->GetVisible())
            continue;
        // Tested before the child count, so an item captioned "-" becomes a separator whatever
        // else it holds.
        if (item->GetCaption() == "-") {
            Menu.addSeparator();
            continue;
        }
        if (item->Count() > 0) {
            AddActions(*Menu.addMenu(QString::fromStdString(item->GetCaption())), *item);
            continue;
        }
        QAction *action = Menu.addAction(QString::fromStdString(item->GetCaption()));
        action->setShortcut(KeySequenceOf(item->GetShortCut()));
        action->setEnabled(item->GetEnabled());
        // The action is also the context object, so the connection ends when the action is
        // destroyed with its menu.
        QObject::connect(action, &QAction::triggered, action,
                         [item] { DispatchEvent([item] { item->Click(); }); });
    }
}

} // namespace

std::string ShortCutToText(TShortCut Value) {
    return KeySequenceOf(Value).toString(QKeySequence::PortableText).toStdString();
}

// ---------------------------------------------------------------------------------------------
// TMenuItem

TMenuItem::TMenuItem(TComponent *AOwner) : TComponent(AOwner) {}

TMenuItem::~TMenuItem() {
    BeforeDestruction();
    while (!FItems.empty())
        delete FItems.back(); // each one leaves the list as it goes
    // Without this the parent would keep a dangling pointer and delete it again in its own
    // destructor.
    if (FParent)
        FParent->Remove(this);
}

TMenuItem *TMenuItem::GetItem(int Index) const {
    if (Index < 0 || Index >= Count())
        throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
    return FItems[static_cast<size_t>(Index)];
}

// An item sits in one list at a time, because each parent deletes its children. Adding an item
// again to the same parent moves it to the end.
void TMenuItem::Add(TMenuItem *Item) {
    if (Item->FParent)
        Item->FParent->Remove(Item);
    Item->FParent = this;
    FItems.push_back(Item);
}

// Only unlinks the item; it is not deleted here.
void TMenuItem::Remove(TMenuItem *Item) {
    FItems.erase(std::remove(FItems.begin(), FItems.end(), Item), FItems.end());
    Item->FParent = nullptr;
}

void TMenuItem::Click() {
    if (FEnabled && OnClick)
        OnClick(this);
}

// ---------------------------------------------------------------------------------------------
// TPopupMenu

TPopupMenu::TPopupMenu(TComponent *AOwner) : TComponent(AOwner), FItems(new TMenuItem(nullptr)) {}

TPopupMenu::~TPopupMenu() {
    BeforeDestruction();
    delete FItems;
}

void TPopupMenu::SetPopupComponent(TComponent *Value) {
    SetReference(this, FPopupComponent, Value);
}

void TPopupMenu::Notification(TComponent *AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    ClearReference(FPopupComponent, AComponent, Operation);
}

void TPopupMenu::Popup(int X, int Y) {
    // Runs before the actions are built, so a handler can still change the items, and it runs on a
    // headless platform too.
    if (OnPopup)
        OnPopup(this);
    WidgetsNeeded();
    if (HeadlessPlatform())
        return;
    // popup() returns while the menu is still open, so the menu cannot live on the stack; it is
    // allocated here and deletes itself on closing.
    auto *menu = new QMenu;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    AddActions(*menu, *FItems);
    menu->popup(QPoint(X, Y));
}

void RegisterMenusClasses() {
    static const bool done = [] {
        RegisterClass<TMenuItem, TComponent>("TMenuItem")
            .Factory()
            .String("Caption", &TMenuItem::GetCaption, &TMenuItem::SetCaption)
            .Int("ShortCut", &TMenuItem::GetShortCut, &TMenuItem::SetShortCut, 0)
            .Bool("Enabled", &TMenuItem::GetEnabled, &TMenuItem::SetEnabled, true)
            .Bool("Visible", &TMenuItem::GetVisible, &TMenuItem::SetVisible, true)
            .Event("OnClick", "TNotifyEvent", &TMenuItem::OnClick);
        // Registered with a factory only, so no popup properties are published here.
        RegisterClass<TPopupMenu, TComponent>("TPopupMenu").Factory();
        return true;
    }();
    (void)done;
}

} // namespace kp
