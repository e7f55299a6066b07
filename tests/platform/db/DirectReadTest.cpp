// Tests of direct reads (TDataSet::SetDirectRead) on the in-memory dataset: the field
// classes read a browsed value from the active record themselves, and every accessor must
// give exactly what the dataset's GetFieldData gives, in browse and in the states that
// read other buffers (edit, insert, calculated fields, an empty dataset). A form that does
// not fit the field is not taken, so it can neither misread a value nor write past the
// caller's buffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "MemDataSet.h"
#include "platform/core/Exception.h"
#include "platform/db/DataLink.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/IntegerField.h"

namespace {

// The in-memory dataset, telling each data field where its value lies as it opens: `plan`
// chooses the form from the field and the slot (presence byte, value, width).
class DirectMemDataSet : public MemDataSet {
 public:
  using Planner = std::function<void(DirectMemDataSet& ds, TField* field, std::uint32_t presence,
                                     std::uint32_t value, std::uint32_t width)>;
  Planner plan;

  void Plan(TField* field, TDirectForm form, std::uint32_t presence, std::uint32_t value,
            std::uint32_t size, TDirectConvert convert = nullptr) {
    SetDirectRead(field, form, presence, value, size, convert);
  }

 protected:
  void InternalOpen() override {
    MemDataSet::InternalOpen();
    for (TField* f : Fields().List()) {
      if (f->FieldNo() <= 0 || !plan) continue;
      std::uint32_t offset = 0;
      std::uint32_t width = 0;
      ColumnSlot(f->FieldNo(), offset, width);
      plan(*this, f, offset, offset + 1, width);
    }
  }
};

double LoadStoredDouble(const std::uint8_t* stored) {
  double value = 0;
  std::memcpy(&value, stored, sizeof value);
  return value;
}

// The forms a dataset that stores its values in their buffer forms gives its fields.
void FittingPlan(DirectMemDataSet& ds, TField* f, std::uint32_t presence, std::uint32_t value,
                 std::uint32_t width) {
  switch (f->DataType()) {
    case ftString: ds.Plan(f, TDirectForm::Text, presence, value, width); break;
    case ftFloat: ds.Plan(f, TDirectForm::Converted, presence, value, width, &LoadStoredDouble); break;
    case ftInteger:
    case ftBoolean:
    case ftCurrency:
    case ftDateTime: ds.Plan(f, TDirectForm::Bytes, presence, value, width); break;
    default: break;
  }
}

// Forms that do not fit their fields: too wide or too narrow for the buffer form, a
// date-time read of a date's day number, a conversion without a converter.
void MisfitPlan(DirectMemDataSet& ds, TField* f, std::uint32_t presence, std::uint32_t value,
                std::uint32_t) {
  switch (f->DataType()) {
    case ftInteger: ds.Plan(f, TDirectForm::Bytes, presence, value, 8); break;
    case ftBoolean: ds.Plan(f, TDirectForm::Bytes, presence, value, 4); break;
    case ftCurrency: ds.Plan(f, TDirectForm::Bytes, presence, value, 2); break;
    case ftFloat: ds.Plan(f, TDirectForm::Converted, presence, value, 8); break;
    case ftDate: ds.Plan(f, TDirectForm::DateTime, presence, value, 8); break;
    case ftString: ds.Plan(f, TDirectForm::Bytes, presence, value, 8); break;
    default: break;
  }
}

void AddColumns(MemDataSet& ds) {
  ds.AddColumn("Id", ftInteger);
  ds.AddColumn("Name", ftString, 6);
  ds.AddColumn("Flag", ftBoolean);
  ds.AddColumn("Amount", ftCurrency);
  ds.AddColumn("Ratio", ftFloat);
  ds.AddColumn("Stamp", ftDateTime);
  ds.AddColumn("Day", ftDate);
}

void Fill(MemDataSet& ds) {
  ds.AppendRecord({Variant(1), Variant("abcdef"), Variant(true), Variant(2.5), Variant(-0.125),
                   Variant::FromDateTime(45000.25), Variant::FromDateTime(45001.0)});
  ds.AppendRecord({Variant(2)});  // every other value null
  ds.AppendRecord({Variant(-7), Variant("x"), Variant(false), Variant(-1e300), Variant(1e-300),
                   Variant::FromDateTime(2.5), Variant::FromDateTime(3.0)});
}

// What every accessor of every field gives (a value or the error it raises), and what
// GetData writes into a buffer of exactly the field's size.
std::vector<std::string> ReadAll(TDataSet& ds) {
  std::vector<std::string> out;
  for (TField* f : ds.Fields().List()) {
    auto read = [&](const char* what, const std::function<std::string()>& get) {
      try {
        out.push_back(f->FieldName() + "." + what + "=" + get());
      } catch (const Exception& e) {
        out.push_back(f->FieldName() + "." + what + " raised " + e.Message());
      }
    };
    read("String", [&] { return f->AsString(); });
    read("Integer", [&] { return std::to_string(f->AsInteger()); });
    read("Float", [&] { return std::to_string(f->AsFloat()); });
    read("Boolean", [&] { return std::string(f->AsBoolean() ? "T" : "F"); });
    read("DateTime", [&] { return std::to_string(f->AsDateTime()); });
    read("Data", [&] {
      std::vector<std::uint8_t> buffer(static_cast<std::size_t>(f->DataSize()), 0xAA);
      const bool present = f->GetData(buffer.data());
      std::string bytes = present ? "value" : "null";
      for (std::uint8_t b : buffer) bytes += " " + std::to_string(b);
      return bytes;
    });
  }
  return out;
}

// Browsing every record, editing one, inserting one, and an emptied dataset: what a
// dataset without direct reads gives in each of them.
std::vector<std::vector<std::string>> Walk(MemDataSet& ds) {
  std::vector<std::vector<std::string>> seen;
  for (ds.First(); !ds.Eof(); ds.Next()) seen.push_back(ReadAll(ds));
  ds.First();
  ds.Edit();
  ds.FieldByName("Id")->SetAsInteger(11);
  ds.FieldByName("Name")->SetAsString("edited");
  seen.push_back(ReadAll(ds));
  ds.Cancel();
  seen.push_back(ReadAll(ds));
  ds.Insert();
  seen.push_back(ReadAll(ds));
  ds.Cancel();
  while (!ds.IsEmpty()) ds.Delete();
  seen.push_back(ReadAll(ds));
  return seen;
}

TEST(DirectReadTest, EveryFieldClassReadsWhatTheDatasetGivesInEveryState) {
  for (const auto& [name, planner] :
       std::vector<std::pair<std::string, DirectMemDataSet::Planner>>{{"fitting", FittingPlan},
                                                                      {"misfit", MisfitPlan}}) {
    SCOPED_TRACE(name);
    MemDataSet plain;
    AddColumns(plain);
    plain.Open();
    Fill(plain);
    DirectMemDataSet direct;
    direct.plan = planner;
    AddColumns(direct);
    direct.Open();
    Fill(direct);
    EXPECT_EQ(Walk(direct), Walk(plain));
  }
}

TEST(DirectReadTest, CalculatedFieldsReadTheRecordBeingFetchedNotTheActiveOne) {
  // Calculated fields are computed while a record is fetched into a buffer of its own;
  // the data fields read there must not be served from the active record.
  DirectMemDataSet ds;
  ds.plan = FittingPlan;
  AddColumns(ds);
  ds.FieldDefs().Update();
  for (int i = 0; i < ds.FieldDefs().Count(); ++i) ds.FieldDefs()[i].CreateField(&ds, &ds);
  auto* tenfold = new TIntegerField(&ds);
  tenfold->SetFieldName("Tenfold");
  tenfold->SetCalculated(true);
  tenfold->SetDataSet(&ds);
  ds.OnCalcFields = [&](TDataSet* d) { tenfold->SetAsInteger(d->FieldByName("Id")->AsInteger() * 10); };
  ds.Open();
  Fill(ds);
  std::vector<int> seen;
  for (ds.First(); !ds.Eof(); ds.Next()) seen.push_back(tenfold->AsInteger());
  EXPECT_EQ(seen, (std::vector<int>{10, 20, -70}));
}

// A grid's link: at every notification it reads each row of its window the way a grid
// paints (making each row the active record in turn) and notes what it saw.
class GridLink : public TDataLink {
 public:
  std::vector<std::string> seen;

