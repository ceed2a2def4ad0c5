// Form files of controls: every component owned by the root, nesting as parenthood, plain names
// for references across branches, names unique within the root, and events by handler name.
#include "platform/Controls.h"
#include "platform/Streaming.h"
#include "tests/support/KPTestText.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace {

using namespace kp;

// Adds nothing to its base; it exists to have a class of its own to register, make by name and
// nest other controls in.
class TTestPanel : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
};

// A control that cannot hold others, as it derives from TControl directly; the case of a control
// inside a label relies on that. Its two references are kept valid through free notifications.
class TTestLabel : public TControl {
public:
    using TControl::TControl;
    // Called here while the object is still a TTestLabel: in a base class's destructor virtual
    // calls no longer reach this class's overrides, and its fields are already gone.
    ~TTestLabel() override { BeforeDestruction(); }
    const std::string &GetCaption() const { return FCaption; }
    void SetCaption(const std::string &v) { FCaption = v; }
    TControl *GetFocusControl() const { return FFocusControl; }
    // The old control's notification is withdrawn before the new one's is asked for. Null just
    // clears the reference.
    void SetFocusControl(TControl *v) {
        if (FFocusControl)
            FFocusControl->RemoveFreeNotification(this);
        FFocusControl = v;
        if (v)
            v->FreeNotification(this);
    }
    TComponent *GetSource() const { return FSource; }
    // Asks the new source for notice and leaves the old one's in place. A late notice from an old
    // source does no harm, as Notification compares the component with the current one.
    void SetSource(TComponent *v) {
        FSource = v;
        if (v)
            v->FreeNotification(this);
    }
    TNotifyEvent OnClick;

protected:
    // Clears whichever reference points to the component being removed. The two tests are
    // independent because one control may serve as both focus control and source.
    void Notification(TComponent *AComponent, TOperation Operation) override {
        TControl::Notification(AComponent, Operation);
        if (Operation == TOperation::opRemove && AComponent == FFocusControl)
            FFocusControl = nullptr;
        if (Operation == TOperation::opRemove && AComponent == FSource)
            FSource = nullptr;
    }

private:
    std::string FCaption;
    TControl *FFocusControl = nullptr;
    TComponent *FSource = nullptr;
};

// A component without a parent, on the form beside the controls.
class TTestSource : public TComponent {
public:
    using TComponent::TComponent;
};

// SetUp calls this before each test; the static local lets the registration run once in the
// process.
void RegisterTestControls() {
    static const bool done = [] {
        // The platform's classes come first, as those below name them as their bases. Through the
        // base a label gets Left, Top, Width and Height, which are not listed here but appear in
        // the form text.
        RegisterControlsClasses();
        RegisterClass<TTestPanel, TCustomControl>("TTestPanel").Factory();
        RegisterClass<TTestLabel, TControl>("TTestLabel")
            .Factory()
            .String("Caption", &TTestLabel::GetCaption, &TTestLabel::SetCaption)
            .Object("FocusControl", &TTestLabel::GetFocusControl, &TTestLabel::SetFocusControl)
            .Object("Source", &TTestLabel::GetSource, &TTestLabel::SetSource)
            .Event("OnClick", "TNotifyEvent", &TTestLabel::OnClick);
        RegisterClass<TTestSource, TComponent>("TTestSource").Factory();
        return true;
    }();
    (void)done;
}

// The form is the owner at any depth and parent gives the nesting. Top and size are the same for
// all, while each caller passes a different left, so a mixed-up control shows in the text.
template <typename T> T *Placed(TCustomForm *form, TWinControl *parent, const char *name, int left) {
    T *c = Create<T>(form);
    c->SetName(name);
    c->SetParent(parent);
    c->SetBounds(left, 8, 100, 40);
    return c;
}

