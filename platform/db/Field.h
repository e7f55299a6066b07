// The field of a dataset: one column's value in the dataset's current record, read and
// written through the dataset's GetFieldData/SetFieldData in the form of the field's
// class (Field buffer forms below), plus the column's properties (name, kind, size,
// read-only, required, default expression, display label) and its events.
//
// Field buffer forms (what GetData and SetData exchange with the dataset):
//   string           Size + 1 bytes, zero-terminated
//   integer, autoinc 32-bit signed
//   Boolean          16-bit, non-zero is true
//   float, currency  8-byte double
//   date-time        8-byte double: milliseconds since the start of day 1 (TimeStamp.h)
//   date             32-bit day number (day 1 = 1 January of year 1)
//   time             32-bit milliseconds since midnight
//   blob fields      no value in the record buffer (DataSize 0); their data goes through
//                    the dataset's blob stream
//
// Data fields (fkData) have a positive FieldNo bound from the dataset's field
// definitions when the dataset opens; calculated and lookup fields have FieldNo -1 and
// an Offset into the calculated-fields part of the record buffers (a presence byte, then
// DataSize bytes). A dataset may tell a data field where its value lies in the record
// buffers (TDataSet::SetDirectRead); browse reads of it then skip GetFieldData.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Variant.h"
#include "platform/db/DBTypes.h"

class TDataSet;

class TField : public TComponent {
 public:
  using TFieldNotifyEvent = std::function<void(TField* sender)>;
  using TFieldGetTextEvent = std::function<void(TField* sender, std::string& text, bool displayText)>;
  using TFieldSetTextEvent = std::function<void(TField* sender, const std::string& text)>;

  ~TField() override;

  // ---- identity and properties ---------------------------------------------
  TDataSet* DataSet() const { return dataSet_; }
  // Moves the field into dataset's field list (null: out of every list).
  // REQUIRES both datasets closed (EDatabaseError SDataSetOpen) and a name not yet used
  // in dataset (SDuplicateFieldName).
  void SetDataSet(TDataSet* dataSet);
  const std::string& FieldName() const { return fieldName_; }
  void SetFieldName(std::string_view name);
  int FieldNo() const { return fieldNo_; }
  TFieldKind FieldKind() const { return fieldKind_; }
  void SetFieldKind(TFieldKind kind);
  bool Calculated() const { return fieldKind_ == fkCalculated; }
  void SetCalculated(bool on) { SetFieldKind(on ? fkCalculated : fkData); }
  bool Lookup() const { return fieldKind_ == fkLookup; }
  TFieldType DataType() const { return dataType_; }
  int Size() const { return size_; }
  // REQUIRES a closed dataset and a size the field class accepts (SInvalidFieldSize).
  void SetSize(int size);
  // Bytes of the field's buffer form (see the top of this file).
  virtual int DataSize() const { return 0; }
  // Position of the value in the calculated-fields part (calculated and lookup fields).
  int Offset() const { return offset_; }
  // Position in the dataset's field list; SetIndex moves the field there.
  int Index() const;
  void SetIndex(int index);
  // True for a TBlobField (and only for one: callers cast on it).
  virtual bool IsBlob() const { return false; }

