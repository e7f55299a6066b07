// Mapping a field list to an index and locating records through the exports: by a scan
// and through an index, with partial lengths and case-insensitive texts, inside ranges
// and filters, and the refusals.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/engine/filter/FilterTestSupport.h"

using namespace records_test;
using namespace filter_test;

namespace {

// Fields: 0 Id, 1 Name, 2 Age. Indexes: 0 on Id, 1 on Name, 2 on Age and Name.
const std::vector<Row> kPeople = {
    {1, "Cole", 40}, {2, "Adams", 30}, {3, "Baker", 30},
    {4, "Baker", 25}, {5, std::nullopt, 50}, {6, "evans", 33},
};

// Gives each test a fresh table with the six people inserted in id order, which leaves the table
// on id 6, the last one inserted. Tests that compare the current id before and after a locate
// start from there.
class LocateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // ASSERT rather than EXPECT: a failed insert ends SetUp, and GoogleTest then skips the test
    // body instead of running it on a partly filled table.
    for (const Row& row : kPeople) ASSERT_EQ(table.Insert(row), "");
  }
  std::int32_t h() const { return table.Handle(); }

  // Locates `key` over `fields`; the id found (copied into the key) or none.
  std::optional<std::int32_t> Locate(std::vector<std::int32_t> fields, const Row& key,
                                     std::int32_t index, std::int32_t partial = 0,
                                     bool caseInsensitive = false, bool move = false) {
    // The list only points into `fields`, so the vector must outlive the call. `fields` is taken
    // by value here, so the caller's own list stays as it was.
    sv_int_list list{static_cast<std::int32_t>(fields.size()), fields.data()};
    std::vector<std::uint8_t> image = table.Image(key);
    // An index of -1 asks for a scan. When a record is found its image overwrites the key, which
    // is how the id comes back: the test keys carry Id 0, so a 3 can only come from the record.
    const bool found = DLL_LocateRecord(h(), &list, image.data(), index, partial,
                                        caseInsensitive ? 1 : 0, move ? 1 : 0) != 0;
    // Finding nothing is an ordinary result, so even then the call must not be marked as failed.
    EXPECT_FALSE(sv_last_call_failed()) << LastCallError();
    if (!found) return std::nullopt;
    return table.RowOf(image.data()).Id;
  }
  // Takes the list by reference, unlike Locate, because the export reorders it in place and the
  // tests check the new order.
  std::int32_t Map(std::vector<std::int32_t>& fields, bool allow = true) {
    sv_int_list list{static_cast<std::int32_t>(fields.size()), fields.data()};
    return DLL_MapFieldsToIndex(h(), &list, allow ? 1 : 0);
  }

  // Declared before the table, which is built from it; members are destroyed in reverse order, so
  // the table goes before its directory.
  TempDir dir;
  PeopleTable table{dir};
};

TEST_F(LocateTest, MapFieldsToIndexFindsTheIndexAndPutsTheListInItsKeyOrder) {
  struct Case {
    std::vector<std::int32_t> fields;
    bool allow;
    std::int32_t index;
    std::vector<std::int32_t> after;
  };
  // A list may cover just the leading part of a key: {2} maps to index 2 on Age and Name. {1, 2}
  // maps to it too and comes back as {2, 1}. No index holds Id and Name together, so {0, 1} gives
  // -1 and keeps its order, as does {1, 2} when `allow` is false.
  const std::vector<Case> cases = {
      {{1}, true, 1, {1}},        {{0}, true, 0, {0}},       {{2}, true, 2, {2}},
      {{1, 2}, true, 2, {2, 1}},  {{2, 1}, true, 2, {2, 1}}, {{0, 1}, true, -1, {0, 1}},
      {{1, 2}, false, -1, {1, 2}},
  };
  for (const Case& c : cases) {
    std::vector<std::int32_t> fields = c.fields;
    EXPECT_EQ(Map(fields, c.allow), c.index);
    EXPECT_EQ(fields, c.after);
  }
  std::vector<std::int32_t> bad = {1, 9};
  // 0 is also the number of a real index, so only the failure flag tells this refusal from a match
  // on the Id index.
  EXPECT_EQ(Map(bad), 0);
  EXPECT_TRUE(sv_last_call_failed());
  EXPECT_EQ(LastCallError(), "Invalid field number used.");
  DLL_MapFieldsToIndex(h(), nullptr, 1);
  EXPECT_TRUE(sv_last_call_failed());
}

