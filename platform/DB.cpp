// Data sets, fields and data sources. The set owns its fields and the current record; fields turn
// the record's values into the framework's texts; sources fan the set's changes out to links.
#include "DB.h"

#include "ScopeGuard.h"
#include "TypInfo.h"

#include <algorithm>

namespace kp {

namespace {

// One shared Null that outlives its callers, so GetFieldValue can return a reference even for a
// position outside the record.
const TVariant &NullValue() {
    static const TVariant null = TVariant::Null();
    return null;
}

bool IsNullOrEmpty(const TVariant &v) {
    return v.IsNull() || v.IsEmpty();
}

// An integer field takes a value only when it is a whole number: 1.5 is refused, never rounded.
int64_t WholeNumber(const TVariant &value) {
    // AsInt64 of 1.5 gives some whole number, and turned back into a double it no longer equals
    // 1.5, so the value is refused; 2.0 comes back equal and passes as 2.
    const int64_t whole = value.AsInt64();
    if (static_cast<double>(whole) != value.AsDouble())
        throw EConvertError("'" + value.AsString() + "' is not a whole number");
    return whole;
}

// What a value that no field kind could take looks like in a message: short, and bytes that are no
// text only counted.
std::string ValueForMessage(const TVariant &value) {
    // Counted in characters, not bytes, so accented text is given the same room as plain text.
    constexpr size_t MaxShown = 40;
    if (!value.IsString())
        return value.AsString() + " (" + value.TypeName() + ")";
    const std::string &text = value.AsString();
    // Control characters other than tab, line feed and carriage return mark the text as binary;
    // the cast keeps bytes from 0x80 up from counting as negative where char is signed.
    const bool binary = std::any_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r';
    });
    if (binary || !IsValidUtf8(text))
        return IntToStr(static_cast<int64_t>(text.size())) + " bytes of binary data";
    if (Utf8Length(text) <= MaxShown)
        return "'" + text + "'";
    // Steps over 40 whole characters to find the byte offset of the cut, so a multi-byte character
    // is not split. A text of 45 characters shows its first 40 and then three dots.
    size_t end = 0;
    for (size_t n = 0; n < MaxShown; ++n)
        end = Utf8NextChar(text, end);
    return "'" + text.substr(0, end) + "...'";
}

} // namespace

// The sign is taken off before formatting and shown as parentheses: -20.25 becomes "($20.25)". A
// precision outside 1 to 14 leaves the value uncut.
std::string CurrencyToStr(double value, int precision) {
    // Cutting to the significant digits first is what the framework's currency format does.
    const double cut =
        precision >= 1 && precision < 15 ? StrToFloat(FloatToStrGeneral(value, precision)) : value;
    const std::string digits = FormatFloat("#,##0.00", cut < 0 ? -cut : cut);
    // A negative amount that rounds to nothing loses its parentheses: -0.001 formats as "0.00" and
    // shows as "$0.00".
    return cut < 0 && digits != "0.00" ? "($" + digits + ")" : "$" + digits;
}

// ---- TField ----

TField::TField(TDataSet *ADataSet, std::string AFieldName, TFieldType ADataType)
    : FDataSet(ADataSet), FFieldName(std::move(AFieldName)), FDataType(ADataType) {}

TField::~TField() = default;

// Returns a copy, so the caller's value stays the same when the set moves on and reuses its record
// buffer.
TVariant TField::GetValue() const {
    if (!FDataSet->GetActive())
        throw EDatabaseError("Cannot perform this operation on a closed dataset");
    return FDataSet->GetFieldValue(FFieldNo);
}

bool TField::IsNull() const {
    return IsNullOrEmpty(GetValue());
}

void TField::ConvertError(const std::string &typeName) const {
    throw EDatabaseError("Field '" + FFieldName + "' cannot be converted to type " + typeName);
}

// The null check comes before any conversion, so a null field yields the given default and does
// not raise. Defined here and not in the header, the template can be instantiated in this unit
// only.
template <class T, class Convert>
T TField::ConvertValue(const char *typeName, T empty, Convert convert) const {
    // Read outside the try block: the closed-set error from GetValue reaches the caller as it is,
    // and a variant error raised by the conversion is what gets reworded with the field's name.
    const TVariant v = GetValue();
    if (IsNullOrEmpty(v))
        return empty;
    try {
        return convert(v);
    } catch (const EVariantError &) {
        ConvertError(typeName);
    }
}

