// The component model and the containers: class names and class tests, the default Assign error,
// ownership, names and notification of components (a component freed while others reference it),
// component state, pointer lists, string lists with their text forms and change events, and sets.
#include "platform/Classes.h"
#include "platform/TypInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kp::test {
// A class in a named namespace, to check ClassName drops it.
class TNamespacedThing : public TObject {};
} // namespace kp::test

namespace {

using namespace kp;

// ---------------------------------------------------------------------------------------------
// TObject and TPersistent

class TPen : public TPersistent {
public:
    int Width = 1;
    // A null source fails the cast just as a foreign class does, so both fall through to the base
    // Assign, which gives the source's AssignTo a chance and otherwise raises the conversion
    // error.
    void Assign(TPersistent *Source) override {
        if (auto *pen = dynamic_cast<TPen *>(Source)) {
            Width = pen->Width;
            return;
        }
        TPersistent::Assign(Source);
    }
};

// Overrides neither Assign nor AssignTo, so assigning to a brush depends entirely on what the
// source can do.
class TBrush : public TPersistent {};

// Knows how to put itself into a TBrush, the other way round from TBrush::Assign.
class TBrushSource : public TPersistent {
public:
    bool Called = false;

protected:
    // Records the call instead of copying anything. Returning without calling the base is what
    // tells the caller that the assignment was handled; the base version ends in the error.
    void AssignTo(TPersistent *Dest) override {
        if (dynamic_cast<TBrush *>(Dest)) {
            Called = true;
            return;
        }
        TPersistent::AssignTo(Dest);
    }
};

TEST(ClassesTest, ClassNameDropsTheNamespace) {
    TComponent c(nullptr);
    EXPECT_EQ(c.ClassName(), "TComponent");
    EXPECT_EQ(TPen().ClassName(), "TPen");
    EXPECT_EQ(test::TNamespacedThing().ClassName(), "TNamespacedThing");
    // The static type here is TObject, so the right name can only come from the object itself at
    // run time.
    const TObject &asBase = c;
    EXPECT_EQ(asBase.ClassName(), "TComponent");
}

TEST(ClassesTest, ClassTestsGoThroughTheRegistry) {
    TComponent c(nullptr);
    ASSERT_NE(c.ClassType(), nullptr);
    EXPECT_EQ(c.ClassType()->Name, "TComponent");
    EXPECT_TRUE(c.InheritsFrom("TComponent"));
    EXPECT_TRUE(c.InheritsFrom("TPersistent"));
    EXPECT_TRUE(c.InheritsFrom("TObject"));
    EXPECT_FALSE(c.InheritsFrom("TStrings"));
    // An unregistered class answers as its nearest registered ancestor.
    TPen pen;
    ASSERT_NE(pen.ClassType(), nullptr);
    EXPECT_EQ(pen.ClassType()->Name, "TPersistent");
    EXPECT_FALSE(pen.InheritsFrom("TComponent"));
}

TEST(ClassesTest, AssignCopiesOrRaisesTheConversionError) {
    TPen a, b;
    b.Width = 7;
    a.Assign(&b);
    EXPECT_EQ(a.Width, 7);

    TBrush brush;
    // The message names the source first and the destination second, and a null source is spelled
    // nil because there is no object to ask for its class.
    const std::pair<TPersistent *, std::string> cases[] = {
        {&brush, "Cannot assign a TBrush to a TPen"},
        {nullptr, "Cannot assign a nil to a TPen"},
    };
    for (const auto &[source, message] : cases) {
        try {
            a.Assign(source);
            // Reached only if Assign returned normally. ADD_FAILURE records the failure and lets
            // the loop go on to the next case.
            ADD_FAILURE() << "no error for " << message;
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.Message, message);
        }
    }
    try {
        brush.Assign(&a);
        ADD_FAILURE();
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message, "Cannot assign a TPen to a TBrush");
    }
    // The source's AssignTo gets its turn before the error.
    TBrushSource source;
    brush.Assign(&source);
    EXPECT_TRUE(source.Called);
}

TEST(ClassesTest, NamePathFollowsTheOwner) {
    TComponent form(nullptr);
    form.SetName("Form1");
    // The owner has a name too, yet the path holds only the button's own: "Button1", not
    // "Form1.Button1". A persistent object that is no component answers with its class name.
    TComponent button(&form);
    button.SetName("Button1");
    EXPECT_EQ(button.GetNamePath(), "Button1");
    EXPECT_EQ(TPen().GetNamePath(), "TPen");
}

// ---------------------------------------------------------------------------------------------
// TComponent

using TLog = std::vector<std::string>;

