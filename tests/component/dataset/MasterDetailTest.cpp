// A detail dataset following a master on real engine tables: the range follows the
// master's scrolling (also a master without records, a null link value, a master
// closed or unlinked), new detail records take the link values before OnNewRecord,
// circular links and too many link fields are refused, the link fields are reported,
// and link values of every kind reach the engine exactly, whatever the date and number
// formats.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "DatasetTestSupport.h"
#include "engine/common/SVcomm.h"
#include "platform/core/DateTime.h"
#include "platform/core/FormatSettings.h"
#include "platform/db/DBConsts.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"

namespace dataset_test {
namespace {

// Fixture shared by the tests: each one starts with the master on order 1 and the detail open on
// its unnamed index but not yet linked. A test sets the link itself, through Link or the two
// setters, so it can also check the unlinked state.
class MasterDetailTest : public DatasetTest {
 protected:
  void SetUp() override {
    DatasetTest::SetUp();
    ASSERT_EQ(CreateTable(dir_ / "orders.svi", {{"OrdId", 'I'}, {"Ref", 'I'}, {"Cust", 'S', 10}},
                          {{"", {0}}}),
              "");
    // The unnamed index on OrdId and Line is the one the detail opens with. Link values are
    // matched against its leading field, and Line orders the records inside a range.
    ASSERT_EQ(CreateTable(dir_ / "items.svi", {{"OrdId", 'I'}, {"Line", 'I'}, {"Qty", 'I'}},
                          {{"", {0, 1}}, {"ByQty", {2}}}),
              "");
    master_ = Open("orders.svi");
    // Ref holds a null in the second order, and its other values differ from every OrdId, so
    // linking by Ref and linking by OrdId select different items.
    for (const auto& row : std::vector<std::vector<Variant>>{
             {1, 7, "ann"}, {2, Variant::Null(), "bob"}, {3, 9, "cy"}}) {
      master_->AppendRecord(row);
    }
    master_->First();
    detail_ = Open("items.svi");
    const Variant null = Variant::Null();
    // The detail's OrdId values serve both links: 1 and 3 match the master's OrdId, while 7, 9 and
    // null match its Ref. Order 2 has no items, which gives an empty range. The rows are appended
    // out of key order, so the expected lists also show that the index orders them.
    for (const auto& row : std::vector<std::vector<Variant>>{
             {7, 1, 10}, {7, 2, 20}, {9, 1, 30}, {9, 2, 40}, {9, 3, 50}, {null, 1, 60}, {1, 1, 70},
             {1, 2, 80}, {3, 1, 90}}) {
      detail_->AppendRecord(row);
    }
    detail_->First();
    source_.SetDataSet(master_.get());
  }
  void TearDown() override {
    // The detail goes first because it may still be linked to source_. The source then lets go of
    // the master before the master is destroyed.
    detail_.reset();
    source_.SetDataSet(nullptr);
    master_.reset();
    // The format settings are global, so a test that changed them would otherwise affect the tests
    // run after it.
    ResetGlobalFormatSettings();
    DatasetTest::TearDown();
  }

  std::unique_ptr<TestSandrovel> Open(const std::string& name) { return OpenDataset(dir_ / name); }
  void Link(const char* masterFields) {
    // Works on an open or a closed detail: an open one takes its range at once, a closed one when
    // it is opened.
    detail_->SetMasterSource(&source_);
    detail_->SetMasterFields(masterFields);
  }
  // The detail's quantities from its first record to its last.
  std::vector<int> Qtys() {
    std::vector<int> qtys;
    // The walk covers just the current range and leaves the detail at its end, so a test that
    // edits the first record afterwards must call First again.
    for (detail_->First(); !detail_->Eof(); detail_->Next()) {
      qtys.push_back(detail_->FieldByName("Qty")->AsInteger());
    }
    return qtys;
  }

