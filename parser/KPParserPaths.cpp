// Property paths of the expression parser: "Customer.Address.City" walks from the parser's owner
// through owned components and persistent sub-objects to a published property, read and written
// through the runtime type information. The report's hooks may add parts and attributes of their
// own (aggregates, data fields) ahead of what the type information knows.
#include "parser/KPParser.h"

#include "platform/TypInfo.h"

#include <limits>

namespace kp {

namespace {

bool IsStringKind(TTypeKind Kind) {
    return Kind == TTypeKind::tkString || Kind == TTypeKind::tkLString || Kind == TTypeKind::tkWString;
}

// A value that fits an int stays an int and the rest become 64-bit: 2147483647 is an int,
// 2147483648 an int64_t.
TVariant IntegerValue(int64_t Value) {
    if (Value >= std::numeric_limits<int>::min() && Value <= std::numeric_limits<int>::max())
        return TVariant(static_cast<int>(Value));
    return TVariant(Value);
}

// A published property's value in the form expressions see it.
TVariant PublishedValue(TObject *Object, const TPropInfo &Prop) {
    // Checked before the getter, so an event reads as the name of its type even when the property
    // has no getter.
    if (Prop.Kind == TTypeKind::tkMethod)
        return TVariant(Prop.TypeName);
    if (!Prop.Get)
        return TVariant();
    const TVariant raw = Prop.Get(Object);
    switch (Prop.Kind) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkChar:
    case TTypeKind::tkWChar:
        return IntegerValue(raw.AsInt64());
    case TTypeKind::tkEnumeration:
        return TVariant(EnumName(Prop, raw.AsInt64()));
    case TTypeKind::tkFloat:
        return TVariant(raw.AsDouble());
    case TTypeKind::tkSet:
        return TVariant(SetToString(Prop, raw.AsInt64()));
    case TTypeKind::tkVariant:
        return raw;
    case TTypeKind::tkInt64:
        return TVariant(static_cast<double>(raw.AsInt64()));
    // Kinds without a case, tkClass among them, read as an empty variant unless they are strings.
    default:
        return IsStringKind(Prop.Kind) ? TVariant(raw.AsString()) : TVariant();
    }
}

// Writes Value by the property's kind; false for kinds expressions cannot write.
bool WritePublished(TObject *Object, const TPropInfo &Prop, const TVariant &Value) {
    // No setter means read-only; the false lets SetPropValue offer the write to the attribute
    // hook.
    if (!Prop.Set)
        return false;
    switch (Prop.Kind) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkChar:
    case TTypeKind::tkWChar:
        Prop.Set(Object, TVariant(Value.AsInteger()));
        return true;
    case TTypeKind::tkEnumeration:
        Prop.Set(Object, TVariant(EnumValue(Prop, Value.AsString())));
        return true;
    case TTypeKind::tkFloat:
        Prop.Set(Object, TVariant(Value.AsDouble()));
        return true;
    case TTypeKind::tkSet:
        Prop.Set(Object, TVariant(StringToSet(Prop, Value.AsString())));
        return true;
    case TTypeKind::tkVariant:
        Prop.Set(Object, Value);
        return true;
    case TTypeKind::tkInt64:
        // The whole 64-bit range: narrowing to 32 bits first would lose large values.
        Prop.Set(Object, TVariant(Value.AsInt64()));
        return true;
    default:
        if (!IsStringKind(Prop.Kind))
            return false;
        Prop.Set(Object, TVariant(Value.AsString()));
        return true;
    }
}

} // namespace

