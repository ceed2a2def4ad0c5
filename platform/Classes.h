// The component model and the container classes everything else is built from: the root object,
// persistent objects that copy themselves, components that own and name each other and tell each
// other when they go away, lists of strings and pointers, small enum sets, and byte streams.
#pragma once

#include "SysUtils.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace kp {

class TFiler;
class TReader;
class TWriter;
class TComponent;
struct TClassInfo;

// A set of enumeration values (the values' underlying numbers must be 0..63).
template <typename E> class TSet {
public:
    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<E> items) {
        for (E e : items)
            FBits |= Bit(e);
    }
    static constexpr TSet FromBits(uint64_t bits) {
        TSet s;
        s.FBits = bits;
        return s;
    }
    constexpr bool Contains(E e) const { return (FBits & Bit(e)) != 0; }
    constexpr TSet &Include(E e) {
        FBits |= Bit(e);
        return *this;
    }
    constexpr TSet &Exclude(E e) {
        FBits &= ~Bit(e);
        return *this;
    }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr uint64_t Bits() const { return FBits; }
    constexpr TSet operator+(TSet o) const { return FromBits(FBits | o.FBits); }
    constexpr TSet operator-(TSet o) const { return FromBits(FBits & ~o.FBits); }
    constexpr TSet operator*(TSet o) const { return FromBits(FBits & o.FBits); }
    constexpr bool operator==(const TSet &) const = default;

private:
    static constexpr uint64_t Bit(E e) { return uint64_t(1) << static_cast<unsigned>(e); }
    uint64_t FBits = 0;
};

// Root of every class of the library. ClassName is the class's own name without namespace.
class TObject {
public:
    TObject() = default;
    TObject(const TObject &) = delete;
    TObject &operator=(const TObject &) = delete;
    virtual ~TObject() = default;
    std::string ClassName() const;
    // The registered class of this object (or its nearest registered ancestor), nullptr if none.
    const TClassInfo *ClassType() const;
    // True when this object's registered class is ClassName or derives from it.
    bool InheritsFrom(const std::string &className) const;
};

// An object that can copy itself from another and save extra data in form files.
class TPersistent : public TObject {
public:
    // Copies Source into this object; by default asks Source->AssignTo(this).
    virtual void Assign(TPersistent *Source);
    virtual TPersistent *GetOwner() { return nullptr; }
    virtual std::string GetNamePath();
    // Form files: called when saving and loading, for names the class defines itself.
    virtual void DefineProperties(TFiler *Filer);

protected:
    // Raises EConvertError "Cannot assign a <source class> to a <dest class>".
    virtual void AssignTo(TPersistent *Dest);
    [[noreturn]] void AssignError(TPersistent *Source);
};

enum class TOperation { opInsert, opRemove };
enum class TComponentStateItem {
    csLoading,
    csReading,
    csWriting,
    csDestroying,
    csDesigning,
    csAncestor,
    csUpdating,
    csFixups,
    csFreeNotification,
    csInline,
    csDesignInstance
};
using TComponentState = TSet<TComponentStateItem>;

// A named, owned part of a form. The owner deletes what it owns; free notification tells
// components that reference this one to drop the reference before it dies.
class TComponent : public TPersistent {
public:
    explicit TComponent(TComponent *AOwner);
    ~TComponent() override;

    TComponent *GetOwner() override { return FOwner; }
    TComponent *Owner() const { return FOwner; }
    const std::string &GetName() const { return FName; }
    // Raises EComponentError for a name that is no identifier or is taken within the owner.
    virtual void SetName(const std::string &NewName);
    int GetTag() const { return FTag; }
    void SetTag(int value) { FTag = value; }

    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent *GetComponent(int index) const; // raises EListError when out of range
    const std::vector<TComponent *> &Components() const { return FComponents; }
    int GetComponentIndex() const;
    void SetComponentIndex(int value);
    TComponent *FindComponent(const std::string &AName) const;
    void InsertComponent(TComponent *AComponent);
    void RemoveComponent(TComponent *AComponent);
    void DestroyComponents();

    const TComponentState &ComponentState() const { return FComponentState; }
    void SetDesigning(bool value, bool setChildren = true);
    bool IsLoading() const { return FComponentState.Contains(TComponentStateItem::csLoading); }
    bool IsDesigning() const { return FComponentState.Contains(TComponentStateItem::csDesigning); }
    bool IsDestroying() const { return FComponentState.Contains(TComponentStateItem::csDestroying); }
    void Loading();        // enters csLoading (form file reading)
    virtual void Loaded(); // leaves csLoading; overrides finish their set-up here

