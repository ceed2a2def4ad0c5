// The database layer: data sets that a report walks record by record, their typed fields with the
// framework's display texts, data sources that controls point at, and master/detail links. Two
// concrete sets live in their own units: one over Qt's SQL drivers (SQLDataSet.h) and one held in
// memory (MemDataSet.h).
#pragma once

#include "Classes.h"
#include "Variants.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kp {

class TDataSet;
class TDataSource;

enum class TFieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftLargeint,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftDate,
    ftTime,
    ftDateTime,
    ftBlob,
    ftMemo,
    ftGraphic
};

// One column of a data set. A field belongs to its data set and reads the set's current record.
class TField : public TObject {
public:
    TField(TDataSet *ADataSet, std::string AFieldName, TFieldType ADataType);
    ~TField() override;

    TDataSet *GetDataSet() const { return FDataSet; }
    const std::string &GetFieldName() const { return FFieldName; }
    TFieldType GetDataType() const { return FDataType; }
    // The label dialogs and column headers show: the field name unless set.
    std::string GetDisplayLabel() const { return FDisplayLabel.empty() ? FFieldName : FDisplayLabel; }
    void SetDisplayLabel(const std::string &value) { FDisplayLabel = value; }
    int GetSize() const { return FSize; }
    void SetSize(int value) { FSize = value; }
    // Position of the field's value in the set's record; -1 while the set is closed.
    int GetFieldNo() const { return FFieldNo; }

    // Null for a null field and on an empty set; raises on a closed set.
    TVariant GetValue() const;
    bool IsNull() const;
    std::string GetAsString() const;
    int GetAsInteger() const;
    int64_t GetAsLargeInt() const;
    double GetAsFloat() const;
    bool GetAsBoolean() const;
    TDateTime GetAsDateTime() const;
    // The framework's display text: formatted by the field's kind and its display format.
    virtual std::string GetDisplayText() const;
    // The text an editor starts from: the edit format where the kind has one.
    virtual std::string GetEditText() const { return GetAsString(); }
    bool IsBlob() const;

protected:
    [[noreturn]] void ConvertError(const std::string &typeName) const;
    // Null reads as `empty`; a value the kind cannot take raises the field's conversion error.
    template <class T, class Convert> T ConvertValue(const char *typeName, T empty, Convert convert) const;

private:
    friend class TDataSet;
    TDataSet *FDataSet;
    std::string FFieldName;
    TFieldType FDataType;
    std::string FDisplayLabel;
    int FSize = 0;
    int FFieldNo = -1;
    bool FAutoCreated = false; // made by the set on opening, dropped on closing
};

class TStringField : public TField {
public:
    TStringField(TDataSet *ADataSet, std::string AFieldName)
        : TField(ADataSet, std::move(AFieldName), TFieldType::ftString) {}
};

// A field whose display text a format string can shape (numbers and dates).
class TFormattedField : public TField {
public:
    using TField::TField;
    const std::string &GetDisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const std::string &value) { FDisplayFormat = value; }

private:
    std::string FDisplayFormat;
};

// Numbers: the display format shapes the display text, the edit format the edit text; both are
// FormatFloat masks. Report controls that format values take these two as the field's number format.
class TNumericField : public TFormattedField {
public:
    using TFormattedField::TFormattedField;
    const std::string &GetEditFormat() const { return FEditFormat; }
    void SetEditFormat(const std::string &value) { FEditFormat = value; }
    std::string GetDisplayText() const override;
    std::string GetEditText() const override;

protected:
    // The text of a non-null value when the format in use is empty.
    virtual std::string PlainText(bool display) const = 0;

private:
    std::string FormattedText(const std::string &format, bool display) const;
    std::string FEditFormat;
};

class TIntegerField : public TNumericField {
public:
    TIntegerField(TDataSet *ADataSet, std::string AFieldName, TFieldType ADataType = TFieldType::ftInteger)
        : TNumericField(ADataSet, std::move(AFieldName), ADataType) {}

protected:
    std::string PlainText(bool display) const override;
};

class TLargeintField : public TIntegerField {
public:
    TLargeintField(TDataSet *ADataSet, std::string AFieldName)
        : TIntegerField(ADataSet, std::move(AFieldName), TFieldType::ftLargeint) {}
};

// Without formats a currency field shows the currency text and edits with the currency decimals;
// another float field uses the general format with `Precision` significant digits.
class TFloatField : public TNumericField {
public:
    TFloatField(TDataSet *ADataSet, std::string AFieldName, TFieldType ADataType = TFieldType::ftFloat)
        : TNumericField(ADataSet, std::move(AFieldName), ADataType),
          FCurrency(ADataType == TFieldType::ftCurrency) {}
    bool GetCurrency() const { return FCurrency; }
    void SetCurrency(bool value) { FCurrency = value; }
    int GetPrecision() const { return FPrecision; }
    void SetPrecision(int value) { FPrecision = value; }

protected:
    std::string PlainText(bool display) const override;

private:
    bool FCurrency;
    int FPrecision = 15;
};

