// The data link of a control that shows one field of the current record (edit, check
// box, memo, rich-text memo, image, text). It finds the field by name whenever the
// dataset opens or its layout changes, tells the control when that field's value or the
// record changed, when editing began or ended, and asks it for its pending edit when
// the dataset wants to post (only while the control marked itself modified).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/db/DataLink.h"

class TFieldDataLink : public TDataLink {
 public:
  using TNotify = std::function<void()>;

  const std::string& FieldName() const { return fieldName_; }
  void SetFieldName(std::string_view name);
  // The bound field, or null (inactive dataset, no field of that name).
  TField* Field() const { return field_; }
  // The control may change the field now: bound, the field can be modified and the
  // link is not read-only.
  bool CanModify() const;
  // Puts the dataset into edit mode if needed and possible; true when the control may
  // then change the field.
  bool Edit();
  // The control holds an edit not yet written into the field.
  bool IsModified() const { return modified_; }
  void Modified() { modified_ = true; }
  // The field's value (or the record) changed: the control reloads and drops its edit.
  void Reset();

  TNotify OnDataChange;     // reload from the field
  TNotify OnEditingChange;  // editing began or ended
  TNotify OnUpdateData;     // write the pending edit into the field
  TNotify OnActiveChange;   // the link became active or inactive
  TNotify OnFocusControl;   // the dataset asks for the control of this field (e.g. a
                            // required field left empty)

 protected:
  void ActiveChanged() override;
  void EditingChanged() override;
  void FocusControl(TField* field) override;
  void LayoutChanged() override;
  void RecordChanged(TField* field) override;
  void UpdateData() override;

 private:
  void Bind();
  static void Fire(const TNotify& handler) {
    if (handler) handler();
  }

  std::string fieldName_;
  TField* field_ = nullptr;
  bool modified_ = false;
};