    void FreeNotification(TComponent *AComponent);
    void RemoveFreeNotification(TComponent *AComponent);
    std::string GetNamePath() override;

    // Runs right after the constructor on the one creation path (Create<T> below, used by hosts,
    // the class registry and the form reader): virtual set-up placed here reaches the final class,
    // which a C++ constructor cannot.
    virtual void AfterConstruction() {}

    // Form files: a component with a parent (a control) is written nested in that parent and
    // placed there when read; others are written nested in their owner.
    virtual bool HasParent() const { return false; }
    virtual TComponent *GetParentComponent() const { return nullptr; }
    virtual void SetParentComponent(TComponent * /*Value*/) {}
    // The components written nested inside this one, in order; Root is the component whose form
    // file is written. Default: for the root, its owned components that have no parent; for any
    // other component nothing (what it owns itself is its own business: a form file's components
    // are all owned by the root).
    virtual void GetChildren(const std::function<void(TComponent *)> &Proc, TComponent *Root);

protected:
    // The first step of destruction, while the object is still whole: Destroying, the free
    // notifications (so watchers see this object's real class) and the freeing of owned
    // components. Every destructor that keeps bookkeeping calls it first; it runs once. Virtual
    // calls made from a destructor reach the class being destroyed, so overrides (a windowed
    // control frees its child controls here) run before any part of the object is gone.
    virtual void BeforeDestruction();

    virtual void Notification(TComponent *AComponent, TOperation Operation);
    virtual void ValidateRename(TComponent *AComponent, const std::string &CurName,
                                const std::string &NewName);
    void SetComponentState(TComponentStateItem item, bool on);
    void Destroying();

private:
    void Insert(TComponent *AComponent);
    void Remove(TComponent *AComponent);
    void NotifyAll(TComponent *AComponent, TOperation Operation);

    TComponent *FOwner = nullptr;
    std::string FName;
    int FTag = 0;
    std::vector<TComponent *> FComponents;
    std::vector<TComponent *> FFreeNotifies;
    TComponentState FComponentState;
    bool FDestructionStarted = false;
};

// A reference from Self to a component it does not own: SetReference points Field at Value and
// moves the free notification from the old component to the new one; ClearReference, called from
// Self's Notification, empties Field when the component it names is being removed.
template <typename T> void SetReference(TComponent *Self, T *&Field, T *Value) {
    if (Field == Value)
        return;
    if (Field)
        Field->RemoveFreeNotification(Self);
    Field = Value;
    if (Value)
        Value->FreeNotification(Self);
}
template <typename T> void ClearReference(T *&Field, const TComponent *AComponent, TOperation Operation) {
    if (Operation == TOperation::opRemove && Field && static_cast<const TComponent *>(Field) == AComponent)
        Field = nullptr;
}

// dynamic_cast with the answer remembered per dynamic type: across shared libraries a failed cast
// compares type names as strings at every level of a deep hierarchy, and the engine tests the
// classes of its controls at every print. The hierarchies use no virtual bases, so an answer is a
// fixed offset for each pair of types. The answers form a list that only grows, shared by every
// thread: a reader needs no lock and no thread-local look-up (costly from a shared library), and
// two threads that add the same answer at once only add it twice.
namespace detail {
struct TCastAnswer {
    const std::type_info *Type;
    std::ptrdiff_t Offset;
    bool Ok;
    const TCastAnswer *Next;
};
template <typename T, typename U> inline std::atomic<const TCastAnswer *> CastAnswers{nullptr};

// The cast asked for the first time for p's dynamic type: answered and remembered.
template <typename T, typename U> [[gnu::noinline]] T *NewCastAnswer(U *p) {
    T *result = dynamic_cast<T *>(p);
    const auto at = reinterpret_cast<std::intptr_t>(p);
    std::atomic<const TCastAnswer *> &answers = CastAnswers<T, U>;
    auto *answer = new TCastAnswer{&typeid(*p), result ? reinterpret_cast<std::intptr_t>(result) - at : 0,
                                   result != nullptr, answers.load(std::memory_order_relaxed)};
    while (!answers.compare_exchange_weak(answer->Next, answer, std::memory_order_release,
                                          std::memory_order_relaxed)) {
    }
    return result;
}
} // namespace detail