class TCurrencyField : public TFloatField {
public:
    TCurrencyField(TDataSet *ADataSet, std::string AFieldName)
        : TFloatField(ADataSet, std::move(AFieldName), TFieldType::ftCurrency) {}
};

class TDateTimeField : public TFormattedField {
public:
    TDateTimeField(TDataSet *ADataSet, std::string AFieldName, TFieldType ADataType = TFieldType::ftDateTime)
        : TFormattedField(ADataSet, std::move(AFieldName), ADataType) {}
    std::string GetDisplayText() const override;
};

class TBooleanField : public TField {
public:
    TBooleanField(TDataSet *ADataSet, std::string AFieldName)
        : TField(ADataSet, std::move(AFieldName), TFieldType::ftBoolean) {}
    // "TrueText;FalseText", as the framework's DisplayValues.
    const std::string &GetDisplayValues() const { return FDisplayValues; }
    void SetDisplayValues(const std::string &value) { FDisplayValues = value; }
    std::string GetDisplayText() const override;

private:
    std::string FDisplayValues;
};

// Binary and long text data. The display text names the kind in parentheses, "(Graphic)" when the
// field is null or empty and "(GRAPHIC)" when it holds data.
class TBlobField : public TField {
public:
    TBlobField(TDataSet *ADataSet, std::string AFieldName, TFieldType ADataType = TFieldType::ftBlob)
        : TField(ADataSet, std::move(AFieldName), ADataType) {}
    std::string GetBlobData() const; // the bytes, empty for a null field
    void SaveToStream(TStream &stream) const;
    std::string GetDisplayText() const override;
};

class TMemoField : public TBlobField {
public:
    TMemoField(TDataSet *ADataSet, std::string AFieldName)
        : TBlobField(ADataSet, std::move(AFieldName), TFieldType::ftMemo) {}
};

class TGraphicField : public TBlobField {
public:
    TGraphicField(TDataSet *ADataSet, std::string AFieldName)
        : TBlobField(ADataSet, std::move(AFieldName), TFieldType::ftGraphic) {}
};

// Converts a value as a field of the type holds it (text to dates and numbers, numbers to currency);
// Null and Unassigned stay as they are. Integer kinds take whole numbers only, never rounding.
// Raises EConvertError (or the variant's conversion error) for a value that is no such value.
TVariant CoerceFieldValue(const TVariant &value, TFieldType type);

// The framework's currency text with English settings ("$1,234.50", "($20.25)"): two decimals and
// the value first cut to `precision` significant digits (1 to 15; others mean 15).
std::string CurrencyToStr(double value, int precision = 15);

// Creates the field class that fits a data type.
std::unique_ptr<TField> CreateField(TDataSet *ADataSet, const std::string &name, TFieldType type);

// Something that follows a data set through a data source: detail sets, data-aware controls.
class TDataLink {
public:
    virtual ~TDataLink();
    TDataSource *GetDataSource() const { return FDataSource; }
    void SetDataSource(TDataSource *value);
    TDataSet *GetDataSet() const;
    // The linked set opened, closed or moved to another record.
    virtual void DataSetChanged() {}
    // Control links pause while the set's controls are disabled; a detail set's link never does.
    virtual bool IsControlLink() const { return true; }

private:
    friend class TDataSource;
    friend class TDataSet;
    // Moves the link without telling it (when the link's owner is going away).
    void Relink(TDataSource *value);
    TDataSource *FDataSource = nullptr;
};

class TDataSource : public TComponent {
public:
    explicit TDataSource(TComponent *AOwner = nullptr);
    ~TDataSource() override;
    TDataSet *GetDataSet() const { return FDataSet; }
    void SetDataSet(TDataSet *value);
    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool value) { FEnabled = value; }

protected:
    // Leaves the data set and lets the links go while the source is still whole.
    void BeforeDestruction() override;
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    friend class TDataSet;
    friend class TDataLink;
    void NotifyLinks();
    TDataSet *FDataSet = nullptr;
    bool FEnabled = true;
    std::vector<TDataLink *> FLinks;
};

// A set of records read one after the other. Concrete sets implement the Internal operations;
// the current record's values live in the set, its fields read them by position. A concrete set's
// destructor calls BeforeDestruction first, so the set closes through its own InternalClose.
class TDataSet : public TComponent {
public:
    explicit TDataSet(TComponent *AOwner = nullptr);
    ~TDataSet() override;

    void Open();
    void Close();
    bool GetActive() const { return FActive; }
    void SetActive(bool value);
    void First();
    void Next();
    bool Eof() const { return FEof; }
    bool Bof() const { return FBof; }
    bool IsEmpty() const { return FActive && FEof && FBof; }
    // -1 where the set cannot tell without reading all of it.
    int GetRecordCount();
    // 1-based number of the current record, 0 when there is none.
    int GetRecNo() const { return FRecNo; }

