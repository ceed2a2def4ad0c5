// The component model and the containers: the root object's class name and class tests, the
// default Assign, components that own, name and notify each other, pointer and string lists, and
// byte streams over memory, strings and files. Form files (Streaming) and the class registry
// (TypInfo) build on this unit; it calls the registry only to answer class tests.
#include "Classes.h"

#include "TypInfo.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cxxabi.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kp {

// ---------------------------------------------------------------------------------------------
// TObject, TPersistent

std::string TObject::ClassName() const {
    // typeid on the dereferenced object gives its run-time class, so a derived object reports its
    // own name here and no class needs an override. While a constructor or destructor runs, it
    // gives the class being built or torn down.
    const char *mangled = typeid(*this).name();
    int status = 0;
    char *demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    // When demangling fails, the raw mangled name is used, so the result is still not empty.
    std::string name = status == 0 && demangled ? demangled : mangled;
    // __cxa_demangle returns a malloc'ed buffer that the caller must free; freeing the null
    // pointer of a failed call is harmless.
    std::free(demangled);
    // Only the part after the last scope mark is kept: "kp::TBitBtn" becomes "TBitBtn".
    const size_t colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

const TClassInfo *TObject::ClassType() const {
    return GetClassInfo(this);
}

// A class the registry has no entry for gives a null info, and the answer is then false for every
// name.
bool TObject::InheritsFrom(const std::string &className) const {
    const TClassInfo *info = ClassType();
    return info && info->InheritsFrom(className);
}

// The default turns the question round: the source is asked to write itself into this object. A
// class that can read a source overrides Assign and falls back to this one for sources it does not
// know, as TStrings does.
void TPersistent::Assign(TPersistent *Source) {
    if (!Source)
        AssignError(nullptr);
    Source->AssignTo(this);
}

// The end of the chain: neither side knew the other, so the destination raises the error, which
// names both classes.
void TPersistent::AssignTo(TPersistent *Dest) {
    Dest->AssignError(this);
}

void TPersistent::AssignError(TPersistent *Source) {
    // A null source is reported by name too, as in "Cannot assign a nil to a TStringList".
    const std::string sourceName = Source ? Source->ClassName() : "nil";
    throw EConvertError("Cannot assign a " + sourceName + " to a " + ClassName());
}

// Climbs the owners recursively. An object of class TStringList whose owner has the path "Memo1"
// gives "Memo1.TStringList"; an owner with an empty path adds neither a name nor a dot.
std::string TPersistent::GetNamePath() {
    std::string result = ClassName();
    if (TPersistent *owner = GetOwner()) {
        const std::string ownerPath = owner->GetNamePath();
        if (!ownerPath.empty())
            result = ownerPath + "." + result;
    }
    return result;
}

void TPersistent::DefineProperties(TFiler * /*Filer*/) {}

// ---------------------------------------------------------------------------------------------
// TComponent

namespace {

// Removes every occurrence and does nothing when the item is absent, so callers need not test for
// it first.
void EraseItem(std::vector<TComponent *> &list, TComponent *item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

[[noreturn]] void ListIndexError(int index) {
    throw EListError("List index out of bounds (" + IntToStr(index) + ")");
}

} // namespace

TComponent::TComponent(TComponent *AOwner) {
    if (AOwner)
        AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
    // Does the teardown if it has not run yet. After an earlier call the flag in BeforeDestruction
    // makes this one return at once.
    TComponent::BeforeDestruction();
}

void TComponent::BeforeDestruction() {
    if (FDestructionStarted)
        return;
    // Set before anything else, because the notifications below can lead back here through other
    // components.
    FDestructionStarted = true;
    // Marks the whole owned tree as being destroyed before the first notification goes out, so
    // handlers can test for it.
    Destroying();
    // Everyone holding a reference to this component drops it before the memory goes.
    while (!FFreeNotifies.empty()) {
        TComponent *other = FFreeNotifies.back();
        // Both ends of the link go before the other side is told. The list is looked at afresh
        // each round, since a handler may change it.
        FFreeNotifies.pop_back();
        EraseItem(other->FFreeNotifies, this);
        other->Notification(this, TOperation::opRemove);
    }
    DestroyComponents();
    // The owner hears of the removal while this component is still its own class.
    if (FOwner)
        FOwner->RemoveComponent(this);
}

// Reports the owned components without a parent, and only if this component is itself the root.
// Those with a parent are left out here.
void TComponent::GetChildren(const std::function<void(TComponent *)> &Proc, TComponent *Root) {
    if (Root != this)
        return;
    for (TComponent *c : FComponents)
        if (!c->HasParent())
            Proc(c);
}

void TComponent::SetName(const std::string &NewName) {
    if (FName == NewName)
        return;
    // An empty name is allowed and means unnamed; only other names must be identifiers.
    if (!NewName.empty() && !IsValidIdent(NewName))
        throw EComponentError("\"" + NewName + "\" is not a valid component name");
    // Siblings share one namespace kept by the owner, so the owner decides. The name is stored
    // only after the check, so a refused name leaves the old one in place.
    if (FOwner)
        FOwner->ValidateRename(this, FName, NewName);
    else
        ValidateRename(nullptr, FName, NewName);
    FName = NewName;
}

void TComponent::ValidateRename(TComponent *AComponent, const std::string &CurName,
                                const std::string &NewName) {
    // Also checked for a component about to be inserted, so a named one moved in cannot clash.
    if (!AComponent || NewName.empty() || SameText(CurName, NewName))
        return;
    const TComponent *existing = FindComponent(NewName);
    if (existing && existing != AComponent)
        throw EComponentError("A component named " + NewName + " already exists");
}

TComponent *TComponent::GetComponent(int index) const {
    if (index < 0 || index >= ComponentCount())
        ListIndexError(index);
    return FComponents[static_cast<size_t>(index)];
}

// The place among the owner's components, or -1 without an owner. It is searched for on each call,
// so it costs time in proportion to the list.
int TComponent::GetComponentIndex() const {
    if (!FOwner)
        return -1;
    const auto &list = FOwner->FComponents;
    const auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TComponent::SetComponentIndex(int value) {
    const int current = GetComponentIndex();
    if (current < 0)
        return;
    auto &list = FOwner->FComponents;
    // Out-of-range positions are pulled to the nearest end instead of raising an error: with four
    // components, 9 becomes 3 and -2 becomes 0.
    value = std::clamp(value, 0, static_cast<int>(list.size()) - 1);
    if (value == current)
        return;
    list.erase(list.begin() + current);
    list.insert(list.begin() + value, this);
}

TComponent *TComponent::FindComponent(const std::string &AName) const {
    // Unnamed components hold an empty name too; without this test a search for "" would return
    // the first of them.
    if (AName.empty())
        return nullptr;
    for (TComponent *c : FComponents)
        if (SameText(c->FName, AName))
            return c;
    return nullptr;
}

// Makes this component the owner, which then deletes the inserted one in DestroyComponents.
// Inserting a component already owned here does nothing.
void TComponent::InsertComponent(TComponent *AComponent) {
    if (!AComponent || AComponent->FOwner == this)
        return;
    // Checked before the previous owner lets go, so a name clash throws while the component still
    // has its old owner.
    ValidateRename(AComponent, "", AComponent->FName);
    // A component has one owner: taking it over must release it from the previous one.
    if (AComponent->FOwner)
        AComponent->FOwner->RemoveComponent(AComponent);
    Insert(AComponent);
    if (IsDesigning())
        AComponent->SetDesigning(true);
    // Sent when the component is already in the list and has its owner, so handlers see the
    // finished state.
    Notification(AComponent, TOperation::opInsert);
}

// Ends the ownership without deleting: from here on the caller is responsible for the component.
void TComponent::RemoveComponent(TComponent *AComponent) {
    if (!AComponent || AComponent->FOwner != this)
        return;
    // Told first, while the component is still listed and owned; the handlers can still find it in
    // its place.
    Notification(AComponent, TOperation::opRemove);
    Remove(AComponent);
}

void TComponent::DestroyComponents() {
    // Last created first, so later components, which may refer to earlier ones, go before them.
    while (!FComponents.empty()) {
        TComponent *instance = FComponents.back();
        // Removal clears FOwner, so the destructor run by the delete below does not call back into
        // this list. It also shortens the list, which is what ends the loop.
        RemoveComponent(instance);
        delete instance;
    }
}

void TComponent::Insert(TComponent *AComponent) {
    FComponents.push_back(AComponent);
    AComponent->FOwner = this;
}

void TComponent::Remove(TComponent *AComponent) {
    EraseItem(FComponents, AComponent);
    AComponent->FOwner = nullptr;
}

// Reaches the whole owned tree: NotifyAll calls this method on each owned component, which passes
// the message on to its own. Overrides that drop their references should call the inherited method
// to keep that going.
void TComponent::Notification(TComponent *AComponent, TOperation Operation) {
    // A removed component needs no later notice of this one, and this one must not keep a pointer
    // to it.
    if (Operation == TOperation::opRemove && AComponent)
        RemoveFreeNotification(AComponent);
    NotifyAll(AComponent, Operation);
}

void TComponent::NotifyAll(TComponent *AComponent, TOperation Operation) {
    // By index: a handler may free or remove components while we walk.
    for (size_t i = FComponents.size(); i > 0; --i) {
        // If a handler shortened the list, the index steps down until it is valid again: with five
        // components and three removed during the first call, 4 and 3 are skipped and the walk
        // goes on at 2.
        if (i > FComponents.size())
            continue;
        TComponent *c = FComponents[i - 1];
        if (c != AComponent)
            c->Notification(AComponent, Operation);
    }
}

// Links two components that need not share an owner. Each records the other, so whichever is
// destroyed first tells the one that remains, and neither keeps a dangling pointer. Repeated calls
// add no second entry.
void TComponent::FreeNotification(TComponent *AComponent) {
    if (!AComponent || AComponent == this)
        return;
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end())
        FFreeNotifies.push_back(AComponent);
    if (std::find(AComponent->FFreeNotifies.begin(), AComponent->FFreeNotifies.end(), this) ==
        AComponent->FFreeNotifies.end())
        AComponent->FFreeNotifies.push_back(this);
    SetComponentState(TComponentStateItem::csFreeNotification, true);
    AComponent->SetComponentState(TComponentStateItem::csFreeNotification, true);
}

// Cuts the link on both sides, but leaves csFreeNotification set, since other links may remain.
void TComponent::RemoveFreeNotification(TComponent *AComponent) {
    if (!AComponent)
        return;
    EraseItem(FFreeNotifies, AComponent);
    EraseItem(AComponent->FFreeNotifies, this);
}

// A component is the start of a path, so its own name is enough and the owner is not asked.
std::string TComponent::GetNamePath() {
    return FName;
}

// With setChildren, the flag goes down through all levels of owned components, not just the first.
void TComponent::SetDesigning(bool value, bool setChildren) {
    SetComponentState(TComponentStateItem::csDesigning, value);
    if (!setChildren)
        return;
    for (TComponent *c : FComponents)
        c->SetDesigning(value, true);
}

void TComponent::Loading() {
    SetComponentState(TComponentStateItem::csLoading, true);
}

void TComponent::Loaded() {
    SetComponentState(TComponentStateItem::csLoading, false);
}

void TComponent::SetComponentState(TComponentStateItem item, bool on) {
    if (on)
        FComponentState.Include(item);
    else
        FComponentState.Exclude(item);
}

void TComponent::Destroying() {
    // Stops at a component that is already marked, so its subtree is not walked twice.
    if (IsDestroying())
        return;
    SetComponentState(TComponentStateItem::csDestroying, true);
    for (TComponent *c : FComponents)
        c->Destroying();
}

// ---------------------------------------------------------------------------------------------
// TList

void TList::IndexError(int index) {
    ListIndexError(index);
}

// The list holds bare pointers: it does not own what they point to, and none of its methods frees
// it.
void *TList::Get(int index) const {
    if (index < 0 || index >= Count())
        IndexError(index);
    return FItems[static_cast<size_t>(index)];
}

void TList::Put(int index, void *item) {
    if (index < 0 || index >= Count())
        IndexError(index);
    FItems[static_cast<size_t>(index)] = item;
}

int TList::Add(void *item) {
    FItems.push_back(item);
    return Count() - 1;
}

void TList::Insert(int index, void *item) {
    // Count itself is allowed here, unlike in the other methods, and means appending.
    if (index < 0 || index > Count())
        IndexError(index);
    FItems.insert(FItems.begin() + index, item);
}

void TList::Delete(int index) {
    if (index < 0 || index >= Count())
        IndexError(index);
    FItems.erase(FItems.begin() + index);
}

// Takes out the first match only and returns the index it had, or -1 if it was not there.
int TList::Remove(void *item) {
    const int index = IndexOf(item);
    if (index >= 0)
        Delete(index);
    return index;
}

int TList::IndexOf(void *item) const {
    const auto it = std::find(FItems.begin(), FItems.end(), item);
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

void TList::Exchange(int a, int b) {
    if (a < 0 || a >= Count())
        IndexError(a);
    if (b < 0 || b >= Count())
        IndexError(b);
    std::swap(FItems[static_cast<size_t>(a)], FItems[static_cast<size_t>(b)]);
}

void TList::Move(int from, int to) {
    // Equal positions return before the range check, so such a call does not throw even for an
    // index outside the list.
    if (from == to)
        return;
    if (to < 0 || to >= Count())
        IndexError(to);
    // Both indexes are checked by now (Get checks from), so a bad one throws before the list is
    // changed.
    void *item = Get(from);
    FItems.erase(FItems.begin() + from);
    // The target is the final position, counted after the removal: moving 0 to 2 in A B C D gives
    // B C D first, then B C A D.
    FItems.insert(FItems.begin() + to, item);
}

void TList::Clear() {
    FItems.clear();
}

// The sort is stable: items the comparison calls equal keep their order. The comparison must be a
// consistent order, as std::stable_sort requires.
void TList::Sort(const std::function<int(void *, void *)> &compare) {
    std::stable_sort(FItems.begin(), FItems.end(), [&](void *a, void *b) { return compare(a, b) < 0; });
}

// ---------------------------------------------------------------------------------------------
// TStrings

void TStrings::InsertObject(int index, const std::string &s, TObject *obj) {
    Insert(index, s);
    PutObject(index, obj);
}

int TStrings::IndexOf(const std::string &s) const {
    for (int i = 0; i < Count(); ++i)
        if (SameText(Get(i), s))
            return i;
    return -1;
}

int TStrings::Add(const std::string &s) {
    const int index = Count();
    Insert(index, s);
    return index;
}

int TStrings::AddObject(const std::string &s, TObject *obj) {
    // Add may return the index of an existing line, so the count, not the index, shows whether a
    // line was added.
    const int before = Count();
    const int index = Add(s);
    // A sorted list that ignored a duplicate keeps the existing line's object.
    if (Count() > before)
        PutObject(index, obj);
    return index;
}

void TStrings::AddStrings(const TStrings &other) {
    Updating([&] {
        for (int i = 0; i < other.Count(); ++i)
            AddObject(other.Get(i), other.GetObject(i));
    });
}

namespace {

// The name part of a Name=Value line, false when the line has no '='.
bool LineName(const std::string &line, std::string_view &name) {
    // The first '=' divides the line: "Path=a=b" has the name "Path" and the value "a=b".
    const size_t eq = line.find('=');
    if (eq == std::string::npos)
        return false;
    // The view points into the line, so the caller must keep that string alive while it uses the
    // name.
    name = std::string_view(line).substr(0, eq);
    return true;
}

} // namespace

int TStrings::IndexOfName(const std::string &name) const {
    for (int i = 0; i < Count(); ++i) {
        // Kept in a variable because lineName refers to its characters; a temporary would be gone
        // before the comparison.
        const std::string line = Get(i);
        std::string_view lineName;
        if (LineName(line, lineName) && SameText(lineName, name))
            return i;
    }
    return -1;
}

int TStrings::IndexOfObject(TObject *obj) const {
    for (int i = 0; i < Count(); ++i)
        if (GetObject(i) == obj)
            return i;
    return -1;
}

std::string TStrings::GetName(int index) const {
    const std::string line = Get(index);
    std::string_view name;
    return LineName(line, name) ? std::string(name) : std::string();
}

std::string TStrings::GetValueFromIndex(int index) const {
    const std::string line = Get(index);
    const size_t eq = line.find('=');
    return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

// A missing name and an empty value both give an empty string; IndexOfName tells them apart.
std::string TStrings::GetValue(const std::string &name) const {
    const int index = IndexOfName(name);
    return index < 0 ? std::string() : GetValueFromIndex(index);
}

void TStrings::SetValue(const std::string &name, const std::string &value) {
    const int index = IndexOfName(name);
    // An empty value deletes the line, or does nothing if there is none, so no "Name=" line is
    // written by this method.
    if (value.empty()) {
        if (index >= 0)
            Delete(index);
        return;
    }
    if (index < 0)
        Add(name + "=" + value);
    else
        Put(index, name + "=" + value);
}

std::string TStrings::GetText() const {
    std::string text;
    for (int i = 0; i < Count(); ++i) {
        text += Get(i);
        // The last line gets its line end too. A single empty line thus becomes "\r\n" and differs
        // from an empty list, which gives no text at all.
        text += "\r\n";
    }
    return text;
}

void TStrings::SetText(const std::string &text) {
    Updating([&] {
        Clear();
        size_t start = 0;
        while (start < text.size()) {
            // CR, LF and CR LF all end a line. "a\r\n\r\nb" gives three lines, the middle one
            // empty, and a line end at the very end of the text adds no further line.
            const size_t end = text.find_first_of("\r\n", start);
            if (end == std::string::npos) {
                Add(text.substr(start));
                break;
            }
            Add(text.substr(start, end - start));
            start = end + 1;
            // The LF after a CR belongs to the same line end; without this step each CR LF would
            // add an empty line.
            if (text[end] == '\r' && start < text.size() && text[start] == '\n')
                ++start;
        }
    });
}

namespace {

bool NeedsQuotes(const std::string &s) {
    // The cast matters where char is signed: the bytes of UTF-8 letters would be negative there
    // and count as blanks.
    return std::any_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == '"' || c == ','; });
}

std::string Quoted(const std::string &s) {
    // Inner quotes are doubled, so a"b is written as "a""b"; ReadQuoted undoes this.
    return "\"" + StringReplaceAll(s, "\"", "\"\"") + "\"";
}

bool IsCommaBlank(char c) {
    return c != 0 && static_cast<unsigned char>(c) <= ' ';
}

// Reads a quoted item starting at text[i] (the quote); doubled quotes stand for one.
std::string ReadQuoted(const std::string &text, size_t &i) {
    std::string item;
    // On return i stands behind the closing quote, ready for the comma. Without a closing quote
    // the rest of the text becomes the item.
    ++i;
    while (i < text.size()) {
        if (text[i] == '"') {
            if (i + 1 < text.size() && text[i + 1] == '"') {
                item += '"';
                i += 2;
                continue;
            }
            ++i;
            return item;
        }
        item += text[i++];
    }
    return item;
}

} // namespace

std::string TStrings::GetCommaText() const {
    // A list of one empty line would otherwise give an empty text, which reads back as a list
    // without lines.
    if (Count() == 1 && Get(0).empty())
        return "\"\"";
    std::string text;
    for (int i = 0; i < Count(); ++i) {
        const std::string s = Get(i);
        if (i > 0)
            text += ',';
        text += NeedsQuotes(s) ? Quoted(s) : s;
    }
    return text;
}

void TStrings::SetCommaText(const std::string &text) {
    Updating([&] {
        Clear();
        size_t i = 0;
        const auto skipBlanks = [&] {
            while (i < text.size() && IsCommaBlank(text[i]))
                ++i;
        };
        skipBlanks();
        while (i < text.size()) {
            if (text[i] == '"') {
                Add(ReadQuoted(text, i));
            } else {
                const size_t start = i;
                // Blanks end an unquoted item just as commas do, so "a b,c" gives three lines.
                // Items that contain blanks must be quoted.
                while (i < text.size() && static_cast<unsigned char>(text[i]) > ' ' && text[i] != ',')
                    ++i;
                Add(text.substr(start, i - start));
            }
            skipBlanks();
            if (i < text.size() && text[i] == ',') {
                // A comma at the very end stands for one more, empty item. The text "," thus gives
                // two empty lines, which is how GetCommaText writes them.
                if (i + 1 == text.size())
                    Add("");
                ++i;
                skipBlanks();
            }
        }
    });
}

void TStrings::BeginUpdate() {
    // Updates nest: only the outermost BeginUpdate and its matching EndUpdate reach
    // SetUpdateState.
    if (FUpdateCount++ == 0)
        SetUpdateState(true);
}

void TStrings::EndUpdate() {
    if (FUpdateCount == 0)
        return;
    // The count is already 0 when SetUpdateState runs, so changes made by a handler there are
    // announced as outside an update.
    if (--FUpdateCount == 0)
        SetUpdateState(false);
}

void TStrings::Assign(TPersistent *Source) {
    auto *other = dynamic_cast<TStrings *>(Source);
    if (!other) {
        // Also taken for a null source, as the cast then gives null; the inherited method raises
        // the error.
        TPersistent::Assign(Source);
        return;
    }
    // Must come before Clear, which would empty the source as well.
    if (other == this)
        return;
    Updating([&] {
        Clear();
        AddStrings(*other);
    });
}

void TStrings::LoadFromStream(TStream &stream) {
    // Reads from the current position to the end, so text behind a header can be loaded once the
    // header has been read.
    const int64_t size = stream.GetSize() - stream.GetPosition();
    std::string bytes = stream.ReadBytes(std::max<int64_t>(size, 0));
    // A UTF-8 byte order mark is not part of the text; left in, it would become the start of the
    // first line.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        bytes.erase(0, 3);
    SetText(StoredTextToUtf8(bytes));
}

void TStrings::SaveToStream(TStream &stream) const {
    stream.WriteBytes(GetText());
}

void TStrings::LoadFromFile(const std::string &fileName) {
    TFileStream stream(fileName, TFileMode::fmOpenRead);
    LoadFromStream(stream);
}

void TStrings::SaveToFile(const std::string &fileName) const {
    TFileStream stream(fileName, TFileMode::fmCreate);
    SaveToStream(stream);
}

// Compares the lines exactly, case included, and takes no account of the objects.
bool TStrings::Equals(const TStrings &other) const {
    if (Count() != other.Count())
        return false;
    for (int i = 0; i < Count(); ++i)
        if (Get(i) != other.Get(i))
            return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// TStringList

TStringList::~TStringList() {
    // Dropped first, so that nothing done while the objects are freed can call the host's
    // handlers.
    OnChange = nullptr;
    OnChanging = nullptr;
    if (FOwnsObjects)
        for (Item &item : FItems)
            delete item.Obj;
}

void TStringList::CheckIndex(int index, bool allowEnd) const {
    // With three lines the valid indexes are 0 to 2, and 0 to 3 where allowEnd admits the place
    // behind the last line.
    const int limit = allowEnd ? Count() : Count() - 1;
    if (index < 0 || index > limit)
        ListIndexError(index);
}

// The one order used by both Sort and Find. They must agree, or the binary search would miss
// lines.
int TStringList::Compare(const std::string &a, const std::string &b) const {
    if (!FCaseSensitive)
        return CompareText(a, b);
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void TStringList::Changing() {
    if (UpdateCount() == 0) {
        if (OnChanging)
            OnChanging(this);
        return;
    }
    // In an update: announce the first change only, and remember it for EndUpdate.
    if (!FChangedInUpdate && OnChanging)
        OnChanging(this);
    FChangedInUpdate = true;
}

// Silent during an update; SetUpdateState makes up for it with a single OnChange at the end.
void TStringList::Changed() {
    if (UpdateCount() == 0 && OnChange)
        OnChange(this);
}

void TStringList::SetUpdateState(bool updating) {
    // An update that changed nothing ends without an OnChange.
    if (updating || !FChangedInUpdate)
        return;
    FChangedInUpdate = false;
    if (OnChange)
        OnChange(this);
}

std::string TStringList::Get(int index) const {
    CheckIndex(index);
    return FItems[static_cast<size_t>(index)].S;
}

void TStringList::Put(int index, const std::string &s) {
    // A free choice of text could break the order that Find relies on, so a line of a sorted list
    // must be deleted and added again.
    if (FSorted)
        throw EListError("Operation not allowed on sorted list");
    CheckIndex(index);
    Changing();
    FItems[static_cast<size_t>(index)].S = s;
    Changed();
}

TObject *TStringList::GetObject(int index) const {
    CheckIndex(index);
    return FItems[static_cast<size_t>(index)].Obj;
}

void TStringList::PutObject(int index, TObject *obj) {
    CheckIndex(index);
    Changing();
    Item &item = FItems[static_cast<size_t>(index)];
    // Storing the same object again must not free it, as the line would then point to freed
    // memory.
    if (FOwnsObjects && item.Obj != obj)
        delete item.Obj;
    item.Obj = obj;
    Changed();
}

void TStringList::Insert(int index, const std::string &s) {
    InsertObject(index, s, nullptr);
}

void TStringList::InsertObject(int index, const std::string &s, TObject *obj) {
    if (FSorted)
        throw EListError("Operation not allowed on sorted list");
    CheckIndex(index, true);
    Changing();
    FItems.insert(FItems.begin() + index, Item{s, obj});
    Changed();
}

void TStringList::Delete(int index) {
    CheckIndex(index);
    Changing();
    if (FOwnsObjects)
        delete FItems[static_cast<size_t>(index)].Obj;
    FItems.erase(FItems.begin() + index);
    Changed();
}

void TStringList::Clear() {
    // Clearing an empty list is no change, so neither event fires.
    if (FItems.empty())
        return;
    Changing();
    if (FOwnsObjects)
        for (Item &item : FItems)
            delete item.Obj;
    FItems.clear();
    Changed();
}

int TStringList::Add(const std::string &s) {
    return AddObject(s, nullptr);
}

int TStringList::AddObject(const std::string &s, TObject *obj) {
    if (!FSorted) {
        const int index = Count();
        InsertObject(index, s, obj);
        return index;
    }
    int index = 0;
    // A duplicate that is ignored keeps the existing line's object.
    if (Find(s, index)) {
        if (FDuplicates == TDuplicates::dupIgnore)
            return index;
        if (FDuplicates == TDuplicates::dupError)
            throw EListError("String list does not allow duplicates");
    }
    Changing();
    FItems.insert(FItems.begin() + index, Item{s, obj});
    Changed();
    return index;
}

int TStringList::IndexOf(const std::string &s) const {
    // Sorted lists are searched by halving, unsorted ones line by line; both honour
    // FCaseSensitive.
    if (FSorted) {
        int index = 0;
        return Find(s, index) ? index : -1;
    }
    // Equality only: lengths first.
    for (int i = 0; i < Count(); ++i) {
        const std::string &item = FItems[static_cast<size_t>(i)].S;
        if (FCaseSensitive ? item == s : SameText(item, s))
            return i;
    }
    return -1;
}

bool TStringList::Find(const std::string &s, int &index) const {
    // The first line not ordered before s; with duplicates, the first of equal ones.
    const auto it =
        std::lower_bound(FItems.begin(), FItems.end(), s,
                         [&](const Item &item, const std::string &v) { return Compare(item.S, v) < 0; });
    index = static_cast<int>(it - FItems.begin());
    return it != FItems.end() && Compare(it->S, s) == 0;
}

void TStringList::Sort() {
    // Compares positions in the unsorted list, as CustomSort hands them out.
    CustomSort([](TStringList *list, int a, int b) {
        return list->Compare(list->FItems[static_cast<size_t>(a)].S, list->FItems[static_cast<size_t>(b)].S);
    });
}

void TStringList::CustomSort(const std::function<int(TStringList *, int, int)> &compare) {
    if (FItems.size() < 2)
        return;
    Changing();
    // Sort positions first, so the comparison sees the list as it stands while it is sorted.
    std::vector<int> order(FItems.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    // Only the positions move here; the lines stay put for the comparison. For c, a, b the order
    // becomes 1, 2, 0, and the loop below then collects a, b, c. Equal lines keep their order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(this, a, b) < 0; });
    std::vector<Item> sorted;
    sorted.reserve(FItems.size());
    for (int i : order)
        sorted.push_back(std::move(FItems[static_cast<size_t>(i)]));
    FItems = std::move(sorted);
    Changed();
}

void TStringList::Exchange(int a, int b) {
    CheckIndex(a);
    CheckIndex(b);
    Changing();
    std::swap(FItems[static_cast<size_t>(a)], FItems[static_cast<size_t>(b)]);
    Changed();
}

void TStringList::SetSorted(bool value) {
    if (value == FSorted)
        return;
    // Sorted before the flag goes up, so an OnChanging handler that searches meanwhile gets the
    // linear search, not a binary one over unsorted lines. Switching off keeps the present order.
    if (value)
        Sort();
    FSorted = value;
}

// ---------------------------------------------------------------------------------------------
// Streams

void TStream::ReadBuffer(void *buffer, int64_t count) {
    if (count < 0 || (count > 0 && Read(buffer, count) != count))
        throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void *buffer, int64_t count) {
    if (count < 0 || (count > 0 && Write(buffer, count) != count))
        throw EWriteError("Stream write error");
}

// Finds the size by seeking to the end and then restores the position, so a stream must be
// seekable to use this default.
int64_t TStream::GetSize() {
    const int64_t pos = Seek(0, TSeekOrigin::soCurrent);
    const int64_t size = Seek(0, TSeekOrigin::soEnd);
    Seek(pos, TSeekOrigin::soBeginning);
    return size;
}

// Does nothing by default; the memory and file streams override it.
void TStream::SetSize(int64_t /*newSize*/) {}

int64_t TStream::CopyFrom(TStream &source, int64_t count) {
    // A count of 0 or less means the whole source from its start, wherever it stood. A positive
    // count copies from the source's current position.
    if (count <= 0) {
        source.SetPosition(0);
        count = source.GetSize();
    }
    constexpr int64_t chunk = 64 * 1024;
    std::vector<char> buffer(static_cast<size_t>(std::min(count, chunk)));
    for (int64_t left = count; left > 0;) {
        // Copying 150 KB takes pieces of 64, 64 and 22 KB, so memory use stays at one chunk
        // however long the source is.
        const int64_t n = std::min(left, chunk);
        source.ReadBuffer(buffer.data(), n);
        WriteBuffer(buffer.data(), n);
        left -= n;
    }
    return count;
}

std::string TStream::ReadBytes(int64_t count) {
    // Checked before allocating: a damaged length field must not ask for gigabytes.
    if (count < 0 || count > GetSize() - GetPosition())
        throw EReadError("Stream read error");
    std::string bytes(static_cast<size_t>(count), '\0');
    ReadBuffer(bytes.data(), count);
    return bytes;
}

void TStream::WriteBytes(std::string_view bytes) {
    WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

namespace {

[[noreturn]] void SeekError() {
    throw EStreamError("Invalid stream position");
}

int64_t SeekTarget(int64_t offset, TSeekOrigin origin, int64_t position, int64_t size) {
    int64_t base = 0;
    if (origin == TSeekOrigin::soCurrent)
        base = position;
    else if (origin == TSeekOrigin::soEnd)
        base = size;
    int64_t target = 0;
    // The builtin reports a sum that does not fit 64 bits, which plain signed addition could not
    // do without undefined behaviour. Positions past the end are let through.
    if (__builtin_add_overflow(base, offset, &target) || target < 0)
        SeekError();
    return target;
}

} // namespace

// The position may lie past the end of the bytes; writing there fills the gap with zeros.
int64_t TMemoryStream::Read(void *buffer, int64_t count) {
    const auto size = static_cast<int64_t>(FData.size());
    if (count <= 0 || FPosition >= size)
        return 0;
    // Gives what is left when less than count remains; the caller sees the shorter result.
    const int64_t n = std::min(count, size - FPosition);
    std::memcpy(buffer, FData.data() + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return n;
}

int64_t TMemoryStream::Write(const void *buffer, int64_t count) {
    if (count <= 0)
        return 0;
    int64_t end = 0;
    // Checked before any byte is stored, so a refused write changes neither data nor position.
    if (__builtin_add_overflow(FPosition, count, &end) || end > static_cast<int64_t>(FData.max_size()))
        throw EWriteError("Stream write error");
    const auto size = static_cast<int64_t>(FData.size());
    if (FPosition == size) {
        // The common case, writing at the end: append without zero-filling first.
        FData.append(static_cast<const char *>(buffer), static_cast<size_t>(count));
    } else {
        if (end > size)
            FData.resize(static_cast<size_t>(end));
        // Covers overwriting and gaps. With 4 bytes, position 6 and 3 to write, the data grows to
        // 9: bytes 4 and 5 stay zero, 6 to 8 get the new content.
        std::memcpy(FData.data() + FPosition, buffer, static_cast<size_t>(count));
    }
    FPosition = end;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    FPosition = SeekTarget(offset, origin, FPosition, GetSize());
    return FPosition;
}

void TMemoryStream::SetSize(int64_t newSize) {
    if (newSize < 0)
        throw EStreamError("Invalid stream size");
    // Growing adds zero bytes; shrinking cuts the tail, and a position beyond the new end is
    // pulled back to it.
    FData.resize(static_cast<size_t>(newSize));
    FPosition = std::min(FPosition, newSize);
}

void TMemoryStream::Clear() {
    FData.clear();
    FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream &stream) {
    // Takes the whole source from its start, whatever its position was.
    stream.SetPosition(0);
    std::string data = stream.ReadBytes(stream.GetSize());
    // Replaced only after the read succeeded, so a read that throws leaves the former bytes in
    // place.
    FData = std::move(data);
    FPosition = 0;
}

void TMemoryStream::SaveToStream(TStream &stream) const {
    stream.WriteBytes(FData);
}

void TMemoryStream::LoadFromFile(const std::string &fileName) {
    TFileStream stream(fileName, TFileMode::fmOpenRead);
    LoadFromStream(stream);
}

void TMemoryStream::SaveToFile(const std::string &fileName) const {
    TFileStream stream(fileName, TFileMode::fmCreate);
    SaveToStream(stream);
}

namespace {

// read and write take at most this much per call on Linux anyway; asking for more is unspecified.
constexpr int64_t MaxChunk = int64_t(1) << 30;

int OpenFlags(TFileMode mode) {
    switch (mode) {
    case TFileMode::fmCreate:
        // Creating empties a file that already exists. The open modes keep its content and fail if
        // there is no file.
        return O_RDWR | O_CREAT | O_TRUNC;
    case TFileMode::fmOpenRead:
        return O_RDONLY;
    case TFileMode::fmOpenWrite:
        return O_WRONLY;
    case TFileMode::fmOpenReadWrite:
        return O_RDWR;
    }
    return O_RDONLY;
}

} // namespace

TFileStream::TFileStream(const std::string &fileName, TFileMode mode) : FFileName(fileName) {
    const bool create = mode == TFileMode::fmCreate;
    const std::string what = create ? "Cannot create file \"" : "Cannot open file \"";
    const auto fail = [&](int err) -> void {
        const std::string message = what + fileName + "\". " + std::strerror(err);
        if (create)
            throw EFCreateError(message);
        throw EFOpenError(message);
    };
    do {
        // Close-on-exec keeps the descriptor out of programs this process starts. The mode 0644,
        // less the umask, applies only to a newly created file.
        FHandle = ::open(fileName.c_str(), OpenFlags(mode) | O_CLOEXEC, 0644);
    } while (FHandle < 0 && errno == EINTR);
    if (FHandle < 0)
        fail(errno);
    // Linux opens a directory read-only without complaint; a stream over one is no file.
    struct stat st {};
    if (::fstat(FHandle, &st) != 0 || S_ISDIR(st.st_mode)) {
        // Chosen before close, which may overwrite errno. If fstat failed, st is still zeroed and
        // does not look like a directory, so its errno is used.
        const int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(FHandle);
        // The destructor does not run for an object whose constructor throws, so the descriptor
        // has to be closed here by hand.
        FHandle = -1;
        fail(err);
    }
}

TFileStream::~TFileStream() {
    if (FHandle >= 0)
        ::close(FHandle);
}

int64_t TFileStream::Read(void *buffer, int64_t count) {
    int64_t done = 0;
    auto *out = static_cast<char *>(buffer);
    // A single read may return less than asked before the end is reached, so it repeats; a result
    // below count therefore means the end of the file.
    while (done < count) {
        const ssize_t n = ::read(FHandle, out + done, static_cast<size_t>(std::min(count - done, MaxChunk)));
        // A signal interrupted the call before any byte was read; it is simply tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw EReadError("Stream read error");
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

int64_t TFileStream::Write(const void *buffer, int64_t count) {
    int64_t done = 0;
    const auto *in = static_cast<const char *>(buffer);
    while (done < count) {
        const ssize_t n = ::write(FHandle, in + done, static_cast<size_t>(std::min(count - done, MaxChunk)));
        if (n < 0 && errno == EINTR)
            continue;
        // A result of 0 counts as an error too; retrying it could loop forever without progress.
        if (n <= 0)
            throw EWriteError("Stream write error");
        done += n;
    }
    return done;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    int whence = SEEK_SET;
    if (origin == TSeekOrigin::soCurrent)
        whence = SEEK_CUR;
    else if (origin == TSeekOrigin::soEnd)
        whence = SEEK_END;
    // The system keeps the position, so the class stores none. Positions past the end are allowed,
    // while one before the start fails.
    const off_t pos = ::lseek(FHandle, static_cast<off_t>(offset), whence);
    if (pos < 0)
        SeekError();
    return static_cast<int64_t>(pos);
}

void TFileStream::SetSize(int64_t newSize) {
    if (newSize < 0)
        throw EStreamError("Invalid stream size");
    const int64_t pos = GetPosition();
    if (::ftruncate(FHandle, static_cast<off_t>(newSize)) != 0)
        throw EWriteError("Stream write error");
    // ftruncate leaves the file position alone; after shrinking below it, the next write would
    // leave a gap of zeros, so the position moves to the new end.
    if (pos > newSize)
        SetPosition(newSize);
}

} // namespace kp
