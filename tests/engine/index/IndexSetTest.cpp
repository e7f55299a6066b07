// The indexes of a table over real keys: a non-unique text index whose texts share their
// first 12 bytes (the key cannot decide, records are compared, index 0 breaks ties),
// the index list's file names and all-or-nothing open, renumbering records in every
// index, and a table object opening with its indexes; a table of definition version 2.0
// opening with its old-format indexes.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <tuple>

#include "engine/FileOps.h"
#include "engine/Ind1.h"
#include "engine/Sndvldb.h"
#include "tests/engine/index/IndexTestSupport.h"
#include "tests/engine/index/Version2Table.h"

using namespace indextest;

namespace {

// Field 0: I (index 0, unique); field 1: S(30) (index 1, with nulls and repeats).
class TwoIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 2; ++i) {
      WriteFile(TSandrovelIndex::PageFileName(definition, i), EmptyPageFileForm());
      WriteFile(TSandrovelIndex::SecondLevelFileName(definition, i), EmptySecondLevelForm());
    }
    ASSERT_EQ(list.Open(definition, 2, 40, false), 1);
  }

  struct Row {
    std::int32_t id;
    bool hasText;
    std::string text;
  };

  Image ImageOf(const Row& row) const {
    Image im = host.Def().EmptyImage();
    SetInt(host.Def(), im, 0, row.id);
    if (row.hasText) SetText(host.Def(), im, 1, row.text);
    return im;
  }

  void Insert(std::int32_t rec, const Row& row) {
    const Image im = ImageOf(row);
    host.records[rec] = im;
    for (int i = 0; i < 2; ++i) {
      std::int32_t at = 0;
      ASSERT_FALSE(list.Get(i).Search(im.data(), at));
      list.Get(i).InsertAtCursor(rec, host.Keys().BuildKey(i, im.data()));
    }
    rows[rec] = row;
  }

  void Delete(std::int32_t rec) {
    const Image im = ImageOf(rows.at(rec));
    for (int i = 0; i < 2; ++i) {
      std::int32_t at = 0;
      ASSERT_TRUE(list.Get(i).Search(im.data(), at));
      ASSERT_EQ(at, rec) << "index " << i;
      list.Get(i).DeleteAtCursor(false);
    }
    host.records.erase(rec);
    rows.erase(rec);
  }

  std::vector<std::int32_t> Walk(int i) {
    std::vector<std::int32_t> recs;
    for (std::int32_t r = list.Get(i).First(); r != -1; r = list.Get(i).Next()) recs.push_back(r);
    return recs;
  }

  // Records in the order of index 1: null texts first, texts byte by byte, then id.
  std::vector<std::int32_t> ExpectedTextOrder() const {
    std::vector<std::pair<std::int32_t, Row>> sorted(rows.begin(), rows.end());
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
      return std::make_tuple(a.second.hasText, a.second.text, a.second.id) <
             std::make_tuple(b.second.hasText, b.second.text, b.second.id);
    });
    std::vector<std::int32_t> recs;
    for (const auto& [rec, row] : sorted) recs.push_back(rec);
    return recs;
  }

  TempDir dir;
  std::string definition = dir.File("t.svi");
  FakeHost host{TableDef{{'I'}, {'S', 30}}, {{0}, {1}}};
  TSandrovelIndex list{host};
  std::map<std::int32_t, Row> rows;
};

TEST_F(TwoIndexTest, TextsSharingTheirKeyBytesAreOrderedByTheRecords) {
  const std::string prefix = "abcdefghijkl";  // fills the 12-byte key
  const std::vector<std::string> suffixes = {"", "a", "b", "ba", "\xE9", "A"};
  std::mt19937 rng(99);
  std::int32_t rec = 0;
  for (int n = 0; n < 700; ++n) {
    const bool hasText = rng() % 6 != 0;
    const std::string text =
        (rng() % 4 == 0 ? std::string("abc") : prefix) + suffixes[rng() % suffixes.size()];
    Insert(rec++, Row{static_cast<std::int32_t>(rng() % 100000) * 1000 + n, hasText,
                      hasText ? text : std::string()});
  }
  const long readsBefore = host.recordReads;
  EXPECT_EQ(Walk(1), ExpectedTextOrder());
  std::vector<std::int32_t> byId;
  for (const auto& [r, row] : rows) byId.push_back(r);
  std::sort(byId.begin(), byId.end(),
            [this](std::int32_t a, std::int32_t b) { return rows.at(a).id < rows.at(b).id; });
  EXPECT_EQ(Walk(0), byId);
  EXPECT_EQ(host.recordReads, readsBefore);  // walking reads no records
  EXPECT_GT(readsBefore, 0);                 // but searching had to

  // Deleting every other record finds each exact entry among its equals.
  for (std::int32_t r = 0; r < rec; r += 2) Delete(r);
  EXPECT_EQ(Walk(1), ExpectedTextOrder());
  list.Close();
  ASSERT_EQ(list.Open(definition, 2, 40, true), 1);
  EXPECT_EQ(Walk(1), ExpectedTextOrder());
  EXPECT_EQ(list.Get(1).TotalEntries(), static_cast<std::int64_t>(rows.size()));
}