TVariant TKPExpressionParser::GetPropValue(TPersistent *Object, const std::string &Name) {
    TVariant result;
    // The hook comes first and also sees a null Object or an empty Name. Any non-empty answer
    // hides the published property of the same name; an empty variant means the hook declined.
    if (GetAttributeProc) {
        GetAttributeProc(this, Object, Name, result);
        if (!result.IsEmpty())
            return result;
    }
    // FindPropertyPair reports a path that ended on a part with an empty name, so the object
    // itself is shown, as its class name in square brackets.
    if (Name.empty())
        return Object ? TVariant("[" + Object->ClassName() + "]") : TVariant("nil");
    if (!Object)
        return TVariant();
    const TPropInfo *prop = GetPropInfo(Object, Name);
    return prop ? PublishedValue(Object, *prop) : TVariant();
}

// The order is the reverse of GetPropValue: the type information is tried first, and the hook gets
// only what that did not write, such as an unknown or empty name, a null Object, a missing setter
// or an unsupported kind. The hook reports success through handled.
bool TKPExpressionParser::SetPropValue(TPersistent *Object, const std::string &Name, const TVariant &Value) {
    bool handled = false;
    if (Object && !Name.empty())
        if (const TPropInfo *prop = GetPropInfo(Object, Name))
            handled = WritePublished(Object, *prop, Value);
    if (!handled && SetAttributeProc)
        SetAttributeProc(this, Object, Name, Value, handled);
    return handled;
}

// Resolves one path segment, in this order: the hook, Object's own name, the components it owns, a
// published sub-object. The first match wins, so an owned component hides a class property of the
// same name. Null means no part, which FindPropertyPair may still take as a property name.
TPersistent *TKPExpressionParser::FindDependentPart(TPersistent *Object, const std::string &Name) {
    TPersistent *part = nullptr;
    if (FindAgregateProc) {
        FindAgregateProc(this, Object, Name, part);
        if (part)
            return part;
    }
    if (!Object)
        return nullptr;
    if (auto *component = dynamic_cast<TComponent *>(Object)) {
        if (SameText(component->GetName(), Name))
            return component;
        for (TComponent *child : component->Components())
            if (SameText(child->GetName(), Name))
                return child;
    }
    const TPropInfo *prop = GetPropInfo(Object, Name);
    if (!prop || prop->Kind != TTypeKind::tkClass || !prop->GetObject)
        return nullptr;
    return dynamic_cast<TPersistent *>(prop->GetObject(Object));
}

// With "Customer.Address.City", where Customer and Address are parts and City is a plain property,
// Target ends as the Address object and Name as "City"; "Customer.Address" leaves Name empty. On
// false both outputs keep their former values.
bool TKPExpressionParser::FindPropertyPair(TPersistent *Object, const std::string &Path, TPersistent *&Target,
                                           std::string &Name) {
    TPersistent *at = Object;
    size_t start = 0;
    for (;;) {
        const size_t point = Path.find('.', start);
        const bool last = point == std::string::npos;
        const std::string segment = Path.substr(start, last ? std::string::npos : point - start);
        // Refuses an empty path, a leading or trailing dot and a doubled dot.
        if (segment.empty())
            return false;
        TPersistent *part = FindDependentPart(at, segment);
        if (!part) {
            // Only the last segment may be something other than a part; whether such a property
            // exists is left to GetPropValue or SetPropValue.
            if (!last)
                return false;
            Target = at;
            Name = segment;
            return true;
        }
        if (last) {
            Target = part;
            Name.clear();
            return true;
        }
        at = part;
        start = point + 1;
    }
}

TVariant TKPExpressionParser::GetGlobalProperty(const std::string &Path) {
    TPersistent *target = nullptr;
    std::string name;
    if (!Owner() || !FindPropertyPair(Owner(), Path, target, name))
        return TVariant();
    return GetPropValue(target, name);
}

// A path that ends on a part arrives with an empty name, so only the attribute hook can accept
// such a write.
bool TKPExpressionParser::SetGlobalProperty(const std::string &Path, const TVariant &Value) {
    TPersistent *target = nullptr;
    std::string name;
    if (!Owner() || !FindPropertyPair(Owner(), Path, target, name))
        return false;
    return SetPropValue(target, name, Value);
}

} // namespace kp