// Form1 > Frame1 > Panel1 > Panel2 > Label1, and Form1 > Panel3 > Label2, whose focus control is
// Label1 in the other branch and whose click handler has a name; a data source sits on the form.
TCustomForm *BuildForm() {
    // The form is made without an owner, so the caller has to free it; the tests hold it in a
    // unique_ptr.
    auto *form = Create<TCustomForm>(nullptr);
    form->SetName("Form1");
    form->SetCaption("Orders");
    auto *frame = Placed<TFrame>(form, form, "Frame1", 0);
    auto *panel1 = Placed<TTestPanel>(form, frame, "Panel1", 1);
    auto *panel2 = Placed<TTestPanel>(form, panel1, "Panel2", 2);
    auto *label1 = Placed<TTestLabel>(form, panel2, "Label1", 3);
    label1->SetCaption("Customer");
    auto *panel3 = Placed<TTestPanel>(form, form, "Panel3", 4);
    auto *label2 = Placed<TTestLabel>(form, panel3, "Label2", 5);
    label2->SetFocusControl(label1);
    // The name travels with the handler and is what the form file stores, since a function itself
    // cannot be written.
    label2->OnClick = TNamedHandler<void(TObject *)>("Label2Click", [](TObject *) {});
    Create<TTestSource>(form)->SetName("Source1");
    return form;
}

// The exact text expected for BuildForm. What is unset is left out: Label2 has no Caption line,
// and Label1 has neither FocusControl nor OnClick. Source1 has no parent and so stands directly
// under the root.
const char *const FormText = R"(object Form1: TCustomForm
  Left = 0
  Top = 0
  Width = 320
  Height = 240
  Caption = 'Orders'
  object Frame1: TFrame
    Left = 0
    Top = 8
    Width = 100
    Height = 40
    object Panel1: TTestPanel
      Left = 1
      Top = 8
      Width = 100
      Height = 40
      object Panel2: TTestPanel
        Left = 2
        Top = 8
        Width = 100
        Height = 40
        object Label1: TTestLabel
          Left = 3
          Top = 8
          Width = 100
          Height = 40
          Caption = 'Customer'
        end
      end
    end
  end
  object Panel3: TTestPanel
    Left = 4
    Top = 8
    Width = 100
    Height = 40
    object Label2: TTestLabel
      Left = 5
      Top = 8
      Width = 100
      Height = 40
      FocusControl = Label1
      OnClick = Label2Click
    end
  end
  object Source1: TTestSource
  end
end
)";

class StreamingControlsTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterTestControls(); }

    // Resolves handler names from a table of notify handlers, counting the calls of each.
    TFormReadOptions Options() {
        TFormReadOptions options;
        options.FindHandler = [this](const std::string &name, const TPropInfo &event) -> std::any {
            // An empty result tells the reader that no handler was found. The type is tested too,
            // because the value returned has to be of the event's own handler type.
            if (*event.HandlerType != typeid(TNotifyEvent) || !Handlers.count(name))
                return {};
            // The handler counts into the fixture's Calls through this, so it may be called while
            // the fixture lives.
            return TNotifyEvent([this, name](TObject *) { ++Calls[name]; });
        };
        return options;
    }

    // The keys are the names that can be resolved; the numbers stored with them are not used, as
    // the counting goes to Calls.
    std::map<std::string, int> Handlers{{"Label2Click", 0}};
    std::map<std::string, int> Calls;
};