TEST_F(TwoIndexTest, ChangeRecordNumberRenumbersEveryIndex) {
  for (std::int32_t r = 0; r < 300; ++r) Insert(r, Row{r, true, "same text for all of them"});
  EXPECT_TRUE(list.ChangeRecordNumber(150, 5000, ImageOf(rows.at(150)).data()));
  host.records[5000] = host.records.at(150);
  for (int i = 0; i < 2; ++i) {
    std::int32_t at = 0;
    ASSERT_TRUE(list.Get(i).Search(ImageOf(rows.at(150)).data(), at));
    EXPECT_EQ(at, 5000) << "index " << i;
  }
  // An image the indexes do not hold is not renumbered.
  EXPECT_FALSE(list.ChangeRecordNumber(7, 6000, ImageOf(Row{100000, true, "x"}).data()));
}

// A group of records renumbered at once: found by searching when they are few against
// the pages, by walking the pages when they are many. The leading records whose entries
// every index holds are renumbered; from the first one an index lacks (or holds twice)
// on, nothing changes.
TEST_F(TwoIndexTest, ChangeRecordNumbersRenumbersTheLeadingRecordsOfAGroup) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> olds;  // from the 4000 records inserted
    std::int32_t missing;            // a record deleted before (-1: none)
    std::int32_t doubled;            // a record given a second entry in index 1 (-1: none)
    std::size_t changed;             // the leading records renumbered
    bool walked;                     // found by a walk, which reads no records
  };
  std::vector<std::int32_t> everyOther;
  for (std::int32_t r = 1; r < 2000; r += 2) everyOther.push_back(r);
  const std::vector<Case> cases = {
      {"few, searched", {17, 1999}, -1, -1, 2, false},
      {"few, searched, one missing", {17, 900, 1999}, 900, -1, 1, false},
      {"many, walked", everyOther, -1, -1, everyOther.size(), true},
      {"many, walked, one missing", everyOther, 1001, -1, 500, true},
      {"many, walked, one held twice", everyOther, -1, 1501, 750, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    list.Close();
    rows.clear();
    host.records.clear();
    for (int i = 0; i < 2; ++i) {
      WriteFile(TSandrovelIndex::PageFileName(definition, i), EmptyPageFileForm());
      WriteFile(TSandrovelIndex::SecondLevelFileName(definition, i), EmptySecondLevelForm());
    }
    ASSERT_EQ(list.Open(definition, 2, 40, false), 1);
    // Texts sharing their key bytes: searches must compare records.
    for (std::int32_t r = 0; r < 4000; ++r) {
      Insert(r, Row{r * 7 % 4000, true, "shared key bytes " + std::to_string(r % 13)});
    }
    if (c.missing >= 0) Delete(c.missing);
    if (c.doubled >= 0) {
      const Image im = ImageOf(rows.at(c.doubled));
      std::int32_t at = 0;
      ASSERT_TRUE(list.Get(1).Search(im.data(), at));
      list.Get(1).InsertAtCursor(c.doubled, host.Keys().BuildKey(1, im.data()));
    }
    std::vector<std::int32_t> news;
    std::vector<Image> images;
    std::vector<const std::uint8_t*> pointers;
    for (const std::int32_t r : c.olds) {
      news.push_back(10000 + r);
      images.push_back(ImageOf(rows.count(r) != 0 ? rows.at(r) : Row{r * 7 % 4000, true, "gone"}));
    }
    for (const Image& im : images) pointers.push_back(im.data());
    ASSERT_GT(list.Get(1).DataPages(), 12);
    const long readsBefore = host.recordReads;
    ASSERT_EQ(list.ChangeRecordNumbers(c.olds, news, pointers), c.changed);
    EXPECT_EQ(host.recordReads == readsBefore, c.walked);
    // The renumbered records now live at their new numbers.
    for (std::size_t k = 0; k < c.changed; ++k) host.records[news[k]] = host.records.at(c.olds[k]);
    for (std::size_t k = 0; k < c.olds.size(); ++k) {
      if (c.olds[k] == c.missing) continue;
      for (int i = 0; i < 2; ++i) {
        std::int32_t at = 0;
        ASSERT_TRUE(list.Get(i).Search(images[k].data(), at)) << "record " << c.olds[k] << " index " << i;
        EXPECT_EQ(at, k < c.changed ? news[k] : c.olds[k]) << "record " << c.olds[k] << " index " << i;
      }
    }
    // The indexes are still whole: every page passes its checks when opened again.
    list.Close();
    ASSERT_EQ(list.Open(definition, 2, 40, false), 1);
    EXPECT_TRUE(list.CompletePageChecks()) << list.OpenFailure();
    EXPECT_EQ(list.Get(0).TotalEntries(), static_cast<std::int64_t>(rows.size()));
  }
}