template <typename T, typename U> T *FastCast(U *p) {
    static_assert(std::is_polymorphic_v<std::remove_cv_t<U>>);
    if (!p)
        return nullptr;
    const std::type_info *type = &typeid(*p);
    for (const detail::TCastAnswer *e = detail::CastAnswers<T, U>.load(std::memory_order_acquire); e;
         e = e->Next)
        if (e->Type == type)
            return e->Ok ? reinterpret_cast<T *>(reinterpret_cast<std::intptr_t>(p) + e->Offset) : nullptr;
    return detail::NewCastAnswer<T>(p);
}

// The one way to create a component, and a thread: the constructor, then AfterConstruction. Hosts,
// the class registry's factories, the form reader and the library's own code all create through
// it. An object whose AfterConstruction raises is freed (and so leaves its owner) before the error
// goes on.
template <typename T, typename... Args> T *Create(Args &&...args) {
    T *c = new T(std::forward<Args>(args)...);
    try {
        c->AfterConstruction();
    } catch (...) {
        delete c;
        throw;
    }
    return c;
}

// An ordered list of untyped pointers, as the framework's TList.
class TList {
public:
    virtual ~TList() = default;
    int Count() const { return static_cast<int>(FItems.size()); }
    void *Get(int index) const; // raises EListError "List index out of bounds (n)"
    void Put(int index, void *item);
    int Add(void *item);
    void Insert(int index, void *item);
    void Delete(int index);
    int Remove(void *item);
    int IndexOf(void *item) const;
    void Exchange(int a, int b);
    void Move(int from, int to);
    void Clear();
    void *First() const { return Get(0); }
    void *Last() const { return Get(Count() - 1); }
    void Sort(const std::function<int(void *, void *)> &compare);
    std::vector<void *> &Items() { return FItems; }

protected:
    [[noreturn]] static void IndexError(int index);

private:
    std::vector<void *> FItems;
};

// Lines of text with an object each. Text joins with CR LF and splits on CR, LF and CR LF.
class TStrings : public TPersistent {
public:
    virtual int Count() const = 0;
    virtual std::string Get(int index) const = 0;
    virtual void Put(int index, const std::string &s) = 0;
    virtual TObject *GetObject(int index) const = 0;
    virtual void PutObject(int index, TObject *obj) = 0;
    virtual void Insert(int index, const std::string &s) = 0;
    virtual void InsertObject(int index, const std::string &s, TObject *obj);
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;
    virtual int IndexOf(const std::string &s) const; // without regard to case
    virtual int Add(const std::string &s);
    // One change: a list that watches its lines hears of the line and its object together.
    virtual int AddObject(const std::string &s, TObject *obj);
    void AddStrings(const TStrings &other);
    int IndexOfName(const std::string &name) const;
    int IndexOfObject(TObject *obj) const;
    std::string GetName(int index) const;
    std::string GetValueFromIndex(int index) const;
    std::string GetValue(const std::string &name) const;              // "" when absent
    void SetValue(const std::string &name, const std::string &value); // "" deletes the line
    std::string GetText() const;
    void SetText(const std::string &text);
    std::string GetCommaText() const;
    void SetCommaText(const std::string &text);
    void BeginUpdate();
    void EndUpdate();
    // Runs change as one update (OnChange once, at the end) and ends the update also when change
    // raises. Not a scope guard: ending an update runs handlers, which may raise in turn.
    template <typename F> void Updating(F &&change) {
        BeginUpdate();
        try {
            change();
        } catch (...) {
            EndUpdate();
            throw;
        }
        EndUpdate();
    }
    void Assign(TPersistent *Source) override;
    void LoadFromStream(class TStream &stream);
    void SaveToStream(class TStream &stream) const;
    void LoadFromFile(const std::string &fileName);
    void SaveToFile(const std::string &fileName) const;
    bool Equals(const TStrings &other) const;
    std::string operator[](int index) const { return Get(index); }

    std::function<void(TObject *Sender)> OnChange;
    std::function<void(TObject *Sender)> OnChanging;

protected:
    virtual void SetUpdateState(bool /*updating*/) {}
    int UpdateCount() const { return FUpdateCount; }

private:
    int FUpdateCount = 0;
};

