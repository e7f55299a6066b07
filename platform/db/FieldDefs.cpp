// The field-definition list and the field class chosen for each field type.
#include "platform/db/FieldDefs.h"

#include "platform/core/Cp1252.h"
#include "platform/db/BlobField.h"
#include "platform/db/BooleanField.h"
#include "platform/db/DBConsts.h"
#include "platform/db/DataSet.h"
#include "platform/db/DateTimeField.h"
#include "platform/db/FloatField.h"
#include "platform/db/IntegerField.h"
#include "platform/db/StringField.h"

// Maps field types to field classes and keeps the ordered list of definitions from which fields
// are built. Update asks the dataset to refill the list, which it does by way of Add; CreateField
// then turns a definition into a live field through NewFieldOfType. Name lookups all rest on the
// linear, case-insensitive IndexOf, and a definition's number stays its index plus one because
// entries are only appended or cleared together.
TField* NewFieldOfType(TFieldType type, TComponent* owner) {
  switch (type) {
    case ftString: return new TStringField(owner);
    case ftInteger: return new TIntegerField(owner);
    case ftAutoInc: return new TAutoIncField(owner);
    case ftBoolean: return new TBooleanField(owner);
    case ftFloat: return new TFloatField(owner);
    case ftCurrency: return new TCurrencyField(owner);
    case ftDate: return new TDateField(owner);
    case ftTime: return new TTimeField(owner);
    case ftDateTime: return new TDateTimeField(owner);
    case ftBlob: return new TBlobField(owner);
    case ftMemo: return new TMemoField(owner);
    case ftGraphic: return new TGraphicField(owner);
    case ftFmtMemo: return new TFmtMemoField(owner);
    default: return nullptr;
  }
}

TField* TFieldDef::CreateField(TComponent* owner, TDataSet* dataSet) const {
  TField* field = NewFieldOfType(dataType_, owner);
  // Raised before anything is set up, so a type without a field class leaves nothing to free.
  if (field == nullptr) DatabaseErrorFmt(SUnknownFieldType, {name_});
  try {
    // Only strings and blob kinds take their size from the definition; numeric fields have a width
    // fixed by their class.
    if (dataType_ == ftString || field->IsBlob()) field->SetSize(size_);
    field->SetFieldName(name_);
    field->SetRequired(required_);
    field->SetDataSet(dataSet);
  } catch (...) {
    // If a setter throws, the caller never receives the pointer, so the half-configured field is
    // deleted here before the error travels on.
    delete field;
    throw;
  }
  return field;
}

const TFieldDef& TFieldDefs::operator[](int index) const {
  if (index < 0 || index >= Count()) DatabaseError(SFieldIndexError);
  return *items_[static_cast<std::size_t>(index)];
}

void TFieldDefs::Add(std::string_view name, TFieldType dataType, int size, bool required) {
  // Checked before the append, so a rejected duplicate leaves the list and its numbering
  // unchanged.
  if (IndexOf(name) >= 0) DatabaseErrorFmt(SDuplicateFieldName, {name});
  // Count() is read before the new entry goes in: with two definitions present, the third gets
  // number 3 at index 2.
  items_.push_back(
      std::make_unique<TFieldDef>(std::string(name), dataType, size, required, Count() + 1));
}

int TFieldDefs::IndexOf(std::string_view name) const {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (AnsiSameText(items_[i]->Name(), name)) return static_cast<int>(i);
  }
  return -1;
}

const TFieldDef* TFieldDefs::FindDef(std::string_view name) const {
  const int i = IndexOf(name);
  return i < 0 ? nullptr : items_[static_cast<std::size_t>(i)].get();
}

const TFieldDef& TFieldDefs::Find(std::string_view name) const {
  const TFieldDef* def = FindDef(name);
  if (def == nullptr) DatabaseErrorFmt(SFieldNotFound, {name});
  return *def;
}

void TFieldDefs::Update() {
  if (dataSet_ != nullptr) dataSet_->InternalInitFieldDefs();
}