std::string TField::GetAsString() const {
    const TVariant v = GetValue();
    return IsNullOrEmpty(v) ? std::string() : v.AsString();
}

int TField::GetAsInteger() const {
    return ConvertValue<int>("Integer", 0, [](const TVariant &v) { return v.AsInteger(); });
}

int64_t TField::GetAsLargeInt() const {
    return ConvertValue<int64_t>("Largeint", 0, [](const TVariant &v) { return v.AsInt64(); });
}

double TField::GetAsFloat() const {
    return ConvertValue<double>("Float", 0, [](const TVariant &v) { return v.AsDouble(); });
}

bool TField::GetAsBoolean() const {
    return ConvertValue<bool>("Boolean", false, [](const TVariant &v) { return v.AsBoolean(); });
}

TDateTime TField::GetAsDateTime() const {
    return ConvertValue<TDateTime>("DateTime", 0, [](const TVariant &v) { return v.AsDateTime(); });
}

std::string TField::GetDisplayText() const {
    return GetAsString();
}

bool TField::IsBlob() const {
    return FDataType == TFieldType::ftBlob || FDataType == TFieldType::ftMemo ||
           FDataType == TFieldType::ftGraphic;
}

// Shared by display and edit text: a null field gives an empty text under any mask, and without a
// mask the subclass decides through PlainText.
std::string TNumericField::FormattedText(const std::string &format, bool display) const {
    if (IsNull())
        return {};
    return format.empty() ? PlainText(display) : FormatFloat(format, GetAsFloat());
}

std::string TNumericField::GetDisplayText() const {
    return FormattedText(GetDisplayFormat(), true);
}

std::string TNumericField::GetEditText() const {
    return FormattedText(FEditFormat, false);
}

// Reads the 64-bit value, because TLargeintField inherits this method and its numbers may not fit
// an int. Display and edit text are the same for whole numbers, so the flag is ignored.
std::string TIntegerField::PlainText(bool) const {
    return IntToStr(GetAsLargeInt());
}

std::string TFloatField::PlainText(bool display) const {
    const double value = GetAsFloat();
    if (!FCurrency)
        return FloatToStrGeneral(value, FPrecision);
    // For 1234.5 the display text is "$1,234.50", while the edit text has two decimals and no
    // currency sign for the user to type around. FPrecision affects the display text alone here.
    return display ? CurrencyToStr(value, FPrecision) : FloatToStrF(value, 2);
}

std::string TDateTimeField::GetDisplayText() const {
    if (IsNull())
        return {};
    const TDateTime value = GetAsDateTime();
    if (!GetDisplayFormat().empty())
        return FormatDateTime(GetDisplayFormat(), value);
    // Date, time and date-time fields hold the same kind of value; without a display format the
    // data type alone decides which part is shown.
    switch (GetDataType()) {
    case TFieldType::ftDate:
        return DateToStr(value);
    case TFieldType::ftTime:
        return TimeToStr(value);
    default:
        return DateTimeToStr(value);
    }
}

std::string TBooleanField::GetDisplayText() const {
    if (IsNull())
        return {};
    std::string trueText = "True", falseText = "False";
    if (!FDisplayValues.empty()) {
        // "Yes;No" splits at the first semicolon. "Yes" alone leaves the false text empty, since
        // giving any display values replaces both defaults.
        const size_t sep = FDisplayValues.find(';');
        trueText = FDisplayValues.substr(0, sep);
        falseText = sep == std::string::npos ? std::string() : FDisplayValues.substr(sep + 1);
    }
    return GetAsBoolean() ? trueText : falseText;
}

std::string TBlobField::GetBlobData() const {
    return GetAsString();
}

void TBlobField::SaveToStream(TStream &stream) const {
    stream.WriteBytes(GetBlobData());
}

std::string TBlobField::GetDisplayText() const {
    // Builds on FieldTypeName, so renaming a kind there also changes what blob fields display.
    const std::string kind = "(" + FieldTypeName(GetDataType()) + ")";
    return GetBlobData().empty() ? kind : UpperCase(kind);
}