// Records what it is told, and keeps one reference it clears when the target goes.
class TProbe : public TComponent {
public:
    // The log may be null, in which case nothing is recorded. It is not owned and must outlive the
    // probe, whose destructor still writes to it; the tests therefore declare the log ahead of the
    // probes and their owners.
    TProbe(TComponent *AOwner, TLog *log, std::string name = {})
        : TComponent(AOwner), FLog(log), FTag(std::move(name)) {}
    ~TProbe() override {
        if (FLog)
            FLog->push_back("destroy " + FTag + (IsDestroying() ? " (destroying)" : ""));
    }
    // Withdraws from the old target before registering with the new one; otherwise the old target
    // would go on reporting to a probe that no longer refers to it. Passing null only drops the
    // reference.
    void SetRef(TComponent *target) {
        if (Ref)
            Ref->RemoveFreeNotification(this);
        Ref = target;
        if (Ref)
            Ref->FreeNotification(this);
    }
    TComponent *Ref = nullptr;
    using TComponent::SetComponentState;

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override {
        TComponent::Notification(AComponent, Operation);
        if (FLog)
            FLog->push_back(FTag + (Operation == TOperation::opInsert ? " insert " : " remove ") +
                            (AComponent ? AComponent->GetName() : "?"));
        // Runs after the logging and only for the component being held, so the removal of another
        // component leaves Ref alone. If it kept the old pointer, the next SetRef would call
        // RemoveFreeNotification on a freed object.
        if (Operation == TOperation::opRemove && AComponent == Ref)
            Ref = nullptr;
    }

private:
    TLog *FLog;
    std::string FTag;
};

TEST(ClassesTest, OwnerDeletesOwnedComponentsLastFirst) {
    TLog log;
    auto *owner = new TComponent(nullptr);
    // The pointers are not kept because the owner takes the probes over and frees them.
    new TProbe(owner, &log, "a");
    new TProbe(owner, &log, "b");
    new TProbe(owner, &log, "c");
    EXPECT_EQ(owner->ComponentCount(), 3);
    // Drops what the set-up logged, so that only the effects of the deletion are left.
    log.clear();
    delete owner;
    // Keeps the lines that begin with "destroy"; rfind with position 0 can match only at the
    // start. Removal notices the probes may log in between are not part of this check.
    const TLog destroyed = [&] {
        TLog only;
        for (const std::string &line : log)
            if (line.rfind("destroy", 0) == 0)
                only.push_back(line);
        return only;
    }();
    // Newest first, each already marked as destroying by its owner.
    const TLog expected = {"destroy c (destroying)", "destroy b (destroying)", "destroy a (destroying)"};
    EXPECT_EQ(destroyed, expected);
}

TEST(ClassesTest, OwnerHearsInsertAndRemove) {
    TLog log;
    TProbe owner(nullptr, &log, "owner");
    auto *child = new TComponent(nullptr);
    // Named before it is inserted, because the probe reads the name at the moment of the notice
    // and would otherwise log an empty one.
    child->SetName("Child");
    owner.InsertComponent(child);
    EXPECT_EQ(child->Owner(), &owner);
    owner.RemoveComponent(child);
    EXPECT_EQ(child->Owner(), nullptr);
    EXPECT_EQ(owner.ComponentCount(), 0);
    const TLog expected = {"owner insert Child", "owner remove Child"};
    EXPECT_EQ(log, expected);
    // RemoveComponent hands the child back without freeing it, so the test has to delete it.
    delete child;
    EXPECT_EQ(log.size(), size_t(2)); // freeing it unowned tells the former owner nothing
}

TEST(ClassesTest, DeletingAChildTellsTheOwnerAndItsSiblings) {
    TLog log;
    TProbe owner(nullptr, &log, "owner");
    auto *sibling = new TProbe(&owner, &log, "sibling");
    auto *child = new TComponent(&owner);
    child->SetName("Child");
    log.clear();
    delete child;
    EXPECT_EQ(owner.ComponentCount(), 1);
    EXPECT_EQ(owner.GetComponent(0), sibling);
    // The order counts: the owner's probe logs only after its base Notification has returned, and
    // the sibling's line is already there by then.
    const TLog expected = {"sibling remove Child", "owner remove Child"};
    EXPECT_EQ(log, expected);
}

TEST(ClassesTest, FreedComponentClearsReferencesHeldElsewhere) {
    TLog log;
    TComponent formA(nullptr), formB(nullptr);
    auto *target = new TComponent(&formA);
    target->SetName("Target");
    // The holder sits on another form, so it depends on the free notification that SetRef asks
    // for. The second probe shares the target's owner and would also hear of the removal as a
    // sibling.
    auto *holder = new TProbe(&formB, &log, "holder");
    auto *sameOwner = new TProbe(&formA, &log, "sameOwner");
    holder->SetRef(target);
    sameOwner->SetRef(target);
    EXPECT_TRUE(target->ComponentState().Contains(TComponentStateItem::csFreeNotification));
    delete target;
    EXPECT_EQ(holder->Ref, nullptr);
    EXPECT_EQ(sameOwner->Ref, nullptr);
}

