// The control layer: ownership and parenthood as two trees (reparenting, freeing a parent or an
// owner, controls in a frame), a derived container watching its children go, bounds with
// constraints and the hooks they call, the platform's alignment and anchors, colour and font taken
// from the parent, and a control painted on its canvas.
#include "platform/Controls.h"
#include "platform/TypInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kp;

// Records the hooks a control calls, and its destruction.
class TProbe : public TCustomControl {
public:
    explicit TProbe(TComponent *AOwner, std::vector<std::string> *log = nullptr)
        : TCustomControl(AOwner), Log(log) {}
    ~TProbe() override {
        BeforeDestruction();
        if (Log)
            Log->push_back("~" + GetName());
    }
    std::vector<std::string> *Log;
    int Resizes = 0, ColorChanges = 0, FontChanges = 0, Paints = 0;

protected:
    void Resize() override {
        ++Resizes;
        TCustomControl::Resize();
    }
    void ColorChanged() override {
        ++ColorChanges;
        TCustomControl::ColorChanged();
    }
    void FontChanged() override {
        ++FontChanges;
        TCustomControl::FontChanged();
    }
    void Paint() override {
        ++Paints;
        GetCanvas()->GetBrush()->SetColor(clRed);
        GetCanvas()->FillRect(Rect(2, 2, 6, 6));
    }
};

// A container that logs, as each watched component goes, that it is itself still whole: its own
// class and its own data.
class TWatcher : public TCustomControl {
public:
    TWatcher(TComponent *AOwner, std::vector<std::string> &out) : TCustomControl(AOwner), Out(out) {}
    ~TWatcher() override { BeforeDestruction(); }
    std::vector<std::string> &Out;
    std::string Marker = "whole";

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override {
        TCustomControl::Notification(AComponent, Operation);
        if (Operation == TOperation::opRemove)
            Out.push_back(ClassName() + "/" + Marker + " hears " + AComponent->GetName());
    }
};

TEST(ControlsTest, OwnerAndParentAreSeparateTrees) {
    std::vector<std::string> log;
    auto *form = Create<TCustomForm>(nullptr);
    auto *panelA = Create<TProbe>(form);
    panelA->SetName("A");
    auto *panelB = Create<TProbe>(form);
    panelB->SetName("B");
    // Owned by the form, placed on A.
    auto *child = new TProbe(form, &log);
    child->SetName("Child");
    panelA->SetParent(form);
    panelB->SetParent(form);
    child->SetParent(panelA);
    EXPECT_EQ(panelA->ControlCount(), 1);
    EXPECT_EQ(child->Owner(), form);

    // Reparenting moves the control between the child lists, never between owners.
    child->SetParent(panelB);
    EXPECT_EQ(panelA->ControlCount(), 0);
    ASSERT_EQ(panelB->ControlCount(), 1);
    EXPECT_EQ(panelB->GetControl(0), child);
    EXPECT_EQ(child->Owner(), form);

    // Freeing the parent frees the child control, which leaves its owner's list.
    const int owned = form->ComponentCount();
    delete panelB;
    EXPECT_EQ(log, (std::vector<std::string>{"~Child"}));
    EXPECT_EQ(form->ComponentCount(), owned - 2);
    EXPECT_EQ(form->FindComponent("Child"), nullptr);
    delete form;
}

TEST(ControlsTest, FreeingTheOwnerFreesControlsPlacedElsewhere) {
    std::vector<std::string> log;
    auto *form = Create<TCustomForm>(nullptr);
    auto *other = Create<TCustomForm>(nullptr);
    auto *panel = Create<TProbe>(other); // owned by one form, placed on the other
    panel->SetName("P");
    panel->SetParent(form);
    auto *label = new TProbe(other, &log);
    label->SetName("L");
    label->SetParent(panel);
    delete other;
    EXPECT_EQ(log, (std::vector<std::string>{"~L"}));
    EXPECT_EQ(form->ControlCount(), 0); // the freed panel left its parent's list
    delete form;
}

TEST(ControlsTest, ControlsInAFrame) {
    auto *form = Create<TCustomForm>(nullptr);
    auto *frame = Create<TFrame>(form);
    frame->SetParent(form);
    frame->SetBounds(10, 20, 100, 50);
    auto *inner = Create<TProbe>(form);
    inner->SetParent(frame);
    inner->SetBounds(5, 7, 10, 10);
    EXPECT_EQ(inner->AbsolutePosition(), Point(15, 27));
    EXPECT_EQ(GetParentForm(inner), form);
    EXPECT_TRUE(form->ContainsControl(inner));
    delete frame;
    EXPECT_EQ(form->ComponentCount(), 0);
    delete form;
}

