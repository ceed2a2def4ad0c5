// The class registry and published-property access. Classes are kept by type and by upper-cased
// name; an object's class is its exact registered type or, for an unregistered type, the most
// derived registered class it is an instance of (cached per dynamic type). The registry is built
// on first use and already holds TObject, TPersistent and TComponent.
#include "TypInfo.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>

namespace kp {

namespace {

// Lock guards every container here. Classes owns the infos through unique_ptr, so the raw pointers
// in the maps and in each Parent field stay valid when the vector grows. Nothing removes a class
// once it is added, which lets lookups hand out pointers that are used after the lock is released.
struct Registry {
    std::mutex Lock;
    // Signalled whenever a pending registration ends, whether the class was published or dropped,
    // so a waiter has to look at the maps again.
    std::condition_variable Published;
    std::vector<std::unique_ptr<TClassInfo>> Classes;
    // Classes being registered, with the thread registering each, and their upper-cased names.
    std::unordered_map<std::type_index, std::thread::id> Pending;
    // Reserves a name from the start of a registration, so two types being registered at once
    // cannot both claim it.
    std::set<std::string> PendingNames;
    std::unordered_map<std::type_index, TClassInfo *> ByType;
    std::map<std::string, TClassInfo *> ByName; // upper-cased
    // A null value is a valid cache entry: it records that no registered class matched that type.
    std::unordered_map<std::type_index, const TClassInfo *> Nearest;
    std::unordered_map<std::type_index, std::unique_ptr<TEnumInfo>> Enums;
    std::map<std::string, std::vector<std::pair<std::string, int64_t>>> Idents; // by upper-cased type name

    // Runs while the static in TheRegistry is still being initialised, so nothing here may call
    // TheRegistry again. That is why the root classes use NewInfo, Add and the raw-pointer builder
    // instead of RegisterClass. No lock is needed, as no other thread can reach the object yet.
    Registry() {
        const TClassInfo *object =
            Add(NewInfo("TObject", typeid(TObject), nullptr, [](const TObject *) { return true; }));
        const TClassInfo *persistent =
            Add(NewInfo("TPersistent", typeid(TPersistent), object,
                        [](const TObject *o) { return dynamic_cast<const TPersistent *>(o) != nullptr; }));
        auto component = NewInfo("TComponent", typeid(TComponent), persistent, [](const TObject *o) {
            return dynamic_cast<const TComponent *>(o) != nullptr;
        });
        // The builder writes through a raw pointer, so it must finish before the move into Add
        // below leaves component null.
        TClassBuilder<TComponent>(component.get())
            .String("Name", &TComponent::GetName, &TComponent::SetName)
            .Int("Tag", &TComponent::GetTag, &TComponent::SetTag, 0);
        Add(std::move(component));
    }

    static std::unique_ptr<TClassInfo> NewInfo(std::string_view name, std::type_index type,
                                               const TClassInfo *parent,
                                               std::function<bool(const TObject *)> isInstance) {
        auto info = std::make_unique<TClassInfo>();
        info->Name = std::string(name);
        info->Type = type;
        info->Parent = parent;
        // The depth is fixed here and never recomputed: TObject gets 0, TPersistent 1 and
        // TComponent 2. GetClassInfo relies on it to choose the most derived match.
        info->Depth = parent ? parent->Depth + 1 : 0;
        info->IsInstance = std::move(isInstance);
        return info;
    }

    // Makes a complete class visible; the lock is held.
    const TClassInfo *Add(std::unique_ptr<TClassInfo> info) {
        // Taken before the move, which leaves info null; the maps need the pointer afterwards.
        TClassInfo *raw = info.get();
        Classes.push_back(std::move(info));
        ByType[raw->Type] = raw;
        ByName[UpperCase(raw->Name)] = raw;
        Nearest.clear(); // a new class may be nearer for types already looked up
        return raw;
    }