// Null and Unassigned are returned before the switch, because the conversions below expect a real
// value.
TVariant CoerceFieldValue(const TVariant &value, TFieldType type) {
    if (value.IsNull() || value.IsEmpty())
        return value;
    switch (type) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
        // Two steps: WholeNumber refuses fractions first, then the variant's own conversion
        // narrows the 64-bit result to an Integer.
        return TVariant(TVariant(WholeNumber(value)).AsInteger());
    case TFieldType::ftLargeint:
        return TVariant(WholeNumber(value));
    case TFieldType::ftBoolean:
        return TVariant(value.AsBoolean());
    case TFieldType::ftFloat:
        return TVariant(value.AsDouble());
    case TFieldType::ftCurrency:
        // A value that is already currency is kept as it stands, without a detour through a
        // double.
        return value.VarType() == TVarType::varCurrency ? value : TVariant::Currency(value.AsDouble());
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime: {
        // Text has to parse as a date and time or the value is refused; numbers and date variants
        // take the variant's own conversion. A date field's value is not stripped of its time part
        // here.
        if (value.IsString()) {
            TDateTime dt = 0;
            if (!TryStrToDateTime(value.AsString(), dt))
                throw EConvertError("'" + value.AsString() + "' is not a valid date and time");
            return TVariant::DateTime(dt);
        }
        return TVariant::DateTime(value.AsDateTime());
    }
    case TFieldType::ftString:
    case TFieldType::ftMemo:
    case TFieldType::ftBlob:
    case TFieldType::ftGraphic:
        return value.IsString() ? value : TVariant(value.AsString());
    case TFieldType::ftUnknown:
        break;
    }
    return value;
}

// The caller owns the result. An unknown type gets a TStringField, whose own data type is
// ftString, so values for that field are later converted to text.
std::unique_ptr<TField> CreateField(TDataSet *ADataSet, const std::string &name, TFieldType type) {
    switch (type) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
        return std::make_unique<TIntegerField>(ADataSet, name, type);
    case TFieldType::ftLargeint:
        return std::make_unique<TLargeintField>(ADataSet, name);
    case TFieldType::ftBoolean:
        return std::make_unique<TBooleanField>(ADataSet, name);
    case TFieldType::ftFloat:
        return std::make_unique<TFloatField>(ADataSet, name);
    case TFieldType::ftCurrency:
        return std::make_unique<TCurrencyField>(ADataSet, name);
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
        return std::make_unique<TDateTimeField>(ADataSet, name, type);
    case TFieldType::ftBlob:
        return std::make_unique<TBlobField>(ADataSet, name);
    case TFieldType::ftMemo:
        return std::make_unique<TMemoField>(ADataSet, name);
    case TFieldType::ftGraphic:
        return std::make_unique<TGraphicField>(ADataSet, name);
    case TFieldType::ftString:
    case TFieldType::ftUnknown:
        break;
    }
    return std::make_unique<TStringField>(ADataSet, name);
}

std::string FieldTypeName(TFieldType type) {
    // Indexed by the enum's number, so the order must match TFieldType: ftDate is 8 and finds
    // "Date". A new kind needs its name at the same position, or later names shift and the last
    // index runs past the table.
    static const char *const names[] = {"Unknown",  "String", "Smallint", "Integer", "Largeint",
                                        "Boolean",  "Float",  "Currency", "Date",    "Time",
                                        "DateTime", "Blob",   "Memo",     "Graphic"};
    return names[static_cast<int>(type)];
}

std::vector<std::string> SplitFieldNames(const std::string &names) {
    std::vector<std::string> result;
    size_t start = 0;
    // The comparison includes the end itself, so the stretch after the last semicolon is looked at
    // too. "ID; Name;;" gives "ID" and "Name"; an empty string gives no names.
    while (start <= names.size()) {
        // Without a further semicolon find returns npos, which is capped to the text's length;
        // start then lands one past the end and the loop stops.
        const size_t end = std::min(names.find(';', start), names.size());
        std::string name = Trim(std::string_view(names).substr(start, end - start));
        if (!name.empty())
            result.push_back(std::move(name));
        start = end + 1;
    }
    return result;
}

// ---- TDataLink and TDataSource ----

TDataLink::~TDataLink() {
    // Relink and not SetDataSource: the source must drop its pointer to this link, but a link
    // being destroyed is not to be told of a change.
    Relink(nullptr);
}