TEST(ControlsTest, AControlCannotContainItsAncestor) {
    auto *form = Create<TCustomForm>(nullptr);
    auto *outer = Create<TProbe>(form);
    auto *inner = Create<TProbe>(form);
    inner->SetParent(outer);
    EXPECT_THROW(outer->SetParent(inner), EInvalidOperation);
    EXPECT_THROW(outer->SetParent(outer), EInvalidOperation);
    EXPECT_THROW(form->SetParent(outer), EInvalidOperation);
    delete form;
}

TEST(ControlsTest, ADerivedContainerHearsItsChildrenGoWhileWhole) {
    const std::vector<std::string> expected{"TWatcher/whole hears Two", "TWatcher/whole hears One"};
    // As their owner: the owned children are freed by the owner's own destruction step.
    {
        std::vector<std::string> out;
        auto *owner = new TWatcher(nullptr, out);
        for (const char *name : {"One", "Two"})
            Create<TProbe>(owner)->SetName(name);
        delete owner;
        EXPECT_EQ(out, expected);
    }
    // As their parent: child controls owned elsewhere go first, and free notification tells.
    {
        std::vector<std::string> out;
        auto *form = Create<TCustomForm>(nullptr);
        auto *watcher = new TWatcher(nullptr, out);
        for (const char *name : {"One", "Two"}) {
            auto *p = Create<TProbe>(form);
            p->SetName(name);
            p->SetParent(watcher);
            p->FreeNotification(watcher);
        }
        delete watcher;
        EXPECT_EQ(out, expected);
        EXPECT_EQ(form->ComponentCount(), 0);
        delete form;
    }
}

TEST(ControlsTest, BoundsApplyConstraintsAndCallResize) {
    TProbe c(nullptr);
    c.SetBounds(0, 0, 30, 40);
    EXPECT_EQ(c.Resizes, 1);
    c.SetBounds(5, 5, 30, 40); // a move is no resize
    EXPECT_EQ(c.Resizes, 1);
    c.GetConstraints()->SetMinWidth(50);
    EXPECT_EQ(c.GetWidth(), 50); // new limits apply at once
    c.GetConstraints()->SetMaxHeight(20);
    EXPECT_EQ(c.GetHeight(), 20);
    c.SetBounds(0, 0, 30, 100);
    EXPECT_EQ(c.GetBoundsRect(), Rect(0, 0, 50, 20));
    c.GetConstraints()->SetMaxWidth(0); // 0: no upper limit
    c.SetWidth(1000);
    EXPECT_EQ(c.GetWidth(), 1000);
    EXPECT_EQ(c.GetClientRect(), Rect(0, 0, 1000, 20));
}

TEST(ControlsTest, PlatformAlignmentStacksChildren) {
    TCustomForm form(nullptr);
    form.SetBounds(0, 0, 200, 100);
    struct Case {
        TAlign align;
        TRect expected;
    };
    const Case cases[] = {{TAlign::alTop, Rect(0, 0, 200, 10)},
                          {TAlign::alBottom, Rect(0, 90, 200, 100)},
                          {TAlign::alLeft, Rect(0, 10, 20, 90)},
                          {TAlign::alRight, Rect(180, 10, 200, 90)},
                          {TAlign::alClient, Rect(20, 10, 180, 90)}};
    std::vector<TProbe *> children;
    for (const Case &k : cases) {
        auto *c = new TProbe(&form);
        c->SetBounds(50, 50, 20, 10);
        c->SetParent(&form);
        c->SetAlign(k.align);
        children.push_back(c);
    }
    for (size_t i = 0; i < children.size(); ++i)
        EXPECT_EQ(children[i]->GetBoundsRect(), cases[i].expected) << i;
    // The parent grows: the aligned children follow.
    form.SetBounds(0, 0, 300, 100);
    EXPECT_EQ(children[4]->GetBoundsRect(), Rect(20, 10, 280, 90));
    // A hidden child gives its room up.
    children[0]->SetVisible(false);
    EXPECT_EQ(children[2]->GetBoundsRect(), Rect(0, 0, 20, 90));
}