  std::unique_ptr<TestSandrovel> master_;
  std::unique_ptr<TestSandrovel> detail_;
  TDataSource source_;
};

using Ints = std::vector<int>;

// A date and time; before 30 December 1899 the time counts back from the day's number.
TDateTime Stamp(int y, int m, int d, int h, int n, int s, int ms) {
  const TDateTime day = EncodeDate(y, m, d);
  const TDateTime time = EncodeTime(h, n, s, ms);
  // For 29 December 1899 at 6:00 the day is -1 and the time 0.25, so the result is -1.25. Adding
  // them would give -0.75, which is 18:00 on 30 December.
  return day >= 0 ? day + time : day - time;
}

TEST_F(MasterDetailTest, DetailFollowsTheMastersScrolling) {
  Link("OrdId");
  EXPECT_EQ(Qtys(), (Ints{70, 80}));
  master_->Next();
  // Order 2 has no items. The detail is then empty but still has a range, which is different from
  // having no link.
  EXPECT_TRUE(detail_->IsEmpty());
  EXPECT_TRUE(detail_->CheckRange());
  master_->Next();
  EXPECT_EQ(Qtys(), (Ints{90}));
  master_->First();
  EXPECT_EQ(Qtys(), (Ints{70, 80}));
  // A change of the link field in the master moves the detail with it.
  master_->Edit();
  // The edit is not posted, yet the detail already moves to the items of 9. Cancel has to bring
  // the range back to order 1.
  master_->FieldByName("OrdId")->SetAsInteger(9);
  EXPECT_EQ(Qtys(), (Ints{30, 40, 50}));
  master_->Cancel();
  EXPECT_EQ(Qtys(), (Ints{70, 80}));
  // A pending detail edit is posted before the detail follows the master.
  detail_->First();
  detail_->Edit();
  detail_->FieldByName("Qty")->SetAsInteger(71);
  // Scrolling the master is what forces the post. The changed quantity must be found again when
  // the master returns to order 1.
  master_->Last();
  EXPECT_EQ(detail_->State(), dsBrowse);
  master_->First();
  EXPECT_EQ(Qtys(), (Ints{71, 80}));
}

TEST_F(MasterDetailTest, NullMasterValueAndMasterWithoutRecordsSelectNullLinks) {
  Link("Ref");
  EXPECT_EQ(Qtys(), (Ints{10, 20}));
  master_->Next();  // Ref is null
  EXPECT_EQ(Qtys(), (Ints{60}));
  master_->Next();
  EXPECT_EQ(Qtys(), (Ints{30, 40, 50}));
  // The master's own range is on OrdId, which holds only 1 to 3, so 5 to 6 leaves it without
  // records. The detail must then show the items with a null link, not the whole table.
  master_->setRange({"5"}, {"6"});  // no order: every link value is null
  EXPECT_TRUE(master_->IsEmpty());
  EXPECT_EQ(Qtys(), (Ints{60}));
}

TEST_F(MasterDetailTest, ClosingOrUnlinkingTheMasterCancelsTheRange) {
  // The whole table in the order of the unnamed index: the null OrdId first, then 1, 1, 3, 7, 7,
  // 9, 9, 9.
  const Ints all{60, 70, 80, 90, 10, 20, 30, 40, 50};
  Link("OrdId");
  master_->Close();
  EXPECT_EQ(Qtys(), all);
  // Reopening puts the master on order 1, and the detail takes up its range again without the link
  // being set anew.
  master_->Open();
  EXPECT_EQ(Qtys(), (Ints{70, 80}));
  detail_->SetMasterFields("");
  EXPECT_EQ(Qtys(), all);
  detail_->SetMasterFields("OrdId");
  EXPECT_EQ(Qtys(), (Ints{70, 80}));
  detail_->SetMasterSource(nullptr);
  EXPECT_EQ(detail_->MasterSource(), nullptr);
  EXPECT_EQ(Qtys(), all);
}

TEST_F(MasterDetailTest, DetailOpenedUnderAnOpenMasterStartsInItsRange) {
  detail_->Close();
  Link("OrdId");
  master_->Last();
  detail_->Open();
  // Checked before Qtys moves the cursor, so the range must come from Open itself and not from a
  // later scroll of the master.
  EXPECT_EQ(detail_->RecordCount(), 1);
  EXPECT_EQ(Qtys(), (Ints{90}));
}

TEST_F(MasterDetailTest, NewDetailRecordsTakeTheMasterValuesFirst) {
  Link("OrdId");
  master_->Last();
  int seen = -1;
  // The handler records the OrdId it finds. A value of 3 proves that the link value was assigned
  // before the event ran.
  detail_->OnNewRecord = [&](TDataSet* d) {
    seen = d->FieldByName("OrdId")->AsInteger();
    d->FieldByName("Line")->SetAsInteger(2);
  };
  detail_->Insert();
  EXPECT_EQ(seen, 3);
  detail_->FieldByName("Qty")->SetAsInteger(95);
  detail_->Post();
  detail_->Append();
  // Replaces the 2 that the handler has just set, so the second new record sorts after the first
  // within order 3.
  detail_->FieldByName("Line")->SetAsInteger(3);
  detail_->FieldByName("Qty")->SetAsInteger(96);
  detail_->Post();
  EXPECT_EQ(Qtys(), (Ints{90, 95, 96}));
  // Leaving order 3 and coming back shows that both records were stored with the link value and do
  // not merely remain visible.
  master_->First();
  EXPECT_EQ(Qtys(), (Ints{70, 80}));
  master_->Last();
  EXPECT_EQ(Qtys(), (Ints{90, 95, 96}));
}

TEST_F(MasterDetailTest, MasterFieldsBeyondTheIndexAreRefusedOnInsert) {
  // Setting too many link fields does not fail here. The error comes when a new record needs a
  // detail field for each master field, and Cust is the third.
  Link("OrdId;Ref;Cust");  // the detail's index 0 has two fields
  detail_->OnNewRecord = [](TDataSet*) { FAIL() << "OnNewRecord must not run"; };
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { detail_->Insert(); }),
            "Master-detail error.Cust is not a valid index field for this index");
  // The refused insert must leave the detail browsing, not half way into a new record.
  EXPECT_EQ(detail_->State(), dsBrowse);
  // ByQty has a single field, so now the second link field, Ref, is already one too many.
  detail_->SetIndexName("ByQty");
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { detail_->Append(); }),
            "Master-detail error.Ref is not a valid index field for this index");
}