// Keeps both sides in step: a link is in the FLinks of the source it points to and in no other.
// FDataSource should change here, except when the source itself goes away and clears both sides.
void TDataLink::Relink(TDataSource *value) {
    if (FDataSource)
        std::erase(FDataSource->FLinks, this);
    FDataSource = value;
    if (FDataSource)
        FDataSource->FLinks.push_back(this);
}

void TDataLink::SetDataSource(TDataSource *value) {
    if (value == FDataSource)
        return;
    Relink(value);
    DataSetChanged();
}

TDataSet *TDataLink::GetDataSet() const {
    return FDataSource ? FDataSource->GetDataSet() : nullptr;
}

TDataSource::TDataSource(TComponent *AOwner) : TComponent(AOwner) {
    RegisterDBClasses();
}

TDataSource::~TDataSource() {
    BeforeDestruction();
}

void TDataSource::BeforeDestruction() {
    Destroying();
    // Runs while the links are still attached, so they hear that their data set is gone before
    // they lose the source.
    SetDataSet(nullptr);
    // Clearing the back pointers keeps a link that outlives the source from reaching into it when
    // the link is relinked or destroyed.
    for (TDataLink *link : std::vector<TDataLink *>(FLinks))
        link->FDataSource = nullptr;
    FLinks.clear();
    TComponent::BeforeDestruction();
}

// The source is listed in the set's FSources and registered for its free notification; the old set
// is left completely before the new one is entered. Links are told once, after both sides agree.
void TDataSource::SetDataSet(TDataSet *value) {
    if (value == FDataSet)
        return;
    if (FDataSet) {
        auto &sources = FDataSet->FSources;
        sources.erase(std::remove(sources.begin(), sources.end(), this), sources.end());
        FDataSet->RemoveFreeNotification(this);
    }
    FDataSet = value;
    if (FDataSet) {
        FDataSet->FSources.push_back(this);
        FDataSet->FreeNotification(this);
    }
    NotifyLinks();
}

void TDataSource::Notification(TComponent *AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == FDataSet) {
        // The set is going away, so its list of sources is left alone and just the pointer is
        // dropped before the links are told.
        FDataSet = nullptr;
        NotifyLinks();
    }
}

void TDataSource::NotifyLinks() {
    // Read once before the loop, so a link that switches the set's controls off or on while being
    // told does not change who else hears of this change.
    const bool controlsPaused = FDataSet && FDataSet->ControlsDisabled();
    // A link may unlink itself while it is told.
    for (TDataLink *link : std::vector<TDataLink *>(FLinks)) {
        // Being told, one link may remove or destroy another. The copy still holds that pointer,
        // so it is looked up in the live list before it is used.
        if (std::find(FLinks.begin(), FLinks.end(), link) == FLinks.end())
            continue;
        if (controlsPaused && link->IsControlLink())
            continue;
        link->DataSetChanged();
    }
}

// ---- TDataSet ----

TDataSet::TDataSet(TComponent *AOwner) : TComponent(AOwner) {
    RegisterDBClasses();
}

TDataSet::~TDataSet() {
    BeforeDestruction();
}

void TDataSet::BeforeDestruction() {
    // Must run while the concrete class is still whole: Close calls the virtual InternalClose,
    // which is pure in this class. When the base destructor calls this again, the set is already
    // closed and Close returns at once.
    Destroying();
    Close();
    // Quietly: a set going away does not follow its master any more.
    FMasterLink.Relink(nullptr);
    // Walks a copy, since SetDataSet takes the source out of FSources during the loop.
    for (TDataSource *source : std::vector<TDataSource *>(FSources))
        source->SetDataSet(nullptr);
    TComponent::BeforeDestruction();
}

void TDataSet::DatabaseError(const std::string &message) const {
    throw EDatabaseError(GetName().empty() ? message : GetName() + ": " + message);
}

// Turns a failed conversion into one EDatabaseError that says where the bad value sits, such as
// "Field 'Qty' of record 3 holds 'abc', which is no Integer value". With a convert function the
// value passed in serves the message alone.
TVariant TDataSet::RecordValue(const TField &field, const TVariant &value, int recNo,
                               const std::function<TVariant()> &convert) const {
    try {
        return convert ? convert() : CoerceFieldValue(value, field.GetDataType());
    } catch (const Exception &) {
        DatabaseError("Field '" + field.GetFieldName() + "' of record " + IntToStr(recNo) + " holds " +
                      ValueForMessage(value) + ", which is no " + FieldTypeName(field.GetDataType()) +
                      " value");
    }
}