TEST(ControlsTest, AnchorsFollowTheParentsSize) {
    TCustomForm form(nullptr);
    form.SetBounds(0, 0, 200, 100);
    struct Case {
        TAnchors anchors;
        TRect expected; // after the form grows by 50 x 20
    };
    const Case cases[] = {
        {{TAnchorKind::akLeft, TAnchorKind::akTop}, Rect(10, 10, 30, 30)},
        {{TAnchorKind::akRight, TAnchorKind::akTop}, Rect(60, 10, 80, 30)},
        {{TAnchorKind::akLeft, TAnchorKind::akRight, TAnchorKind::akTop}, Rect(10, 10, 80, 30)},
        {{TAnchorKind::akLeft, TAnchorKind::akBottom}, Rect(10, 30, 30, 50)},
        {{TAnchorKind::akLeft, TAnchorKind::akTop, TAnchorKind::akBottom}, Rect(10, 10, 30, 50)}};
    std::vector<TProbe *> children;
    for (const Case &k : cases) {
        auto *c = new TProbe(&form);
        c->SetParent(&form);
        c->SetAnchors(k.anchors);
        c->SetBounds(10, 10, 20, 20);
        children.push_back(c);
    }
    form.SetBounds(0, 0, 250, 120);
    for (size_t i = 0; i < children.size(); ++i)
        EXPECT_EQ(children[i]->GetBoundsRect(), cases[i].expected) << i;
}

TEST(ControlsTest, ColourAndFontComeFromTheParent) {
    TCustomForm form(nullptr);
    form.SetColor(clYellow);
    form.GetFont()->SetName("Courier New");
    auto *panel = new TProbe(&form);
    panel->SetParent(&form);
    auto *label = new TProbe(&form);
    label->SetParent(panel);
    EXPECT_EQ(panel->GetColor(), clYellow);
    EXPECT_EQ(label->GetColor(), clYellow);
    EXPECT_EQ(label->GetFont()->GetName(), "Courier New");
    EXPECT_TRUE(label->GetParentFont());

    // A change of the parent's reaches every follower, with its notification.
    const int colorChanges = label->ColorChanges;
    const int fontChanges = label->FontChanges;
    form.SetColor(clAqua);
    form.GetFont()->SetSize(14);
    EXPECT_EQ(label->GetColor(), clAqua);
    EXPECT_EQ(label->GetFont()->GetSize(), 14);
    EXPECT_GT(label->ColorChanges, colorChanges);
    EXPECT_GT(label->FontChanges, fontChanges);

    // Setting its own ends following; setting ParentColor again takes the parent's back.
    panel->SetColor(clRed);
    EXPECT_FALSE(panel->GetParentColor());
    EXPECT_EQ(label->GetColor(), clRed); // the label follows the panel
    form.SetColor(clBlue);
    EXPECT_EQ(panel->GetColor(), clRed);
    panel->SetParentColor(true);
    EXPECT_EQ(panel->GetColor(), clBlue);
    label->GetFont()->SetName("Arial");
    EXPECT_FALSE(label->GetParentFont());
    form.GetFont()->SetName("Times New Roman");
    EXPECT_EQ(label->GetFont()->GetName(), "Arial");
}

TEST(ControlsTest, AControlPaintsOnItsCanvas) {
    TCustomForm form(nullptr);
    auto *c = new TProbe(&form);
    c->SetParent(&form);
    c->SetBounds(3, 4, 10, 8);
    c->SetColor(clWhite);
    TBitmap *bmp = c->PaintWindow();
    ASSERT_EQ(bmp->GetWidth(), 10);
    ASSERT_EQ(bmp->GetHeight(), 8);
    EXPECT_EQ(bmp->GetCanvas()->GetPixel(0, 0), clWhite);
    EXPECT_EQ(bmp->GetCanvas()->GetPixel(3, 3), clRed);
    EXPECT_EQ(bmp->GetCanvas()->GetPixel(6, 6), clWhite); // right and bottom edges excluded

    // Painting a container onto another canvas places the child at its position.
    TBitmap target(40, 40);
    target.GetCanvas()->GetBrush()->SetColor(clBlack);
    target.GetCanvas()->FillRect(Rect(0, 0, 40, 40));
    form.PaintTo(*target.GetCanvas(), 10, 10);
    EXPECT_EQ(target.GetCanvas()->GetPixel(10 + 3 + 3, 10 + 4 + 3), clRed);
    EXPECT_EQ(target.GetCanvas()->GetPixel(10 + 3, 10 + 4), clWhite);
    EXPECT_EQ(target.GetCanvas()->GetPixel(5, 5), clBlack);
}

TEST(ControlsTest, ContainersPublishTheirProperties) {
    RegisterControlsClasses();
    TFrame frame(nullptr);
    const TClassInfo *info = frame.ClassType();
    ASSERT_NE(info, nullptr);
    for (const char *name : {"Left", "Top", "Width", "Height", "Align", "Anchors", "Color", "Constraints",
                             "Font", "ParentColor", "ParentFont", "Visible", "Enabled"})
        EXPECT_NE(GetPropInfo(&frame, name), nullptr) << name;
}

} // namespace
