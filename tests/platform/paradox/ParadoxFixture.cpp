// Writes the Paradox test fixture through pxlib (see ParadoxFixture.h).
#include "ParadoxFixture.h"

// pxlib's header declares its functions without C linkage for C++.
extern "C" {
#include <paradox.h>
}

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace {

// The result is returned by value, but the duplicated name stays one heap block shared by every
// copy of the struct, so copying it into the array made by Fields needs no second strdup.
pxfield_t Field(const char* name, char type, int length) {
  pxfield_t f{};
  f.px_fname = strdup(name);  // freed by pxlib with the document
  f.px_ftype = type;
  f.px_flen = length;
  return f;
}

// Zeroed memory leaves every member the caller doesn't set at zero. The type is stored because the
// cleanup loop in WritePeopleTable reads it back to decide which values own a string.
pxval_t* Value(int type) {
  auto* v = static_cast<pxval_t*>(std::calloc(1, sizeof(pxval_t)));
  v->type = type;
  return v;
}

// The array comes from calloc because it is handed to PX_create_file and has to outlive that call;
// a vector's buffer would be gone too early. No caller here frees it.
pxfield_t* Fields(std::initializer_list<pxfield_t> list) {
  auto* fields = static_cast<pxfield_t*>(std::calloc(list.size(), sizeof(pxfield_t)));
  std::size_t i = 0;
  for (const pxfield_t& f : list) fields[i++] = f;
  return fields;
}

}  // namespace

// Writer and test both call this function, so the expected memo is built from the same record
// number instead of being typed twice.
std::string PeopleMemo(int n) {
  return "Notes of person " + std::to_string(n) + ", long enough to be kept in the blob file beside the table.";
}

std::string WritePeopleTable(const std::string& folder, bool withSecondaryIndex) {
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/PEOPLE.DB";
  PX_boot();
  pxdoc_t* doc = PX_new();
  // The key fields must come first, since a Paradox key is made of the leading fields. The values
  // of each record below follow this same order.
  pxfield_t* fields = Fields({Field("Id", pxfShort, 2), Field("Name", pxfAlpha, 20), Field("Born", pxfDate, 4),
                              Field("Notes", pxfMemoBLOb, 11), Field("Amount", pxfNumber, 8)});
  if (PX_create_file(doc, fields, 5, path.c_str(), pxfFileTypIndexDB) < 0) throw std::runtime_error("create " + path);
  // Two key fields means the first two of the list, Id and Name, which the index test reads back
  // as "Id;Name".
  doc->px_head->px_primarykeyfields = 2;
  PX_set_parameter(doc, "tablename", "PEOPLE");
  // The blob file is attached before the first insert because each record brings a memo that has
  // to be stored there.
  pxblob_t* blob = PX_new_blob(doc);
  if (PX_create_blob_file(blob, (folder + "/PEOPLE.MB").c_str()) < 0) throw std::runtime_error("create blob file");
  const char* names[] = {"Ann", "Bob", "Cy"};
  for (int r = 1; r <= 3; ++r) {
    std::vector<pxval_t*> values = {Value(pxfShort), Value(pxfAlpha), Value(pxfDate), Value(pxfMemoBLOb),
                                    Value(pxfNumber)};
    values[0]->value.lval = r;
    values[1]->value.str.val = strdup(names[r - 1]);
    values[1]->value.str.len = static_cast<int>(std::strlen(names[r - 1]));
    // The serial day number of 1 January 0001 is 1721426, so subtracting 1721425 makes that day 1.
    // For r = 1 the date is 11 January 1991, stored as 726843.
    values[2]->value.lval = PX_GregorianToSdn(1990 + r, r, 10 + r) - 1721425;
    const std::string memo = PeopleMemo(r);
    values[3]->value.str.val = strdup(memo.c_str());
    values[3]->value.str.len = static_cast<int>(memo.size());
    values[4]->value.dval = r * 1.5;
    // The result is kept rather than tested at once, so that the values are freed before a failure
    // throws.
    const int inserted = PX_insert_record(doc, values.data());
    for (pxval_t* v : values) {
      // Only the two string types hold a pointer in the value union. For the others the same bytes
      // are a number, and passing them to free would corrupt the heap.
      if (v->type == pxfAlpha || v->type == pxfMemoBLOb) std::free(v->value.str.val);
      std::free(v);
    }
    if (inserted < 0) throw std::runtime_error("insert");
  }
  PX_close(doc);
  PX_delete(doc);
  if (withSecondaryIndex) {
    pxdoc_t* index = PX_new();
    // An index file is itself a table: the indexed field, then the key of the main table, then a
    // hint. No records are inserted, so only the structure is there to read. Born is the third
    // field of PEOPLE.DB, hence the extension X03.
    pxfield_t* keys = Fields({Field("Born", pxfDate, 4), Field("Id", pxfShort, 2), Field("Name", pxfAlpha, 20),
                              Field("Hint", pxfShort, 2)});
    if (PX_create_file(index, keys, 4, (folder + "/PEOPLE.X03").c_str(), pxfFileTypNonIncSecIndex) < 0) {
      throw std::runtime_error("create index");
    }
    PX_close(index);
    PX_delete(index);
  }
  return path;
}