TEST_F(TwoIndexTest, TheListOpensAllIndexesOrNone) {
  EXPECT_EQ(list.Count(), 2);
  list.ChangeCurrent(1);
  EXPECT_TRUE(list.Get(1).IsCurrent());
  list.ChangeCurrent(0);
  EXPECT_FALSE(list.Get(1).IsCurrent());
  EXPECT_EQ(list.Current(), &list.Get(0));
  list.Close();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Current(), nullptr);

  EXPECT_EQ(TSandrovelIndex::PageFileName(definition, 1), dir.File("t.mb1"));
  EXPECT_EQ(TSandrovelIndex::SecondLevelFileName(definition, 12), dir.File("t.mm2"));
  std::filesystem::remove(dir.File("t.mb2"));
  EXPECT_EQ(list.Open(definition, 2, 40, false), -1);
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(TwoIndexTest, DestroyingTheListWritesNothing) {
  for (std::int32_t r = 0; r < 251; ++r) Insert(r, Row{r, r % 2 == 0, "t"});
  const std::string pageFile = dir.File("t.ma1");
  list.Close();
  ASSERT_EQ(ReadInt(pageFile, 0), 3);  // pages 4, 5 and 6 are free
  ASSERT_EQ(ReadInt(pageFile, 4), 4);
  std::vector<std::uint8_t> before;
  {
    TSandrovelIndex other(host);
    ASSERT_EQ(other.Open(definition, 2, 40, false), 1);
    for (std::int32_t r = 1000; r < 1125; ++r) {  // the last of these splits, taking page 4
      const Image im = ImageOf(Row{r, false, ""});
      host.records[r] = im;
      std::int32_t at = 0;
      ASSERT_FALSE(other.Get(0).Search(im.data(), at));
      other.Get(0).InsertAtCursor(r, host.Keys().BuildKey(0, im.data()));
    }
    ASSERT_EQ(other.Get(0).FreePages().size(), 2u);
    before = ReadAll(pageFile);
  }
  EXPECT_EQ(ReadAll(pageFile), before);
  EXPECT_EQ(ReadInt(pageFile, 4), 4);  // the stored chain still names the page taken since
}

TEST(TableWithIndexes, OpensWithItsIndexesAndRefusesADamagedOne) {
  TempDir dir;
  const std::string path = dir.File("t.svi");
  TSVFieldList fields;
  fields.AddField(true, 0, S("Id"), 'I', 0, 0, false, S(""), S(""), S(""));
  fields.AddField(true, 1, S("Name"), 'S', 20, 0, false, S(""), S(""), S(""));
  TSVIndexList indexes;
  indexes.AddIndex(true, 0, "", {0});
  indexes.AddIndex(true, 1, "ByName", {1});
  TMiscFileOps::CreateTable(path, fields, indexes);

  {
    TSVSndvlDB table;
    ASSERT_GT(table.Open(S(path), 34), 0);
    auto* set = dynamic_cast<TTableIndexes*>(&table.Indexes());
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->List().Count(), 2);
    EXPECT_TRUE(set->List().Get(0).IsCurrent());
    EXPECT_EQ(set->EntryCount(1), 0);
    EXPECT_EQ(set->Keys().KeyMap(1).SegmentField[0], 1);
    EXPECT_EQ(table.Close(), 0);
  }
  // A second-level entry naming page 1 makes the index files unusable: open status -4.
  WriteInt(dir.File("t.mb2"), 4096, 1);
  TSVSndvlDB table;
  EXPECT_EQ(table.Open(S(path), 34), TSVSndvlDB::kOpenNoIndexFiles);
  EXPECT_FALSE(table.IsOpen());
}