TEST_F(StreamingControlsTest, AFormRoundTripsWithOwnerParentReferenceAndHandler) {
    const std::unique_ptr<TCustomForm> original(BuildForm());
    EXPECT_EQ(ComponentToText(original.get()), FormText);

    auto form = std::make_unique<TCustomForm>(nullptr);
    // Given a root, the reader fills it and returns the same pointer instead of making a form of
    // its own.
    ASSERT_EQ(TextToComponent(FormText, nullptr, form.get(), Options()), form.get());
    EXPECT_EQ(form->GetName(), "Form1");
    EXPECT_EQ(form->GetCaption(), "Orders");
    // Every component is the root's; nesting is the parent.
    ASSERT_EQ(form->ComponentCount(), 7);
    for (TComponent *c : form->Components())
        EXPECT_EQ(c->Owner(), form.get()) << c->GetName();
    // The cast gives null for a component that is no control, so Source1 is looked up without this
    // helper.
    const auto find = [&](const char *name) { return dynamic_cast<TControl *>(form->FindComponent(name)); };
    EXPECT_EQ(find("Frame1")->GetParent(), form.get());
    EXPECT_EQ(find("Panel1")->GetParent(), find("Frame1"));
    EXPECT_EQ(find("Panel2")->GetParent(), find("Panel1"));
    EXPECT_EQ(find("Label1")->GetParent(), find("Panel2"));
    EXPECT_EQ(find("Label2")->GetParent(), find("Panel3"));
    // The offsets of Frame1, Panel1, Panel2 and Label1 add up to (6, 32).
    EXPECT_EQ(find("Label1")->AbsolutePosition(), Point(0 + 1 + 2 + 3, 8 * 4));
    // Counts the controls directly on the form, Frame1 and Panel3; the source is no control.
    EXPECT_EQ(form->ControlCount(), 2);
    EXPECT_EQ(form->FindComponent("Source1")->Owner(), form.get());

    auto *label2 = static_cast<TTestLabel *>(find("Label2"));
    EXPECT_EQ(label2->GetFocusControl(), find("Label1")); // across branches, by its plain name
    ASSERT_TRUE(label2->OnClick);
    label2->OnClick(label2);
    EXPECT_EQ(Calls["Label2Click"], 1);
    // The resolver returned a plain handler without a name, yet OnClick = Label2Click is written
    // again: the reader has to keep the name it read.
    EXPECT_EQ(ComponentToText(form.get()), FormText);

    // Freeing the frame frees its control tree, which leaves the root's list and the reference.
    delete find("Frame1");
    // Frame1, Panel1, Panel2 and Label1 are gone, 7 - 4 = 3. Left are Panel3, Label2 and Source1.
    EXPECT_EQ(form->ComponentCount(), 3);
    EXPECT_EQ(label2->GetFocusControl(), nullptr);
}

TEST_F(StreamingControlsTest, ANewFormIsMadeOwnedByTheReadersOwner) {
    TComponent host(nullptr);
    // With no root given the reader makes the form from its class name, and host, as its owner,
    // frees it at the end of the test.
    TComponent *root = TextToComponent(FormText, &host, nullptr, Options());
    ASSERT_NE(dynamic_cast<TCustomForm *>(root), nullptr);
    EXPECT_EQ(root->Owner(), &host);
    EXPECT_EQ(host.ComponentCount(), 1);
    EXPECT_EQ(root->ComponentCount(), 7);
}

struct TBadFormCase {
    const char *Name;
    std::string Text;
    const char *Message;
};

// Texts of small forms; each replaces one line of a valid form.
std::string FormWith(const std::string &inner) {
    return "object Form1: TCustomForm\n  object Panel1: TTestPanel\n    object Label1: TTestLabel\n" + inner +
           "    end\n  end\n  object Panel2: TTestPanel\n  end\nend\n";
}

TEST_F(StreamingControlsTest, BadNamesReferencesAndHandlersAreReportedWithTheirLine) {
    const TBadFormCase cases[] = {
        {"a name twice in different branches",
         "object Form1: TCustomForm\n  object Panel1: TTestPanel\n    object Label1: TTestLabel\n    end\n"
         "  end\n  object Panel2: TTestPanel\n    object Label1: TTestLabel\n    end\n  end\nend\n",
         "Line 7: Error reading Label1.Name: A component named Label1 already exists"},
        {"an unknown handler", FormWith("      OnClick = Nobody\n"),
         "Line 4: Error reading Label1.OnClick: Handler Nobody not found"},
        {"a handler given as text", FormWith("      OnClick = 'Label2Click'\n"),
         "Line 4: Error reading Label1.OnClick: Invalid property value: handler name expected"},
        {"an unknown reference", FormWith("      FocusControl = Label9\n"),
         "Line 4: Error reading Label1.FocusControl: Component Label9 not found"},
        {"a control inside a label", FormWith("      object Inner: TTestPanel\n      end\n"),
         "Line 4: Error reading Inner: Control 'Inner' cannot be placed on TTestLabel"},
    };
    for (const TBadFormCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TCustomForm form(nullptr);
        try {
            TextToComponent(c.Text, nullptr, &form, Options());
            ADD_FAILURE() << "the form loaded";
        } catch (const EReadError &e) {
            EXPECT_TRUE(Contains(e.Message, c.Message)) << e.Message;
        }
        // A failed read has to free what it made so far and leave the given form empty.
        EXPECT_EQ(form.ComponentCount(), 0);
        EXPECT_EQ(form.ControlCount(), 0);
    }
}

