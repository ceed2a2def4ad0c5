// Runtime type information: the registry of classes (name, parent, factory) and each class's
// published properties, looked up without regard to case. The expression evaluator, the form
// files and the design-time property editors read and write properties only through here.
//
// Each unit registers its classes with one explicit function that runs its body once (a function-
// local static makes it idempotent and thread-safe) and first registers the units it builds on:
//
//     void RegisterKPLabelClasses()
//     {
//         static const bool done = [] {
//             RegisterKPControlClasses(); // TKPCustomLabel's ancestors come first
//             RegisterEnum<TKPTextAlignment>("TKPTextAlignment",
//                                            {"taLeftJustify", "taRightJustify", "taCenter"});
//             RegisterClass<TKPCustomLabel, TKPCustomControl>("TKPCustomLabel");
//             RegisterClass<TKPLabel, TKPCustomLabel>("TKPLabel")
//                 .Factory()
//                 .String("Caption", &TKPLabel::GetCaption, &TKPLabel::SetCaption)
//                 .Stored(&TKPLabel::IsCaptionStored)
//                 .Enum("Alignment", &TKPLabel::GetAlignment, &TKPLabel::SetAlignment,
//                       TKPTextAlignment::taLeftJustify)
//                 .Bool("AutoSize", &TKPLabel::GetAutoSize, &TKPLabel::SetAutoSize, true)
//                 .Int("Color", &TKPLabel::GetColor, &TKPLabel::SetColor, clWhite)
//                 .TypeName("TColor")
//                 .Object("Font", &TKPLabel::GetFont, &TKPLabel::SetFont) // sub-object
//                 .Object("DataSource", &TKPLabel::GetDataSource, &TKPLabel::SetDataSource) // reference
//                 .Event("BeforePrint", "TKPBeforeTextEvent", &TKPLabel::BeforePrint);
//             return true;
//         }();
//         (void)done;
//     }
//
// Getters and setters are member function pointers or callables taking T*; the property's kind
// follows from the getter's type and is checked at compile time. A setter of nullptr makes the
// property read-only. Defaults: ordinal kinds (Int, Bool, Enum, Set) without a default are always
// written to form files; Float, Int64 and String default to 0 and "" unless given, and NoDefault()
// makes any property always written. Modifiers (Stored, TypeName, NoDefault) apply to the property
// added last. Calling RegisterClass again for a registered class gives a builder that ignores its
// calls, so registration may safely run more than once. A class becomes visible to lookups (by
// name, by type, through objects, in RegisteredClasses) only when the last copy of its builder is
// gone, complete with its properties; another thread registering it meanwhile waits for that, and
// a registration that raises leaves no class behind. Published classes never change, so reading
// their properties needs no lock. An object property whose class derives
// from TComponent is a reference (saved as the component's name); other object properties are
// persistent sub-objects (saved as dotted names, TStrings as a list of strings).
#pragma once

#include "Classes.h"
#include "Variants.h"

#include <any>
#include <cmath>
#include <concepts>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