TEST(ClassesTest, FreedHolderLeavesNoDanglingNotification) {
    // The holder dies first: the target must not call into it later (ASan catches a fault here).
    TLog log;
    auto *target = new TComponent(nullptr);
    auto *holder = new TProbe(nullptr, &log, "holder");
    holder->SetRef(target);
    delete holder;
    // The holder's own "destroy" line is in the log by now; clearing it makes a later entry mean
    // that the target still notified someone.
    log.clear();
    delete target;
    EXPECT_TRUE(log.empty());
}

TEST(ClassesTest, RemoveFreeNotificationStopsTheNotice) {
    TLog log;
    auto *target = new TComponent(nullptr);
    target->SetName("Target");
    TProbe holder(nullptr, &log, "holder");
    holder.SetRef(target);
    holder.SetRef(nullptr);
    // The holder is still alive here, so an empty log means that no notice was sent, not that
    // nobody was left to write it down.
    delete target;
    EXPECT_TRUE(log.empty());
}

TEST(ClassesTest, OwnerFreeingTwoComponentsThatReferenceEachOther) {
    TLog log;
    auto *owner = new TComponent(nullptr);
    auto *a = new TProbe(owner, &log, "a");
    auto *b = new TProbe(owner, &log, "b");
    a->SetName("A");
    b->SetName("B");
    a->SetRef(b);
    b->SetRef(a);
    delete owner; // b goes first and clears a's reference; a then finds no b to tell
    // There is no value to compare: getting through the deletion without touching a freed
    // component is the result.
    SUCCEED();
}

// A child with data of its own; its destruction step runs first, while it is whole.
class TLabelled : public TComponent {
public:
    TLabelled(TComponent *AOwner, std::string label) : TComponent(AOwner), Label(std::move(label)) {}
    // The step has to be started from this destructor, where the object is still a TLabelled and
    // Label still exists. By the time ~TComponent runs, the class name would be that of the base,
    // the cast in TKeeper would fail and the label would be gone.
    ~TLabelled() override { BeforeDestruction(); }
    std::string Label;
};

// An owner that logs, as each child goes, its own state and what it sees of the child.
class TKeeper : public TComponent {
public:
    explicit TKeeper(TLog &log) : TComponent(nullptr), FLog(log) {}
    // Frees the children while the Notification override below can still be reached. From inside
    // ~TComponent a virtual call no longer gets to this class, and State has already been
    // destroyed.
    ~TKeeper() override { BeforeDestruction(); }
    // A string rather than a plain value, so it has a destructor of its own and is really gone
    // once ~TKeeper has finished.
    std::string State = "whole";

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override {
        TComponent::Notification(AComponent, Operation);
        if (Operation != TOperation::opRemove)
            return;
        // The cast gives null once the child has shrunk to its TComponent part, and the log then
        // shows "?" in place of the label.
        const auto *child = dynamic_cast<const TLabelled *>(AComponent);
        FLog.push_back(ClassName() + " " + State + " sees " + AComponent->ClassName() + " " +
                       (child ? child->Label : "?"));
    }

private:
    TLog &FLog;
};

TEST(ClassesTest, ADerivedOwnerWatchesItsChildrenGoWhileBothAreWhole) {
    TLog log;
    auto *owner = new TKeeper(log);
    new TLabelled(owner, "first");
    auto *second = new TLabelled(owner, "second");
    new TLabelled(owner, "third");
    delete second; // freed alone: the owner hears it from the child's own destruction step
    delete owner;  // freeing the owner: its step frees the rest, last created first
    const TLog expected = {"TKeeper whole sees TLabelled second", "TKeeper whole sees TLabelled third",
                           "TKeeper whole sees TLabelled first"};
    EXPECT_EQ(log, expected);
}

// A base whose set-up asks a virtual question; the final class answers it.
class TCaptioned : public TComponent {
public:
    using TComponent::TComponent;
    // Runs when all constructors have finished, so the virtual call reaches the final class. The
    // same call in a TCaptioned constructor would stop at this class and give "base".
    void AfterConstruction() override { Caption = DefaultCaption(); }
    virtual std::string DefaultCaption() const { return "base"; }
    std::string Caption;
};

class TFinalCaptioned : public TCaptioned {
public:
    using TCaptioned::TCaptioned;
    std::string DefaultCaption() const override { return "final"; }
};

// Fails at a point where the object is complete and already in its owner's list. The language
// frees an object only when its constructor throws, so Create has to delete this one itself.
class TFailingSetUp : public TComponent {
public:
    using TComponent::TComponent;
    void AfterConstruction() override { throw EComponentError("set-up failed"); }
};

TEST(ClassesTest, CreateRunsTheSetUpOfTheFinalClassAndFreesAFailure) {
    TComponent owner(nullptr);
    TFinalCaptioned *c = Create<TFinalCaptioned>(&owner);
    EXPECT_EQ(c->Caption, "final");
    EXPECT_EQ(c->Owner(), &owner);
    EXPECT_THROW(Create<TFailingSetUp>(&owner), EComponentError);
    EXPECT_EQ(owner.ComponentCount(), 1); // the failed one left its owner as it was freed
}

