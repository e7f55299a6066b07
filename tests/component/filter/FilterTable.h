// A fixture table for filter-expression tests and the filter fuzz target: an in-memory
// dataset with one field of every field class, a second string field whose name has a
// blank ("Last Name") and a calculated field (Twice = Qty * 2), filled with a few rows
// among which one is null in every field but ID.
//
// Filter() tests a filter expression the way a dataset does: the expression is
// evaluated from the dataset's record filter while the dataset holds the record under
// test in its filter state.
#pragma once

#include <string>
#include <vector>

#include "component/filter/SVFilt.h"
#include "platform/core/DateTime.h"
#include "platform/db/BlobField.h"
#include "platform/db/BooleanField.h"
#include "platform/db/DateTimeField.h"
#include "platform/db/FloatField.h"
#include "platform/db/IntegerField.h"
#include "platform/db/StringField.h"
#include "tests/platform/db/MemDataSet.h"

class FilterTable {
 public:
  // Field order of the rows below.
  enum Column { kID, kName, kQty, kActive, kPrice, kTotal, kStamp, kBorn, kAt, kData, kNotes, kStyled,
                kPicture, kLastName };

  FilterTable() : filter(&ds) {
    struct Def {
      const char* name;
      TFieldType type;
      int size;
    };
    const Def defs[] = {{"ID", ftAutoInc, 0},     {"Name", ftString, 20},   {"Qty", ftInteger, 0},
                        {"Active", ftBoolean, 0}, {"Price", ftFloat, 0},    {"Total", ftCurrency, 0},
                        {"Stamp", ftDateTime, 0}, {"Born", ftDate, 0},      {"At", ftTime, 0},
                        {"Data", ftBlob, 0},      {"Notes", ftMemo, 0},     {"Styled", ftFmtMemo, 0},
                        {"Picture", ftGraphic, 0}, {"Last Name", ftString, 20}};
    for (const Def& d : defs) ds.AddColumn(d.name, d.type, d.size);
    Add<TAutoIncField>("ID");
    Add<TStringField>("Name", 20);
    qty = Add<TIntegerField>("Qty");
    Add<TBooleanField>("Active");
    Add<TFloatField>("Price");
    Add<TCurrencyField>("Total");
    Add<TDateTimeField>("Stamp");
    Add<TDateField>("Born");
    Add<TTimeField>("At");
    Add<TBlobField>("Data");
    Add<TMemoField>("Notes");
    Add<TFmtMemoField>("Styled");
    Add<TGraphicField>("Picture");
    Add<TStringField>("Last Name", 20);
    auto* twice = new TIntegerField(&ds);
    twice->SetFieldName("Twice");
    twice->SetFieldKind(fkCalculated);
    twice->SetDataSet(&ds);
    ds.OnCalcFields = [this, twice](TDataSet*) {
      if (!qty->IsNull()) twice->SetAsInteger(qty->AsInteger() * 2);
    };
    ds.Open();
    for (const std::vector<Variant>& row : Rows()) ds.AppendRecord(row);
    ds.First();
  }

  // The rows, by ID 1..8. Row 5 is null in every field but ID.
  static std::vector<std::vector<Variant>> Rows() {
    const Variant null = Variant::Null();
    auto stamp = [](int y, int m, int d, int h, int n) {
      return Variant::FromDateTime(EncodeDate(y, m, d) + EncodeTime(h, n, 0, 0));
    };
    auto day = [](int y, int m, int d) { return Variant::FromDateTime(EncodeDate(y, m, d)); };
    auto time = [](int h, int n) { return Variant::FromDateTime(EncodeTime(h, n, 0, 0)); };
    return {
        {1, "Smith", 3, true, 1.5, 10.0, stamp(2000, 1, 2, 10, 30), day(2000, 1, 2), time(10, 30), "a",
         "alpha", "r1", "p1", "O'Brien"},
        {2, "SMALL", 7, false, -2500.0, 99.5, stamp(2001, 6, 1, 0, 0), day(2001, 6, 1), time(8, 0), "b",
         "beta", "r2", "p2", "Lee"},
        {3, "small", 10, true, 2.5, 0.0, stamp(1999, 12, 31, 23, 59), day(1999, 12, 31), time(23, 59), null,
         null, null, null, "x"},
        {4, "O'Brien", 6, null, -2.5, 5.25, null, null, null, null, "", null, null, null},
        {5, null, null, null, null, null, null, null, null, null, null, null, null, null},
        {6, "sm", 5, false, 0.0, 1.0, stamp(2000, 1, 2, 0, 0), day(2000, 1, 2), time(0, 0), null, "gamma",
         null, null, "Smith"},
        {7, "sm*", 0, true, 1e10, 2.0, stamp(2000, 1, 1, 12, 0), day(2000, 1, 1), time(12, 0), null,
         "alpha", null, null, "y"},
        {8, "\xC9mile", 2, false, 3.0, 3.0, stamp(2002, 2, 2, 2, 2), day(2002, 2, 2), time(2, 2), null, null,
         null, null, "z"},
    };
  }

  // Activates the filter on text with options (the dataset keeps them), raising what
  // the parse raises.
  void Activate(const std::string& text, TFilterOptions options = {}) {
    ds.SetFilterOptions(options);
    ds.SetFilterText(text);
    filter.SetActive(true);
  }

  // The IDs of the rows the active filter passes, in row order.
  std::vector<int> Passing() {
    std::vector<int> ids;
    ds.SetOnFilterRecord([this](TDataSet*, bool& accept) { accept = filter.EvaluateFilterExpr(); });
    ds.SetFiltered(true);
    for (ds.First(); !ds.Eof(); ds.Next()) ids.push_back(ds.FieldByName("ID")->AsInteger());
    ds.SetFiltered(false);
    ds.SetOnFilterRecord(nullptr);
    return ids;
  }

  // Moves to the row with id (without filtering).
  void GoTo(int id) {
    for (ds.First(); !ds.Eof(); ds.Next()) {
      if (ds.FieldByName("ID")->AsInteger() == id) return;
    }
  }

  MemDataSet ds;
  TExprFilter filter;

 private:
  template <typename F>
  F* Add(const char* name, int size = -1) {
    auto* f = new F(&ds);
    if (size >= 0) f->SetSize(size);
    f->SetFieldName(name);
    f->SetDataSet(&ds);
    return f;
  }

  TIntegerField* qty = nullptr;
};
