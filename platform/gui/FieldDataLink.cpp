// Binding one field to a control and passing the dataset's news on to it.
#include "platform/gui/FieldDataLink.h"

#include "platform/db/DataSet.h"
#include "platform/db/Field.h"

// Resolves a field name to a field of the linked dataset and filters the dataset's news for one
// control. Bind repeats the lookup when the name, the active state or the layout changes, then
// makes the control reload. The modified mark is set by the control, and it is cleared by a reload
// or once UpdateData has had the edit written.
void TFieldDataLink::SetFieldName(std::string_view name) {
  if (name == fieldName_) return;
  fieldName_ = std::string(name);
  Bind();
}

bool TFieldDataLink::CanModify() const { return !ReadOnly() && field_ != nullptr && field_->CanModify(); }

bool TFieldDataLink::Edit() {
  if (!CanModify()) return false;
  if (!Editing()) TDataLink::Edit();
  // The state is read again, since the request may not have led to edit mode.
  return Editing();
}

void TFieldDataLink::Reset() { RecordChanged(nullptr); }

void TFieldDataLink::ActiveChanged() {
  Bind();
  Fire(OnActiveChange);
}

void TFieldDataLink::EditingChanged() { Fire(OnEditingChange); }

void TFieldDataLink::FocusControl(TField* field) {
  if (field != nullptr && field == field_) Fire(OnFocusControl);
}

void TFieldDataLink::LayoutChanged() { Bind(); }

void TFieldDataLink::RecordChanged(TField* field) {
  // A null field stands for the whole record and always passes.
  if (field != nullptr && field != field_) return;
  modified_ = false;
  Fire(OnDataChange);
}

void TFieldDataLink::UpdateData() {
  if (!modified_) return;
  if (field_ != nullptr) Fire(OnUpdateData);
  // Cleared only after the handler returns, so an edit whose writing throws stays pending.
  modified_ = false;
}

void TFieldDataLink::Bind() {
  TDataSet* ds = DataSet();
  field_ = (Active() && ds != nullptr && !fieldName_.empty()) ? ds->FindField(fieldName_) : nullptr;
  modified_ = false;
  Fire(OnDataChange);
}