TEST(ClassesTest, ComponentNamesMustBeIdentifiers) {
    TComponent c(nullptr);
    // The empty string is a valid argument: it takes the name away. Digits are accepted from the
    // second character on.
    for (const char *good : {"A", "_", "Label1", "my_label", "X9_", ""}) {
        c.SetName(good);
        EXPECT_EQ(c.GetName(), good);
    }
    // Gives the component a known name, so the check after the loop can show that a refused name
    // leaves the old one in place.
    c.SetName("Kept");
    // In turn: a leading digit, an inner blank, a hyphen, a dot, letters outside ASCII and a
    // leading blank.
    for (const char *bad : {"1Label", "my label", "a-b", "a.b", "\xC3\xA9t\xC3\xA9", " A"}) {
        try {
            c.SetName(bad);
            ADD_FAILURE() << bad;
        } catch (const EComponentError &e) {
            EXPECT_EQ(e.Message, "\"" + std::string(bad) + "\" is not a valid component name");
        }
    }
    EXPECT_EQ(c.GetName(), "Kept");
}

TEST(ClassesTest, NamesAreUniqueWithinTheOwnerIgnoringCase) {
    TComponent owner(nullptr), other(nullptr);
    auto *a = new TComponent(&owner);
    auto *b = new TComponent(&owner);
    a->SetName("Label1");
    try {
        b->SetName("LABEL1");
        ADD_FAILURE();
    } catch (const EComponentError &e) {
        EXPECT_EQ(e.Message, "A component named LABEL1 already exists");
    }
    EXPECT_EQ(b->GetName(), "");
    // The clash check has to skip the component being named, or a change of case alone would
    // collide with itself.
    a->SetName("label1"); // its own name in another case
    EXPECT_EQ(a->GetName(), "label1");
    auto *c = new TComponent(&other);
    c->SetName("Label1"); // another owner: no clash
    EXPECT_EQ(owner.FindComponent("LABEL1"), a);
    // b has no name at this point, so this also shows that an empty name is not matched against
    // unnamed components.
    EXPECT_EQ(owner.FindComponent(""), nullptr);
    EXPECT_EQ(owner.FindComponent("Nope"), nullptr);
    // Unnamed components never clash.
    b->SetName("");
    new TComponent(&owner);
    EXPECT_EQ(owner.ComponentCount(), 3);
    // Moving c into owner clashes and leaves it where it was.
    EXPECT_THROW(owner.InsertComponent(c), EComponentError);
    // Holds only if the clash is found before c is taken out of its old owner.
    EXPECT_EQ(c->Owner(), &other);
    EXPECT_EQ(owner.ComponentCount(), 3);
}

TEST(ClassesTest, InsertingAnOwnedComponentMovesIt) {
    TComponent first(nullptr), second(nullptr);
    auto *c = new TComponent(&first);
    // The component must leave its first owner as it joins the second; if both kept it, both would
    // delete it.
    second.InsertComponent(c);
    EXPECT_EQ(c->Owner(), &second);
    EXPECT_EQ(first.ComponentCount(), 0);
    EXPECT_EQ(second.ComponentCount(), 1);
    second.InsertComponent(c); // already there: nothing changes
    EXPECT_EQ(second.ComponentCount(), 1);
}

TEST(ClassesTest, ComponentIndexAndListAccess) {
    TComponent owner(nullptr);
    auto *a = new TComponent(&owner);
    auto *b = new TComponent(&owner);
    auto *c = new TComponent(&owner);
    EXPECT_EQ(a->GetComponentIndex(), 0);
    EXPECT_EQ(c->GetComponentIndex(), 2);
    // Moves c to the front and shifts the others up: a, b, c becomes c, a, b. An index past the
    // end is not an error here but means the last place, so 99 puts c back at position 2.
    c->SetComponentIndex(0);
    EXPECT_EQ(owner.Components(), (std::vector<TComponent *>{c, a, b}));
    c->SetComponentIndex(99);
    EXPECT_EQ(owner.Components(), (std::vector<TComponent *>{a, b, c}));
    // A component without an owner has no position, hence -1.
    EXPECT_EQ(owner.GetComponentIndex(), -1);
    try {
        // Three components give the valid indexes 0 to 2, so 3 is the first one refused.
        owner.GetComponent(3);
        ADD_FAILURE();
    } catch (const EListError &e) {
        EXPECT_EQ(e.Message, "List index out of bounds (3)");
    }
    EXPECT_THROW(owner.GetComponent(-1), EListError);
    // Frees the children but leaves the owner usable; a, b and c must not be used after this.
    owner.DestroyComponents();
    EXPECT_EQ(owner.ComponentCount(), 0);
}