void TDataSet::Open() {
    if (FActive)
        return;
    // BindFields takes a number below zero to mean that no column matched, so numbers from an
    // earlier opening must not survive.
    for (auto &field : FFields)
        field->FFieldNo = -1;
    InternalOpen();
    // Set before the first fetch, because Close does nothing on an inactive set and the handler
    // below relies on it to undo the opening.
    FActive = true;
    // Fetch counts on from this number, and zero also tells it that there is no earlier record to
    // look back to.
    FRecNo = 0;
    try {
        InternalFirst();
        Fetch();
    } catch (...) {
        Close();
        throw;
    }
    FBof = true;
    if (AfterOpen)
        AfterOpen(this);
    // An empty set has no record to scroll to, so AfterScroll stays quiet on opening; the links
    // are told in either case.
    if (!FEof)
        Scrolled();
    DataEvent();
}

void TDataSet::Close() {
    if (!FActive)
        return;
    InternalClose();
    FActive = false;
    FEof = FBof = true;
    FRecNo = 0;
    FRecord.clear();
    FPrevious.clear();
    FHasPrevious = FLookingBack = false;
    // Fields made on opening are destroyed here, so pointers to them must not be kept across
    // Close. Declared fields stay and are merely unbound.
    FFields.erase(
        std::remove_if(FFields.begin(), FFields.end(), [](const auto &f) { return f->FAutoCreated; }),
        FFields.end());
    for (auto &field : FFields)
        field->FFieldNo = -1;
    DataEvent();
}

void TDataSet::SetActive(bool value) {
    if (value)
        Open();
    else
        Close();
}

void TDataSet::First() {
    if (!FActive)
        DatabaseError("Cannot perform this operation on a closed dataset");
    DropLookBack();
    // Skips starting the source over when it already stands on its first record. The scroll event
    // and the links follow even then.
    if (!InternalAtFirst()) {
        // Must precede Fetch, which makes the next record number 1 and clears the look back.
        FRecNo = 0;
        InternalFirst();
        Fetch();
    }
    FBof = true;
    Scrolled();
    DataEvent();
}

void TDataSet::Next() {
    if (!FActive)
        DatabaseError("Cannot perform this operation on a closed dataset");
    // Must come before Fetch, which expects FRecord to hold the newest record. With the buffers
    // still swapped it would overwrite that record and count from the wrong number.
    DropLookBack();
    if (FEof)
        return;
    Fetch();
    // Cleared even when the fetch met the end: after the last record of a set Eof is true and Bof
    // is false, which is how IsEmpty tells it from an empty set.
    FBof = false;
    Scrolled();
    DataEvent();
}

void TDataSet::Fetch() {
    // The set's own buffers are filled in place: no allocation per record for a long walk. The
    // record read before stays at hand for a look back.
    std::swap(FRecord, FPrevious);
    bool fetched = false;
    try {
        // Fills the older buffer. It is empty on the first fetch after opening, since BindFields
        // sizes FRecord alone and the swap has just moved that away, so InternalNext has to size
        // the record itself.
        fetched = InternalNext(FRecord);
    } catch (...) {
        std::swap(FRecord, FPrevious); // a record that fails to read leaves the last one current
        throw;
    }
    if (fetched) {
        // Tested before the count goes up: the first record sees 0 and has nothing before it, the
        // second sees 1 and has.
        FHasPrevious = FRecNo > 0;
        FEof = false;
        ++FRecNo;
        return;
    }
    std::swap(FRecord, FPrevious);
    // At the end the last record stays current, as the framework keeps it; an empty set reads Null.
    FEof = true;
    // Needed when a set that had records is started over and finds none, as a detail set does for
    // a master without details; the old values would otherwise still show.
    if (FRecNo == 0)
        std::fill(FRecord.begin(), FRecord.end(), NullValue());
}

