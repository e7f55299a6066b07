// The table structure: which fields and indexes a design refuses and with which text,
// that a refusal changes nothing, what the design reads back, and that the tables it
// creates reopen with their fields, parameters and indexes.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DatasetTestSupport.h"
#include "component/TableStructure.h"
#include "platform/core/Exception.h"
#include "platform/db/Field.h"
#include "platform/db/FloatField.h"
#include "platform/db/IntegerField.h"

namespace dataset_test {
namespace {

// The list keeps the order of the arguments, which matters because an index takes its key fields
// in that order. An empty list is allowed and serves the row that adds an index without key
// fields.
TStringList Names(std::initializer_list<const char*> names) {
  TStringList list;
  for (const char* n : names) list.Add(n);
  return list;
}

// Numbered names that cannot clash with one another, used to fill a design up to a limit: 0 gives
// F0 and 74 gives F74.
std::string FieldName(int i) { return "F" + std::to_string(i); }

// A design with the fields Id (integer), Name (string 20) and City (string 30).
void AddPeopleFields(TTableStructure& s) {
  // Id is the one required field of the three. With a single index added, a table made from this
  // design counts 3 + 1 = 4, the result the re-creation test expects.
  s.AddNewField("Id", ftInteger, 0, true, "", "", "");
  s.AddNewField("Name", ftString, 20, false, "", "", "");
  s.AddNewField("City", ftString, 30, false, "", "", "");
}

// Gives every test its own dataset and an empty design built on it, so nothing added in one test
// is met by the next. The tests reach both through Ds() and S().
class TableStructureTest : public DatasetTest {
 protected:
  // Made after the fixture has bound the engine: a dataset keeps the binding it was
  // made with.
  void SetUp() override {
    DatasetTest::SetUp();
    dataSet_ = std::make_unique<TSandrovel>();
    structure_ = std::make_unique<TTableStructure>(*dataSet_);
  }
  void TearDown() override {
    // Reverse order of SetUp: the structure was built on the dataset and goes before it, and both
    // go before the base fixture takes down what it set up.
    structure_.reset();
    dataSet_.reset();
    DatasetTest::TearDown();
  }