  std::string DisplayName() const { return displayLabel_.empty() ? fieldName_ : displayLabel_; }
  const std::string& DisplayLabel() const { return displayLabel_; }
  void SetDisplayLabel(std::string_view label) { displayLabel_ = std::string(label); }
  int DisplayWidth() const;
  void SetDisplayWidth(int width) { displayWidth_ = width; }
  bool Visible() const { return visible_; }
  void SetVisible(bool on) { visible_ = on; }
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment a) { alignment_ = a; }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool on) { readOnly_ = on; }
  bool Required() const { return required_; }
  void SetRequired(bool on) { required_ = on; }
  const std::string& DefaultExpression() const { return defaultExpression_; }
  void SetDefaultExpression(std::string_view text) { defaultExpression_ = std::string(text); }
  // The field can take a value now: not read-only, the dataset open and modifiable.
  bool CanModify() const;

  // Lookup fields: the value is LookupDataSet's LookupResultField in the record whose
  // LookupKeyFields equal this dataset's KeyFields (";"-separated names).
  TDataSet* LookupDataSet() const { return lookupDataSet_; }
  void SetLookupDataSet(TDataSet* dataSet);
  const std::string& KeyFields() const { return keyFields_; }
  void SetKeyFields(std::string_view names) { keyFields_ = std::string(names); }
  const std::string& LookupKeyFields() const { return lookupKeyFields_; }
  void SetLookupKeyFields(std::string_view names) { lookupKeyFields_ = std::string(names); }
  const std::string& LookupResultField() const { return lookupResultField_; }
  void SetLookupResultField(std::string_view name) { lookupResultField_ = std::string(name); }

  // ---- values ---------------------------------------------------------------
  // True when the field holds no value in the dataset's current state.
  virtual bool IsNull() const;
  std::string AsString() const { return GetAsString(); }
  void SetAsString(std::string_view text) { SetAsStringValue(std::string(text)); }
  std::int32_t AsInteger() const { return GetAsInteger(); }
  void SetAsInteger(std::int32_t value) { SetAsIntegerValue(value); }
  double AsFloat() const { return GetAsFloat(); }
  void SetAsFloat(double value) { SetAsFloatValue(value); }
  double AsCurrency() const { return GetAsFloat(); }
  void SetAsCurrency(double value) { SetAsFloatValue(value); }
  bool AsBoolean() const { return GetAsBoolean(); }
  void SetAsBoolean(bool value) { SetAsBooleanValue(value); }
  TDateTime AsDateTime() const { return GetAsDateTime(); }
  void SetAsDateTime(TDateTime value) { SetAsDateTimeValue(value); }
  // Null when the field is null, else the value in the field's own kind.
  Variant Value() const;
  // Unassigned or null clears the field; other values convert to the field's kind.
  void SetValue(const Variant& value);
  // The value the dataset held before the current edit, and the one it will post.
  Variant OldValue() const;
  Variant NewValue() const;
  // Text for editing (Text) and for showing (DisplayText); OnGetText, when set,
  // supplies both instead.
  std::string Text() const { return TextFor(false); }
  std::string DisplayText() const { return TextFor(true); }
  // Sets the field from text typed by the user: OnSetText when assigned, else AsString.
  void SetText(std::string_view text);
  // Makes the field null.
  virtual void Clear() { SetData(nullptr); }
  // Takes source's value (null when source is null or has none).
  void Assign(const TField* source);

  // Reads the value in buffer form into buffer (when not null); false when null.
  // REQUIRES buffer has DataSize() bytes.
  bool GetData(void* buffer) const;
  // Writes a value in buffer form (null buffer: null value) through the dataset.
  // REQUIRES a dataset (SDataSetMissing); a read-only field is refused (SFieldReadOnly)
  // except while the dataset computes calculated fields, tests a record for a filter or
  // prepares a search key (the states in which the dataset writes its own scratch record).
  void SetData(const void* buffer);
  // Runs OnValidate with buffer as the field's value (reading the field inside the
  // handler sees the new value). The dataset calls it before it stores a value.
  void Validate(const void* buffer);
  // Asks the data-aware controls to focus the control of this field.
  void FocusControl();
  // Fires OnChange; the dataset calls it after a value was stored.
  void Change();

  TFieldNotifyEvent OnChange;
  TFieldNotifyEvent OnValidate;
  TFieldGetTextEvent OnGetText;
  TFieldSetTextEvent OnSetText;

 protected:
  TField(TComponent* owner, TFieldType dataType, int size);

  void SetDataType(TFieldType type) { dataType_ = type; }
  // GetData for a caller that found no direct read of the value (DirectRecord gave null
  // for the forms the field reads directly): the same result, without looking again.
  bool GetDataFromDataSet(void* buffer) const;
  // GetDataFromDataSet for a date-time field (ftDateTime), with the value as a TDateTime:
  // what MSecsToDateTime makes of the buffer form.
  bool GetDateTimeData(TDateTime& value) const;
  // GetDataFromDataSet for a string field (ftString), with the value as its text: the
  // buffer form up to its zero byte, at most Size characters; a null value leaves text as
  // it was.
  bool GetTextData(std::string& text) const;
  // The dataset's active record when a read of form `form` may be made there directly
  // (TDataSet::SetDirectRead: the dataset browses a record and no OnValidate of this
  // field runs), else null. Defined in DataSet.h.
  inline const std::uint8_t* DirectRecord(TDirectForm form) const;
  // The value of a Bytes read from `record` (DirectRecord's result) as the buffer form T,
  // or T{} when it is null. REQUIRES sizeof(T) == DataSize() (SetDirectRead refuses a
  // Bytes form of another size).
  template <typename T>
  T DirectBytes(const std::uint8_t* record) const {
    T value{};
    if (record[directPresence_] != 0) std::memcpy(&value, record + directOffset_, sizeof value);
    return value;
  }
  // The value of a Converted read from `record`, or 0 when it is null.
  double DirectConverted(const std::uint8_t* record) const {
    return record[directPresence_] != 0 ? directConvert_(record + directOffset_) : 0;
  }
  // The stored value of a DateTime read from `record` (null: false).
  bool DirectStored(const std::uint8_t* record, double& stored) const {
    if (record[directPresence_] == 0) return false;
    std::memcpy(&stored, record + directOffset_, sizeof stored);
    return true;
  }
  // The characters of a Text read from `record` (null: none, and false).
  bool DirectText(const std::uint8_t* record, const char*& text, std::size_t& length) const {
    if (record[directPresence_] == 0) return false;
    text = reinterpret_cast<const char*>(record + directOffset_);
    length = strnlen(text, directSize_);
    return true;
  }
  // Raises EDatabaseError SFieldAccessError with the type name.
  [[noreturn]] void AccessError(const char* typeName) const;
  [[noreturn]] void RangeError(const std::string& value, const std::string& min,
                               const std::string& max) const;
  virtual void CheckTypeSize(int size) const;

  virtual std::string GetAsString() const;
  virtual void SetAsStringValue(const std::string& text);
  virtual std::int32_t GetAsInteger() const;
  virtual void SetAsIntegerValue(std::int32_t value);
  virtual double GetAsFloat() const;
  virtual void SetAsFloatValue(double value);
  virtual bool GetAsBoolean() const;
  virtual void SetAsBooleanValue(bool value);
  virtual TDateTime GetAsDateTime() const;
  virtual void SetAsDateTimeValue(TDateTime value);
  // The value of a non-null field as a variant.
  virtual Variant GetAsVariant() const;
  // Stores a variant that holds a value.
  virtual void SetVarValue(const Variant& value);
  virtual std::string GetText(bool displayText) const;
  virtual int DefaultDisplayWidth() const { return 10; }

  void Notification(TComponent* component, TOperation operation) override;

 private:
  friend class TDataSet;
  friend class TFields;

  std::string TextFor(bool displayText) const;
  // GetData without a dataset (SDataSetMissing) or inside OnValidate.
  bool GetDataAside(void* buffer) const;

  TDataSet* dataSet_ = nullptr;
  std::string fieldName_;
  TFieldKind fieldKind_ = fkData;
  TFieldType dataType_;
  int size_;
  int fieldNo_ = 0;
  int offset_ = 0;
  std::string displayLabel_;
  int displayWidth_ = 0;
  bool visible_ = true;
  TAlignment alignment_ = taLeftJustify;
  bool readOnly_ = false;
  bool required_ = false;
  std::string defaultExpression_;
  TDataSet* lookupDataSet_ = nullptr;
  std::string keyFields_;
  std::string lookupKeyFields_;
  std::string lookupResultField_;
  const void* validating_ = nullptr;  // the buffer under validation, while OnValidate runs
  bool inValidate_ = false;
  // Where browse reads find the value without asking the dataset (TDataSet::SetDirectRead).
  TDirectForm directForm_ = TDirectForm::None;
  std::uint32_t directPresence_ = 0;
  std::uint32_t directOffset_ = 0;
  std::uint32_t directSize_ = 0;
  TDirectConvert directConvert_ = nullptr;
};