TEST(ClassesTest, LoadingAndDesigningState) {
    TComponent owner(nullptr);
    auto *child = new TComponent(&owner);
    owner.Loading();
    EXPECT_TRUE(owner.IsLoading());
    owner.Loaded();
    EXPECT_FALSE(owner.IsLoading());

    // The second argument decides whether the owned components follow. With false only the owner
    // changes; left out, as in the next call, the children change too.
    owner.SetDesigning(true, false);
    EXPECT_TRUE(owner.IsDesigning());
    EXPECT_FALSE(child->IsDesigning());
    owner.SetDesigning(true);
    EXPECT_TRUE(child->IsDesigning());
    auto *late = new TComponent(&owner); // a component put on a designed form is designed too
    EXPECT_TRUE(late->IsDesigning());
    owner.SetDesigning(false);
    EXPECT_FALSE(child->IsDesigning());
    EXPECT_FALSE(late->IsDesigning());
}

TEST(ClassesTest, TagIsKept) {
    TComponent c(nullptr);
    c.SetTag(-5);
    EXPECT_EQ(c.GetTag(), -5);
}

// ---------------------------------------------------------------------------------------------
// TList

TEST(ClassesTest, ListKeepsOrderAndChecksIndexes) {
    // Only the five distinct addresses matter, not the values. The last one stays out of the list
    // until Put, so it serves as the item that is not found.
    int v[5] = {};
    TList list;
    EXPECT_EQ(list.Add(&v[0]), 0);
    EXPECT_EQ(list.Add(&v[1]), 1);
    list.Insert(0, &v[2]);
    // An index equal to the count appends. The steps so far give v0 v1, then v2 v0 v1, then v2 v0
    // v1 v3.
    list.Insert(3, &v[3]);
    EXPECT_EQ(list.Items(), (std::vector<void *>{&v[2], &v[0], &v[1], &v[3]}));
    EXPECT_EQ(list.IndexOf(&v[1]), 2);
    EXPECT_EQ(list.IndexOf(&v[4]), -1);
    // Remove answers with the position the item had, or -1. What remains is v2 v1 v3; the exchange
    // makes it v3 v1 v2, and the move takes v3 to the end.
    EXPECT_EQ(list.Remove(&v[0]), 1);
    EXPECT_EQ(list.Remove(&v[4]), -1);
    list.Exchange(0, 2);
    EXPECT_EQ(list.First(), &v[3]);
    EXPECT_EQ(list.Last(), &v[2]);
    list.Move(0, 2);
    EXPECT_EQ(list.Items(), (std::vector<void *>{&v[1], &v[2], &v[3]}));
    list.Put(1, &v[4]);
    EXPECT_EQ(list.Get(1), &v[4]);
    list.Delete(0);
    EXPECT_EQ(list.Count(), 2);
    // Two items are left, so 2 is the first index past the end.
    for (int bad : {-1, 2, 100}) {
        try {
            list.Get(bad);
            ADD_FAILURE() << bad;
        } catch (const EListError &e) {
            EXPECT_EQ(e.Message, "List index out of bounds (" + std::to_string(bad) + ")");
        }
    }
    // Insert accepts one index more than the other calls, the count itself, so with two items 3 is
    // the first it refuses while Delete already refuses 2. Move checks both of its positions.
    EXPECT_THROW(list.Insert(3, nullptr), EListError);
    EXPECT_THROW(list.Delete(2), EListError);
    EXPECT_THROW(list.Exchange(0, 5), EListError);
    EXPECT_THROW(list.Move(0, 5), EListError);
    EXPECT_THROW(list.Move(5, 0), EListError);
    list.Clear();
    EXPECT_THROW(list.First(), EListError);
}

TEST(ClassesTest, ListSortKeepsEqualItemsInOrder) {
    struct Row {
        int Key;
        int Seq;
    };
    // Seq is the order of insertion. Sorted by key, the rows are 0, 1, 1, 2, 2 with Seq 3, 1, 4,
    // 0, 2; an unstable sort could swap 1 with 4 or 0 with 2.
    Row rows[] = {{2, 0}, {1, 1}, {2, 2}, {0, 3}, {1, 4}};
    TList list;
    for (Row &r : rows)
        list.Add(&r);
    // The sign of the result gives the order. A plain difference cannot overflow here because the
    // keys run from 0 to 2.
    list.Sort([](void *a, void *b) { return static_cast<Row *>(a)->Key - static_cast<Row *>(b)->Key; });
    std::vector<int> seq;
    for (void *p : list.Items())
        seq.push_back(static_cast<Row *>(p)->Seq);
    EXPECT_EQ(seq, (std::vector<int>{3, 1, 4, 0, 2}));
}

// ---------------------------------------------------------------------------------------------
// TSet

enum class TColour { Red, Green, Blue, Last = 63 };