    int FieldCount() const { return static_cast<int>(FFields.size()); }
    TField *GetField(int index) const;
    const std::vector<std::unique_ptr<TField>> &Fields() const { return FFields; }
    TField *FindField(const std::string &name) const;   // ignoring case; nullptr when absent
    TField *FieldByName(const std::string &name) const; // raises EDatabaseError "Field 'X' not found"
    // The field names; a closed set without declared fields lists the columns its source would
    // deliver (as a field editor needs before the set is opened).
    void GetFieldNames(TStrings *list) const;
    // Declares a field before opening; a set whose fields are declared finds them while closed.
    TField *AddField(const std::string &name, TFieldType type, int size = 0);
    void ClearFields();

    void DisableControls() { ++FDisableCount; }
    void EnableControls();
    bool ControlsDisabled() const { return FDisableCount > 0; }

    // Master/detail: the set follows the current record of the master source's set (also while the
    // master's controls are disabled, so a report walking a disabled master still sees the right
    // details). A master chain that comes back to this set is refused. MasterFields
    // names the master's fields (";"-separated); DetailFields the matching fields of this set
    // (default: the same names). How a set follows is its own (re-query or filter).
    TDataSource *GetMasterSource() const { return FMasterLink.GetDataSource(); }
    void SetMasterSource(TDataSource *value);
    const std::string &GetMasterFields() const { return FMasterFields; }
    void SetMasterFields(const std::string &value);
    const std::string &GetDetailFields() const { return FDetailFields; }
    void SetDetailFields(const std::string &value);

    // The current record's value at a field position (Unassigned without a current record).
    const TVariant &GetFieldValue(int fieldNo) const;

    // Shows the record before the current one until EndLookBack: a report's closing bands read
    // the last record of a group while the record that ended it is already read. False where
    // there is none (at the first record, or already looking back). Links follow both moves;
    // moving the set ends the look back first.
    bool BeginLookBack();
    void EndLookBack();

    std::function<void(TDataSet *)> AfterOpen;
    std::function<void(TDataSet *)> AfterScroll;

protected:
    // Opens the source and declares or binds its fields (BindFields helps).
    virtual void InternalOpen() = 0;
    virtual void InternalClose() = 0;
    // Moves before the first record; InternalNext then fetches records one by one.
    virtual void InternalFirst() = 0;
    // True when the current record is the first one the source would give if it started over now,
    // so going to the first record need not start over.
    virtual bool InternalAtFirst() const { return false; }
    // Fills the record buffer with the next record; false at the end, leaving the buffer as it was
    // (the last record stays current).
    virtual bool InternalNext(std::vector<TVariant> &record) = 0;
    virtual int InternalRecordCount() { return -1; }
    // The column names of the source, for a closed set without declared fields.
    virtual std::vector<std::string> InternalColumnNames() const { return {}; }
    // The master moved: the set reselects its records for the master's current values.
    virtual void MasterChanged();

    // Binds declared fields to the columns the source delivers, creating fields for the others.
    void BindFields(const std::vector<std::pair<std::string, TFieldType>> &columns);
    // A value the source holds for field in record recNo (1-based), as the field takes it: converted
    // by convert when given, else by the field's kind. A value the field cannot take exactly
    // raises EDatabaseError naming the field, the record and the value.
    TVariant RecordValue(const TField &field, const TVariant &value, int recNo,
                         const std::function<TVariant()> &convert = {}) const;
    // The master's current values for the master fields, in order; empty when there is no master.
    std::vector<TVariant> MasterValues() const;
    std::vector<std::string> MasterFieldNames() const;
    std::vector<std::string> DetailFieldNames() const;
    // Closes the set and lets go of its master and its sources while the set is still whole.
    void BeforeDestruction() override;
    void Notification(TComponent *AComponent, TOperation Operation) override;
    [[noreturn]] void DatabaseError(const std::string &message) const;

private:
    friend class TDataSource;
    class TMasterLink : public TDataLink {
    public:
        explicit TMasterLink(TDataSet *owner) : FOwner(owner) {}
        void DataSetChanged() override;
        bool IsControlLink() const override { return false; }

    private:
        TDataSet *FOwner;
        bool FFollowing = false;
    };
    void Fetch();
    // Puts the current record back in place of the one before it, without telling the links.
    void DropLookBack();
    void DataEvent();
    void Scrolled();

    std::vector<std::unique_ptr<TField>> FFields;
    std::vector<TVariant> FRecord;
    std::vector<TVariant> FPrevious; // the record before FRecord, while FHasPrevious
    bool FHasPrevious = false;
    bool FLookingBack = false; // FRecord and FPrevious are swapped
    std::vector<TDataSource *> FSources;
    TMasterLink FMasterLink{this};
    std::string FMasterFields;
    std::string FDetailFields;
    bool FActive = false;
    bool FEof = true;
    bool FBof = true;
    int FRecNo = 0;
    int FDisableCount = 0;
    bool FDataChangedWhileDisabled = false;
};

std::string FieldTypeName(TFieldType type);
// Publishes the data source's and data set's properties (runs once; constructors call it).
void RegisterDBClasses();
// Splits a ";"-separated list of field names, trimming blanks and dropping empty names.
std::vector<std::string> SplitFieldNames(const std::string &names);

} // namespace kp