    // Ends a registration, publishing the class or dropping it; the lock is not held.
    void Finish(std::unique_ptr<TClassInfo> info, bool publish) {
        {
            std::lock_guard guard(Lock);
            // Both reservations go even when the class is dropped, so the same type or name can be
            // registered again later. They are erased before Add because info is moved from there.
            Pending.erase(info->Type);
            PendingNames.erase(UpperCase(info->Name));
            if (publish)
                Add(std::move(info));
        }
        // Notifies after the inner block has released the lock, so a woken thread can take it at
        // once.
        Published.notify_all();
    }
};

Registry &TheRegistry() {
    // Initialised by the first caller and exactly once, even when several threads arrive together.
    static Registry registry;
    return registry;
}

bool IsIntegerKind(TTypeKind k) {
    return k == TTypeKind::tkInteger || k == TTypeKind::tkChar || k == TTypeKind::tkWChar;
}

[[noreturn]] void BadValue(const TPropInfo &prop, std::string_view text) {
    throw EConvertError("Invalid value \"" + std::string(text) + "\" for property " + prop.Name);
}

// Accepts only a complete decimal number: "12a" fails because parsing stops before the end, and a
// number too large for int64 fails through ec. The error quotes the text as given, untrimmed.
int64_t ParseInteger(const TPropInfo &prop, std::string_view text) {
    const std::string t = Trim(text);
    // Keeps the trimmed characters alive, as s is only a view into t.
    std::string_view s = t;
    // from_chars accepts a leading minus but not a plus, so "+5" is parsed as "5".
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    int64_t value = 0;
    const char *end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, value);
    if (s.empty() || ec != std::errc() || ptr != end)
        BadValue(prop, text);
    return value;
}

void CheckWritable(const TPropInfo &prop) {
    if (!prop.Set)
        throw EPropertyError("Property " + prop.Name + " is read-only");
}

// A null obj has no class and therefore no properties, so it also ends in the unknown-property
// error. The reference points into the class's own property list and stays valid.
const TPropInfo &RequireProp(TObject *obj, std::string_view name) {
    const TPropInfo *prop = GetPropInfo(obj, name);
    if (!prop)
        throw EPropertyError("Unknown property: \"" + std::string(name) + "\"");
    return *prop;
}

} // namespace

namespace typinfo_detail {

TPendingClass::TPendingClass(std::unique_ptr<TClassInfo> info)
    : FInfo(std::move(info)), FExceptions(std::uncaught_exceptions()) {}

TPendingClass::~TPendingClass() {
    // More exceptions in flight than at the start means this destructor runs because the
    // registration raised, so the class is dropped. Comparing with the saved count, rather than
    // with zero, still publishes a class that was registered while some earlier exception was
    // already unwinding.
    TheRegistry().Finish(std::move(FInfo), std::uncaught_exceptions() <= FExceptions);
}

std::shared_ptr<TPendingClass> BeginClass(std::string_view name, std::type_index type, std::type_index parent,
                                          std::function<bool(const TObject *)> isInstance) {
    Registry &r = TheRegistry();
    std::unique_lock lock(r.Lock);
    // Another thread registering the same class is waited for, so this call returns with the class
    // complete; the same thread registering it again from inside its registration is ignored.
    while (true) {
        // A null result gives the caller a builder that ignores its calls. The test is repeated
        // after each wait, since the other thread may have published the class meanwhile.
        if (r.ByType.count(type))
            return nullptr;
        const auto pending = r.Pending.find(type);
        if (pending == r.Pending.end())
            break;
        // Waiting here would block forever, because only this thread can finish the registration.
        if (pending->second == std::this_thread::get_id())
            return nullptr;
        // The wait releases the lock, so the iterator may be stale afterwards and the loop
        // searches again. If the other registration was dropped, the type is in neither map and
        // this thread goes on to register it.
        r.Published.wait(lock);
    }
    const std::string key = UpperCase(name);
    // Names are compared upper-cased, so "TFoo" and "TFOO" collide even when they belong to
    // different types.
    if (r.ByName.count(key) || r.PendingNames.count(key))
        throw EFilerError("A class named " + std::string(name) + " already exists");
    // Only published classes are found here. An ancestor whose builder is still held, for example
    // in a named variable, counts as not registered.
    const auto ancestor = r.ByType.find(parent);
    if (ancestor == r.ByType.end())
        throw EFilerError("Cannot register " + std::string(name) + ": its ancestor class is not registered");
    // From here the type and name stay reserved until the TPendingClass destructor calls Finish.
    // Finish takes the same lock, so the object must not be destroyed while this function holds
    // it.
    r.Pending[type] = std::this_thread::get_id();
    r.PendingNames.insert(key);
    return std::make_shared<TPendingClass>(
        Registry::NewInfo(name, type, ancestor->second, std::move(isInstance)));
}

const TEnumInfo &RegisterEnumInfo(std::type_index type, std::string_view name,
                                  std::vector<std::string> names) {
    Registry &r = TheRegistry();
    std::lock_guard guard(r.Lock);
    // The first registration of an enumeration wins; later names for the same type are ignored.
    // The unique_ptr keeps the returned reference valid when the map rehashes.
    auto &slot = r.Enums[type];
    if (!slot)
        slot = std::make_unique<TEnumInfo>(TEnumInfo{std::string(name), std::move(names)});
    return *slot;
}

const TEnumInfo *FindEnumInfo(std::type_index type) {
    Registry &r = TheRegistry();
    std::lock_guard guard(r.Lock);
    const auto it = r.Enums.find(type);
    return it == r.Enums.end() ? nullptr : it->second.get();
}

void RaiseRange(const std::string &prop, int64_t value) {
    throw EConvertError("Value " + IntToStr(value) + " out of range for property " + prop);
}

void RaiseFloatRange(const std::string &prop, double value) {
    throw EConvertError("Value " + FloatToStr(value) + " out of range for property " + prop);
}

// obj must not be null, since its class name goes into the message.
void RaiseBadObject(const std::string &prop, const TObject *obj) {
    throw EConvertError("Cannot assign a " + obj->ClassName() + " to property " + prop);
}

void RaiseNoEnum(const std::string &prop) {
    throw EPropertyError("Property " + prop + ": its enumeration type is not registered");
}

void RaiseHandlerType(const std::string &event, const std::string &handler) {
    throw EPropertyError("Handler " + handler + " does not fit the event " + event);
}

void RaiseWrongClass(const std::type_info &type) {
    // Takes the registry lock, so this must not be called with it held. A class that is
    // unregistered or still pending is shown by its type_info name, whose form depends on the
    // compiler.
    const TClassInfo *info = FindClassInfo(type);
    throw EPropertyError(std::string("Object is not an instance of ") + (info ? info->Name : type.name()));
}

} // namespace typinfo_detail