TEST(ClassesTest, SetOperations) {
    using TColours = TSet<TColour>;
    constexpr TColours rg{TColour::Red, TColour::Green};
    // Evaluated by the compiler, so building a set and testing membership must both stay
    // constexpr.
    static_assert(rg.Contains(TColour::Red) && !rg.Contains(TColour::Blue));
    TColours s = rg;
    // Both calls return the set, so they chain. It starts with bits 0 and 1, gains bit 63, the
    // highest a 64-bit mask can hold, and loses bit 0, which leaves bit 63 and the value 2.
    s.Include(TColour::Last).Exclude(TColour::Red);
    EXPECT_EQ(s.Bits(), (uint64_t(1) << 63) | 2u);
    EXPECT_EQ(rg + TColours{TColour::Blue}, (TColours{TColour::Red, TColour::Green, TColour::Blue}));
    EXPECT_EQ(rg - TColours{TColour::Red}, TColours{TColour::Green});
    EXPECT_EQ(rg * s, TColours{TColour::Green});
    EXPECT_TRUE(TColours().Empty());
    // 5 is binary 101: bits 0 and 2, Red and Blue.
    EXPECT_EQ(TColours::FromBits(5), (TColours{TColour::Red, TColour::Blue}));
}

// ---------------------------------------------------------------------------------------------
// TStrings and TStringList

std::vector<std::string> Lines(const TStrings &list) {
    std::vector<std::string> lines;
    for (int i = 0; i < list.Count(); ++i)
        lines.push_back(list[i]);
    return lines;
}

TEST(ClassesTest, TextJoinsWithCrLf) {
    TStringList list;
    EXPECT_EQ(list.GetText(), "");
    list.Add("a");
    list.Add("");
    list.Add("b");
    // A break ends each line, the last one included, so three lines give three breaks. That is how
    // a list with one empty line differs from an empty list.
    EXPECT_EQ(list.GetText(), "a\r\n\r\nb\r\n");
}

TEST(ClassesTest, SetTextSplitsOnCrLfAndCrLf) {
    using V = std::vector<std::string>;
    // A break closes a line and does not open another, so a final break adds nothing while a lone
    // one gives a single empty line. CR followed by LF counts once, but LF followed by CR LF
    // counts as two breaks. Blanks and tabs are kept.
    const std::pair<const char *, V> cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\r\rb", {"a", "", "b"}},
        {"a\n\r\nb", {"a", "", "b"}},
        {"a\r\n\r\n", {"a", ""}},
        {"\n", {""}},
        {"\r\n", {""}},
        {" x \t", {" x \t"}},
    };
    for (const auto &[text, lines] : cases) {
        TStringList list;
        list.SetText(text);
        EXPECT_EQ(Lines(list), lines) << text;
    }
}

TEST(ClassesTest, ValuesOnNameValueLines) {
    TStringList list;
    // Positions 0 to 5. The name is the text before the first "=", so Key has the value "a=b", and
    // the fifth line has an empty name.
    list.SetText("Host=example.org\nPort=80\nNoValue\nEmpty=\n=anon\nKey=a=b");
    EXPECT_EQ(list.GetValue("host"), "example.org");
    EXPECT_EQ(list.GetValue("PORT"), "80");
    EXPECT_EQ(list.GetValue("NoValue"), "");
    EXPECT_EQ(list.GetValue("Key"), "a=b");
    EXPECT_EQ(list.GetValue(""), "anon");
    // GetValue gives an empty string both for an empty value and for a missing name; IndexOfName
    // is what tells them apart.
    EXPECT_EQ(list.IndexOfName("empty"), 3);
    EXPECT_EQ(list.IndexOfName("NoValue"), -1);
    EXPECT_EQ(list.GetName(0), "Host");
    EXPECT_EQ(list.GetName(2), "");
    EXPECT_EQ(list.GetValueFromIndex(5), "a=b");
    // The whole line is rewritten with the caller's spelling of the name, so "Port" becomes
    // "port".
    list.SetValue("port", "8080");
    EXPECT_EQ(list[1], "port=8080");
    list.SetValue("User", "me");
    EXPECT_EQ(list[list.Count() - 1], "User=me");
    list.SetValue("HOST", "");
    EXPECT_EQ(list.IndexOfName("Host"), -1);
    list.SetValue("Missing", ""); // deleting what is not there does nothing
    // Six lines at the start, one appended for User and one deleted for Host.
    EXPECT_EQ(list.Count(), 6);
}

TEST(ClassesTest, IndexOfIgnoresCaseUnlessCaseSensitive) {
    TStringList list;
    list.SetText("Alpha\nbeta\nGamma");
    EXPECT_EQ(list.IndexOf("ALPHA"), 0);
    EXPECT_EQ(list.IndexOf("Beta"), 1);
    EXPECT_EQ(list.IndexOf("delta"), -1);
    list.SetCaseSensitive(true);
    EXPECT_EQ(list.IndexOf("ALPHA"), -1);
    EXPECT_EQ(list.IndexOf("Alpha"), 0);
}