namespace kp {

enum class TTypeKind {
    tkUnknown,
    tkInteger,
    tkChar,
    tkEnumeration,
    tkFloat,
    tkString,
    tkSet,
    tkClass,
    tkMethod,
    tkWChar,
    tkLString,
    tkWString,
    tkVariant,
    tkInt64
};

// One published property. Raw values travel as variants: ordinal kinds (integer, char,
// enumeration, boolean) as their integer ordinal, sets as their bits (int64), floats as double,
// strings as text, variants as they are, int64 as int64. Class properties use GetObject/SetObject;
// method (event) properties tell whether they are assigned and, over a std::function member, the
// handler's name and how to assign one.
struct TPropInfo {
    std::string Name;
    TTypeKind Kind = TTypeKind::tkUnknown;
    std::string TypeName;               // "Integer", "Boolean", "TColor", "TNotifyEvent", a class name
    std::vector<std::string> EnumNames; // enumeration values, or a set's element names
    std::function<TVariant(TObject *)> Get;
    std::function<void(TObject *, const TVariant &)> Set;
    std::function<TObject *(TObject *)> GetObject;
    std::function<void(TObject *, TObject *)> SetObject;
    // Method (event) properties: whether a handler is assigned; for an event over a std::function
    // member also its type, the name the assigned handler carries ("" for none) and the
    // assignment of a handler resolved by name (raises EPropertyError for a callable of another
    // type).
    std::function<bool(TObject *)> IsAssigned;
    const std::type_info *HandlerType = nullptr;
    std::function<std::string(TObject *)> GetHandlerName;
    std::function<void(TObject *, const std::string &HandlerName, const std::any &Handler)> SetHandler;
    bool HasDefault = false;
    int64_t Default = 0;                   // ordinal, set and int64 defaults
    TVariant DefaultValue;                 // float and string defaults
    std::function<bool(TObject *)> Stored; // empty: always stored
    // Class properties: the declared class, and whether the value is a reference to a component
    // (saved by name) rather than a sub-object the owner keeps.
    const std::type_info *ObjectType = nullptr;
    bool IsReference = false;
    std::function<bool(const TObject *)> AcceptsObject; // the value may be this object
    bool IsReadOnly() const { return !Set && !SetObject; }
};

struct TClassInfo {
    std::string Name;
    const TClassInfo *Parent = nullptr;
    std::type_index Type = typeid(void);
    std::function<TComponent *(TComponent *AOwner)> Factory; // components only; Create<T>(AOwner)
    std::vector<TPropInfo> Properties;                       // this class's own published properties
    std::function<bool(const TObject *)> IsInstance;         // obj is this class or derives from it
    int Depth = 0;                                           // number of registered ancestors
    bool InheritsFrom(std::string_view className) const;
    bool InheritsFrom(const TClassInfo *other) const;
};

// An enumeration's type name and value names (value i has name Names[i]).
struct TEnumInfo {
    std::string Name;
    std::vector<std::string> Names;
};

// Class registry.
const TClassInfo *FindClassInfo(std::string_view className); // case-insensitive
const TClassInfo *FindClassInfo(const std::type_info &type);
const TClassInfo *GetClassInfo(const TObject *obj); // nearest registered class of obj's dynamic type
// Raises EClassNotFound "Class TFoo not found".
const TClassInfo &GetClass(std::string_view className);
// Creates a component of a registered class; raises EClassNotFound for an unknown class and
// EComponentError when the class has no factory.
TComponent *CreateComponent(std::string_view className, TComponent *AOwner);
std::vector<const TClassInfo *> RegisteredClasses();

// Published properties of obj's class and its ancestors (ancestors first; a property a descendant
// publishes again replaces the ancestor's in place).
std::vector<const TPropInfo *> GetPropList(const TObject *obj);
std::vector<const TPropInfo *> GetPropList(const TClassInfo *info);
const TPropInfo *GetPropInfo(const TObject *obj, std::string_view name);
const TPropInfo *GetPropInfo(const TClassInfo *info, std::string_view name);
// The registered class of a class property's declared type (nullptr when not registered).
const TClassInfo *GetPropClass(const TPropInfo &prop);

// Form files write a property when it is stored and differs from its default.
bool IsStoredProp(const TPropInfo &prop, TObject *obj);
bool IsDefaultPropValue(const TPropInfo &prop, TObject *obj);

// Values by name. Enumerations read as their value's name, sets as "a,b" (no brackets), floats as
// double, int64 as int64, events as their type's name, class properties as nothing; writing
// accepts the same forms. Raise EPropertyError "Unknown property: \"Name\"" for a missing
// property and EConvertError for a bad value.
TVariant GetPropValue(TObject *obj, std::string_view name);
void SetPropValue(TObject *obj, std::string_view name, const TVariant &value);
std::string GetPropText(TObject *obj, std::string_view name);
void SetPropText(TObject *obj, std::string_view name, const std::string &text);
// The same on a property already looked up.
TVariant GetPropValue(TObject *obj, const TPropInfo &prop);
void SetPropValue(TObject *obj, const TPropInfo &prop, const TVariant &value);
std::string GetPropText(TObject *obj, const TPropInfo &prop);
void SetPropText(TObject *obj, const TPropInfo &prop, const std::string &text);
std::string SetToString(const TPropInfo &prop, int64_t bits);
int64_t StringToSet(const TPropInfo &prop, std::string_view text); // "a,b", "[a, b]"; raises EConvertError
std::string EnumName(const TPropInfo &prop, int64_t ordinal);
int64_t EnumValue(const TPropInfo &prop, std::string_view name); // raises EConvertError

// Integer types whose values have names (TColor's "clWhite"): form files write the name of a value
// that has one and read names and numbers; SetPropText accepts both. Registering again adds names.
void RegisterIntegerIdents(std::string_view typeName,
                           const std::vector<std::pair<std::string, int64_t>> &idents);
bool IntegerToIdent(std::string_view typeName, int64_t value, std::string &ident);
bool IdentToInteger(std::string_view typeName, std::string_view ident, int64_t &value);

// Registration (see the example at the top).
namespace typinfo_detail {
// A class being registered: it is published when the last builder holding it goes, or dropped
// when that happens because of an exception.
class TPendingClass {
public:
    explicit TPendingClass(std::unique_ptr<TClassInfo> info);
    TPendingClass(const TPendingClass &) = delete;
    TPendingClass &operator=(const TPendingClass &) = delete;
    ~TPendingClass();
    TClassInfo *Info() const { return FInfo.get(); }

private:
    std::unique_ptr<TClassInfo> FInfo;
    int FExceptions; // in flight when registration began
};
// Null when the class is registered already (or is being registered by this very thread).
std::shared_ptr<TPendingClass> BeginClass(std::string_view name, std::type_index type, std::type_index parent,
                                          std::function<bool(const TObject *)> isInstance);
const TEnumInfo &RegisterEnumInfo(std::type_index type, std::string_view name,
                                  std::vector<std::string> names);
const TEnumInfo *FindEnumInfo(std::type_index type);
[[noreturn]] void RaiseRange(const std::string &prop, int64_t value);
[[noreturn]] void RaiseFloatRange(const std::string &prop, double value);
[[noreturn]] void RaiseBadObject(const std::string &prop, const TObject *obj);
[[noreturn]] void RaiseNoEnum(const std::string &prop);
[[noreturn]] void RaiseWrongClass(const std::type_info &type);
[[noreturn]] void RaiseHandlerType(const std::string &event, const std::string &handler);

template <typename T> struct IsTSet : std::false_type {};
template <typename E> struct IsTSet<TSet<E>> : std::true_type { using Element = E; };

template <typename G, typename T> using GetterValue = std::remove_cvref_t<std::invoke_result_t<G, T *>>;
} // namespace typinfo_detail

// An event handler that carries its name, so that form files can write the event
// ("OnClick = Button1Click"). Handlers read from a form file are assigned as these; a host assigns
// one in code to have it written: Button1->OnClick = TNamedHandler<void(TObject *)>("Button1Click", f).
template <typename Sig> class TNamedHandler;
template <typename R, typename... A> class TNamedHandler<R(A...)> {
public:
    TNamedHandler(std::string name, std::function<R(A...)> call)
        : FName(std::move(name)), FCall(std::move(call)) {}
    R operator()(A... args) const { return FCall(std::forward<A>(args)...); }
    const std::string &Name() const { return FName; }

private:
    std::string FName;
    std::function<R(A...)> FCall;
};

template <typename E>
const TEnumInfo &RegisterEnum(std::string_view typeName, std::vector<std::string> names) {
    static_assert(std::is_enum_v<E>);
    return typinfo_detail::RegisterEnumInfo(typeid(E), typeName, std::move(names));
}
template <typename E> const TEnumInfo *FindEnumInfo() {
    return typinfo_detail::FindEnumInfo(typeid(E));
}

template <typename T> class TClassBuilder {
public:
    // pending nullptr: the class was registered before, every call is ignored.
    explicit TClassBuilder(std::shared_ptr<typinfo_detail::TPendingClass> pending)
        : FPending(std::move(pending)), FInfo(FPending ? FPending->Info() : nullptr) {}
    // Fills a class the registry publishes itself (its own root classes).
    explicit TClassBuilder(TClassInfo *info) : FInfo(info) {}

    TClassBuilder &
    Factory() requires std::constructible_from<T, TComponent *> && std::derived_from<T, TComponent> {
        if (FInfo)
            FInfo->Factory = [](TComponent *owner) -> TComponent * { return Create<T>(owner); };
        return *this;
    }

    template <typename G, typename S = std::nullptr_t>
    TClassBuilder &Int(std::string name, G get, S set = nullptr, std::optional<int64_t> def = std::nullopt) {
        using V = typinfo_detail::GetterValue<G, T>;
        static_assert(std::is_integral_v<V> || std::is_enum_v<V>, "Int: the getter must return an integer");
        TPropInfo p = Ordinal<V>(std::move(name), TTypeKind::tkInteger, "Integer", get, set, def);
        return Add(std::move(p));
    }

    template <typename G, typename S = std::nullptr_t>
    TClassBuilder &Bool(std::string name, G get, S set = nullptr, std::optional<bool> def = std::nullopt) {
        using V = typinfo_detail::GetterValue<G, T>;
        static_assert(std::is_same_v<V, bool>, "Bool: the getter must return bool");
        std::optional<int64_t> d;
        if (def)
            d = *def ? 1 : 0;
        TPropInfo p = Ordinal<V>(std::move(name), TTypeKind::tkEnumeration, "Boolean", get, set, d);
        p.EnumNames = {"False", "True"};
        return Add(std::move(p));
    }

    // Enumeration whose names were given to RegisterEnum.
    template <typename G, typename S = std::nullptr_t>
    TClassBuilder &Enum(std::string name, G get, S set = nullptr,
                        std::optional<typinfo_detail::GetterValue<G, T>> def = std::nullopt) {
        using V = typinfo_detail::GetterValue<G, T>;
        static_assert(std::is_enum_v<V>, "Enum: the getter must return an enumeration");
        const TEnumInfo *e = FindEnumInfo<V>();
        if (!e)
            typinfo_detail::RaiseNoEnum(name);
        return Enum(std::move(name), get, set, e->Names, def).TypeName(e->Name);
    }

    // Enumeration with its value names given here.
    template <typename G, typename S = std::nullptr_t>
    TClassBuilder &Enum(std::string name, G get, S set, std::vector<std::string> names,
                        std::optional<typinfo_detail::GetterValue<G, T>> def = std::nullopt) {
        using V = typinfo_detail::GetterValue<G, T>;
        static_assert(std::is_enum_v<V>, "Enum: the getter must return an enumeration");
        std::optional<int64_t> d;
        if (def)
            d = static_cast<int64_t>(*def);
        TPropInfo p = Ordinal<V>(std::move(name), TTypeKind::tkEnumeration, "", get, set, d, names.size());
        p.EnumNames = std::move(names);
        return Add(std::move(p));
    }

    // Set of an enumeration whose names were given to RegisterEnum.
    template <typename G, typename S = std::nullptr_t>
    TClassBuilder &Set(std::string name, G get, S set = nullptr,
                       std::optional<typinfo_detail::GetterValue<G, T>> def = std::nullopt) {
        using V = typinfo_detail::GetterValue<G, T>;
        static_assert(typinfo_detail::IsTSet<V>::value, "Set: the getter must return a TSet");
        const TEnumInfo *e = FindEnumInfo<typename typinfo_detail::IsTSet<V>::Element>();
        if (!e)
            typinfo_detail::RaiseNoEnum(name);
        return Set(std::move(name), get, set, e->Names, def).TypeName("set of " + e->Name);
    }

    template <typename G, typename S = std::nullptr_t>
    TClassBuilder &Set(std::string name, G get, S set, std::vector<std::string> names,
                       std::optional<typinfo_detail::GetterValue<G, T>> def = std::nullopt) {
        using V = typinfo_detail::GetterValue<G, T>;
        static_assert(typinfo_detail::IsTSet<V>::value, "Set: the getter must return a TSet");
        TPropInfo p = Begin(std::move(name), TTypeKind::tkSet, "");
        const uint64_t mask = names.size() >= 64 ? ~uint64_t(0) : (uint64_t(1) << names.size()) - 1;
        p.EnumNames = std::move(names);
        if (def) {
            p.HasDefault = true;
            p.Default = static_cast<int64_t>(def->Bits());
        }
        p.Get = [get](TObject *o) {
            return TVariant(static_cast<int64_t>(std::invoke(get, Cast(o)).Bits()));
        };
        if constexpr (!std::is_null_pointer_v<S>) {
            p.Set = [set, mask, n = p.Name](TObject *o, const TVariant &v) {
                const int64_t bits = v.AsInt64();
                if (static_cast<uint64_t>(bits) & ~mask)
                    typinfo_detail::RaiseRange(n, bits);
                std::invoke(set, Cast(o), V::FromBits(static_cast<uint64_t>(bits)));
            };
        }
        return Add(std::move(p));
    }

    template <typename G, typename S = std::nullptr_t>
    TClassBuilder &Float(std::string name, G get, S set = nullptr, std::optional<double> def = 0.0) {
        using V = typinfo_detail::GetterValue<G, T>;
        static_assert(std::is_floating_point_v<V>, "Float: the getter must return a floating-point number");
        TPropInfo p =
            Begin(std::move(name), TTypeKind::tkFloat, std::is_same_v<V, float> ? "Single" : "Double");
        if (def) {
            p.HasDefault = true;
            p.DefaultValue = *def;
        }
        p.Get = [get](TObject *o) { return TVariant(static_cast<double>(std::invoke(get, Cast(o)))); };
        if constexpr (!std::is_null_pointer_v<S>)
            p.Set = [set, n = p.Name](TObject *o, const TVariant &v) {
                const double d = v.AsDouble();
                // A Single cannot take what lies beyond its range: it would become infinite.
                if constexpr (sizeof(V) < sizeof(double))
                    if (std::fabs(d) > static_cast<double>(std::numeric_limits<V>::max()))
                        typinfo_detail::RaiseFloatRange(n, d);
                std::invoke(set, Cast(o), static_cast<V>(d));
            };
        return Add(std::move(p));
    }

    template <typename G, typename S = std::nullptr_t>
    TClassBuilder &Int64(std::string name, G get, S set = nullptr, std::optional<int64_t> def = 0) {
        using V = typinfo_detail::GetterValue<G, T>;
        static_assert(std::is_integral_v<V>, "Int64: the getter must return an integer");
        TPropInfo p = Ordinal<V>(std::move(name), TTypeKind::tkInt64, "Int64", get, set, def);
        return Add(std::move(p));
    }

    template <typename G, typename S = std::nullptr_t>
    TClassBuilder &String(std::string name, G get, S set = nullptr,
                          std::optional<std::string> def = std::string()) {
        using V = typinfo_detail::GetterValue<G, T>;
        static_assert(std::is_convertible_v<V, std::string>, "String: the getter must return a string");
        TPropInfo p = Begin(std::move(name), TTypeKind::tkLString, "string");
        if (def) {
            p.HasDefault = true;
            p.DefaultValue = *def;
        }
        p.Get = [get](TObject *o) { return TVariant(std::string(std::invoke(get, Cast(o)))); };
        if constexpr (!std::is_null_pointer_v<S>)
            p.Set = [set](TObject *o, const TVariant &v) { std::invoke(set, Cast(o), v.AsString()); };
        return Add(std::move(p));
    }

    // A variant property; written unless it is Unassigned.
    template <typename G, typename S = std::nullptr_t>
    TClassBuilder &Variant(std::string name, G get, S set = nullptr) {
        using V = typinfo_detail::GetterValue<G, T>;
        static_assert(std::is_same_v<V, TVariant>, "Variant: the getter must return a TVariant");
        TPropInfo p = Begin(std::move(name), TTypeKind::tkVariant, "Variant");
        p.Get = [get](TObject *o) { return TVariant(std::invoke(get, Cast(o))); };
        if constexpr (!std::is_null_pointer_v<S>)
            p.Set = [set](TObject *o, const TVariant &v) { std::invoke(set, Cast(o), v); };
        return Add(std::move(p));
    }

    // An object property: the getter returns C*; the setter (optional for sub-objects the owner
    // keeps) takes C*. Type name: C's registered name, else set it with TypeName.
    template <typename G, typename S = std::nullptr_t>
    TClassBuilder &Object(std::string name, G get, S set = nullptr) {
        using P = std::invoke_result_t<G, T *>;
        static_assert(std::is_pointer_v<P>, "Object: the getter must return a pointer");
        using C = std::remove_cv_t<std::remove_pointer_t<P>>;
        static_assert(std::derived_from<C, TObject>, "Object: the class must derive from TObject");
        TPropInfo p = Begin(std::move(name), TTypeKind::tkClass, "");
        p.ObjectType = &typeid(C);
        p.IsReference = std::derived_from<C, TComponent>;
        p.AcceptsObject = [](const TObject *x) {
            return x == nullptr || dynamic_cast<const C *>(x) != nullptr;
        };
        p.GetObject = [get](TObject *o) -> TObject * { return const_cast<C *>(std::invoke(get, Cast(o))); };
        if constexpr (!std::is_null_pointer_v<S>) {
            p.SetObject = [set, n = p.Name](TObject *o, TObject *value) {
                C *c = dynamic_cast<C *>(value);
                if (value && !c)
                    typinfo_detail::RaiseBadObject(n, value);
                std::invoke(set, Cast(o), c);
            };
        }
        return Add(std::move(p));
    }

    // An event over a std::function member: form files write and read it by handler name.
    template <typename Sig, typename C>
    requires std::derived_from<T, C> TClassBuilder &Event(std::string name, std::string typeName,
                                                          std::function<Sig> C::*member) {
        TPropInfo p = Begin(std::move(name), TTypeKind::tkMethod, std::move(typeName));
        p.IsAssigned = [member](TObject *o) { return static_cast<bool>(Cast(o)->*member); };
        p.HandlerType = &typeid(std::function<Sig>);
        p.GetHandlerName = [member](TObject *o) -> std::string {
            const auto *named = (Cast(o)->*member).template target<TNamedHandler<Sig>>();
            return named ? named->Name() : std::string();
        };
        p.SetHandler = [member, n = p.Name](TObject *o, const std::string &handlerName,
                                            const std::any &handler) {
            const auto *call = std::any_cast<std::function<Sig>>(&handler);
            if (!call)
                typinfo_detail::RaiseHandlerType(n, handlerName);
            Cast(o)->*member = TNamedHandler<Sig>(handlerName, *call);
        };
        return Add(std::move(p));
    }
    // An event known only by whether it is assigned (isAssigned: a callable taking T*).
    template <typename A> TClassBuilder &Event(std::string name, std::string typeName, A isAssigned) {
        TPropInfo p = Begin(std::move(name), TTypeKind::tkMethod, std::move(typeName));
        p.IsAssigned = [isAssigned](TObject *o) {
            return static_cast<bool>(std::invoke(isAssigned, Cast(o)));
        };
        return Add(std::move(p));
    }

    // Modifiers of the property added last.
    TClassBuilder &Stored(bool stored) {
        if (TPropInfo *p = Last())
            p->Stored = [stored](TObject *) { return stored; };
        return *this;
    }
    template <typename P>
    requires(!std::is_same_v<P, bool>) TClassBuilder &Stored(P predicate) {
        if (TPropInfo *p = Last())
            p->Stored = [predicate](TObject *o) {
                return static_cast<bool>(std::invoke(predicate, Cast(o)));
            };
        return *this;
    }
    TClassBuilder &TypeName(std::string typeName) {
        if (TPropInfo *p = Last())
            p->TypeName = std::move(typeName);
        return *this;
    }
    TClassBuilder &NoDefault() {
        if (TPropInfo *p = Last())
            p->HasDefault = false;
        return *this;
    }

    const TClassInfo *Info() const { return FInfo; }

private:
    static T *Cast(TObject *o) {
        T *t = dynamic_cast<T *>(o);
        if (!t)
            typinfo_detail::RaiseWrongClass(typeid(T));
        return t;
    }

    TPropInfo Begin(std::string name, TTypeKind kind, std::string typeName) const {
        TPropInfo p;
        p.Name = std::move(name);
        p.Kind = kind;
        p.TypeName = std::move(typeName);
        return p;
    }

    // Integer-like kinds; count > 0 limits the values to 0 .. count - 1 (enumerations).
    template <typename V, typename G, typename S>
    TPropInfo Ordinal(std::string name, TTypeKind kind, std::string typeName, G get, S set,
                      std::optional<int64_t> def, size_t count = 0) const {
        TPropInfo p = Begin(std::move(name), kind, std::move(typeName));
        if (def) {
            p.HasDefault = true;
            p.Default = *def;
        }
        p.Get = [get](TObject *o) { return TVariant(static_cast<int64_t>(std::invoke(get, Cast(o)))); };
        if constexpr (!std::is_null_pointer_v<S>) {
            p.Set = [set, count, n = p.Name](TObject *o, const TVariant &v) {
                const int64_t x = v.AsInt64();
                if (!InRange<V>(x, count))
                    typinfo_detail::RaiseRange(n, x);
                std::invoke(set, Cast(o), static_cast<V>(x));
            };
        }
        return p;
    }

    template <typename V> static bool InRange(int64_t x, size_t count) {
        if (count > 0)
            return x >= 0 && static_cast<uint64_t>(x) < count;
        if constexpr (std::is_same_v<V, bool>)
            return x == 0 || x == 1;
        else if constexpr (std::is_enum_v<V>)
            return InRange<std::underlying_type_t<V>>(x, 0);
        else if constexpr (std::is_signed_v<V>)
            return x >= static_cast<int64_t>(std::numeric_limits<V>::min()) &&
                   x <= static_cast<int64_t>(std::numeric_limits<V>::max());
        else
            return x >= 0 && static_cast<uint64_t>(x) <= static_cast<uint64_t>(std::numeric_limits<V>::max());
    }

    TClassBuilder &Add(TPropInfo p) {
        if (FInfo)
            FInfo->Properties.push_back(std::move(p));
        return *this;
    }
    TPropInfo *Last() { return FInfo && !FInfo->Properties.empty() ? &FInfo->Properties.back() : nullptr; }

    std::shared_ptr<typinfo_detail::TPendingClass> FPending;
    TClassInfo *FInfo;
};

// Registers class T under name, derived from the registered class Parent; raises EFilerError when
// Parent is not registered or another class already has the name.
template <typename T, typename Parent> TClassBuilder<T> RegisterClass(std::string_view name) {
    static_assert(std::derived_from<T, Parent> && std::derived_from<Parent, TObject>);
    return TClassBuilder<T>(typinfo_detail::BeginClass(name, typeid(T), typeid(Parent), [](const TObject *o) {
        return dynamic_cast<const T *>(o) != nullptr;
    }));
}

} // namespace kp