// A table whose data file holds 40 empty records among 20 live ones: the read-write open
// compacts it, moving live records down and renumbering their index entries.
TEST(TableWithIndexes, CompactionAtOpenRenumbersTheIndexEntries) {
  TempDir dir;
  const std::string path = dir.File("t.svi");
  TSVFieldList fields;
  fields.AddField(true, 0, S("Id"), 'I', 0, 0, false, S(""), S(""), S(""));
  TSVIndexList indexes;
  indexes.AddIndex(true, 0, "", {0});
  TMiscFileOps::CreateTable(path, fields, indexes);

  // Records of 8 bytes (presence byte, padding, the I value); every third one is live,
  // with a value that falls as the record number rises.
  FakeHost host{TableDef{{'I'}}, {{0}}};
  std::vector<std::uint8_t> data;
  std::vector<std::int32_t> liveValues;
  for (std::int32_t r = 0; r < 60; ++r) {
    Image im = host.Def().EmptyImage();
    if (r % 3 == 0) {
      SetInt(host.Def(), im, 0, 1000 - r);
      host.records[r] = im;
      liveValues.push_back(1000 - r);
    } else {
      im[0] = 255;
      const std::int32_t next = r + 1 < 60 ? (r + 1) % 3 == 0 ? r + 2 : r + 1 : -1;
      std::memcpy(im.data() + 4, &next, 4);
    }
    data.insert(data.end(), im.begin(), im.end());
  }
  WriteFile(dir.File("t.svd"), data);
  {
    TSandrovelIndex list(host);
    ASSERT_EQ(list.Open(path, 1, 40, false), 1);
    for (const auto& [r, im] : host.records) {
      std::int32_t at = 0;
      ASSERT_FALSE(list.Get(0).Search(im.data(), at));
      list.Get(0).InsertAtCursor(r, host.Keys().BuildKey(0, im.data()));
    }
    list.Get(0).WriteTableHeader({40, 1, 0});
    list.Close();
  }
  std::sort(liveValues.begin(), liveValues.end());

  auto valuesInIndexOrder = [](TSVSndvlDB& table) {
    TIndex& index = dynamic_cast<TTableIndexes&>(table.Indexes()).List().Get(0);
    std::vector<std::int32_t> values;
    std::vector<std::uint8_t> image(static_cast<std::size_t>(table.RecordSize()));
    for (std::int32_t r = index.First(); r != -1; r = index.Next()) {
      EXPECT_LT(r, table.RecordCount());
      table.ReadRecordInto(r, image.data());
      std::int32_t v;
      std::memcpy(&v, image.data() + 4, 4);
      values.push_back(v);
    }
    return values;
  };
  {
    TSVSndvlDB readOnly;
    ASSERT_GT(readOnly.Open(S(path), 64), 0);
    EXPECT_EQ(readOnly.RecordCount(), 60);
    EXPECT_EQ(valuesInIndexOrder(readOnly), liveValues);
    readOnly.Close();
  }
  TSVSndvlDB table;
  ASSERT_GT(table.Open(S(path), 34), 0);
  EXPECT_EQ(table.RecordCount(), 30);
  EXPECT_EQ(table.TotalRecords(), 20);
  EXPECT_EQ(valuesInIndexOrder(table), liveValues);
  table.Close();
  ASSERT_GT(table.Open(S(path), 34), 0);
  EXPECT_EQ(table.RecordCount(), 30);
  EXPECT_EQ(valuesInIndexOrder(table), liveValues);
  table.Close();
}