std::string WriteNumbersTable(const std::string& folder, const std::vector<ParadoxNumbers>& rows) {
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/NUMBERS.DB";
  PX_boot();
  pxdoc_t* doc = PX_new();
  pxfield_t* fields = Fields({Field("Small", pxfShort, 2), Field("Long", pxfLong, 4), Field("Auto", pxfAutoInc, 4),
                              Field("Money", pxfCurrency, 8), Field("Number", pxfNumber, 8), Field("Day", pxfDate, 4),
                              Field("Clock", pxfTime, 4), Field("Stamp", pxfTimestamp, 8),
                              Field("Flag", pxfLogical, 1), Field("Bcd", pxfBCD, 17)});
  // Entry 9 is Bcd, the last field. Its two decimals must agree with the 2 passed to
  // PX_put_data_bcd below.
  fields[9].px_fdc = 2;
  if (PX_create_file(doc, fields, 10, path.c_str(), pxfFileTypNonIndexDB) < 0) throw std::runtime_error("create " + path);
  PX_set_parameter(doc, "tablename", "NUMBERS");
  for (const ParadoxNumbers& row : rows) {
    // Each value is put at its field's place; a field left alone stays zero bytes.
    std::vector<char> record(static_cast<std::size_t>(PX_get_recordsize(doc)), 0);
    // The offsets are added by hand, so each step must equal the length declared for its field,
    // also when the value is absent. Small starts at 0, Long at 2, Auto at 6, and so on to Bcd at
    // 43, which ends the record at 60 bytes.
    char* at = record.data();
    if (row.Small) PX_put_data_short(doc, at, 2, *row.Small);
    at += 2;
    if (row.Long) PX_put_data_long(doc, at, 4, *row.Long);
    at += 4;
    if (row.Auto) PX_put_data_long(doc, at, 4, *row.Auto);
    at += 4;
    if (row.Money) PX_put_data_double(doc, at, 8, *row.Money);
    at += 8;
    if (row.Number) PX_put_data_double(doc, at, 8, *row.Number);
    at += 8;
    if (row.Day) PX_put_data_long(doc, at, 4, *row.Day);
    at += 4;
    if (row.Clock) PX_put_data_long(doc, at, 4, *row.Clock);
    at += 4;
    if (row.Stamp) PX_put_data_double(doc, at, 8, *row.Stamp);
    at += 8;
    // The test asks whether a value is present, not whether it is true, so a given false is still
    // written and doesn't turn into a blank.
    if (row.Flag) PX_put_data_byte(doc, at, 1, *row.Flag ? 1 : 0);
    at += 1;
    if (row.Bcd) {
      // The row is const, while the call is given a writable character pointer, so it works on a
      // copy.
      std::string text = *row.Bcd;
      PX_put_data_bcd(doc, at, 2, text.data());
    }
    if (PX_put_record(doc, record.data()) < 0) throw std::runtime_error("put record");
  }
  PX_close(doc);
  PX_delete(doc);
  return path;
}