void RegisterIntegerIdents(std::string_view typeName,
                           const std::vector<std::pair<std::string, int64_t>> &idents) {
    Registry &r = TheRegistry();
    std::lock_guard guard(r.Lock);
    auto &list = r.Idents[UpperCase(typeName)];
    // Appends without looking for duplicates. Lookups take the first match, so when a value has
    // two names the one registered earlier is reported.
    list.insert(list.end(), idents.begin(), idents.end());
}

namespace {

using TIdent = std::pair<std::string, int64_t>;

// The first of a type's named values that match accepts, copied out while the lock is held.
template <typename Match> std::optional<TIdent> FindIdent(std::string_view typeName, Match match) {
    // match runs under the lock, so it must not call back into the registry. The entry is returned
    // by value because a later registration may reallocate the list.
    Registry &r = TheRegistry();
    std::lock_guard guard(r.Lock);
    const auto it = r.Idents.find(UpperCase(typeName));
    if (it == r.Idents.end())
        return std::nullopt;
    for (const TIdent &entry : it->second)
        if (match(entry))
            return entry;
    return std::nullopt;
}

} // namespace

bool IntegerToIdent(std::string_view typeName, int64_t value, std::string &ident) {
    const auto found = FindIdent(typeName, [&](const TIdent &e) { return e.second == value; });
    // ident keeps its old content when the value has no name.
    if (found)
        ident = found->first;
    return found.has_value();
}

bool IdentToInteger(std::string_view typeName, std::string_view ident, int64_t &value) {
    const auto found = FindIdent(typeName, [&](const TIdent &e) { return SameText(e.first, ident); });
    if (found)
        value = found->second;
    return found.has_value();
}

bool TClassInfo::InheritsFrom(std::string_view className) const {
    for (const TClassInfo *c = this; c; c = c->Parent)
        if (SameText(c->Name, className))
            return true;
    return false;
}

// Comparing pointers is enough because each class has one info. A class inherits from itself, and
// a null other gives false.
bool TClassInfo::InheritsFrom(const TClassInfo *other) const {
    for (const TClassInfo *c = this; c; c = c->Parent)
        if (c == other)
            return true;
    return false;
}

// Does not see a class still being registered. The pointer can be used without the lock, since
// published infos are neither changed nor removed.
const TClassInfo *FindClassInfo(std::string_view className) {
    Registry &r = TheRegistry();
    std::lock_guard guard(r.Lock);
    const auto it = r.ByName.find(UpperCase(className));
    return it == r.ByName.end() ? nullptr : it->second;
}