TEST_F(MasterDetailTest, MoreThanTenMasterFieldsAreRefused) {
  std::vector<TestField> fields;
  std::string names;
  // Makes eleven fields, F0 to F10, so F10 is the first one past the limit of ten.
  for (int i = 0; i <= 10; ++i) {
    fields.emplace_back("F" + std::to_string(i), 'I');
    names += (i > 0 ? ";F" : "F") + std::to_string(i);
  }
  ASSERT_EQ(CreateTable(dir_ / "wide.svi", fields, {{"", {0}}}), "");
  auto wide = Open("wide.svi");
  wide->AppendRecord({1});
  TDataSource wideSource;
  wideSource.SetDataSet(wide.get());
  detail_->SetMasterSource(&wideSource);
  // Unlike the index check on insert, this limit is enforced as soon as the field names are set.
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { detail_->SetMasterFields(names); }),
            "Master-detail error.F10 is not a valid index field for this index");
  // detail_ outlives the local source and dataset, so it must be unlinked before they are
  // destroyed.
  detail_->SetMasterSource(nullptr);
}

TEST_F(MasterDetailTest, CircularLinksAreRefused) {
  TDataSource detailSource;
  detailSource.SetDataSet(detail_.get());
  // The shortest circle: the detail as its own master. A refused source must leave the property as
  // it was.
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { detail_->SetMasterSource(&detailSource); }),
            SCircularDataLink);
  EXPECT_EQ(detail_->MasterSource(), nullptr);
  Link("OrdId");
  // A circle of two: the detail already follows master_, so master_ may not follow the detail.
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { master_->SetMasterSource(&detailSource); }),
            SCircularDataLink);
  EXPECT_EQ(master_->MasterSource(), nullptr);
  detailSource.SetDataSet(nullptr);
}

TEST_F(MasterDetailTest, LinkFieldsArePairedWithTheCurrentIndex) {
  std::vector<TField*> master, detail;
  detail_->GetDetailLinkFields(master, detail);
  EXPECT_TRUE(master.empty() && detail.empty());
  Link("OrdId");
  detail_->GetDetailLinkFields(master, detail);
  ASSERT_EQ(master.size(), 1u);
  EXPECT_EQ(master[0], master_->FieldByName("OrdId"));
  // The detail list holds every field of the current index, not just the linked ones, so it can be
  // longer than the master list: here one against two.
  ASSERT_EQ(detail.size(), 2u);
  EXPECT_EQ(detail[0], detail_->FieldByName("OrdId"));
  EXPECT_EQ(detail[1], detail_->FieldByName("Line"));
  EXPECT_EQ(detail_->IndexDefs().Count(), 2);
}

