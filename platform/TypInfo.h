// Runtime type information: the registry of classes (name, parent, factory) and each class's
// published properties, looked up without regard to case. The expression evaluator, the form
// files and the design-time property editors read and write properties only through here.
#pragma once

#include "Classes.h"
#include "Variants.h"

#include <functional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace kp {

enum class TTypeKind { tkUnknown, tkInteger, tkChar, tkEnumeration, tkFloat, tkString, tkSet, tkClass, tkMethod, tkWChar, tkLString, tkWString, tkVariant, tkInt64 };

// One published property. Raw values travel as variants: ordinal kinds (integer, char,
// enumeration, boolean) as their integer ordinal, sets as their bits (int64), floats as double,
// strings as text, variants as they are, int64 as int64. Class properties use GetObject/SetObject;
// method (event) properties only tell whether they are assigned.
struct TPropInfo {
    std::string Name;
    TTypeKind Kind = TTypeKind::tkUnknown;
    std::string TypeName;                 // "Integer", "Boolean", "TColor", "TNotifyEvent", a class name
    std::vector<std::string> EnumNames;   // enumeration values, or a set's element names
    std::function<TVariant(TObject *)> Get;
    std::function<void(TObject *, const TVariant &)> Set;
    std::function<TObject *(TObject *)> GetObject;
    std::function<void(TObject *, TObject *)> SetObject;
    std::function<bool(TObject *)> IsAssigned;  // method properties
    bool HasDefault = false;
    int64_t Default = 0;                  // ordinal and set defaults
    std::function<bool(TObject *)> Stored; // empty: always stored
    bool IsReadOnly() const { return !Set && !SetObject; }
};

struct TClassInfo {
    std::string Name;
    const TClassInfo *Parent = nullptr;
    std::type_index Type = typeid(void);
    std::function<TComponent *(TComponent *AOwner)> Factory; // components only
    std::vector<TPropInfo> Properties;    // this class's own published properties
    bool InheritsFrom(std::string_view className) const;
};

// Class registry.
const TClassInfo *FindClassInfo(std::string_view className);          // case-insensitive
const TClassInfo *FindClassInfo(const std::type_info &type);
const TClassInfo *GetClassInfo(const TObject *obj);  // nearest registered class of obj's dynamic type

// Published properties of obj's class and its ancestors (ancestors first).
std::vector<const TPropInfo *> GetPropList(const TObject *obj);
const TPropInfo *GetPropInfo(const TObject *obj, std::string_view name);

// Values by name. Enumerations read as their value's name, sets as "a,b" (no brackets), floats as
// double, class properties as nothing; writing accepts the same forms. Raise EPropertyError
// "Unknown property: \"Name\"" for a missing property and EConvertError for a bad value.
TVariant GetPropValue(TObject *obj, std::string_view name);
void SetPropValue(TObject *obj, std::string_view name, const TVariant &value);
std::string GetPropText(TObject *obj, std::string_view name);
void SetPropText(TObject *obj, std::string_view name, const std::string &text);
std::string SetToString(const TPropInfo &prop, int64_t bits);
int64_t StringToSet(const TPropInfo &prop, std::string_view text);
std::string EnumName(const TPropInfo &prop, int64_t ordinal);
int64_t EnumValue(const TPropInfo &prop, std::string_view name);     // raises EConvertError

} // namespace kp
