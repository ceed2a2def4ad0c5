// Data sets, fields and data sources. The set owns its fields and the current record; fields turn
// the record's values into the framework's texts; sources fan the set's changes out to links.
#include "DB.h"

#include "TypInfo.h"

#include <algorithm>

namespace kp {

namespace {

const TVariant &Unassigned() {
    static const TVariant empty;
    return empty;
}

std::string FormatCurrency(double value) {
    const std::string digits = FormatFloat("#,##0.00", value < 0 ? -value : value);
    return value < 0 ? "($" + digits + ")" : "$" + digits;
}

} // namespace

// ---- TField ----

TField::TField(TDataSet *ADataSet, std::string AFieldName, TFieldType ADataType)
    : FDataSet(ADataSet), FFieldName(std::move(AFieldName)), FDataType(ADataType) {}

TField::~TField() = default;

TVariant TField::GetValue() const {
    if (!FDataSet->GetActive())
        throw EDatabaseError("Cannot perform this operation on a closed dataset");
    return FFieldNo < 0 ? TVariant() : FDataSet->GetFieldValue(FFieldNo);
}

bool TField::IsNull() const {
    const TVariant v = GetValue();
    return v.IsNull() || v.IsEmpty();
}

void TField::ConvertError(const std::string &typeName) const {
    throw EDatabaseError("Field '" + FFieldName + "' cannot be converted to type " + typeName);
}

std::string TField::GetAsString() const {
    const TVariant v = GetValue();
    return v.IsNull() || v.IsEmpty() ? std::string() : v.AsString();
}

int TField::GetAsInteger() const {
    const TVariant v = GetValue();
    if (v.IsNull() || v.IsEmpty())
        return 0;
    try {
        return v.AsInteger();
    } catch (const EVariantError &) {
        ConvertError("Integer");
    }
}

int64_t TField::GetAsLargeInt() const {
    const TVariant v = GetValue();
    if (v.IsNull() || v.IsEmpty())
        return 0;
    try {
        return v.AsInt64();
    } catch (const EVariantError &) {
        ConvertError("Largeint");
    }
}

double TField::GetAsFloat() const {
    const TVariant v = GetValue();
    if (v.IsNull() || v.IsEmpty())
        return 0;
    try {
        return v.AsDouble();
    } catch (const EVariantError &) {
        ConvertError("Float");
    }
}

bool TField::GetAsBoolean() const {
    const TVariant v = GetValue();
    if (v.IsNull() || v.IsEmpty())
        return false;
    try {
        return v.AsBoolean();
    } catch (const EVariantError &) {
        ConvertError("Boolean");
    }
}

TDateTime TField::GetAsDateTime() const {
    const TVariant v = GetValue();
    if (v.IsNull() || v.IsEmpty())
        return 0;
    try {
        return v.AsDateTime();
    } catch (const EVariantError &) {
        ConvertError("DateTime");
    }
}

std::string TField::GetDisplayText() const {
    return GetAsString();
}

bool TField::IsBlob() const {
    return FDataType == TFieldType::ftBlob || FDataType == TFieldType::ftMemo ||
           FDataType == TFieldType::ftGraphic;
}

std::string TIntegerField::GetDisplayText() const {
    if (IsNull())
        return {};
    if (FDisplayFormat.empty())
        return IntToStr(GetAsLargeInt());
    return FormatFloat(FDisplayFormat, static_cast<double>(GetAsLargeInt()));
}

std::string TFloatField::GetDisplayText() const {
    if (IsNull())
        return {};
    const double value = GetAsFloat();
    if (!FDisplayFormat.empty())
        return FormatFloat(FDisplayFormat, value);
    if (FCurrency)
        return FormatCurrency(value);
    return FloatToStrGeneral(value, std::clamp(FPrecision, 1, 15));
}

std::string TFloatField::GetEditText() const {
    if (IsNull())
        return {};
    const std::string &format = FEditFormat.empty() ? FDisplayFormat : FEditFormat;
    const double value = GetAsFloat();
    return format.empty() ? FloatToStrGeneral(value, std::clamp(FPrecision, 1, 15)) : FormatFloat(format, value);
}

std::string TDateTimeField::GetDisplayText() const {
    if (IsNull())
        return {};
    const TDateTime value = GetAsDateTime();
    if (!FDisplayFormat.empty())
        return FormatDateTime(FDisplayFormat, value);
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
    std::string kind;
    switch (GetDataType()) {
    case TFieldType::ftMemo:
        kind = "MEMO";
        break;
    case TFieldType::ftGraphic:
        kind = "GRAPHIC";
        break;
    default:
        kind = "BLOB";
        break;
    }
    return "(" + (IsNull() ? LowerCase(kind) : kind) + ")";
}

TVariant CoerceFieldValue(const TVariant &value, TFieldType type) {
    if (value.IsNull() || value.IsEmpty())
        return value;
    switch (type) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
        return TVariant(value.AsInteger());
    case TFieldType::ftLargeint:
        return TVariant(value.AsInt64());
    case TFieldType::ftBoolean:
        return TVariant(value.AsBoolean());
    case TFieldType::ftFloat:
        return TVariant(value.AsDouble());
    case TFieldType::ftCurrency:
        return value.VarType() == TVarType::varCurrency ? value : TVariant::Currency(value.AsDouble());
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime: {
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
    static const char *const names[] = {"Unknown",  "String", "Smallint", "Integer", "Largeint",
                                        "Boolean",  "Float",  "Currency", "Date",    "Time",
                                        "DateTime", "Blob",   "Memo",     "Graphic"};
    return names[static_cast<int>(type)];
}

std::vector<std::string> SplitFieldNames(const std::string &names) {
    std::vector<std::string> result;
    size_t start = 0;
    while (start <= names.size()) {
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
    SetDataSource(nullptr);
}

void TDataLink::SetDataSource(TDataSource *value) {
    if (value == FDataSource)
        return;
    if (FDataSource) {
        auto &links = FDataSource->FLinks;
        links.erase(std::remove(links.begin(), links.end(), this), links.end());
    }
    FDataSource = value;
    if (FDataSource)
        FDataSource->FLinks.push_back(this);
    DataSetChanged();
}

TDataSet *TDataLink::GetDataSet() const {
    return FDataSource ? FDataSource->GetDataSet() : nullptr;
}

TDataSource::TDataSource(TComponent *AOwner) : TComponent(AOwner) {
    RegisterDBClasses();
}

TDataSource::~TDataSource() {
    SetDataSet(nullptr);
    for (TDataLink *link : std::vector<TDataLink *>(FLinks))
        link->FDataSource = nullptr;
    FLinks.clear();
}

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
        FDataSet = nullptr;
        NotifyLinks();
    }
}

void TDataSource::NotifyLinks() {
    const bool controlsPaused = FDataSet && FDataSet->ControlsDisabled();
    // A link may unlink itself while it is told.
    for (TDataLink *link : std::vector<TDataLink *>(FLinks)) {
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
    // Concrete sets close themselves in their own destructors; here only the links go.
    FMasterLink.SetDataSource(nullptr);
    for (TDataSource *source : std::vector<TDataSource *>(FSources))
        source->SetDataSet(nullptr);
}

void TDataSet::DatabaseError(const std::string &message) const {
    throw EDatabaseError(GetName().empty() ? message : GetName() + ": " + message);
}

void TDataSet::Open() {
    if (FActive)
        return;
    for (auto &field : FFields)
        field->FFieldNo = -1;
    InternalOpen();
    FActive = true;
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
    FRecNo = 0;
    InternalFirst();
    Fetch();
    FBof = true;
    DataEvent();
}

void TDataSet::Next() {
    if (!FActive)
        DatabaseError("Cannot perform this operation on a closed dataset");
    if (FEof)
        return;
    Fetch();
    FBof = false;
    DataEvent();
}

void TDataSet::Fetch() {
    std::vector<TVariant> record(FRecord.size());
    if (InternalNext(record)) {
        FRecord = std::move(record);
        FEof = false;
        ++FRecNo;
        return;
    }
    // At the end the last record stays current, as the framework keeps it.
    FEof = true;
    if (FRecNo == 0)
        std::fill(FRecord.begin(), FRecord.end(), TVariant());
}

int TDataSet::GetRecordCount() {
    if (!FActive)
        DatabaseError("Cannot perform this operation on a closed dataset");
    return InternalRecordCount();
}

const TVariant &TDataSet::GetFieldValue(int fieldNo) const {
    if (fieldNo < 0 || fieldNo >= static_cast<int>(FRecord.size()))
        return Unassigned();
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
    list->BeginUpdate();
    list->Clear();
    for (const auto &field : FFields)
        list->Add(field->GetFieldName());
    list->EndUpdate();
}

TField *TDataSet::AddField(const std::string &name, TFieldType type, int size) {
    if (FActive)
        DatabaseError("Cannot perform this operation on an open dataset");
    if (name.empty())
        DatabaseError("Field name missing");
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
    FRecord.assign(columns.size(), TVariant());
}

void TDataSet::EnableControls() {
    if (FDisableCount == 0)
        return;
    if (--FDisableCount == 0 && FDataChangedWhileDisabled) {
        FDataChangedWhileDisabled = false;
        DataEvent();
    }
}

void TDataSet::DataEvent() {
    if (ControlsDisabled())
        FDataChangedWhileDisabled = true;
    if (FActive && AfterScroll && !ControlsDisabled())
        AfterScroll(this);
    for (TDataSource *source : std::vector<TDataSource *>(FSources))
        if (source->GetEnabled())
            source->NotifyLinks();
}

void TDataSet::SetMasterSource(TDataSource *value) {
    if (value && value->GetDataSet() == this)
        DatabaseError("Circular datalinks are not allowed");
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
    return FDetailFields.empty() ? MasterFieldNames() : SplitFieldNames(FDetailFields);
}

std::vector<TVariant> TDataSet::MasterValues() const {
    std::vector<TVariant> values;
    TDataSet *master = FMasterLink.GetDataSet();
    if (!master || !master->GetActive())
        return values;
    for (const std::string &name : MasterFieldNames())
        values.push_back(master->FieldByName(name)->GetValue());
    return values;
}

void TDataSet::MasterChanged() {
    if (FActive)
        First();
}

void TDataSet::TMasterLink::DataSetChanged() {
    FOwner->MasterChanged();
}

void TDataSet::Notification(TComponent *AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
}

void RegisterDBClasses() {
    static const bool done = [] {
        RegisterClass<TDataSource, TComponent>("TDataSource")
            .Factory()
            .Object("DataSet", &TDataSource::GetDataSet, &TDataSource::SetDataSet)
            .Bool("Enabled", &TDataSource::GetEnabled, &TDataSource::SetEnabled, true);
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
