// The field base: identity and properties, reading and writing through the dataset in
// buffer form, validation and change events, variants and texts.
#include "platform/db/Field.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/ScopeExit.h"
#include "platform/core/TimeStamp.h"
#include "platform/db/DBConsts.h"
#include "platform/db/DataSet.h"

// Moves one column's value between callers and the dataset's record in buffer form. GetData reads
// the active record directly when DirectRecord allows it and otherwise asks the dataset, or takes
// the buffer under validation while OnValidate runs. Writes go through SetData to the dataset,
// which calls back Validate before storing and Change after it. The base conversions only raise an
// access error, so each field class overrides those it supports.
TField::TField(TComponent* owner, TFieldType dataType, int size)
    : TComponent(owner), dataType_(dataType), size_(size) {}

TField::~TField() {
  Destroying();
  if (dataSet_ != nullptr) dataSet_->fields_.Remove(this);
}

void TField::SetDataSet(TDataSet* dataSet) {
  if (dataSet == dataSet_) return;
  if ((dataSet_ != nullptr && dataSet_->Active()) || (dataSet != nullptr && dataSet->Active())) {
    DatabaseError(SDataSetOpen, dataSet != nullptr ? dataSet : dataSet_);
  }
  // Both checks come before the first change, so a refused move leaves the field in its old list.
  if (dataSet != nullptr && dataSet->FindField(fieldName_) != nullptr) {
    DatabaseErrorFmt(SDuplicateFieldName, {fieldName_}, dataSet);
  }
  if (dataSet_ != nullptr) dataSet_->fields_.Remove(this);
  dataSet_ = dataSet;
  directForm_ = TDirectForm::None;  // where values lay belongs to the dataset left
  if (dataSet_ != nullptr) dataSet_->fields_.Add(this);
}

void TField::SetFieldName(std::string_view name) {
  if (dataSet_ != nullptr) {
    const TField* same = dataSet_->FindField(name);
    // Finding the field itself is no duplicate, so setting its present name again is accepted.
    if (same != nullptr && same != this) DatabaseErrorFmt(SDuplicateFieldName, {name}, dataSet_);
  }
  fieldName_ = std::string(name);
}

void TField::SetFieldKind(TFieldKind kind) {
  if (dataSet_ != nullptr && dataSet_->Active()) DatabaseError(SDataSetOpen, dataSet_);
  fieldKind_ = kind;
}

void TField::SetSize(int size) {
  if (dataSet_ != nullptr && dataSet_->Active()) DatabaseError(SDataSetOpen, dataSet_);
  CheckTypeSize(size);
  size_ = size;
}

// The base accepts only size 0; a field class whose size carries meaning has to override this.
void TField::CheckTypeSize(int size) const {
  if (size != 0) DatabaseError(SInvalidFieldSize);
}

int TField::Index() const { return dataSet_ != nullptr ? dataSet_->fields_.IndexOf(this) : -1; }

void TField::SetIndex(int index) {
  if (dataSet_ != nullptr) dataSet_->fields_.Move(this, index);
}

// A width of 0, the initial value, or below counts as not set: a date-time field then gives 18, a
// field without its own default 10.
int TField::DisplayWidth() const { return displayWidth_ > 0 ? displayWidth_ : DefaultDisplayWidth(); }

bool TField::CanModify() const {
  return !readOnly_ && dataSet_ != nullptr && dataSet_->Active() && dataSet_->CanModify();
}

void TField::SetLookupDataSet(TDataSet* dataSet) {
  if (lookupDataSet_ != nullptr) RemoveFreeNotification(lookupDataSet_);
  lookupDataSet_ = dataSet;
  if (lookupDataSet_ != nullptr) FreeNotification(lookupDataSet_);
}

void TField::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  // The lookup dataset is not owned, so the pointer is dropped when it is freed, or later lookups
  // would follow a dangling one.
  if (operation == opRemove && component == lookupDataSet_) lookupDataSet_ = nullptr;
}

// ---- values ---------------------------------------------------------------------

bool TField::IsNull() const { return !GetData(nullptr); }

bool TField::GetData(void* buffer) const {
  // While browsing a value the dataset said where to find, the read goes straight to the
  // active record; otherwise straight to the dataset.
  if (buffer != nullptr) {
    if (const std::uint8_t* record = DirectRecord(TDirectForm::Bytes); record != nullptr) {
      // A zero presence byte means null; the caller's buffer is then left untouched.
      if (record[directPresence_] == 0) return false;
      const std::uint8_t* value = record + directOffset_;
      // Constant sizes let each copy compile to a plain load and store. Sizes other than 2 and 4
      // copy eight bytes, so a Bytes form has to be 2, 4 or 8 bytes long.
      switch (directSize_) {
        case 2: std::memcpy(buffer, value, 2); break;
        case 4: std::memcpy(buffer, value, 4); break;
        default: std::memcpy(buffer, value, 8); break;
      }
      return true;
    }
  }
  return GetDataFromDataSet(buffer);
}

bool TField::GetDataFromDataSet(void* buffer) const {
  // During OnValidate the dataset still holds the old value, so the read is diverted to the buffer
  // being validated.
  if (dataSet_ == nullptr || inValidate_) return GetDataAside(buffer);
  return dataSet_->GetFieldData(const_cast<TField*>(this), buffer);
}

bool TField::GetDateTimeData(TDateTime& value) const {
  double msecs = 0;
  if (!GetDataFromDataSet(&msecs)) return false;
  value = MSecsToDateTime(msecs);
  return true;
}

