// A fixture table for the dataset-layer tests: an in-memory dataset with persistent
// fields ID (required), Name, Amount, Active, Born, Notes (memo) and the calculated
// field Twice (ID * 2), filled with rows 1..n in ID order.
#pragma once

#include <string>
#include <vector>

#include "MemDataSet.h"
#include "platform/core/DateTime.h"
#include "platform/db/BlobField.h"
#include "platform/db/BooleanField.h"
#include "platform/db/DataLink.h"
#include "platform/db/DataSource.h"
#include "platform/db/DateTimeField.h"
#include "platform/db/FloatField.h"
#include "platform/db/IntegerField.h"
#include "platform/db/StringField.h"

// The OnCalcFields handler set in the constructor captures `this`, so a copied or moved TestTable
// would have a handler that still refers to the first object. Keep it as a local and pass it by
// reference.
struct TestTable {
  MemDataSet ds;
  TIntegerField* id;
  TStringField* name;
  TFloatField* amount;
  TBooleanField* active;
  TDateField* born;
  TMemoField* notes;
  TIntegerField* twice;

  // The order matters: columns come before the fields that name them, and the handler is in place
  // before Open, so the appended rows already get their Twice. The final First takes the dataset
  // back from the last appended row. With 0 rows it is left open and empty.
  explicit TestTable(int rows) {
    ds.SetName("People");
    ds.AddColumn("ID", ftInteger, 0, true);
    ds.AddColumn("Name", ftString, 20);
    ds.AddColumn("Amount", ftFloat);
    ds.AddColumn("Active", ftBoolean);
    ds.AddColumn("Born", ftDate);
    ds.AddColumn("Notes", ftMemo);
    id = AddField<TIntegerField>(ds, "ID");
    id->SetRequired(true);
    name = AddField<TStringField>(ds, "Name", 20);
    amount = AddField<TFloatField>(ds, "Amount");
    active = AddField<TBooleanField>(ds, "Active");
    born = AddField<TDateField>(ds, "Born");
    notes = AddField<TMemoField>(ds, "Notes");
    twice = new TIntegerField(&ds);
    twice->SetFieldName("Twice");
    twice->SetFieldKind(fkCalculated);
    twice->SetDataSet(&ds);
    ds.OnCalcFields = [this](TDataSet*) {
      if (!id->IsNull()) twice->SetAsInteger(id->AsInteger() * 2);
    };
    ds.Open();
    for (int i = 1; i <= rows; ++i) ds.AppendRecord(Row(i));
    ds.First();
  }

  // Values are matched to the columns by position. Only five are given for six columns, so Notes
  // gets none. Row(2) starts with 2, "Name 2", 3.0 and true; Active is true for even IDs, which
  // searching tests count on.
  static std::vector<Variant> Row(int i) {
    return {Variant(i), Variant("Name " + std::to_string(i)), Variant(i * 1.5), Variant(i % 2 == 0),
            Variant::FromDateTime(EncodeDate(2000, 1, 1) + i)};
  }

  int Id() const { return id->AsInteger(); }
};

// A link that records what it was told, and reads the IDs of its window.
class RecordingLink : public TDataLink {
 public:
  std::vector<std::string> log;

  // Makes each record of the window active in turn to read it, then restores the saved index;
  // otherwise later field reads would come from the last record visited.
  std::vector<int> Window(TField* field) {
    std::vector<int> ids;
    const int saved = ActiveRecord();
    for (int i = 0; i < RecordCount(); ++i) {
      SetActiveRecord(i);
      ids.push_back(field->AsInteger());
    }
    SetActiveRecord(saved);
    return ids;
  }

 protected:
  void ActiveChanged() override { log.push_back(Active() ? "active" : "inactive"); }
  void DataSetChanged() override { log.push_back("changed"); }
  void DataSetScrolled(int distance) override { log.push_back("scrolled " + std::to_string(distance)); }
  void EditingChanged() override { log.push_back(Editing() ? "editing" : "not editing"); }
  // A null field stands for the whole record and is logged as "record"; otherwise the field's name
  // is logged.
  void RecordChanged(TField* field) override {
    log.push_back(field == nullptr ? "record" : "field " + field->FieldName());
  }
  void CheckBrowseMode() override { log.push_back("check"); }
  void UpdateData() override { log.push_back("update"); }
};
