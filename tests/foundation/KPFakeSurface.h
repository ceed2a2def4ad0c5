// A minimal page for the graphic-object and canvas-bridge tests: it keeps the objects, font names,
// macros and clip stack that objects reach through their page, and nothing else, so the objects
// are tested apart from the page surface's own recording logic.
#pragma once

#include "foundation/KPGraphicObjects.h"

#include <algorithm>
#include <vector>

namespace kp::test {

class TFakeSurface : public TKPCustomGraphicSurface {
public:
    ~TFakeSurface() override {
        while (!Objects.empty())
            delete Objects.back();
    }
    void AddObject(TKPGraphicObject *Obj) override { Objects.push_back(Obj); }
    void RemoveObject(TKPGraphicObject *Obj) override { std::erase(Objects, Obj); }
    std::string GetFontName(int Index) const override {
        return Index >= 0 && Index < static_cast<int>(FontNames.size()) ? FontNames[Index] : std::string();
    }
    int AddFontName(const std::string &Name) override {
        for (size_t i = 0; i < FontNames.size(); ++i) {
            if (SameText(FontNames[i], Name))
                return static_cast<int>(i);
        }
        FontNames.push_back(Name);
        return static_cast<int>(FontNames.size()) - 1;
    }
    const TStrings *GetPageMacros() const override { return &PageMacros; }
    const TStrings *GetStoreMacros() const override { return InStore ? &StoreMacros : nullptr; }
    void EnterClipRect(const TRect &Rect) override {
        ClipStack.push_back(ClipRect);
        ClipRect = Rect;
    }
    TRect LeaveClipRect() override {
        if (ClipStack.empty())
            throw EListError("List index out of bounds (-1)");
        ClipRect = ClipStack.back();
        ClipStack.pop_back();
        return ClipRect;
    }

    std::vector<TKPGraphicObject *> Objects;
    std::vector<std::string> FontNames;
    TStringList PageMacros;
    TStringList StoreMacros;
    bool InStore = false;
    TRect ClipRect;
    std::vector<TRect> ClipStack;
};

} // namespace kp::test