// Link values of floating-point and date-time fields that a display form would round:
// each master record must find exactly its own detail record.
TEST_F(MasterDetailTest, LinkValuesReachTheEngineExactlyInAnyFormat) {
  ASSERT_EQ(CreateTable(dir_ / "m.svi", {{"K", 'I'}, {"F", 'F'}, {"D", 'D'}, {"C", 'C'}},
                        {{"", {0}}}),
            "");
  ASSERT_EQ(CreateTable(dir_ / "d.svi", {{"F", 'F'}, {"D", 'D'}, {"C", 'C'}, {"N", 'I'}},
                        {{"", {3}}, {"ByF", {0}}, {"ByD", {1}}, {"ByC", {2}}}),
            "");
  auto m = Open("m.svi");
  auto d = Open("d.svi");
  const std::vector<double> numbers = {0.1 + 0.2,  1.0 / 3,   123456789.12345679, -2.5e-12,
                                       1e300 / 7,  2.0 / 3,   -0.0000001234567890123, 42};
  const std::vector<TDateTime> stamps = {
      Stamp(2024, 2, 29, 13, 14, 15, 16), Stamp(1899, 12, 29, 6, 0, 0, 1),
      Stamp(5, 1, 2, 0, 0, 0, 999),       Stamp(9999, 12, 31, 23, 59, 59, 998),
      Stamp(1999, 3, 4, 1, 2, 3, 4),      Stamp(1999, 3, 4, 1, 2, 3, 7),
      Stamp(2000, 1, 1, 0, 0, 0, 0),      Stamp(1970, 6, 15, 12, 0, 0, 500)};
  // K in the master and N in the detail carry the same number, which identifies the matching
  // record. The neighbours get N from 100 up, so a wrong match shows.
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const Variant when = Variant::FromDateTime(stamps[i]);
    m->AppendRecord({static_cast<int>(i), numbers[i], when, numbers[i] * 3});
    d->AppendRecord({numbers[i], when, numbers[i] * 3, static_cast<int>(i)});
    // Neighbours that differ only beyond a display form's digits or milliseconds.
    d->AppendRecord({std::nextafter(numbers[i], 1e308),
                     Variant::FromDateTime(stamps[i] + 1.5 / 86400000),
                     std::nextafter(numbers[i] * 3, -1e308), static_cast<int>(i) + 100});
  }
  TDataSource source;
  source.SetDataSet(m.get());
  d->SetMasterSource(&source);
  struct Format {
    const char* ShortDate;
    char DateSeparator;
    char Decimal;
  } formats[] = {{"m/d/yy", '/', '.'}, {"dd.mm.yy", '.', ','}, {"yyyy-mm-dd", '-', '.'}};
  for (const Format& f : formats) {
    GlobalFormatSettings().ShortDateFormat = f.ShortDate;
    GlobalFormatSettings().DateSeparator = f.DateSeparator;
    GlobalFormatSettings().DecimalSeparator = f.Decimal;
    for (const char* link : {"F", "D", "C"}) {
      SCOPED_TRACE(std::string(f.ShortDate) + " " + link);
      // The index is chosen first, while no link is set, so that the link field is the leading
      // field of the index when the range is made.
      d->SetIndexName(std::string("By") + link);
      d->SetMasterFields(link);
      for (m->First(); !m->Eof(); m->Next()) {
        SCOPED_TRACE(KeyTextOf(m->FieldByName(link)));
        const int k = m->FieldByName("K")->AsInteger();
        const std::string label = std::string(f.ShortDate) + " " + link + " " + std::to_string(k) +
                                  " " + KeyTextOf(m->FieldByName(link));
        // A count of 0 means the link value was changed on its way to the engine; 2 means the
        // neighbour was taken for an equal value.
        ASSERT_EQ(d->RecordCount(), 1) << label;
        EXPECT_EQ(d->FieldByName("N")->AsInteger(), k) << label;
      }
      d->SetMasterFields("");
    }
  }
  // The local source is destroyed before d, so the link must be removed first.
  d->SetMasterSource(nullptr);
}