// A table of version 2.0 keeps its old index files: it opens with them, reads them by
// comparing records, and its open compacts the data file through them. Record values:
// Id falls as the record number rises; Name repeats, so index 1 orders by Id within it.
TEST(TableWithIndexes, Version2TableWorksWithItsOldIndexes) {
  TempDir dir;
  const std::string path = dir.File("t.svi");
  Version2Table old(path, {{'I'}, {'S', 20}}, {{0}, {1}});
  const TableDef& def = old.Def();
  std::vector<Image> records;
  std::vector<std::pair<std::string, std::int32_t>> expectedByName;
  std::vector<std::int32_t> expectedById;
  // 70 records: every third live (24), the 46 others empty and chained from record 1.
  for (std::int32_t r = 0; r < 70; ++r) {
    if (r % 3 != 0) {
      std::int32_t next = r + 1;
      while (next < 70 && next % 3 == 0) ++next;
      records.push_back(old.EmptyRecord(next < 70 ? next : -1));
      continue;
    }
    Image im = old.EmptyImage();
    SetInt(def, im, 0, 1000 - r);
    const std::string name = std::string("name") + static_cast<char>('a' + r % 4);
    SetText(def, im, 1, name);
    records.push_back(im);
    expectedById.push_back(1000 - r);
    expectedByName.emplace_back(name, 1000 - r);
  }
  old.Write(records, 46, 1, 1001);
  std::sort(expectedById.begin(), expectedById.end());
  std::sort(expectedByName.begin(), expectedByName.end());

  auto walk = [&def](TSVSndvlDB& table, int i) {
    TIndex& index = dynamic_cast<TTableIndexes&>(table.Indexes()).List().Get(i);
    EXPECT_TRUE(index.IsOldFormat());
    std::vector<std::pair<std::string, std::int32_t>> rows;
    Image image(static_cast<std::size_t>(table.RecordSize()));
    for (std::int32_t r = index.First(); r != -1; r = index.Next()) {
      table.ReadRecordInto(r, image.data());
      std::int32_t id;
      std::memcpy(&id, image.data() + def.fields[0].Offset, 4);
      rows.emplace_back(reinterpret_cast<const char*>(image.data() + def.fields[1].Offset), id);
    }
    return rows;
  };
  auto ids = [](const std::vector<std::pair<std::string, std::int32_t>>& rows) {
    std::vector<std::int32_t> v;
    for (const auto& row : rows) v.push_back(row.second);
    return v;
  };

  {
    TSVSndvlDB readOnly;
    ASSERT_GT(readOnly.Open(S(path), 64), 0);
    EXPECT_EQ(readOnly.Descriptors().VersionTimesTen(), 20);
    EXPECT_EQ(readOnly.RecordCount(), 70);
    EXPECT_EQ(ids(walk(readOnly, 0)), expectedById);
    EXPECT_EQ(walk(readOnly, 1), expectedByName);
    readOnly.Close();
  }
  // Read-write, the 46 empty records are compacted away: live records move down and
  // their entries in both old indexes are found (by record compare) and renumbered.
  TSVSndvlDB table;
  ASSERT_GT(table.Open(S(path), 34), 0);
  EXPECT_LT(table.RecordCount(), 70);
  EXPECT_EQ(table.TotalRecords(), 24);
  EXPECT_EQ(ids(walk(table, 0)), expectedById);
  EXPECT_EQ(walk(table, 1), expectedByName);
  // A search for a record's image finds its entry.
  TIndex& byName = dynamic_cast<TTableIndexes&>(table.Indexes()).List().Get(1);
  Image probe = old.EmptyImage();
  SetInt(def, probe, 0, 1000 - 33);
  SetText(def, probe, 1, "nameb");
  std::int32_t at = -1;
  EXPECT_TRUE(byName.Search(probe.data(), at));
  ASSERT_GE(at, 0);
  table.Close();
  // The files are still in the old format, the definition still 2.0.
  EXPECT_EQ(FileSize(dir.File("t.ma2")), 8 * 4);  // 24 entries, 7 to a page
  EXPECT_EQ(FileSize(dir.File("t.ma1")) % 32, 0);
  ASSERT_GT(table.Open(S(path), 34), 0);
  EXPECT_EQ(table.Descriptors().VersionTimesTen(), 20);
  EXPECT_EQ(ids(walk(table, 0)), expectedById);
  table.Close();

  // A damaged old index refuses the open with status -4.
  WriteInt(dir.File("t.mb2"), 8, 1);
  EXPECT_EQ(table.Open(S(path), 34), TSVSndvlDB::kOpenNoIndexFiles);
  EXPECT_FALSE(table.IsOpen());
}