TEST_F(LocateTest, ScanAndIndexFindTheSameRecord) {
  // `partial` applies to the last field in `fields`, and an empty `id` means that no record may be
  // found.
  struct Case {
    const char* name;
    std::vector<std::int32_t> fields;
    Row key;
    std::int32_t partial;
    bool caseInsensitive;
    std::optional<std::int32_t> id;
  };
  const std::vector<Case> cases = {
      {"text, first of two", {1}, {0, "Baker", 0}, 0, false, 3},
      {"partial, any case", {1}, {0, "bAK", 0}, 3, true, 3},
      {"partial, case matters", {1}, {0, "bak", 0}, 3, false, std::nullopt},
      {"whole text, any case", {1}, {0, "EVANS", 0}, 0, true, 6},
      {"two fields in key order", {2, 1}, {0, "Baker", 25}, 0, false, 4},
      {"two fields in another order", {1, 2}, {0, "Baker", 30}, 0, false, 3},
      {"partial on the last field", {2, 1}, {0, "Ad", 30}, 2, false, 2},
      {"partial beyond the field is the whole field", {1}, {0, "Cole", 0}, 100, false, 1},
      {"a prefix is no match without a partial length", {1}, {0, "Col", 0}, 0, false,
       std::nullopt},
      {"null text", {1}, {0, std::nullopt, 0}, 0, false, 5},
      {"no such value", {2}, {0, "", 99}, 0, false, std::nullopt},
  };
  const std::optional<std::int32_t> before = table.CurrentId();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Locate(c.fields, c.key, -1, c.partial, c.caseInsensitive), c.id);
    // Mapped on a copy, since the original order is needed again below. The partial length follows
    // the last field, so a case with one needs a list that mapping leaves alone, as {2, 1} is; {1,
    // 2} would come back as {2, 1} and move the partial length from Age to Name.
    std::vector<std::int32_t> fields = c.fields;
    const std::int32_t index = Map(fields, !c.caseInsensitive);
    EXPECT_EQ(Locate(fields, c.key, index, c.partial, c.caseInsensitive), c.id);
    // Whatever index the caller names, the result is the same.
    for (std::int32_t other = 0; other < 3; ++other) {
      EXPECT_EQ(Locate(c.fields, c.key, other, c.partial, c.caseInsensitive), c.id) << other;
    }
    EXPECT_EQ(table.CurrentId(), before);  // nothing moved
  }
}

TEST_F(LocateTest, MoveMakesTheRecordFoundCurrent) {
  for (std::int32_t index : {-1, 1}) {
    SCOPED_TRACE(index);
    // The pass before ended on id 4, so each pass goes back to the first record to show a real
    // move to id 3.
    DLL_First(h());
    EXPECT_EQ(Locate({1}, {0, "Baker", 0}, index, 0, false, true), 3);
    EXPECT_EQ(table.CurrentId(), 3);
    EXPECT_EQ(DLL_CurrentRecordPosition(h()), 3);
    // Stepping from id 3 to id 4 shows that the position itself moved, not just the contents of
    // the record buffer.
    DLL_Next(h());
    EXPECT_EQ(table.CurrentId(), 4);
    // Not found: the current record stays.
    EXPECT_EQ(Locate({1}, {0, "Nobody", 0}, index, 0, false, true), std::nullopt);
    EXPECT_EQ(table.CurrentId(), 4);
  }
}