// Swaps the two buffers without touching the source: at record 5 the fields read record 4 and
// GetRecNo gives 4. One step is the limit, as no older record is kept.
bool TDataSet::BeginLookBack() {
    if (!FActive || !FHasPrevious || FLookingBack)
        return false;
    std::swap(FRecord, FPrevious);
    --FRecNo;
    FLookingBack = true;
    DataEvent();
    return true;
}

void TDataSet::EndLookBack() {
    if (!FLookingBack)
        return;
    DropLookBack();
    DataEvent();
}

void TDataSet::DropLookBack() {
    if (!FLookingBack)
        return;
    std::swap(FRecord, FPrevious);
    ++FRecNo;
    FLookingBack = false;
}

// Scroll events are the host's and fire whatever the controls do; only links pause.
void TDataSet::Scrolled() {
    if (AfterScroll)
        AfterScroll(this);
}

int TDataSet::GetRecordCount() {
    if (!FActive)
        DatabaseError("Cannot perform this operation on a closed dataset");
    return InternalRecordCount();
}

const TVariant &TDataSet::GetFieldValue(int fieldNo) const {
    if (fieldNo < 0 || fieldNo >= static_cast<int>(FRecord.size()))
        return NullValue();
    return FRecord[static_cast<size_t>(fieldNo)];
}

TField *TDataSet::GetField(int index) const {
    if (index < 0 || index >= FieldCount())
        throw EListError("List index out of bounds (" + IntToStr(index) + ")");
    return FFields[static_cast<size_t>(index)].get();
}

TField *TDataSet::FindField(const std::string &name) const {
    for (const auto &field : FFields)
        if (SameText(field->GetFieldName(), name))
            return field.get();
    return nullptr;
}

TField *TDataSet::FieldByName(const std::string &name) const {
    TField *field = FindField(name);
    if (!field)
        DatabaseError("Field '" + name + "' not found");
    return field;
}

void TDataSet::GetFieldNames(TStrings *list) const {
    // The names are collected before the list is touched, so an error while asking the source for
    // its columns leaves the caller's list as it was.
    std::vector<std::string> names;
    for (const auto &field : FFields)
        names.push_back(field->GetFieldName());
    if (names.empty() && !FActive)
        names = InternalColumnNames();
    list->BeginUpdate();
    list->Clear();
    for (const std::string &name : names)
        list->Add(name);
    list->EndUpdate();
}

// Fields are bound to columns during opening, hence the closed set. The set owns the field, and
// the returned pointer holds across Open and Close until ClearFields or the set's end.
TField *TDataSet::AddField(const std::string &name, TFieldType type, int size) {
    if (FActive)
        DatabaseError("Cannot perform this operation on an open dataset");
    if (name.empty())
        DatabaseError("Field name missing");
    // FindField ignores case, so "id" is refused once "ID" exists.
    if (FindField(name))
        DatabaseError("Duplicate field name '" + name + "'");
    FFields.push_back(CreateField(this, name, type));
    FFields.back()->SetSize(size);
    return FFields.back().get();
}

void TDataSet::ClearFields() {
    if (FActive)
        DatabaseError("Cannot perform this operation on an open dataset");
    FFields.clear();
}

void TDataSet::BindFields(const std::vector<std::pair<std::string, TFieldType>> &columns) {
    // Declared fields are the set's whole field list; without any, every column becomes a field.
    const bool declared = !FFields.empty();
    for (size_t i = 0; i < columns.size(); ++i) {
        TField *field = FindField(columns[i].first);
        if (!field && declared)
            continue;
        if (!field) {
            FFields.push_back(CreateField(this, columns[i].first, columns[i].second));
            field = FFields.back().get();
            field->FAutoCreated = true;
        }
        field->FFieldNo = static_cast<int>(i);
    }
    for (const auto &field : FFields)
        if (field->FFieldNo < 0)
            DatabaseError("Field '" + field->GetFieldName() + "' not found");
    // Sized by the source's columns and not by the fields, since FFieldNo is a column position:
    // with one declared field on the third of five columns, the record has five values and the
    // field reads index 2.
    FRecord.assign(columns.size(), NullValue());
}

void TDataSet::EnableControls() {
    if (FDisableCount == 0)
        return;
    // Calls nest: after two DisableControls the first EnableControls lowers the count to 1 and
    // does nothing more, the second reaches 0 and sends one event for all changes made meanwhile.
    if (--FDisableCount == 0 && FDataChangedWhileDisabled) {
        // Cleared before the event, so a change made under newly disabled controls by a link being
        // told is remembered and not wiped out.
        FDataChangedWhileDisabled = false;
        DataEvent();
    }
}

