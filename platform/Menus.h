// Menus of the window classes: the menu item (a caption, a short cut shown beside it, a click
// event, sub-items it owns) and the pop-up menu that a control shows on a right click. The menu's
// widget exists only while it is open.
#pragma once

#include "Controls.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kp {

// A key with Shift, Ctrl and Alt, as the framework packs it: the key in the low byte.
using TShortCut = uint16_t;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
TShortCut ShortCut(uint16_t Key, TShiftState Shift);
// "Ctrl+C" for ShortCut('C', {ssCtrl}); empty for 0.
std::string ShortCutToText(TShortCut Value);

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent *AOwner);
    ~TMenuItem() override;

    const std::string &GetCaption() const { return FCaption; }
    void SetCaption(const std::string &Value) { FCaption = Value; }
    TShortCut GetShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut Value) { FShortCut = Value; }
    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool Value) { FEnabled = Value; }
    bool GetVisible() const { return FVisible; }
    void SetVisible(bool Value) { FVisible = Value; }

    // The sub-items, which the item frees.
    int Count() const { return static_cast<int>(FItems.size()); }
    TMenuItem *GetItem(int Index) const; // raises EListError when out of range
    void Add(TMenuItem *Item);
    void Remove(TMenuItem *Item);

    // What choosing the item does: OnClick.
    virtual void Click();

    TNotifyEvent OnClick;

private:
    std::string FCaption;
    TShortCut FShortCut = 0;
    bool FEnabled = true;
    bool FVisible = true;
    TMenuItem *FParent = nullptr;
    std::vector<TMenuItem *> FItems;
};

class TPopupMenu : public TComponent {
public:
    explicit TPopupMenu(TComponent *AOwner);
    ~TPopupMenu() override;

    // The root item; the menu's entries are its sub-items.
    TMenuItem *GetItems() const { return FItems; }
    // The control the menu was opened on last (cleared when that control is freed).
    TComponent *GetPopupComponent() const { return FPopupComponent; }
    void SetPopupComponent(TComponent *Value);
    // Opens the menu at the screen point (X, Y) and returns at once; an item chosen later runs
    // its Click. Nothing on the offscreen platform, where nobody could choose.
    void Popup(int X, int Y);

    TNotifyEvent OnPopup;

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    TMenuItem *FItems;
    TComponent *FPopupComponent = nullptr;
};

void RegisterMenusClasses();

} // namespace kp