enum class TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList : public TStrings {
public:
    TStringList() = default;
    ~TStringList() override;
    int Count() const override { return static_cast<int>(FItems.size()); }
    std::string Get(int index) const override;
    void Put(int index, const std::string &s) override;
    TObject *GetObject(int index) const override;
    void PutObject(int index, TObject *obj) override;
    void Insert(int index, const std::string &s) override;
    void InsertObject(int index, const std::string &s, TObject *obj) override;
    void Delete(int index) override;
    void Clear() override;
    int Add(const std::string &s) override;
    int AddObject(const std::string &s, TObject *obj) override;
    int IndexOf(const std::string &s) const override;
    bool Find(const std::string &s, int &index) const; // on a sorted list
    void Sort();
    void CustomSort(const std::function<int(TStringList *, int, int)> &compare);
    void Exchange(int a, int b);
    bool GetSorted() const { return FSorted; }
    void SetSorted(bool value);
    TDuplicates GetDuplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates d) { FDuplicates = d; }
    bool GetCaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool value) { FCaseSensitive = value; }
    // When set, the list deletes the objects it holds.
    bool GetOwnsObjects() const { return FOwnsObjects; }
    void SetOwnsObjects(bool value) { FOwnsObjects = value; }

protected:
    void SetUpdateState(bool updating) override;
    void Changed();
    void Changing();

private:
    struct Item {
        std::string S;
        TObject *Obj = nullptr;
    };
    void CheckIndex(int index, bool allowEnd = false) const;
    int Compare(const std::string &a, const std::string &b) const;
    std::vector<Item> FItems;
    bool FSorted = false;
    bool FCaseSensitive = false;
    bool FOwnsObjects = false;
    TDuplicates FDuplicates = TDuplicates::dupIgnore;
    bool FChangedInUpdate = false; // a change happened since BeginUpdate: EndUpdate fires OnChange
};

// Byte streams.
enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream : public TObject {
public:
    virtual int64_t Read(void *buffer, int64_t count) = 0;
    virtual int64_t Write(const void *buffer, int64_t count) = 0;
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
    // Raise EReadError "Stream read error" on a short read, EWriteError on a short write.
    void ReadBuffer(void *buffer, int64_t count);
    void WriteBuffer(const void *buffer, int64_t count);
    int64_t GetPosition() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(int64_t pos) { Seek(pos, TSeekOrigin::soBeginning); }
    virtual int64_t GetSize();
    virtual void SetSize(int64_t newSize);
    // Copies count bytes from source's position (count 0: the whole source from its start).
    int64_t CopyFrom(TStream &source, int64_t count);
    // Helpers for binary formats (little-endian).
    template <typename T> T ReadValue() {
        T v{};
        ReadBuffer(&v, sizeof v);
        return v;
    }
    template <typename T> void WriteValue(const T &v) { WriteBuffer(&v, sizeof v); }
    std::string ReadBytes(int64_t count);
    void WriteBytes(std::string_view bytes);
};

class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::string data) : FData(std::move(data)) {}
    int64_t Read(void *buffer, int64_t count) override;
    int64_t Write(const void *buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t GetSize() override { return static_cast<int64_t>(FData.size()); }
    void SetSize(int64_t newSize) override;
    void Clear();
    const char *Memory() const { return FData.data(); }
    char *Memory() { return FData.data(); }
    const std::string &Data() const { return FData; }
    void LoadFromStream(TStream &stream);
    void SaveToStream(TStream &stream) const;
    void LoadFromFile(const std::string &fileName);
    void SaveToFile(const std::string &fileName) const;

private:
    std::string FData;
    int64_t FPosition = 0;
};

// A memory stream that starts from a given text and hands its bytes back as one.
class TStringStream : public TMemoryStream {
public:
    explicit TStringStream(std::string data = {}) : TMemoryStream(std::move(data)) {}
    const std::string &DataString() const { return Data(); }
};

enum class TFileMode { fmCreate, fmOpenRead, fmOpenWrite, fmOpenReadWrite };

class TFileStream : public TStream {
public:
    // Raises EFCreateError "Cannot create file \"name\"" / EFOpenError "Cannot open file \"name\"".
    TFileStream(const std::string &fileName, TFileMode mode);
    ~TFileStream() override;
    int64_t Read(void *buffer, int64_t count) override;
    int64_t Write(const void *buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t newSize) override;
    const std::string &FileName() const { return FFileName; }
    int Handle() const { return FHandle; }

private:
    std::string FFileName;
    int FHandle = -1;
};

} // namespace kp