void TDataSet::DataEvent() {
    // The change is noted and the sources are still told; NotifyLinks holds back the control
    // links, while detail sets keep following their master.
    if (ControlsDisabled())
        FDataChangedWhileDisabled = true;
    for (TDataSource *source : std::vector<TDataSource *>(FSources))
        if (source->GetEnabled())
            source->NotifyLinks();
}

void TDataSet::SetMasterSource(TDataSource *value) {
    // A loop of masters would move its sets after each other for ever.
    std::vector<const TDataSet *> seen;
    // Climbs from the new source through the masters. If A follows B, giving B a source on A
    // visits A, then B itself, and raises before the link is changed.
    for (TDataSource *source = value; source && source->GetDataSet();) {
        const TDataSet *set = source->GetDataSet();
        if (set == this)
            DatabaseError("Circular datalinks are not allowed");
        // A loop further up that does not include this set would keep the walk going for ever, so
        // it stops at the first set met twice.
        if (std::find(seen.begin(), seen.end(), set) != seen.end())
            break;
        seen.push_back(set);
        source = set->GetMasterSource();
    }
    FMasterLink.SetDataSource(value);
}

void TDataSet::SetMasterFields(const std::string &value) {
    if (value == FMasterFields)
        return;
    FMasterFields = value;
    MasterChanged();
}

void TDataSet::SetDetailFields(const std::string &value) {
    if (value == FDetailFields)
        return;
    FDetailFields = value;
    MasterChanged();
}

std::vector<std::string> TDataSet::MasterFieldNames() const {
    return SplitFieldNames(FMasterFields);
}

std::vector<std::string> TDataSet::DetailFieldNames() const {
    // Without detail fields the master's names serve for both sides, so the two lists pair up by
    // position.
    return FDetailFields.empty() ? MasterFieldNames() : SplitFieldNames(FDetailFields);
}

std::vector<TVariant> TDataSet::MasterValues() const {
    std::vector<TVariant> values;
    TDataSet *master = FMasterLink.GetDataSet();
    if (!master || !master->GetActive())
        return values;
    // One value per master field name, in the same order; a name the master does not have raises
    // through FieldByName. A missing or closed master gave an empty list above, which differs from
    // a list of Null values.
    for (const std::string &name : MasterFieldNames())
        values.push_back(master->FieldByName(name)->GetValue());
    return values;
}

// The default way to follow is to go back to the first record, so a concrete set can reselect its
// records in InternalFirst. InternalAtFirst must then return false once the master's values
// differ, or First skips that step.
void TDataSet::MasterChanged() {
    if (FActive)
        First();
}

void TDataSet::TMasterLink::DataSetChanged() {
    // A loop closed later through a data source's DataSet stops here instead of recursing.
    if (FFollowing)
        return;
    // Marks the link as busy while the set moves: the move tells this set's own links, and in a
    // loop that call comes back here and returns at once.
    const TValueGuard following(FFollowing, true);
    FOwner->MasterChanged();
}

void TDataSet::Notification(TComponent *AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
}

void RegisterDBClasses() {
    // The static's initialiser runs once, however many sets and sources are constructed.
    static const bool done = [] {
        RegisterClass<TDataSource, TComponent>("TDataSource")
            .Factory()
            .Object("DataSet", &TDataSource::GetDataSet, &TDataSource::SetDataSet)
            .Bool("Enabled", &TDataSource::GetEnabled, &TDataSource::SetEnabled, true);
        // Registered without a factory, since TDataSet is abstract and cannot be created by name.
        RegisterClass<TDataSet, TComponent>("TDataSet")
            .Bool("Active", &TDataSet::GetActive, &TDataSet::SetActive, false)
            .Object("MasterSource", &TDataSet::GetMasterSource, &TDataSet::SetMasterSource)
            .String("MasterFields", &TDataSet::GetMasterFields, &TDataSet::SetMasterFields)
            .String("DetailFields", &TDataSet::GetDetailFields, &TDataSet::SetDetailFields);
        return true;
    }();
    (void)done;
}

} // namespace kp