 protected:
  void ActiveChanged() override { Paint("active"); }
  void DataSetChanged() override { Paint("changed"); }
  void DataSetScrolled(int distance) override { Paint("scrolled " + std::to_string(distance)); }
  void RecordChanged(TField*) override { Paint("record"); }
  void EditingChanged() override { Paint("editing"); }

 private:
  void Paint(const std::string& why) {
    std::string rows = why + ":";
    if (Active()) {
      const int saved = ActiveRecord();
      for (int i = 0; i < RecordCount(); ++i) {
        SetActiveRecord(i);
        rows += " " + DataSet()->FieldByName("Id")->AsString() + "/" + DataSet()->FieldByName("Name")->AsString();
      }
      SetActiveRecord(saved);
      rows += " active " + DataSet()->FieldByName("Id")->AsString();
    }
    seen.push_back(rows);
  }
};

// Moves, edits, window size changes and a reopen, with a grid showing the dataset.
std::vector<std::string> Browse(MemDataSet& ds) {
  TDataSource source;
  source.SetDataSet(&ds);
  GridLink grid;
  grid.SetBufferCount(3);
  grid.SetDataSource(&source);
  ds.Open();
  for (int i = 1; i <= 7; ++i) ds.AppendRecord({Variant(i), Variant("n" + std::to_string(i))});
  ds.First();
  for (int i = 0; i < 5; ++i) ds.Next();
  ds.MoveBy(-3);
  ds.Last();
  ds.Prior();
  ds.Edit();
  ds.FieldByName("Name")->SetAsString("edited");
  ds.Post();
  ds.Insert();
  ds.FieldByName("Id")->SetAsInteger(10);
  ds.Post();
  ds.Append();
  ds.Cancel();
  ds.Delete();
  const TBookmark mark = ds.GetBookmark();
  ds.First();
  ds.GotoBookmark(mark);
  ds.FreeBookmark(mark);
  grid.SetBufferCount(5);
  ds.MoveBy(-4);
  grid.SetBufferCount(2);
  ds.Locate("Id", Variant(3), {});
  ds.Refresh();
  ds.Close();
  ds.Open();
  ds.Last();
  grid.SetDataSource(nullptr);
  ds.Close();
  return grid.seen;
}

TEST(DirectReadTest, AGridReadsEveryRowOfItsWindowAsWithoutDirectReads) {
  // The record direct reads are served from is kept by the dataset: every move, edit and
  // change of the window must leave it on the active record.
  MemDataSet plain;
  AddColumns(plain);
  DirectMemDataSet direct;
  direct.plan = FittingPlan;
  AddColumns(direct);
  const std::vector<std::string> expected = Browse(plain);
  ASSERT_GT(expected.size(), 20u);
  EXPECT_EQ(Browse(direct), expected);
}

}  // namespace
