// The new-table design without a window: packed entries, template loading with its
// error lines, the renumbering on delete, the indexes a design gives, and the tables it
// creates reopened through the engine.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "DatasetTestSupport.h"
#include "app/assistants/TableDesign.h"
#include "component/TableStructure.h"
#include "platform/core/StringList.h"

namespace dataset_test {
namespace {

// Tests TTableDesign from its entry list to the finished table. StartDesign puts the counter at
// position 0, PutField and LoadTemplate add entries, Indexes derives the keys from them, and
// CreateNewTable writes a table that is read back through the engine. An entry's low byte holds
// kind * 2 plus 1 if sorted; the three bytes above hold key positions. Those positions point into
// the same list, so deleting an entry must renumber the others, and much of the testing is about
// that.
TStringList Lines(std::initializer_list<const char*> lines) {
  TStringList list;
  for (const char* l : lines) list.Add(l);
  return list;
}

std::vector<std::string> Names(const TTableDesign& design) {
  std::vector<std::string> names;
  for (const TDesignEntry& e : design.Entries()) names.push_back(e.Name);
  return names;
}

// A template of four fields; D is sorted on D, B, C (positions 2 and 3), A on A alone.
// The first position number (unused) and a fourth one that does not fit are given too.
const TStringList kFourFields = Lines({"Four fields", "A,1,0,B,0,10,C,2,0,D,3,0", "D,4,9,2,3,7,A,1,1"});

class TableDesignTest : public DatasetTest {};

TEST_F(TableDesignTest, EntriesPackKindAndSortMarkAndAreFoundByExactName) {
  TTableDesign d;
  d.StartDesign();
  // A position of -1 appends; a position in the list replaces the entry there. Names are not
  // checked for repetition at this level.
  d.PutField("Name", 0, -1, false);
  d.PutField("name", 2, -1, true);
  d.PutField("Odd", 9, -1, true);  // no such kind: a text field
  // 13 is 6 * 2 + 1: the counter is sorted and has kind 6, just past the kinds 0 to 5.
  EXPECT_EQ(d.Entry(0), (TDesignEntry{"Table Counter", 13}));
  EXPECT_EQ(d.Entry(1).Packed, 0u);
  // Kind 2, sorted: 2 * 2 + 1 = 5.
  EXPECT_EQ(d.Entry(2).Packed, 5u);
  // Kind 9 becomes 0, but the sort mark is kept: 0 * 2 + 1.
  EXPECT_EQ(d.Entry(3).Packed, 1u);
  EXPECT_EQ(d.FindFieldName("name"), 2);
  EXPECT_EQ(d.FindFieldName("Name"), 1);
  EXPECT_EQ(d.FindFieldName("NAME"), -1);
  d.PutField("Renamed", 4, 1, true);
  EXPECT_EQ(d.Entry(1), (TDesignEntry{"Renamed", 9}));
  // The list holds positions 0 to 3. Position 4 is refused, not taken as an append.
  EXPECT_THROW(d.PutField("x", 0, 4, false), EListError);
}

TEST_F(TableDesignTest, TheCounterAndNineSortedFieldsPassButNotTen) {
  TTableDesign d;
  d.StartDesign();
  for (int i = 1; i <= 9; ++i) d.PutField("S" + std::to_string(i), 1, -1, true);
  // An unsorted field must not count towards the limit.
  d.PutField("Plain", 1, -1, false);
  EXPECT_TRUE(d.SortedFieldsOk());
  // With the counter this makes eleven sorted entries, one more than is allowed.
  d.PutField("S10", 1, -1, true);
  EXPECT_FALSE(d.SortedFieldsOk());
}

TEST_F(TableDesignTest, ATemplateGivesItsFieldsSortMarksAndMultiFieldIndexes) {
  TTableDesign d;
  d.StartDesign();
  d.LoadTemplate(kFourFields, 0);
  EXPECT_EQ(Names(d), (std::vector<std::string>{"Table Counter", "A", "B", "C", "D"}));
  EXPECT_EQ(EntryKind(d.Entry(3).Packed), 2);
  // D: kind 3, sorted, positions 9 (unused), 2 and 3.
  EXPECT_EQ(d.Entry(4).Packed, 3u * 2 + 1 + (9u << 8) + (2u << 16) + (3u << 24));
  // B and C have no sort entry and so give no index of their own, though D uses them as key
  // fields. An index's own field comes first.
  const std::vector<TDesignIndex> expected = {
      {"Table Counter", {"Table Counter"}}, {"A", {"A"}}, {"D", {"D", "B", "C"}}};
  EXPECT_EQ(d.Indexes(), expected);

  const std::string path = dir_ / "four.svi";
  d.CreateNewTable(path);
  EXPECT_EQ(EngineIndexes(path), (std::vector<std::string>{"=Table Counter", "A=A", "D=D;B;C"}));
}

TEST_F(TableDesignTest, TemplatesAreFoundByTheirLinesAndKindsOutsideTheTableLoadAsText) {
  // A template takes three lines, name, fields and sort entries, so number k starts at line index
  // 3 * k. The blank line is the sort line of the first one and has to be there.
  const TStringList templates = Lines({"First", "X,1,0", "", "Second", "Y,7,0,Z,-2,0", "Missing,2,1,40"});
  EXPECT_EQ(TemplateNames(templates), (std::vector<std::string>{"First", "Second"}));
  TTableDesign d;
  d.StartDesign();
  d.LoadTemplate(templates, 1);
  EXPECT_EQ(Names(d), (std::vector<std::string>{"Table Counter", "Y", "Z"}));
  // Kinds 7 and -2 both end as 0, unsorted text. The sort entry for Missing marks neither field.
  EXPECT_EQ(d.Entry(1).Packed, 0u);
  EXPECT_EQ(d.Entry(2).Packed, 0u);
  // No template chosen: nothing happens.
  d.LoadTemplate(templates, -1);
  EXPECT_EQ(d.Count(), 3);
}

TEST_F(TableDesignTest, ABadTemplateIsReportedWithItsLineAndChangesNothing) {
  struct Case {
    std::vector<const char*> lines;
    int index;
    const char* message;
  };
  const Case cases[] = {
      {{"T", "A,x,0", ""}, 0, "line 2: 'x' is not a valid integer value"},
      {{"T", "A,1,1.5", ""}, 0, "line 2: '1.5' is not a valid integer value"},
      {{"T", "A,1,0,B,1", ""}, 0, "line 2: the last field needs a name, a kind and a number"},
      {{"T"}, 0, "line 2: the line is missing"},
      {{"T", "A,1,0"}, 0, "line 3: the line is missing"},
      {{"T", "A,1,0", "A"}, 0, "line 3: the sort entry A has no count"},
      {{"T", "A,1,0", "A,2,1"}, 0, "line 3: the sort entry A does not have 2 positions"},
      {{"T", "A,1,0", "A,-1"}, 0, "line 3: the sort entry A has a negative count"},
      {{"T", "A,1,0", "A,q"}, 0, "line 3: 'q' is not a valid integer value"},
      {{"T", "A,1,0", "A,2,0,256"}, 0, "line 3: key position 256 is outside 0 to 255"},
      {{"T", "A,1,0", "A,1,-1"}, 0, "line 3: key position -1 is outside 0 to 255"},
      {{"T", "A,1,0,B,1,0", "A,2,0,4"}, 0, "line 3: key position 4 of A is not in the field list"},
      {{"T", "A,1,0,B,1,0", "A,3,0,2,4"}, 0, "line 3: key position 4 of A is not in the field list"},
      {{"Good", "A,1,0", "", "Bad", "B,1,0", "B,2,0,5"},
       1,
       "line 6: key position 5 of B is not in the field list"},
  };
  for (const Case& c : cases) {
    TStringList templates;
    for (const char* l : c.lines) templates.Add(l);
    TTableDesign d;
    d.StartDesign();
    d.PutField("Kept", 1, -1, true);
    // The list so far holds the counter and Kept: positions 0 to 3 exist after A and B.
    const TTableDesign before = d;
    const std::string message = MessageOf<ETemplateError>([&] { d.LoadTemplate(templates, c.index); });
    EXPECT_EQ(message, std::string("Error in Template.lst, ") + c.message)
        << c.lines[1 < c.lines.size() ? 1 : 0];
    // A load is all or nothing: even when the field line was good and only the sort line failed,
    // none of the fields may stay in the list.
    EXPECT_EQ(d.Entries(), before.Entries());
  }
  // A sort entry for a name the template does not have is passed over, its positions
  // unchecked against the list.
  TTableDesign d;
  d.StartDesign();
  // The count of 2 after Nobody is still needed to step over 0 and 40 to the entry for A, which
  // must take effect.
  d.LoadTemplate(Lines({"T", "A,1,0", "Nobody,2,0,40,A,1,0"}), 0);
  EXPECT_EQ(d.Indexes().size(), 2u);
}

TEST_F(TableDesignTest, DeletingAnEntryKeepsTheOtherIndexesOnTheirOwnFields) {
  struct Case {
    std::string deleted;
    std::vector<TDesignIndex> indexes;
  };
  // Before the deletion B, C and D are at 2, 3 and 4, and D's key positions are 2 and 3. Without A
  // they must become 1 and 2; without B the 3 moves into the freed place and becomes 2.
  const Case cases[] = {
      // A field before D's key fields: their positions move down with them.
      {"A", {{"Table Counter", {"Table Counter"}}, {"D", {"D", "B", "C"}}}},
      // D's second key field: the third one takes its place.
      {"B", {{"Table Counter", {"Table Counter"}}, {"A", {"A"}}, {"D", {"D", "C"}}}},
      // D's third key field.
      {"C", {{"Table Counter", {"Table Counter"}}, {"A", {"A"}}, {"D", {"D", "B"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deleted);
    TTableDesign d;
    d.StartDesign();
    d.LoadTemplate(kFourFields, 0);
    d.DeleteField(d.FindFieldName(c.deleted));
    EXPECT_EQ(d.Indexes(), c.indexes);
    const std::string path = dir_ / ("without" + c.deleted + ".svi");
    d.CreateNewTable(path);
    std::vector<std::string> engine;
    for (const TDesignIndex& i : c.indexes) {
      std::string fields;
      for (const std::string& f : i.Fields) fields += (fields.empty() ? "" : ";") + f;
      // The first index is the counter's, which the engine lists without a name; the others keep
      // theirs.
      engine.push_back((engine.empty() ? "" : i.Name) + "=" + fields);
    }
    EXPECT_EQ(EngineIndexes(path), engine);
  }
  TTableDesign d;
  d.StartDesign();
  // The counter cannot be deleted here either, whatever the window checks beforehand.
  EXPECT_THROW(d.DeleteField(0), EListError);
}

TEST_F(TableDesignTest, EditingAnEntryDropsTheKeyFieldsATemplateGaveIt) {
  TTableDesign d;
  d.StartDesign();
  d.LoadTemplate(kFourFields, 0);
  // Replacing writes a new packed value from kind and sort mark alone, so D keeps its place and
  // its index but loses B and C as key fields.
  d.PutField("D", 3, 4, true);
  EXPECT_EQ(d.Indexes().back(), (TDesignIndex{"D", {"D"}}));
}

TEST_F(TableDesignTest, ABlankDesignReopensAsTheCounterWithItsPrimaryIndex) {
  TTableDesign d;
  d.StartDesign();
  const std::string path = dir_ / "blank.svi";
  d.CreateNewTable(path);
  EXPECT_NO_THROW(CheckTableOpens(path));
  TSandrovel ds;
  ds.SetTableName(path);
  ds.Open();
  ASSERT_EQ(ds.FieldDefs().Count(), 1);
  EXPECT_EQ(ds.FieldDefs()[0].Name(), "Table Counter");
  EXPECT_EQ(ds.FieldDefs()[0].DataType(), ftAutoInc);
  // Closed before EngineIndexes looks at the same table.
  ds.Close();
  EXPECT_EQ(EngineIndexes(path), (std::vector<std::string>{"=Table Counter"}));
}

TEST_F(TableDesignTest, EveryKindCreatesItsFieldType) {
  TTableDesign d;
  d.StartDesign();
  for (int kind = 0; kind < 6; ++kind)
    d.PutField(TableTypeNames[static_cast<std::size_t>(kind)], kind, -1, false);
  const std::string path = dir_ / "kinds.svi";
  d.CreateNewTable(path);
  TSandrovel ds;
  ds.SetTableName(path);
  ds.Open();
  // The counter comes first, so kind k is found at types[k + 1].
  const TFieldType types[] = {ftAutoInc, ftString, ftInteger, ftFloat, ftCurrency, ftBoolean, ftDateTime};
  ASSERT_EQ(ds.FieldDefs().Count(), 7);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(ds.FieldDefs()[i].DataType(), types[i]) << i;
  // Text fields get a size of 255; the design has no size of its own to give.
  EXPECT_EQ(ds.FieldDefs()[1].Size(), 255);
}

TEST_F(TableDesignTest, AStructureRefusalPassesThroughAndCreatesNothing) {
  TTableDesign d;
  d.StartDesign();
  d.PutField("Twin", 1, -1, false);
  d.PutField("Twin", 1, -1, false);
  const std::string path = dir_ / "twins.svi";
  // PutField accepted both names; the refusal comes from the table structure and reaches the
  // caller unchanged.
  EXPECT_THROW(d.CreateNewTable(path), ESVBError);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_ANY_THROW(CheckTableOpens(path));
}

TEST_F(TableDesignTest, TheOldFileSetOfATableIsDeleted) {
  TTableDesign d;
  d.StartDesign();
  const std::string path = dir_ / "old.svi";
  d.CreateNewTable(path);
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_TRUE(DeleteTableFileSet(path));
  // An empty folder shows that the companion files went too, not just the .svi file.
  EXPECT_TRUE(std::filesystem::is_empty(dir_ / ""));
  // Another extension is replaced, a missing one is added.
  EXPECT_EQ(DefinitionFileName(dir_ / "x.dat"), dir_ / "x.svi");
  EXPECT_EQ(DefinitionFileName(dir_ / "y"), dir_ / "y.svi");
}

TEST(FitText, NamesLongerThanTheirSectionAreCutWithDots) {
  struct Case {
    const char* text;
    int width;
    int charWidth;
    const char* drawn;
  };
  // A width of 100 at 7 per character fits 14. A longer text keeps two characters fewer than fit,
  // here 12, and gets three dots; with two fitting, nothing is left but the dots. A character
  // width of 0 gives the text back whole instead of dividing by it.
  const Case cases[] = {
      {"Customer", 100, 7, "Customer"},              // 14 characters fit
      {"Abcdefghijklmn", 100, 7, "Abcdefghijklmn"},  // exactly 14
      {"Abcdefghijklmno", 100, 7, "Abcdefghijkl..."},
      {"Long", 20, 7, "..."},  // two fit: none is kept
      {"Any", 100, 0, "Any"},
  };
  for (const Case& c : cases) EXPECT_EQ(FitText(c.text, c.width, c.charWidth), c.drawn) << c.text;
}

}  // namespace
}  // namespace dataset_test

namespace dataset_test {
namespace {

class ShippedTemplatesTest : public DatasetTest {};

TEST_F(ShippedTemplatesTest, EveryTemplateTheProgramShipsCreatesItsTable) {
  TStringList templates;
  templates.LoadFromFile(SV_TEMPLATE_FILE);
  const std::vector<std::string> names = TemplateNames(templates);
  // Catches a missing or extra line in the shipped file, which would shift the templates after it.
  ASSERT_EQ(names.size() * 3, static_cast<std::size_t>(templates.Count()));
  for (int k = 0; k < static_cast<int>(names.size()); ++k) {
    SCOPED_TRACE(names[static_cast<std::size_t>(k)]);
    TTableDesign d;
    d.StartDesign();
    d.LoadTemplate(templates, k);
    // The limits on sorted fields and on entries are not enforced by LoadTemplate here, so they
    // are checked for each template.
    EXPECT_TRUE(d.SortedFieldsOk());
    EXPECT_LE(d.Count(), kMaxDesignEntries);
    const std::string path = dir_ / ("template" + std::to_string(k) + ".svi");
    d.CreateNewTable(path);
    EXPECT_NO_THROW(CheckTableOpens(path));
    // Every sort entry named a field of the template and every multi-field index has
    // key fields other than its own.
    for (const TDesignIndex& index : d.Indexes()) {
      // Starts at 1, because the first key field is the index's own and would match its name.
      for (std::size_t f = 1; f < index.Fields.size(); ++f) EXPECT_NE(index.Fields[f], index.Name);
    }
    // The counter's index and at least one more: each shipped template must sort on something.
    EXPECT_GE(d.Indexes().size(), 2u);
  }
}

}  // namespace
}  // namespace dataset_test