TEST(ClassesTest, ObjectsTravelWithTheirLines) {
    TComponent a(nullptr), b(nullptr);
    TStringList list;
    list.AddObject("a", &a);
    list.AddObject("b", &b);
    list.Insert(0, "none");
    EXPECT_EQ(list.GetObject(0), nullptr);
    EXPECT_EQ(list.GetObject(1), &a);
    EXPECT_EQ(list.IndexOfObject(&b), 2);
    list.Exchange(1, 2);
    EXPECT_EQ(list.GetObject(1), &b);
    // The same object now stands at 0 and 2, and the search returns the first.
    list.PutObject(0, &a);
    EXPECT_EQ(list.IndexOfObject(&a), 0);
    EXPECT_THROW(list.GetObject(3), EListError);
    EXPECT_THROW(list.PutObject(-1, nullptr), EListError);
    EXPECT_THROW(list.Get(3), EListError);
    // With three lines, index 3 would still be a valid place to insert; 4 is not.
    EXPECT_THROW(list.Insert(4, "x"), EListError);
    EXPECT_THROW(list.Delete(3), EListError);
}

// Counts its deletions so ownership can be checked.
class TCounted : public TObject {
public:
    explicit TCounted(int &deleted) : FDeleted(deleted) {}
    ~TCounted() override { ++FDeleted; }

private:
    int &FDeleted;
};

TEST(ClassesTest, OwnedObjectsAreDeletedWithTheirLines) {
    int deleted = 0;
    {
        TStringList list;
        list.SetOwnsObjects(true);
        list.AddObject("a", new TCounted(deleted));
        list.AddObject("b", new TCounted(deleted));
        list.AddObject("c", new TCounted(deleted));
        list.AddObject("d", new TCounted(deleted));
        list.Delete(0);
        EXPECT_EQ(deleted, 1);
        list.PutObject(0, new TCounted(deleted)); // replacing frees the old one
        EXPECT_EQ(deleted, 2);
        list.PutObject(0, list.GetObject(0)); // the same object again is kept
        EXPECT_EQ(deleted, 2);
        list.Delete(2);
        EXPECT_EQ(deleted, 3);
    }
    EXPECT_EQ(deleted, 5);
    // Lists do not own their objects unless told to. This one holds an object on the stack, which
    // the list must not delete.
    TStringList notOwning;
    TCounted kept(deleted);
    notOwning.AddObject("x", &kept);
    notOwning.Clear();
    EXPECT_EQ(deleted, 5);
}

TEST(ClassesTest, OnChangeFiresPerChangeAndOnceAfterAnUpdate) {
    TStringList list;
    int changing = 0, changed = 0;
    list.OnChanging = [&](TObject *sender) {
        EXPECT_EQ(sender, &list);
        ++changing;
    };
    list.OnChange = [&](TObject *) { ++changed; };
    list.Add("a");
    list.Add("b");
    list.Put(0, "c");
    list.Delete(1);
    EXPECT_EQ(changing, 4);
    EXPECT_EQ(changed, 4);

    // In an update: the first change is announced, the change is reported once at the end.
    changing = changed = 0;
    list.BeginUpdate();
    // Updates nest: the first EndUpdate only closes the inner level, and the report waits for the
    // outer one.
    list.BeginUpdate();
    list.Add("x");
    list.Add("y");
    list.EndUpdate();
    EXPECT_EQ(changed, 0);
    list.EndUpdate();
    EXPECT_EQ(changing, 1);
    EXPECT_EQ(changed, 1);

    // An update without changes reports nothing; SetText is one change.
    changing = changed = 0;
    list.BeginUpdate();
    list.EndUpdate();
    list.EndUpdate(); // unbalanced: ignored
    EXPECT_EQ(changed, 0);
    // One report here also shows that the extra EndUpdate did not push the nesting count below
    // zero and upset later changes.
    list.SetText("1\n2\n3");
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(changing, 1);
    list.Clear();
    list.Clear(); // already empty: no change
    EXPECT_EQ(changed, 2);

    // A line with its object is one change, sorted or not.
    TComponent obj(nullptr);
    for (bool sorted : {false, true}) {
        list.SetSorted(sorted);
        // Reset after SetSorted, so that whatever the switch itself reports is not counted.
        changing = changed = 0;
        // The sorted pass needs a new text: "z" is still there from the first pass and would be
        // ignored as a duplicate, which is no change.
        list.AddObject(sorted ? "m" : "z", &obj);
        EXPECT_EQ(changing, 1) << sorted;
        EXPECT_EQ(changed, 1) << sorted;
        EXPECT_EQ(list.GetObject(list.IndexOf(sorted ? "m" : "z")), &obj) << sorted;
    }
}

TEST(ClassesTest, CommaTextQuotesWhereNeeded) {
    TStringList list;
    for (const char *s : {"plain", "with space", "a,b", "say \"hi\"", ""})
        list.Add(s);
    // Blanks, commas and quotes make a line need quoting, and an inner quote is doubled. The empty
    // last line is written as nothing after the final comma.
    EXPECT_EQ(list.GetCommaText(), "plain,\"with space\",\"a,b\",\"say \"\"hi\"\"\",");
    TStringList back;
    back.SetCommaText(list.GetCommaText());
    EXPECT_EQ(Lines(back), Lines(list));

    TStringList single;
    single.Add("");
    // A single empty line has to be quoted, because empty text reads back as no lines at all.
    EXPECT_EQ(single.GetCommaText(), "\"\"");
}

