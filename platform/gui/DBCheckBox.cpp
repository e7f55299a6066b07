// The data-aware check box: loading the field, writing a click into it.
#include "platform/gui/DBCheckBox.h"

#include "platform/db/Field.h"
#include "platform/gui/GuiGuard.h"

// Ties a check box to a field through the link, whose callbacks reload the box when the data or
// editing state changes. A click runs UserClicked under Guarded, and a failure there reloads the
// field's value.
TDBCheckBox::TDBCheckBox(QWidget* parent) : QCheckBox(parent) {
  link_.OnDataChange = [this] { Load(); };
  link_.OnFocusControl = [this] { setFocus(); };
  link_.OnEditingChange = [this] { Load(); };
  connect(this, &QCheckBox::clicked, this, [this] {
    if (!Guarded([this] { UserClicked(); })) Guarded([this] { Load(); });
  });
  Load();
}

void TDBCheckBox::SetDataSource(TDataSource* source) { link_.SetDataSource(source); }

void TDBCheckBox::SetDataField(std::string_view name) { link_.SetFieldName(name); }

void TDBCheckBox::Load() {
  TField* field = link_.Field();
  const QSignalBlocker quiet(this);
  setChecked(field != nullptr && !field->IsNull() && field->AsBoolean());
  setEnabled(field != nullptr);
}

void TDBCheckBox::UserClicked() {
  // Read before Edit, since a change of editing state runs Load and would overwrite the user's
  // choice.
  const bool wanted = isChecked();
  if (!link_.Edit()) {
    Load();
    return;
  }
  link_.Field()->SetAsBoolean(wanted);
}