const TClassInfo *FindClassInfo(const std::type_info &type) {
    Registry &r = TheRegistry();
    std::lock_guard guard(r.Lock);
    const auto it = r.ByType.find(type);
    return it == r.ByType.end() ? nullptr : it->second;
}

const TClassInfo *GetClassInfo(const TObject *obj) {
    if (!obj)
        return nullptr;
    Registry &r = TheRegistry();
    // Yields the dynamic type, not TObject, because the class is polymorphic.
    const std::type_index type = typeid(*obj);
    std::lock_guard guard(r.Lock);
    if (auto it = r.Nearest.find(type); it != r.Nearest.end())
        return it->second;
    const TClassInfo *best = nullptr;
    if (auto it = r.ByType.find(type); it != r.ByType.end()) {
        best = it->second;
    } else {
        // The depth test comes first, so the dynamic_cast is made only for classes that could
        // improve the result. For an unregistered type derived from a depth 3 component class,
        // TObject, TPersistent and TComponent match at 0, 1 and 2, and the depth 3 class replaces
        // them. Equal depths keep the class registered earlier.
        for (const auto &c : r.Classes)
            if ((!best || c->Depth > best->Depth) && c->IsInstance(obj))
                best = c.get();
    }
    // The result depends only on the dynamic type, so it holds for every object of that type until
    // Add clears the cache.
    r.Nearest[type] = best;
    return best;
}

const TClassInfo &GetClass(std::string_view className) {
    const TClassInfo *info = FindClassInfo(className);
    if (!info)
        throw EClassNotFound("Class " + std::string(className) + " not found");
    return *info;
}

TComponent *CreateComponent(std::string_view className, TComponent *AOwner) {
    const TClassInfo &info = GetClass(className);
    // Factory is empty unless the registration called Factory(), so the built-in TComponent cannot
    // be created by name either.
    if (!info.Factory)
        throw EComponentError("Cannot create an instance of " + info.Name);
    return info.Factory(AOwner);
}

// Returns a snapshot in order of publication. A parent precedes its descendants, because it must
// be published before they can begin.
std::vector<const TClassInfo *> RegisteredClasses() {
    Registry &r = TheRegistry();
    std::lock_guard guard(r.Lock);
    std::vector<const TClassInfo *> result;
    for (const auto &c : r.Classes)
        result.push_back(c.get());
    return result;
}

std::vector<const TPropInfo *> GetPropList(const TClassInfo *info) {
    std::vector<const TClassInfo *> chain;
    for (const TClassInfo *c = info; c; c = c->Parent)
        chain.push_back(c);
    std::vector<const TPropInfo *> result;
    // The chain was collected from the class upwards, so it is walked backwards to start at the
    // root. If an ancestor publishes Name and Tag and a descendant publishes Tag again and adds
    // Caption, the result is Name, the descendant's Tag, Caption.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        for (const TPropInfo &p : (*it)->Properties) {
            auto same = std::find_if(result.begin(), result.end(),
                                     [&](const TPropInfo *q) { return SameText(q->Name, p.Name); });
            if (same != result.end())
                *same = &p;
            else
                result.push_back(&p);
        }
    }
    return result;
}

std::vector<const TPropInfo *> GetPropList(const TObject *obj) {
    return GetPropList(GetClassInfo(obj));
}

// Searches from the class itself upwards, so a property published again by a descendant hides the
// ancestor's.
const TPropInfo *GetPropInfo(const TClassInfo *info, std::string_view name) {
    for (const TClassInfo *c = info; c; c = c->Parent)
        for (const TPropInfo &p : c->Properties)
            if (SameText(p.Name, name))
                return &p;
    return nullptr;
}

const TPropInfo *GetPropInfo(const TObject *obj, std::string_view name) {
    return GetPropInfo(GetClassInfo(obj), name);
}

const TClassInfo *GetPropClass(const TPropInfo &prop) {
    return prop.ObjectType ? FindClassInfo(*prop.ObjectType) : nullptr;
}

bool IsStoredProp(const TPropInfo &prop, TObject *obj) {
    return !prop.Stored || prop.Stored(obj);
}