TEST(ClassesTest, SetCommaTextSplitsOnCommasAndBlanks) {
    using V = std::vector<std::string>;
    // A comma or a run of blanks separates items, and blanks around a comma belong to it. Two
    // commas in a row, or one at the end, make an empty item, but a trailing blank does not. A
    // quote left open takes the rest of the text.
    const std::pair<const char *, V> cases[] = {
        {"", {}},
        {"a,b,c", {"a", "b", "c"}},
        {"a b", {"a", "b"}},
        {" a , b ", {"a", "b"}},
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a", ""}},
        {"\"x y\",z", {"x y", "z"}},
        {"\"a\"\"b\"", {"a\"b"}},
        {"\"unterminated", {"unterminated"}},
        {"\"\"", {""}},
    };
    for (const auto &[text, lines] : cases) {
        TStringList list;
        list.SetCommaText(text);
        EXPECT_EQ(Lines(list), lines) << text;
    }
}

TEST(ClassesTest, SortedListsKeepOrderAndHandleDuplicates) {
    TStringList list;
    list.SetText("pear\nApple\nfig\napple");
    list.SetSorted(true);
    // Sorting ignores case and removes nothing: Apple and apple count as equal, and both stay in
    // the order they came in.
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"Apple", "apple", "fig", "pear"}));
    int index = -1;
    EXPECT_TRUE(list.Find("FIG", index));
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(list.Find("grape", index));
    // When the text is missing, Find returns false and sets the index to where it belongs: after
    // fig at 2, in the place of pear.
    EXPECT_EQ(index, 3);
    EXPECT_EQ(list.Add("grape"), 3);
    EXPECT_EQ(list.Add("GRAPE"), 3); // dupIgnore: the existing line
    EXPECT_EQ(list.Count(), 5);
    EXPECT_EQ(list.IndexOf("Pear"), 4);
    list.SetDuplicates(TDuplicates::dupError);
    EXPECT_THROW(list.Add("fig"), EListError);
    list.SetDuplicates(TDuplicates::dupAccept);
    list.Add("fig");
    EXPECT_EQ(list.Count(), 6);
    // A sorted list chooses the positions itself, so placing or overwriting a line at a given
    // index is refused even when the index is in range. Deleting cannot break the order and stays
    // allowed.
    EXPECT_THROW(list.Insert(0, "zzz"), EListError);
    EXPECT_THROW(list.Put(0, "zzz"), EListError);
    list.Delete(0);
    EXPECT_EQ(list[0], "apple");
}

TEST(ClassesTest, AddObjectOnASortedListKeepsTheExistingObjectOfADuplicate) {
    TComponent a(nullptr), b(nullptr);
    TStringList list;
    list.SetSorted(true);
    list.AddObject("x", &a);
    // "X" equals "x" when case is ignored, so the call returns the index of the existing line, and
    // b is not stored.
    EXPECT_EQ(list.AddObject("X", &b), 0);
    EXPECT_EQ(list.GetObject(0), &a);
}

TEST(ClassesTest, CustomSortComparesByPosition) {
    TStringList list;
    list.SetText("10\n9\n100\n1");
    // The callback receives two positions, not the strings, and has to read the lines from the
    // list. Comparing as numbers puts 9 before 10; as text it would come last.
    list.CustomSort([](TStringList *l, int a, int b) { return StrToInt(l->Get(a)) - StrToInt(l->Get(b)); });
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"1", "9", "10", "100"}));
}

TEST(ClassesTest, AssignCopiesLinesAndObjects) {
    TComponent obj(nullptr);
    TStringList source, dest;
    source.AddObject("a", &obj);
    source.Add("b");
    dest.Add("old");
    int changed = 0;
    // Attached after "old" was added, so it counts only the assignment, which replaces all lines
    // but must report a single change.
    dest.OnChange = [&](TObject *) { ++changed; };
    dest.Assign(&source);
    EXPECT_EQ(Lines(dest), Lines(source));
    EXPECT_EQ(dest.GetObject(0), &obj);
    EXPECT_EQ(changed, 1);
    EXPECT_TRUE(dest.Equals(source));
    // Clearing the destination before copying would empty the source as well, as they are the same
    // list.
    dest.Assign(&dest); // assigning itself keeps the lines
    EXPECT_EQ(dest.Count(), 2);
    dest.AddStrings(source);
    EXPECT_EQ(dest.Count(), 4);
    EXPECT_FALSE(dest.Equals(source));
    // A pen is not a string list and has no AssignTo for one, so the assignment ends in the
    // conversion error.
    TPen pen;
    EXPECT_THROW(dest.Assign(&pen), EConvertError);
}

} // namespace