TEST_F(StreamingControlsTest, WithoutAResolverAnEventLineIsReportedAndHandlersOfAnotherTypeRefused) {
    TCustomForm form(nullptr);
    const std::string text = FormWith("      OnClick = Label2Click\n");
    // Without options there is nothing to look the name up with, and the event line is refused
    // instead of being dropped silently.
    EXPECT_THROW(TextToComponent(text, nullptr, &form), EReadError);
    TFormReadOptions options;
    options.FindHandler = [](const std::string &, const TPropInfo &) -> std::any {
        // A handler is found this time, but of the type int(int), which cannot be stored in a
        // TNotifyEvent.
        return std::function<int(int)>([](int x) { return x; });
    };
    try {
        TextToComponent(text, nullptr, &form, options);
        ADD_FAILURE() << "the form loaded";
    } catch (const EReadError &e) {
        EXPECT_TRUE(Contains(e.Message, "Handler Label2Click does not fit the event OnClick")) << e.Message;
    }
    EXPECT_EQ(form.ComponentCount(), 0);
}

// A root that is no form writes the components it owns without a parent too, wherever the file
// nested them: a reference to one loads again, and the second save gives the first's text.
TEST_F(StreamingControlsTest, ARootThatIsNoFormWritesEveryComponentItOwns) {
    // Label1 refers to Source2 before that is read. Source2 is nested in Panel2 without being its
    // child control, which is why a writer that followed parents alone would lose it.
    const char *const text = R"(object Panel1: TTestPanel
  object Label1: TTestLabel
    Source = Source2
  end
  object Panel2: TTestPanel
    object Source2: TTestSource
    end
  end
  object Source1: TTestSource
  end
end
)";
    TComponent host(nullptr);
    auto *root = dynamic_cast<TTestPanel *>(TextToComponent(text, &host));
    ASSERT_NE(root, nullptr);
    // Label1, Panel2, Source2 and Source1.
    ASSERT_EQ(root->ComponentCount(), 4);
    Create<TTestSource>(root); // unnamed, as the parts a root makes for itself: not written
    const std::string saved = ComponentToText(root);
    EXPECT_NE(saved.find("object Source1: TTestSource"), std::string::npos) << saved;
    EXPECT_NE(saved.find("object Source2: TTestSource"), std::string::npos) << saved;
    TComponent again(nullptr);
    auto *back = dynamic_cast<TTestPanel *>(TextToComponent(saved, &again));
    ASSERT_NE(back, nullptr);
    // The first root owned five components by the time it was saved; four come back because the
    // unnamed one was left out.
    EXPECT_EQ(back->ComponentCount(), 4);
    auto *label = static_cast<TTestLabel *>(back->FindComponent("Label1"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetSource(), back->FindComponent("Source2"));
    // Compared with the first save and not with text, which was written without the panels'
    // positions and sizes.
    EXPECT_EQ(ComponentToText(back), saved);
}

// A handler assigned in code without a name is code, not data: it is not written.
TEST_F(StreamingControlsTest, OnlyNamedHandlersAreWritten) {
    const std::unique_ptr<TCustomForm> form(BuildForm());
    auto *label2 = static_cast<TTestLabel *>(form->FindComponent("Label2"));
    // Replaces the named handler. The event is still set, so its absence from the text below comes
    // from the missing name.
    label2->OnClick = [](TObject *) {};
    EXPECT_TRUE(Lacks(ComponentToText(form.get()), "OnClick"));
}

} // namespace