// Record work on a table of version 2.0 goes through its old indexes: inserts in random
// order split the 7-entry pages, a repeated primary key is refused, deletes and moves
// by ordinal keep both indexes in order, and the files stay in the old format.
TEST(TableWithIndexes, Version2TableTakesInsertsAndDeletesThroughItsOldIndexes) {
  TempDir dir;
  const std::string path = dir.File("t.svi");
  Version2Table old(path, {{'I'}, {'S', 10}}, {{0}, {1}});
  old.Write({}, 0, -1, 0);
  const TableDef& def = old.Def();

  TSVSndvlDB table;
  ASSERT_GT(table.Open(S(path), 34), 0);
  auto post = [&](std::int32_t id) {
    std::uint8_t* buffer = table.CurrentRecordBuffer();
    std::memset(buffer, 0, static_cast<std::size_t>(table.RecordSize()));
    Image im = old.EmptyImage();
    SetInt(def, im, 0, id);
    SetText(def, im, 1, "n" + std::to_string(id % 5));
    std::memcpy(buffer, im.data(), im.size());
    table.PostNewRecord();
  };
  std::vector<std::int32_t> ids(60);
  std::iota(ids.begin(), ids.end(), 100);
  std::shuffle(ids.begin(), ids.end(), std::mt19937(5));
  for (std::int32_t id : ids) post(id);
  EXPECT_THROW(post(130), Exception);  // the primary key repeats

  // Every third id leaves again.
  for (std::int32_t id = 100; id < 160; id += 3) {
    const ShortString255 key = S(std::to_string(id));
    ASSERT_TRUE(table.FindKey(&key, 0)) << id;
    table.DeleteRecord();
  }
  std::vector<std::pair<std::string, std::int32_t>> expected;
  for (std::int32_t id = 100; id < 160; ++id) {
    if ((id - 100) % 3 != 0) expected.emplace_back("n" + std::to_string(id % 5), id);
  }

  auto rowsInOrder = [&](int index) {
    table.ChangeIndex(index);
    std::vector<std::pair<std::string, std::int32_t>> rows;
    for (table.First(); !table.Position().Eof && table.Position().Record != -1; table.Next()) {
      const std::uint8_t* image = table.CurrentRecordBuffer();
      std::int32_t id;
      std::memcpy(&id, image + def.fields[0].Offset, 4);
      rows.emplace_back(reinterpret_cast<const char*>(image + def.fields[1].Offset), id);
    }
    return rows;
  };
  auto check = [&]() {
    std::vector<std::pair<std::string, std::int32_t>> byId = expected;
    std::sort(byId.begin(), byId.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    std::vector<std::pair<std::string, std::int32_t>> byName = expected;
    std::sort(byName.begin(), byName.end());
    EXPECT_EQ(rowsInOrder(0), byId);
    EXPECT_EQ(rowsInOrder(1), byName);
    EXPECT_EQ(table.TotalRecords(), static_cast<std::int32_t>(expected.size()));
    // A move by ordinal lands on the right row through the old page counts.
    table.ChangeIndex(0);
    table.First();
    table.MoveTo(25);
    std::int32_t id;
    std::memcpy(&id, table.CurrentRecordBuffer() + def.fields[0].Offset, 4);
    EXPECT_EQ(id, byId[24].second);
  };
  check();
  TIndex& primary = dynamic_cast<TTableIndexes&>(table.Indexes()).List().Get(0);
  EXPECT_TRUE(primary.IsOldFormat());
  EXPECT_GT(primary.DataPages(), 5);
  for (std::int32_t q = 0; q < primary.DataPages(); ++q) EXPECT_LE(primary.PageCountAt(q), 7);
  table.Close();

  EXPECT_EQ(FileSize(dir.File("t.ma1")) % 32, 0);
  EXPECT_EQ(FileSize(dir.File("t.mb2")) % 8, 0);
  ASSERT_GT(table.Open(S(path), 34), 0);
  EXPECT_EQ(table.Descriptors().VersionTimesTen(), 20);
  check();

  // Twelve more leave: with more than 20 empty records (the open before kept 10) the
  // next open compacts the data file, renumbering the moved records in the old-format
  // pages.
  const std::int32_t recordsBefore = table.RecordCount();
  for (std::int32_t id = 101; id < 137; id += 3) {
    const ShortString255 key = S(std::to_string(id));
    ASSERT_TRUE(table.FindKey(&key, 0)) << id;
    table.DeleteRecord();
    std::erase_if(expected, [id](const auto& row) { return row.second == id; });
  }
  const std::int32_t recordSize = table.RecordSize();
  table.Close();
  ASSERT_GT(table.Open(S(path), 34), 0);
  EXPECT_LT(table.RecordCount(), recordsBefore);
  EXPECT_EQ(FileSize(dir.File("t.svd")), static_cast<std::int64_t>(expected.size() + 10) * recordSize);
  check();
  table.Close();
}

}  // namespace