  std::unique_ptr<TSandrovel> dataSet_;
  std::unique_ptr<TTableStructure> structure_;
  // Ds() and S() dereference the pointers without a check, so they hold only between SetUp and
  // TearDown.
  TSandrovel& Ds() { return *dataSet_; }
  TTableStructure& S() { return *structure_; }
};

// ---- refusals ---------------------------------------------------------------------

struct Refusal {
  // Shown by SCOPED_TRACE when a row fails, since the rows share the same expectations and the
  // failing line alone would not tell them apart.
  const char* what;
  std::function<void(TTableStructure&)> before;  // builds the design the call meets
  std::function<void(TTableStructure&)> call;    // the refused addition
  std::string message;
};

// Each row builds a design, makes one addition that must be refused, and then compares the whole
// message and both counts. A check that ran after the field or index had been stored would give
// the right text but fail on the counts.
TEST_F(TableStructureTest, RefusedAdditionsGiveTheirTextAndChangeNothing) {
  // One character over the limit of 63. The companion test passes 63 characters and expects
  // success, so the two together pin the limit from both sides.
  const std::string longName(64, 'n');
  // Made of digits, yet no integer type could hold 64 of them. The integer minimum row expects the
  // length message rather than a conversion error, which shows that the length is checked before
  // the text is converted.
  const std::string longText(64, '7');
  const auto none = [](TTableStructure&) {};
  // The usual starting design: three fields and one index on Id. That index occupies the first
  // place, so an index a row adds afterwards is the second and has its name checked.
  const auto people = [](TTableStructure& s) {
    AddPeopleFields(s);
    s.AddNewIndex("", Names({"Id"}));
  };
  // Builds the addition without running it, so a row can state it in one line. The call itself
  // runs later, after the row's design is in place.
  const auto field = [](const std::string& name, TFieldType type, int size = 0,
                        const std::string& def = "", const std::string& min = "",
                        const std::string& max = "") {
    // Captured by value: the strings are parameters of the outer lambda and are gone by the time
    // the loop runs the inner one. References would dangle.
    return [=](TTableStructure& s) { s.AddNewField(name, type, size, false, def, min, max); };
  };
  const auto index = [](const std::string& name, std::initializer_list<const char*> fields) {
    // Copied into a list before the capture, because an initializer_list does not own its elements
    // and its array ends long before the loop calls the lambda.
    TStringList list = Names(fields);
    return [=](TTableStructure& s) { s.AddNewIndex(name, list); };
  };
  const Refusal cases[] = {
      {"second AutoInc", [](TTableStructure& s) { s.AddNewField("A1", ftAutoInc, 0, false, "", "", ""); },
       field("A2", ftAutoInc), "Error. Only one Auto-increment field allowed per table"},
      {"76th field",
       [](TTableStructure& s) {
         // F0 to F74 are 75 accepted fields, so the next one is refused for the count alone; its
         // name is new and its type is known.
         for (int i = 0; i < 75; ++i) s.AddNewField(FieldName(i), ftInteger, 0, false, "", "", "");
       },
       field("Extra", ftBoolean), "Error. Maximum fields already entered"},
      {"duplicate name", people, field("Name", ftInteger), "Error. Duplicate Field Name -Name"},
      {"64-character name", none, field(longName, ftInteger),
       "Error. Field Name longer than 63 characters -" + longName},
      {"type without a letter", none, field("Small", ftSmallint),
       "Error. Field Type for Field Small unknown"},
      {"string of 256", none, field("S", ftString, 256), "Error. Invalid field size for field S"},
      {"string of -1", none, field("S", ftString, -1), "Error. Invalid field size for field S"},
      {"64-character default", none, field("S", ftString, 100, longText),
       "Error. Default value longer than 63 characters for field S"},
      {"64-character minimum", none, field("I", ftInteger, 0, "", longText),
       "Error. Minimum value longer than 63 characters for field I"},
      {"64-character maximum", none, field("C", ftCurrency, 0, "", "", longText),
       "Error. Maximum value longer than 63 characters for field C"},
      {"Boolean default", none, field("B", ftBoolean, 0, "yes"),
       "yes is not valid data for a boolean field."},
      {"11th index",
       [](TTableStructure& s) {
         // X0 to X9 take the ten places. They all use the same key field, which is accepted: only
         // index names have to differ, not keys.
         AddPeopleFields(s);
         for (int i = 0; i < 10; ++i) s.AddNewIndex("X" + std::to_string(i), Names({"Id"}));
       },
       index("More", {"Id"}), "Error. Maximum indexes already entered"},
      {"11 key fields",
       [](TTableStructure& s) {
         // All eleven key fields exist, so the number of them is the only thing wrong with the
         // index that follows.
         for (int i = 0; i < 11; ++i) s.AddNewField(FieldName(i), ftInteger, 0, false, "", "", "");
       },
       index("Wide", {"F0", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10"}),
       "Error. Too many fields in this index"},
      // The first index goes without a name, so a later unnamed one repeats it.
      {"second unnamed index", people, index("", {"Name"}), "Error, duplicate index name: "},
      {"duplicate index name",
       [](TTableStructure& s) {
         // The unnamed index has to come first, because the design drops the name of whichever
         // index is first. ByName keeps its name only from the second place on, and so the third
         // call meets it as a duplicate.
         AddPeopleFields(s);
         s.AddNewIndex("", Names({"Id"}));
         s.AddNewIndex("ByName", Names({"Name"}));
       },
       index("ByName", {"City"}), "Error, duplicate index name: ByName"},
      {"64-character index name", people, index(longName, {"Name"}),
       "Error, index name longer than 63 characters: " + longName},
      {"no key fields", people, index("Empty", {}), "Error, no fields entered for index Empty"},
      {"unknown key field", people, index("ByTown", {"Name", "Town"}), "Error. Unknown Field Name -Town"},
      {"key field of another case", people, index("ByName", {"name"}), "Error. Unknown Field Name -name"},
      {"repeated key field", people, index("Twice", {"Name", "City", "Name"}),
       "Error, duplicate fields for index Twice"},
      // The checks come in a fixed order: the first that fails speaks.
      {"11 unknown key fields", people,
       index("Wide", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"}),
       "Error. Too many fields in this index"},
      {"duplicate name of an unknown type", people, field("Id", ftBytes),
       "Error. Duplicate Field Name -Id"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.what);
    // One structure serves all rows, so the previous row's fields and indexes must go before the
    // next design is built.
    S().Clear();
    c.before(S());
    // Taken after the row's design is built and before the refused call; measured earlier they
    // would be zero and the comparison would fail for any row with a design.
    const int fields = S().GetFieldCount();
    const int indexes = S().GetIndexCount();
    EXPECT_EQ(MessageOf<ESVBError>([&] { c.call(S()); }), c.message);
    EXPECT_EQ(S().GetFieldCount(), fields);
    EXPECT_EQ(S().GetIndexCount(), indexes);
  }
}

// The counterpart of the refusals: values that sit exactly on a limit must pass. One design
// collects them all, up to the last field and the last index.
TEST_F(TableStructureTest, LimitsThemselvesAreAccepted) {
  const std::string name63(63, 'n');
  const std::string text63(63, '7');
  // Three limits in one call: a name of 63 characters, a size of 255 and a default of 63
  // characters.
  S().AddNewField(name63, ftString, 255, false, text63, "", "");
  // Size 0 is accepted for a string. With -1 and 256 refused above, the accepted range runs from 0
  // to 255.
  S().AddNewField("Empty", ftString, 0, false, "", "", "");
  // Nine sevens make 777777777, which fits a 32-bit integer. It also lies outside -5 to 5 and is
  // still accepted, so the default is not compared with the minimum and maximum.
  S().AddNewField("id", ftInteger, 0, false, text63.substr(0, 9), "-5", "5");  // case counts
  S().AddNewField("Id", ftAutoInc, 0, false, "", "", "");
  // A text the type does not keep is neither checked nor stored.
  S().AddNewField("Notes", ftMemo, 0, false, std::string(300, 'x'), "", "");
  // A string field drops its minimum and maximum, so neither the malformed number nor the 80
  // characters matter. On an integer field the same minimum raises a conversion error.
  S().AddNewField("Label", ftString, 10, false, "", "12a", std::string(80, 'x'));
  // Six fields are in the design by now, so the loop adds F6 to F74 and ends at 75. The start
  // value is read once, before the count begins to grow.
  for (int i = S().GetFieldCount(); i < TTableStructure::kMaxFields; ++i) {
    S().AddNewField(FieldName(i), ftInteger, 0, false, "", "", "");
  }
  EXPECT_EQ(S().GetFieldCount(), 75);

  TStringList ten;
  // F6 to F15, the first ten of the numbered fields. The loop above started at 6, so F0 to F5 do
  // not exist here and would be unknown key fields.
  for (int i = 6; i < 16; ++i) ten.Add(FieldName(i));
  S().AddNewIndex("ignored", ten);
  // Nine more indexes named with 63 times the letter b, c and so on up to j: distinct names at the
  // length limit, each with the full ten key fields.
  for (int i = 1; i < TTableStructure::kMaxIndexes; ++i) S().AddNewIndex(std::string(63, 'a' + i), ten);
  EXPECT_EQ(S().GetIndexCount(), 10);
}

// These texts are short enough to pass the length check and fail only when converted, so the error
// is the conversion's own type and not ESVBError.
TEST_F(TableStructureTest, TextsThatDoNotConvertRaiseTheirConversionError) {
  struct Case {
    const char* what;
    TFieldType type;
    const char* def;
    const char* min;
    const char* max;
  };
  const Case cases[] = {
      {"integer minimum", ftInteger, "", "12a", ""},
      {"integer default", ftInteger, "4.5", "", ""},
      {"float maximum", ftFloat, "", "", "lots"},
      {"currency default", ftCurrency, "$$5", "", ""},
      {"date default", ftDate, "no date", "", ""},
      {"AutoInc default", ftAutoInc, "one", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The name is the same in every row and the design is not cleared between them. Had a failed
    // addition left its field behind, the next row would fail as a duplicate.
    EXPECT_THROW(S().AddNewField("Value", c.type, 0, false, c.def, c.min, c.max), EConvertError);
    EXPECT_EQ(S().GetFieldCount(), 0);
  }
  // The same texts where they convert, or where the type drops them.
  S().AddNewField("Amount", ftCurrency, 0, false, "$12.50", "0", "1000");
  S().AddNewField("Flag", ftBoolean, 0, false, "true", "12a", "");
  EXPECT_EQ(S().GetFieldCount(), 2);
}

TEST_F(TableStructureTest, OnlyAnAcceptedAutoIncFieldTakesTheOnePlace) {
  S().AddNewField("Id", ftInteger, 0, false, "", "", "");
  // Both refused additions are of the auto-increment type, one failing on its name and one on its
  // default text. Neither may mark the place as taken.
  EXPECT_THROW(S().AddNewField("Id", ftAutoInc, 0, false, "", "", ""), ESVBError);  // duplicate
  EXPECT_THROW(S().AddNewField("Serial", ftAutoInc, 0, false, "x", "", ""), EConvertError);
  // Succeeds only if the place is claimed after the other checks have passed.
  S().AddNewField("Serial", ftAutoInc, 0, false, "", "", "");
  EXPECT_EQ(MessageOf<ESVBError>([&] { S().AddNewField("Other", ftAutoInc, 0, false, "", "", ""); }),
            "Error. Only one Auto-increment field allowed per table");
  // Clearing must release the auto-increment place along with the fields; otherwise the next
  // addition would be refused on an empty design.
  S().Clear();
  EXPECT_EQ(S().GetFieldCount(), 0);
  S().AddNewField("Other", ftAutoInc, 0, false, "", "", "");
  EXPECT_EQ(S().GetFieldCount(), 1);
}

// ---- reading the design back --------------------------------------------------------

TEST_F(TableStructureTest, FieldsReadBackWithTheTextsTheirTypesKeep) {
  // A string keeps its default but not its minimum and maximum, so "a" and "z" read back empty.
  S().AddNewField("Name", ftString, 20, true, "anon", "a", "z");
  // The size 7 is dropped for an integer and reads back as 0, while all three texts are kept.
  S().AddNewField("Count", ftInteger, 7, false, "3", "1", "100");
  // Goes in as ftDate and reads back as ftDateTime, so a caller cannot rely on getting back the
  // type it gave.
  S().AddNewField("When", ftDate, 0, false, "", "", "");
  // The memo loses its default text but keeps the required flag.
  S().AddNewField("Notes", ftMemo, 0, true, "text", "", "");
  S().AddNewField("Ratio", ftFloat, 0, false, "", "-1.5", "");
  struct Expected {
    const char* name;
    TFieldType type;
    int size;
    bool required;
    const char* def;
    const char* min;
    const char* max;
  };
  const Expected expected[] = {
      {"Name", ftString, 20, true, "anon", "", ""},   {"Count", ftInteger, 0, false, "3", "1", "100"},
      {"When", ftDateTime, 0, false, "", "", ""},     {"Notes", ftMemo, 0, true, "", "", ""},
      {"Ratio", ftFloat, 0, false, "", "-1.5", ""},
  };
  ASSERT_EQ(S().GetFieldCount(), 5);
  for (int i = 0; i < 5; ++i) {
    const Expected& e = expected[i];
    SCOPED_TRACE(e.name);
    const TTableFieldInfo f = S().ReadField(i);
    EXPECT_EQ(f.Name, e.name);
    EXPECT_EQ(f.FieldType, e.type);
    EXPECT_EQ(f.Size, e.size);
    EXPECT_EQ(f.Offset, 0);
    EXPECT_EQ(f.Required, e.required);
    EXPECT_EQ(f.Default, e.def);
    EXPECT_EQ(f.Min, e.min);
    EXPECT_EQ(f.Max, e.max);
  }
  // The positions just outside the five fields, which are numbered 0 to 4.
  for (int bad : {-1, 5}) {
    EXPECT_EQ(MessageOf<ESVBError>([&] { S().ReadField(bad); }), "Error - invalid field number") << bad;
  }
}

TEST_F(TableStructureTest, IndexesReadBackInKeyOrderAndTheFirstWithoutAName) {
  AddPeopleFields(S());
  S().AddNewIndex("Primary", Names({"Id"}));
  S().AddNewIndex("ByPlace", Names({"City", "Name"}));
  // Filled beforehand to show that ReadIndex replaces the contents of the list instead of adding
  // to them.
  TStringList fields = Names({"left over"});
  EXPECT_EQ(S().ReadIndex(0, fields), "");
  EXPECT_EQ(fields.CommaText(), "Id");
  EXPECT_EQ(S().ReadIndex(1, fields), "ByPlace");
  // The key order, not the order of the fields in the design, where Name stands before City.
  EXPECT_EQ(fields.CommaText(), "City,Name");
  for (int bad : {-1, 2}) {
    EXPECT_EQ(MessageOf<ESVBError>([&] { S().ReadIndex(bad, fields); }), "Error - invalid index number")
        << bad;
  }
}

// ---- creating tables ----------------------------------------------------------------

TEST_F(TableStructureTest, AnIncompleteDesignCreatesNothing) {
  // Walks through three designs, each one step closer to complete: empty, with fields but no
  // index, and whole but with a path that is too long.
  const std::string path = dir_ / "none.svi";
  EXPECT_EQ(MessageOf<ESVBError>([&] { S().CreateNewTable(path); }),
            "Error - invalid structure. Unable to create table");
  AddPeopleFields(S());
  EXPECT_EQ(MessageOf<ESVBError>([&] { S().CreateNewTable(path); }),
            "Error - invalid structure. Unable to create table");
  S().AddNewIndex("", Names({"Id"}));
  // The design is valid at this point, so the message can only come from the path, one character
  // over its limit of 255.
  EXPECT_EQ(MessageOf<ESVBError>([&] { S().CreateNewTable(std::string(256, 'p')); }),
            "Error - table path longer than 255 characters");
  EXPECT_FALSE(std::ifstream(path).good());
}

TEST_F(TableStructureTest, ACreatedTableReopensWithItsFieldsParametersAndIndexes) {
  S().AddNewField("Id", ftAutoInc, 0, false, "", "", "");
  S().AddNewField("Name", ftString, 20, true, "anon", "", "");
  S().AddNewField("Count", ftInteger, 0, false, "3", "1", "100");
  S().AddNewField("Amount", ftCurrency, 0, false, "$5", "$0", "1000");
  S().AddNewField("Ratio", ftFloat, 0, false, "", "-1.5", "2.5");
  S().AddNewField("Flag", ftBoolean, 0, false, "TRUE", "", "");
  S().AddNewField("When", ftDate, 0, false, "", "", "");
  // The longest name and text the definition file keeps.
  const std::string name63(63, 'L');
  const std::string text63(63, 'd');
  S().AddNewField(name63, ftString, 70, false, text63, "", "");
  // Reads back from the engine without its name, like any first index, which is why the list below
  // starts with "=Id".
  S().AddNewIndex("Main", Names({"Id"}));
  S().AddNewIndex("ByName", Names({"Name", "Count"}));
  S().AddNewIndex("ByAmount", Names({"Amount"}));
  // Any extension given becomes the definition file's.
  EXPECT_EQ(S().CreateNewTable(dir_ / "design.txt"), 8 + 3);
  const std::string path = dir_ / "design.svi";
  EXPECT_EQ(EngineIndexes(path),
            (std::vector<std::string>{"=Id", "ByName=Name;Count", "ByAmount=Amount"}));

  Ds().SetTableName(path);
  Ds().Open();
  const struct {
    const char* name;
    TFieldType type;
    int size;
  } defs[] = {{"Id", ftAutoInc, 0}, {"Name", ftString, 20}, {"Count", ftInteger, 0},
              {"Amount", ftCurrency, 0}, {"Ratio", ftFloat, 0}, {"Flag", ftBoolean, 0},
              {"When", ftDateTime, 0}};
  // Stops the test when the count is wrong, because the loop below indexes the definitions by
  // position. The eighth, with the 63-character name, is checked through its default text further
  // down.
  ASSERT_EQ(Ds().FieldDefs().Count(), 8);
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(defs[i].name);
    EXPECT_EQ(Ds().FieldDefs()[i].Name(), defs[i].name);
    EXPECT_EQ(Ds().FieldDefs()[i].DataType(), defs[i].type);
    EXPECT_EQ(Ds().FieldDefs()[i].Size(), defs[i].size);
  }
  EXPECT_TRUE(Ds().FieldByName("Name")->Required());
  EXPECT_FALSE(Ds().FieldByName("Count")->Required());
  // Nothing in the design asked for this: the dataset derives it from the auto-increment type.
  EXPECT_TRUE(Ds().FieldByName("Id")->ReadOnly());
  EXPECT_EQ(Ds().FieldByName("Name")->DefaultExpression(), "anon");
  EXPECT_EQ(Ds().FieldByName("Flag")->DefaultExpression(), "TRUE");
  EXPECT_EQ(Ds().FieldByName(name63)->DefaultExpression(), text63);
  // The engine keeps currency texts without their first dollar sign.
  EXPECT_EQ(Ds().FieldByName("Amount")->DefaultExpression(), "5");
  // An unchecked cast that rests on the data types compared in the loop above.
  auto* count = static_cast<TIntegerField*>(Ds().FieldByName("Count"));
  EXPECT_EQ(count->MinValue(), 1);
  EXPECT_EQ(count->MaxValue(), 100);
  auto* ratio = static_cast<TFloatField*>(Ds().FieldByName("Ratio"));
  EXPECT_EQ(ratio->MinValue(), -1.5);
  EXPECT_EQ(ratio->MaxValue(), 2.5);
  // A currency field is read through TFloatField as well. Its minimum was given as "$0" and
  // arrives as the number 0.
  auto* amount = static_cast<TFloatField*>(Ds().FieldByName("Amount"));
  EXPECT_EQ(amount->MinValue(), 0);
  EXPECT_EQ(amount->MaxValue(), 1000);

  // A new record takes the defaults.
  Ds().Insert();
  EXPECT_EQ(Ds().FieldByName("Name")->AsString(), "anon");
  EXPECT_EQ(Ds().FieldByName("Count")->AsInteger(), 3);
  EXPECT_TRUE(Ds().FieldByName("Flag")->AsBoolean());
  // Drops the record unposted; only its starting values were of interest.
  Ds().Cancel();
}

TEST_F(TableStructureTest, TheLargestDesignCreatesATableThatOpens) {
  S().AddNewField("Id", ftAutoInc, 0, false, "", "", "");
  // Odd numbers give strings of 255 and even ones floats: 37 of each, which with Id makes 75. The
  // names have at most 62 characters and stay within the limit of 63.
  for (int i = 1; i < 75; ++i) {
    S().AddNewField(std::string(60, 'f') + std::to_string(i), i % 2 ? ftString : ftFloat,
                   i % 2 ? 255 : 0, false, "", "", "");
  }
  TStringList key;
  // Positions 1 to 10 skip Id at 0, and the names are read from the design rather than rebuilt.
  for (int i = 1; i <= 10; ++i) key.Add(S().ReadField(i).Name);
  S().AddNewIndex("", Names({"Id"}));
  for (int i = 1; i < 10; ++i) S().AddNewIndex("Index" + std::to_string(i), key);
  const std::string path = dir_ / "wide.svi";
  // The result is the number of fields plus the number of indexes.
  EXPECT_EQ(S().CreateNewTable(path), 75 + 10);
  Ds().SetTableName(path);
  Ds().Open();
  EXPECT_EQ(Ds().FieldCount(), 75);
  // The last field added is also the last one in the opened table, so the order survives creation
  // even at full size.
  EXPECT_EQ(Ds().Fields().List().back()->FieldName(), std::string(60, 'f') + "74");
  EXPECT_EQ(EngineIndexes(path).size(), 10u);
}

TEST_F(TableStructureTest, EngineFailuresOfTheCreationAreDatasetErrors) {
  AddPeopleFields(S());
  S().AddNewIndex("", Names({"Id"}));
  // The design itself is complete, so this is the engine's failure to make the file and arrives as
  // a different class from the design's own errors.
  EXPECT_THROW(S().CreateNewTable(dir_ / "missing/folder/t.svi"), ESandrovelError);

  // A table open elsewhere is not overwritten.
  const std::string path = dir_ / "held.svi";
  S().CreateNewTable(path);
  TSandrovel holder;
  holder.SetTableName(path);
  holder.Open();
  const std::string message = MessageOf<ESandrovelError>([&] { S().CreateNewTable(path); });
  EXPECT_FALSE(message.empty());
  // The engine has a text of its own for a table in use, so the fixed message for unexpected
  // errors must not appear.
  EXPECT_NE(message, SUnexpectedEngineError);
  holder.Close();
  // With the holder closed the same path is accepted again, and the existing table is replaced.
  EXPECT_EQ(S().CreateNewTable(path), 4);
}

// A failure the engine keeps no text for (an input/output failure) has the fixed
// message, and carries the engine's own text of it, naming the file and the reason.
TEST_F(TableStructureTest, AnInputOutputFailureCarriesTheFileAndTheReason) {
  AddPeopleFields(S());
  S().AddNewIndex("", Names({"Id"}));
  const std::string path = dir_ / "missing/folder/t.svi";
  // Written out instead of using MessageOf, because the test needs the exception object for its
  // CallText as well as its message.
  try {
    S().CreateNewTable(path);
    ADD_FAILURE() << "created";
  } catch (const ESandrovelError& e) {
    EXPECT_EQ(e.Message(), SUnexpectedEngineError);
    EXPECT_EQ(e.CallText(), "Open " + path + ": No such file or directory");
  }
}

// The structure takes names that differ only in case; a dataset could not open their
// table, and the check says so with the dataset's own text.
TEST_F(TableStructureTest, NamesThatDifferOnlyInCaseFailTheDatasetCheck) {
  S().AddNewField("Name", ftString, 20, false, "", "", "");
  S().AddNewField("City", ftString, 20, false, "", "", "");
  // The check passes for two distinct names and must say so by not throwing; adding a third that
  // repeats one in lower case turns it into an error.
  EXPECT_NO_THROW(CheckFieldNamesForDataset(S()));
  S().AddNewField("name", ftString, 20, false, "", "", "");
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { CheckFieldNamesForDataset(S()); }), "Duplicate field name 'name'");
}

// ---- the dataset's own creation ------------------------------------------------------

TEST_F(TableStructureTest, TheDatasetCreatesItsTableFromItsDefinitions) {
  TSandrovel& ds = Ds();
  ds.FieldDefs().Add("Id", ftInteger, 0, true);
  ds.FieldDefs().Add("Name", ftString, 20, false);
  ds.FieldDefs().Add("City", ftString, 30, false);
  ds.IndexDefs().Add("Primary", "Id", {});
  // The blank after the semicolon is not part of the name: the engine lists the key as City;Name.
  ds.IndexDefs().Add("ByPlace", "City; Name", {});
  // Definitions alone are not enough; the table name is set only afterwards.
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { ds.CreateTable(); }),
            "No table name specified for the new table");

  const std::string path = dir_ / "own.svi";
  ds.SetTableName(path);
  ds.CreateTable();
  EXPECT_EQ(EngineIndexes(path), (std::vector<std::string>{"=Id", "ByPlace=City;Name"}));
  ds.Open();
  ASSERT_EQ(ds.FieldCount(), 3);
  EXPECT_TRUE(ds.FieldByName("Id")->Required());
  EXPECT_EQ(ds.FieldByName("City")->Size(), 30);
  EXPECT_THROW(ds.CreateTable(), EDatabaseError);  // open
  ds.Close();

  // A definition the structure refuses creates nothing.
  TSandrovel other;
  other.SetTableName(dir_ / "refused.svi");
  other.FieldDefs().Add("Id", ftInteger, 0, false);
  // Splits into Id, an empty name and Id again. The empty name is reported as unknown, ahead of
  // the repetition of Id.
  other.IndexDefs().Add("", "Id;;Id", {});
  EXPECT_EQ(MessageOf<ESVBError>([&] { other.CreateTable(); }), "Error. Unknown Field Name -");
  EXPECT_FALSE(std::ifstream(dir_ / "refused.svi").good());
}

}  // namespace
}  // namespace dataset_test
