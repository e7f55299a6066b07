// The data-aware text label.
#include "platform/gui/DBText.h"

#include "platform/db/Field.h"
#include "platform/gui/AnsiText.h"

// Shows the bound field's display text, reloading on every data change the link reports, and is
// blank while no field is bound.
TDBText::TDBText(QWidget* parent) : QLabel(parent) {
  // By default QLabel would render text that looks like HTML as markup.
  setTextFormat(Qt::PlainText);
  link_.SetReadOnly(true);
  link_.OnDataChange = [this] { Load(); };
  Load();
}

void TDBText::SetDataSource(TDataSource* source) { link_.SetDataSource(source); }

void TDBText::SetDataField(std::string_view name) { link_.SetFieldName(name); }

void TDBText::Load() {
  TField* field = link_.Field();
  setText(field != nullptr ? AnsiToQString(field->DisplayText()) : QString());
}