bool TField::GetTextData(std::string& text) const {
  // The values of the usual sizes are read on the stack: reading one allocates nothing
  // but the text.
  const auto size = static_cast<std::size_t>(DataSize()) + 1;
  // A string of Size 258 has DataSize 259 and with the extra byte fills these 260 exactly; from
  // Size 259 on the vector is used.
  char local[260];
  std::vector<char> large;
  char* buffer = local;
  if (size > sizeof local) {
    large.resize(size);
    buffer = large.data();
  }
  // Zeroing first guarantees a terminator even when the dataset writes fewer bytes than the buffer
  // holds.
  std::memset(buffer, 0, size);
  if (!GetDataFromDataSet(buffer)) return false;
  // The stored text ends at its zero byte, and never runs past Size characters.
  text.assign(buffer, strnlen(buffer, static_cast<std::size_t>(Size())));
  return true;
}

bool TField::GetDataAside(void* buffer) const {
  if (dataSet_ == nullptr) DatabaseErrorFmt(SDataSetMissing, {DisplayName()});
  // Inside OnValidate the field reads the value being validated.
  if (validating_ == nullptr) return false;
  // Copies DataSize bytes whatever the value, so the buffer given to Validate must be at least
  // that long.
  if (buffer != nullptr) std::memcpy(buffer, validating_, static_cast<std::size_t>(DataSize()));
  return true;
}

void TField::SetData(const void* buffer) {
  if (dataSet_ == nullptr) DatabaseErrorFmt(SDataSetMissing, {DisplayName()});
  const TDataSetState state = dataSet_->State();
  if (readOnly_ && state != dsSetKey && state != dsFilter && state != dsCalcFields) {
    DatabaseErrorFmt(SFieldReadOnly, {DisplayName()});
  }
  dataSet_->SetFieldData(this, buffer);
}

void TField::Validate(const void* buffer) {
  if (!OnValidate) return;
  // The previous values are saved because a handler may set the field again and so nest a
  // validation. The scope exit also restores them when OnValidate throws to refuse the value;
  // otherwise later reads would use a buffer that is gone.
  const bool wasValidating = inValidate_;
  const void* before = validating_;
  inValidate_ = true;
  validating_ = buffer;
  const TScopeExit restore([this, wasValidating, before] {
    inValidate_ = wasValidating;
    validating_ = before;
  });
  OnValidate(this);
}

void TField::FocusControl() {
  if (dataSet_ != nullptr && dataSet_->Active()) dataSet_->DataEvent(deFocusControl, this);
}

void TField::Change() {
  if (OnChange) OnChange(this);
}

// The null test comes first because getters can return a plain 0 for null, as the date-time one
// does, and null would then be lost.
Variant TField::Value() const { return IsNull() ? Variant::Null() : GetAsVariant(); }

void TField::SetValue(const Variant& value) {
  if (value.IsClear()) {
    Clear();
  } else {
    SetVarValue(value);
  }
}

Variant TField::OldValue() const {
  // A field without a dataset gives null here, whereas Value raises SDataSetMissing through
  // IsNull.
  return dataSet_ == nullptr ? Variant::Null()
                             : dataSet_->GetStateFieldValue(dsOldValue, const_cast<TField*>(this));
}

Variant TField::NewValue() const {
  return dataSet_ == nullptr ? Variant::Null()
                             : dataSet_->GetStateFieldValue(dsNewValue, const_cast<TField*>(this));
}

std::string TField::TextFor(bool displayText) const {
  if (OnGetText) {
    // The handler starts from an empty text and replaces the default completely, for null fields
    // too; if it assigns nothing, the result is empty.
    std::string text;
    OnGetText(const_cast<TField*>(this), text, displayText);
    return text;
  }
  return GetText(displayText);
}

void TField::SetText(std::string_view text) {
  if (OnSetText) {
    OnSetText(this, std::string(text));
  } else {
    SetAsString(text);
  }
}

void TField::Assign(const TField* source) {
  if (source == nullptr || source->IsNull()) {
    Clear();
  } else {
    // The value travels as a Variant, so the two fields may differ in class and buffer form; the
    // target's SetVarValue does the conversion.
    SetValue(source->Value());
  }
}

// ---- the conversions a field class does not offer ------------------------------

void TField::AccessError(const char* typeName) const {
  DatabaseErrorFmt(SFieldAccessError, {DisplayName(), typeName});
}

void TField::RangeError(const std::string& value, const std::string& min, const std::string& max) const {
  DatabaseErrorFmt(SFieldRangeError, {value, DisplayName(), min, max});
}

// AccessError is declared noreturn, which is why the getters below need no return statement.
std::string TField::GetAsString() const { AccessError("String"); }
void TField::SetAsStringValue(const std::string&) { AccessError("String"); }
std::int32_t TField::GetAsInteger() const { AccessError("Integer"); }
void TField::SetAsIntegerValue(std::int32_t) { AccessError("Integer"); }
double TField::GetAsFloat() const { AccessError("Float"); }
void TField::SetAsFloatValue(double) { AccessError("Float"); }
bool TField::GetAsBoolean() const { AccessError("Boolean"); }
void TField::SetAsBooleanValue(bool) { AccessError("Boolean"); }
TDateTime TField::GetAsDateTime() const { AccessError("DateTime"); }
void TField::SetAsDateTimeValue(TDateTime) { AccessError("DateTime"); }
Variant TField::GetAsVariant() const { AccessError("Variant"); }
void TField::SetVarValue(const Variant&) { AccessError("Variant"); }
// Null gives an empty text before GetAsString is reached, so a null field shows blank even in a
// class without a string conversion.
std::string TField::GetText(bool) const { return IsNull() ? std::string() : GetAsString(); }