TEST_F(LocateTest, ALocateWithoutMoveLeavesTheCurrentRecordBufferAsTheCallerFilledIt) {
  // This record is never posted: it exists only in the current record buffer, while the table's
  // position remains on id 6. A locate that used that buffer for its reading would overwrite it.
  const std::vector<std::uint8_t> pending = table.Image({20, "Pending", 1});
  DLL_MoveToDB(h(), pending.data());
  for (std::int32_t index : {-1, 1}) {
    EXPECT_EQ(Locate({1}, {0, "Baker", 0}, index), 3) << index;
    EXPECT_EQ(Locate({1}, {0, "Nobody", 0}, index), std::nullopt) << index;
    EXPECT_EQ(table.Current(), (Row{20, "Pending", 1})) << index;
  }
  // Had a locate left the position on id 3, this step back would reach id 2.
  DLL_Prior(h());
  EXPECT_EQ(table.CurrentId(), 5);  // the position stayed on the last record
}

TEST_F(LocateTest, OnlyRecordsOfTheRangeAndOfTheFilterAreFound) {
  DLL_ChangeIndex(h(), 2);
  // Only the first key field, Age, is bounded, so the range holds just id 4 (Baker, 25). Baker
  // therefore gives 4 instead of 3, and Cole, aged 40, is not found, even when the search uses the
  // Name index rather than the one the range is on.
  const KeyArray start{"25"}, end{"25"};
  DLL_ApplyRange(h(), start.Data(), start.High(), end.Data(), end.High());
  for (std::int32_t index : {-1, 1}) {
    EXPECT_EQ(Locate({1}, {0, "Baker", 0}, index), 4) << index;
    EXPECT_EQ(Locate({1}, {0, "Cole", 0}, index), std::nullopt) << index;
  }
  // Without this the range alone would still give id 4, and the filter check below would prove
  // nothing.
  DLL_CancelRange(h());
  Filter filter;
  filter.Record = [](const Row& r) { return r.Id != 3; };
  FilterOn(table, filter);
  for (std::int32_t index : {-1, 1}) {
    EXPECT_EQ(Locate({1}, {0, "Baker", 0}, index), 4) << index;
  }
}

TEST_F(LocateTest, BadArgumentsGiveFalseWithoutAFailure) {
  std::vector<std::int32_t> fields = {1};
  sv_int_list list{1, fields.data()};
  std::vector<std::uint8_t> key = table.Image({0, "Baker", 0});
  std::vector<std::int32_t> badField = {1, 7};
  sv_int_list badList{2, badField.data()};
  // The pointer is valid and only the count is 0, so this case tests the count apart from the
  // missing list.
  sv_int_list empty{0, fields.data()};
  struct Case {
    const char* name;
    sv_int_list* list;
    std::uint8_t* key;
    std::int32_t index;
  };
  const Case cases[] = {
      {"field number beyond the table", &badList, key.data(), -1},
      {"empty field list", &empty, key.data(), -1},
      {"no field list", nullptr, key.data(), -1},
      {"no key", &list, nullptr, -1},
      {"index beyond the table", &list, key.data(), 3},
      {"index below -1", &list, key.data(), -2},
  };
  const std::optional<std::int32_t> before = table.CurrentId();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Called with move set, so the check of the current id shows that a refused locate moves
    // nothing. Unlike DLL_MapFieldsToIndex, a bad field number here does not mark the call as
    // failed.
    EXPECT_EQ(DLL_LocateRecord(h(), c.list, c.key, c.index, 0, 0, 1), 0);
    EXPECT_FALSE(sv_last_call_failed());
    EXPECT_EQ(table.CurrentId(), before);
  }
  // A table-object failure inside keeps its text.
  table.Close();
  EXPECT_EQ(DLL_LocateRecord(h(), &list, key.data(), -1, 0, 0, 1), 0);
  EXPECT_FALSE(sv_last_call_failed());
  sv_shortstr text{};
  // The return value and the failure flag look the same as for a record not found; the closed
  // table shows only in this status text.
  DLL_InternalStatus(&text, h(), 1);
  EXPECT_EQ(Str(text), "Table is not open");
}

}  // namespace