// The engine's own conversion of key texts (with the default formats it keeps) gives
// back the stored form of each value, for random values of every kind.
TEST_F(MasterDetailTest, KeyTextsReadBackExactlyForRandomValues) {
  ASSERT_EQ(CreateTable(dir_ / "r.svi",
                        {{"N", 'I'}, {"F", 'F'}, {"D", 'D'}, {"R", 'R'}, {"C", 'C'}}, {{"", {0}}}),
            "");
  auto t = Open("r.svi");
  t->Insert();
  // The fixed seed makes the values repeatable from run to run.
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::uniform_int_distribution<int> exponent(-300, 300);
  std::uniform_int_distribution<long long> msecs(86400000LL, 3652059LL * 86400000LL - 1);
  // Pairs the text made from a field with the bytes the engine should get from it. Stored has room
  // for 8 bytes; the R kind fills only 6.
  struct Value {
    const char* Field;
    char Letter;
    std::string Text;
    std::uint8_t Stored[8];
  };
  std::vector<Value> values;
  GlobalFormatSettings().ShortDateFormat = "yyyy-mm-dd";
  GlobalFormatSettings().DateSeparator = '-';
  GlobalFormatSettings().DecimalSeparator = ',';
  for (int i = 0; i < 2000; ++i) {
    const double number = (i % 2 ? -1 : 1) * mantissa(random) * std::pow(10.0, exponent(random));
    // The integer division keeps the power of ten within -30 to 30, because the 6-byte real has a
    // far smaller range than a double.
    const double small =
        (i % 2 ? -1 : 1) * mantissa(random) * std::pow(10.0, exponent(random) / 10);
    t->FieldByName("F")->SetAsFloat(number);
    t->FieldByName("R")->SetAsFloat(small);
    t->FieldByName("C")->SetAsFloat(std::round(small * 10000) / 10000);
    const auto ms = static_cast<double>(msecs(random));  // the field's buffer form
    t->FieldByName("D")->SetData(&ms);
    for (const char* name : {"F", "R", "C", "D"}) {
      // The fields are named after their type letters, so the first character of the name also
      // serves as the field kind.
      Value v{name, name[0], KeyTextOf(t->FieldByName(name)), {}};
      // Reads the value back from the field instead of using the random number, so any rounding
      // done by the field, as for R, is already part of the expected bytes.
      const double stored =
          name[0] == 'D' ? t->FieldByName(name)->AsDateTime() : t->FieldByName(name)->AsFloat();
      if (name[0] == 'R') {
        DoubleToReal48(stored, v.Stored);
      } else {
        std::memcpy(v.Stored, &stored, 8);
      }
      values.push_back(v);
    }
  }
  // The values were only ever held in the record being inserted; nothing is written to the table.
  t->Cancel();
  // The texts were made under other formats and are read under the defaults, so a text that
  // depended on the application's settings would fail below.
  ResetGlobalFormatSettings();  // the engine's formats
  for (const Value& v : values) {
    std::uint8_t present = 0;
    std::uint8_t read[8] = {};
    StringToSVField(present, read, ShortString255::Cut(v.Text), v.Letter, 255);
    ASSERT_EQ(present, 1) << v.Field << " " << v.Text;
    // Compares bytes, not numbers, so even a difference in the last bit fails.
    ASSERT_EQ(std::memcmp(read, v.Stored, v.Letter == 'R' ? 6 : 8), 0) << v.Field << " " << v.Text;
  }
}

TEST_F(MasterDetailTest, KeyTextsHaveTheRoundTripForm) {
  ASSERT_EQ(
      CreateTable(dir_ / "t.svi", {{"F", 'F'}, {"D", 'D'}, {"B", 'B'}, {"S", 'S', 8}, {"I", 'I'}},
                  {{"", {4}}}),
      "");
  auto t = Open("t.svi");
  t->AppendRecord({0.1, Variant::FromDateTime(Stamp(7, 8, 9, 3, 4, 5, 6)), true, "Null", -12});
  t->AppendRecord({});
  t->Last();
  // The engine's own formats, whatever the application's are.
  GlobalFormatSettings().ShortDateFormat = "dd.mm.yy";
  GlobalFormatSettings().DateSeparator = '.';
  GlobalFormatSettings().DecimalSeparator = ',';
  struct Case {
    const char* Field;
    // 0.1 needs 17 significant digits to give back the same double. The date has a four-digit year
    // and milliseconds. The string "Null" stays as it is and must not be confused with a null
    // value, whose text is empty.
    std::string Text;
  } cases[] = {{"F", "0.10000000000000001"}, {"D", "8/9/0007 3:04:05.006"}, {"B", "True"},
               {"S", "Null"}, {"I", "-12"}};
  for (const Case& c : cases) EXPECT_EQ(KeyTextOf(t->FieldByName(c.Field)), c.Text) << c.Field;
  t->First();  // the record without values
  for (const Case& c : cases) EXPECT_EQ(KeyTextOf(t->FieldByName(c.Field)), "") << c.Field;
}

}  // namespace
}  // namespace dataset_test