bool IsDefaultPropValue(const TPropInfo &prop, TObject *obj) {
    switch (prop.Kind) {
    case TTypeKind::tkClass:
        // A sub-object is never a default, while a reference is one when it points to nothing.
        return prop.IsReference && prop.GetObject(obj) == nullptr;
    case TTypeKind::tkMethod:
        return !prop.IsAssigned || !prop.IsAssigned(obj);
    case TTypeKind::tkVariant:
        return prop.Get(obj).IsEmpty();
    case TTypeKind::tkFloat: {
        // -0.0 is no default 0: left out, it would come back without its sign.
        const double value = prop.Get(obj).AsDouble();
        const double def = prop.DefaultValue.AsDouble();
        // A NaN equals nothing, itself included, so it never counts as the default.
        return prop.HasDefault && value == def && std::signbit(value) == std::signbit(def);
    }
    case TTypeKind::tkString:
    case TTypeKind::tkLString:
    case TTypeKind::tkWString:
        return prop.HasDefault && prop.Get(obj).AsString() == prop.DefaultValue.AsString();
    case TTypeKind::tkUnknown:
        return false;
    default:
        // Integers, characters, enumerations, sets and int64 compare with Default, not
        // DefaultValue. Without a default the getter is not called.
        return prop.HasDefault && prop.Get(obj).AsInt64() == prop.Default;
    }
}

std::string EnumName(const TPropInfo &prop, int64_t ordinal) {
    // The sign is tested before the cast, since a negative ordinal would become a huge unsigned
    // index. With the names False and True, 1 gives "True" and 7 gives "7".
    if (ordinal >= 0 && static_cast<uint64_t>(ordinal) < prop.EnumNames.size())
        return prop.EnumNames[static_cast<size_t>(ordinal)];
    return IntToStr(ordinal);
}

int64_t EnumValue(const TPropInfo &prop, std::string_view name) {
    const std::string key = Trim(name);
    for (size_t i = 0; i < prop.EnumNames.size(); ++i)
        if (SameText(prop.EnumNames[i], key))
            return static_cast<int64_t>(i);
    // BadValue does not return, so no return statement is needed after it.
    BadValue(prop, name);
}

std::string SetToString(const TPropInfo &prop, int64_t bits) {
    std::string result;
    // The limit of 64 keeps the shift within the width of the type. With the names a, b and c,
    // bits 5 give "a,c"; a bit without a name adds nothing.
    for (size_t i = 0; i < prop.EnumNames.size() && i < 64; ++i) {
        if (!(static_cast<uint64_t>(bits) & (uint64_t(1) << i)))
            continue;
        if (!result.empty())
            result += ',';
        result += prop.EnumNames[i];
    }
    return result;
}

int64_t StringToSet(const TPropInfo &prop, std::string_view text) {
    std::string s = Trim(text);
    if (!s.empty() && s.front() == '[') {
        // A lone "[" is rejected here, so at least two characters remain and size() - 2 below
        // cannot wrap. "[]" becomes an empty text, which is the empty set.
        if (s.back() != ']')
            BadValue(prop, text);
        s = Trim(std::string_view(s).substr(1, s.size() - 2));
    }
    uint64_t bits = 0;
    if (s.empty())
        return 0;
    size_t start = 0;
    while (true) {
        const size_t comma = s.find(',', start);
        // Without a further comma the count is huge and substr cuts it to the end of the text. For
        // "a, c" with the names a, b and c, the items are "a" and "c", which set bits 0 and 2 and
        // give 5.
        const std::string item = Trim(std::string_view(s).substr(start, comma - start));
        // Rejects a doubled or trailing comma, as in "a,,b" or "a,".
        if (item.empty())
            BadValue(prop, text);
        const int64_t v = EnumValue(prop, item);
        // Shifting a 64-bit value by 64 or more is undefined, so names beyond the 64th cannot be
        // set elements.
        if (v >= 64)
            BadValue(prop, text);
        bits |= uint64_t(1) << v;
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return static_cast<int64_t>(bits);
}

TVariant GetPropValue(TObject *obj, const TPropInfo &prop) {
    switch (prop.Kind) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkChar:
    case TTypeKind::tkWChar: {
        const int64_t v = prop.Get(obj).AsInt64();
        // Values that fit 32 bits are returned as int and others as int64: 3000000000 exceeds
        // 2147483647 and stays int64. A tkInt64 property is returned as its getter gives it.
        if (v >= INT32_MIN && v <= INT32_MAX)
            return TVariant(static_cast<int>(v));
        return TVariant(v);
    }
    case TTypeKind::tkEnumeration:
        return TVariant(EnumName(prop, prop.Get(obj).AsInt64()));
    case TTypeKind::tkSet:
        return TVariant(SetToString(prop, prop.Get(obj).AsInt64()));
    case TTypeKind::tkFloat:
    case TTypeKind::tkString:
    case TTypeKind::tkLString:
    case TTypeKind::tkWString:
    case TTypeKind::tkVariant:
    case TTypeKind::tkInt64:
        return prop.Get(obj);
    case TTypeKind::tkMethod:
        return TVariant(prop.TypeName);
    default:
        return TVariant();
    }
}