namespace {

// Two text fields, Name and City, with an index on Name and City: the partial length of
// a locate belongs to the last field of the caller's list, whichever field that is.
TEST(LocateTwoTexts, APartialLengthOnAFieldTheIndexDoesNotEndWithStillFindsTheRecord) {
  table_test::TempDir dir;
  const sv_shortstr path = Text(dir / "towns.svi");
  TSVFieldList fields;
  TSVIndexList indexes;
  table_test::AddField(fields, "Id", 'I');
  table_test::AddField(fields, "Name", 'S', 10);
  table_test::AddField(fields, "City", 'S', 10);
  indexes.AddIndex(true, 0, "", {0});
  indexes.AddIndex(true, 0, "ByNameCity", {1, 2});
  const std::int32_t h = DLL_Connect(1);
  DLL_SVIFileOps(h, 0, &path, &fields, &indexes);
  ASSERT_GT(DLL_OpenTable(h, &path, 34), 0);
  std::int32_t offset[3] = {}, size = 0;
  char letter = 0;
  for (int f = 0; f < 3; ++f) DLL_FieldInfo(h, f, &offset[f], &size, &letter);
  // Builds a record image at the offsets DLL_FieldInfo returned, so those must be filled first.
  // The buffer starts as zeros, which fill the rest of a short text; a text must fit its field's
  // ten characters.
  auto image = [&](std::int32_t id, const char* name, const char* city) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(DLL_RecordSize(h)), 0);
    bytes[0] = bytes[1] = bytes[2] = 1;
    std::memcpy(bytes.data() + offset[0], &id, 4);
    std::memcpy(bytes.data() + offset[1], name, std::strlen(name));
    std::memcpy(bytes.data() + offset[2], city, std::strlen(city));
    return bytes;
  };
  // Record 1 shares only the name with the one sought and record 2 only the city, so a locate that
  // ignored either field would stop before reaching record 3.
  for (const auto& row : {image(1, "Smith", "Leeds"), image(2, "Adams", "London"),
                          image(3, "Smith", "London")}) {
    DLL_MoveToDB(h, row.data());
    DLL_PostNewRecord(h);
    ASSERT_FALSE(sv_last_call_failed()) << LastCallError();
  }
  std::vector<std::int32_t> list = {2, 1};  // City, Name
  sv_int_list fieldList{2, list.data()};
  EXPECT_EQ(DLL_MapFieldsToIndex(h, &fieldList, 1), 1);
  EXPECT_EQ(list, (std::vector<std::int32_t>{1, 2}));
  struct Case {
    std::vector<std::int32_t> fields;  // the partial length goes with the last
    std::int32_t index;
  };
  // {2, 1} through index 1 is the hard case: the partial length falls on Name, the first key
  // field, with City whole behind it. Entries starting with "Smi" include both Smith records, and
  // City must still pick London over Leeds.
  const Case cases[] = {{{2, 1}, -1}, {{2, 1}, 1}, {{1, 2}, -1}, {{1, 2}, 1}};
  for (const Case& c : cases) {
    std::vector<std::int32_t> order = c.fields;
    sv_int_list given{2, order.data()};
    // The last field's first three characters, the other field whole.
    std::vector<std::uint8_t> key = order.back() == 1 ? image(0, "Smi", "London")
                                                      : image(0, "Smith", "Lon");
    EXPECT_EQ(DLL_LocateRecord(h, &given, key.data(), c.index, 3, 0, 0), 1)
        << "last field " << order.back() << ", index " << c.index;
    std::int32_t id = 0;
    // The key went in with id 0, so the 3 shows that the record found was copied into it.
    std::memcpy(&id, key.data() + offset[0], 4);
    EXPECT_EQ(id, 3);
  }
  DLL_Disconnect(h);
}

}  // namespace
