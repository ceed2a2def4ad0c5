// Shared pieces of the control tests: a report control leaf whose content size the test sets, a
// site to place it on, registration of both for form files, and small helpers for pixels and
// recorded pages.
#pragma once

#include "engine/KPControl.h"
#include "engine/KPControlPublish.h"
#include "engine/KPCustomReport.h"
#include "engine/KPSite.h"
#include "foundation/KPGraphicSurface.h"
#include "platform/Streaming.h"

#include <gtest/gtest.h>

#include <string>

namespace kp::test {

// A content control: with AutoSize, CalcSize answers Content.
class TTestControl : public TKPCustomControl {
public:
    using TKPCustomControl::TKPCustomControl;
    void CalcSize(TPoint &Size) override {
        if (GetAutoSize())
            Size = Content;
        else
            TKPCustomControl::CalcSize(Size);
    }
    TPoint Content{10, 10};
};

inline void RegisterTestControlClasses() {
    static const bool done = [] {
        RegisterKPControlClasses();
        PublishControl(RegisterClass<TTestControl, TKPCustomControl>("TTestControl").Factory())
            .Align()
            .Alignment()
            .Anchors()
            .AutoSize(false)
            .Behavior()
            .Borders()
            .Caption()
            .Color()
            .Constraints()
            .Font()
            .FriendlyName()
            .Holder()
            .HoldStyle()
            .Layout()
            .ParentColor()
            .ParentFont()
            .RealBounds()
            .SecondHolder()
            .SecondHoldStyle()
            .Transparent()
            .Visible()
            .AfterPrint()
            .BeforeText()
            .OnMeasureHeight();
        return true;
    }();
    (void)done;
}

// A report control on a panel (its nearest site), both owned by a form.
struct TControlFixture : ::testing::Test {
    void SetUp() override {
        RegisterTestControlClasses();
        Form = Create<TCustomForm>(nullptr);
        Form->SetName("Form1");
        Panel = Create<TKPPanel>(Form);
        Panel->SetName("Panel1");
        Panel->SetParent(Form);
        Panel->SetBounds(0, 0, 400, 300);
        Control = NewControl("Control1", Panel);
    }
    void TearDown() override { delete Form; }

    TTestControl *NewControl(const std::string &Name, TWinControl *Parent) {
        auto *c = Create<TTestControl>(Form);
        c->SetName(Name);
        c->SetParent(Parent);
        return c;
    }

    TCustomForm *Form = nullptr;
    TKPPanel *Panel = nullptr;
    TTestControl *Control = nullptr;
};

inline TRect MetaToRect(const TKPMetaRect &R) {
    return {R.Left, R.Top, R.Right, R.Bottom};
}

} // namespace kp::test