namespace {

// The raw value a property's setter takes, converted from what a caller gives.
TVariant RawFromValue(const TPropInfo &prop, const TVariant &value) {
    switch (prop.Kind) {
    case TTypeKind::tkEnumeration:
        if (value.VarType() == TVarType::varBoolean)
            return TVariant(int64_t(value.AsBoolean() ? 1 : 0));
        // Numbers skip the name lookup; the setter made by the class builder checks their range.
        // The same holds for set bits below.
        if (value.IsOrdinal())
            return TVariant(value.AsInt64());
        return TVariant(EnumValue(prop, value.AsString()));
    case TTypeKind::tkSet:
        if (value.IsOrdinal())
            return TVariant(value.AsInt64());
        return TVariant(StringToSet(prop, value.AsString()));
    case TTypeKind::tkFloat:
        return TVariant(value.AsDouble());
    case TTypeKind::tkVariant:
        return value;
    default:
        if (IsIntegerKind(prop.Kind) || prop.Kind == TTypeKind::tkInt64)
            return TVariant(value.AsInt64());
        // Only the string kinds get this far, because callers reject class, method and unknown
        // kinds through IsValueKind.
        return TVariant(value.AsString());
    }
}

bool IsValueKind(TTypeKind k) {
    return k != TTypeKind::tkClass && k != TTypeKind::tkMethod && k != TTypeKind::tkUnknown;
}

// Text as the variant SetPropValue takes: numbers parsed without the locale, integer idents
// resolved; the other kinds read the text themselves.
TVariant ValueFromText(const TPropInfo &prop, const std::string &text) {
    if (IsIntegerKind(prop.Kind) || prop.Kind == TTypeKind::tkInt64) {
        int64_t v = 0;
        // Names are tried before digits, in the list registered for the property's TypeName, so
        // TypeName decides which names are understood.
        if (!IdentToInteger(prop.TypeName, Trim(text), v))
            v = ParseInteger(prop, text);
        return TVariant(v);
    }
    if (prop.Kind == TTypeKind::tkFloat) {
        double v = 0;
        if (!TryStrToFloat(Trim(text), v))
            BadValue(prop, text);
        return TVariant(v);
    }
    return TVariant(text);
}

} // namespace

void SetPropValue(TObject *obj, const TPropInfo &prop, const TVariant &value) {
    // The kind is tested before writability: events and class properties have no Set either, and
    // would otherwise be reported as read-only.
    if (!IsValueKind(prop.Kind))
        throw EPropertyError("Property " + prop.Name + " cannot be set from a value");
    CheckWritable(prop);
    prop.Set(obj, RawFromValue(prop, value));
}

std::string GetPropText(TObject *obj, const TPropInfo &prop) {
    // Integer names are not applied here, so a colour property reads as its number even when that
    // value has a name.
    return VarToStr(GetPropValue(obj, prop));
}

void SetPropText(TObject *obj, const TPropInfo &prop, const std::string &text) {
    if (!IsValueKind(prop.Kind))
        throw EPropertyError("Property " + prop.Name + " cannot be set from a text");
    CheckWritable(prop);
    // The text is converted in two steps. For an integer property " +42 " becomes 42 in
    // ValueFromText and RawFromValue passes it on; for a Boolean one "true" stays text until
    // RawFromValue looks up its name and gets 1. A failed conversion raises before the setter
    // runs, leaving the object unchanged.
    prop.Set(obj, RawFromValue(prop, ValueFromText(prop, text)));
}

TVariant GetPropValue(TObject *obj, std::string_view name) {
    return GetPropValue(obj, RequireProp(obj, name));
}

void SetPropValue(TObject *obj, std::string_view name, const TVariant &value) {
    SetPropValue(obj, RequireProp(obj, name), value);
}

std::string GetPropText(TObject *obj, std::string_view name) {
    return GetPropText(obj, RequireProp(obj, name));
}

void SetPropText(TObject *obj, std::string_view name, const std::string &text) {
    // The lookup uses obj's registered class, so for an unregistered type it finds the properties
    // of its nearest registered ancestor.
    SetPropText(obj, RequireProp(obj, name), text);
}

} // namespace kp
