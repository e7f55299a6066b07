// Key maps, stored keys and the two record comparisons: the order of every field type
// with its edge values, and the property the index search relies on: whenever the key
// comparison decides, it agrees with the record comparison.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <random>

#include "engine/Keys.h"
#include "tests/engine/index/IndexTestSupport.h"

using namespace indextest;

namespace {

// One row of the key map table: a table definition with its indexes, the index whose map is
// examined, and the segments that map must hold, in key order.
struct KeyMapCase {
  // Becomes the suffix of the test name, so it has to be unique within the suite and made of
  // letters, digits and underscores.
  const char* name;
  std::vector<TestField> fields;
  // One inner list of field numbers per index; its position in the outer list is the index number.
  std::vector<std::vector<int>> indexes;
  int index;
  // (field, length, offset) per segment taken
  std::vector<std::array<int, 3>> segments;
};

class KeyMapTest : public ::testing::TestWithParam<KeyMapCase> {};

// Builds the keys from the case's definition and checks the map segment by segment. A map with
// fewer segments than the maximum must mark the rest with field -1; the length and offset of such
// unused segments are not examined.
TEST_P(KeyMapTest, SegmentsFollowTheOwnFieldsThenIndexZero) {
  const KeyMapCase& c = GetParam();
  TableDef t(c.fields);
  ThrowingFailures failures;
  TTableKeys keys(t.fields, c.indexes, t.recordSize, failures);
  const TKeyMap& map = keys.KeyMap(c.index);
  // Runs over every segment slot and not just the expected ones, so a segment taken in excess
  // fails the test as well.
  for (int s = 0; s < kKeySegments; ++s) {
    if (s < static_cast<int>(c.segments.size())) {
      EXPECT_EQ(map.SegmentField[s], c.segments[s][0]) << "segment " << s;
      EXPECT_EQ(map.SegmentLength[s], c.segments[s][1]) << "segment " << s;
      EXPECT_EQ(map.SegmentOffset[s], c.segments[s][2]) << "segment " << s;
    } else {
      EXPECT_EQ(map.SegmentField[s], -1) << "segment " << s;
    }
  }
}

// The key has 12 bytes. Text may be cut to the room left, other types may not: in
// TextCutAfterAnInt the integer takes bytes 0 to 3 and the 31-byte text slot is cut to the
// remaining 8, while in SecondDoubleDoesNotFit the 4 bytes left behind the first double stay
// unused. RealThenBoolean fills the key exactly with 6 + 2 + 4 bytes. ThreeSegmentsAtMost stops
// after 6 bytes because of the segment limit, although a fourth boolean would still fit.
INSTANTIATE_TEST_SUITE_P(
    Maps, KeyMapTest,
    ::testing::Values(
        KeyMapCase{"TwoIntsOnIndex0", {{'I'}, {'I'}}, {{0, 1}}, 0, {{0, 4, 0}, {1, 4, 4}}},
        KeyMapCase{"LongTextFillsTheKey", {{'I'}, {'S', 30}}, {{0}, {1}}, 1, {{1, 12, 0}}},
        KeyMapCase{"IntThenIndexZerosInt", {{'I'}, {'I'}}, {{0}, {1}}, 1, {{1, 4, 0}, {0, 4, 4}}},
        KeyMapCase{"SecondDoubleDoesNotFit", {{'D'}, {'D'}}, {{0}, {1}}, 1, {{1, 8, 0}}},
        KeyMapCase{"TextCutAfterAnInt", {{'S', 30}, {'I'}}, {{0}, {1}}, 1, {{1, 4, 0}, {0, 8, 4}}},
        KeyMapCase{"ShortTextWhole", {{'S', 5}, {'I'}}, {{0}}, 0, {{0, 6, 0}}},
        KeyMapCase{"ThreeSegmentsAtMost", {{'B'}, {'B'}, {'B'}, {'B'}}, {{0, 1, 2, 3}}, 0,
                   {{0, 2, 0}, {1, 2, 2}, {2, 2, 4}}},
        KeyMapCase{"RealThenBoolean", {{'R'}, {'B'}, {'I'}}, {{2}, {0, 1}}, 1,
                   {{0, 6, 0}, {1, 2, 6}, {2, 4, 8}}}),
    [](const auto& info) { return std::string(info.param.name); });

// One field type with values listed in ascending order; equal ranks compare equal.
struct OrderCase {
  const char* name;
  TestField field;
  // Pairs of a rank and a setter that writes the value into field 1 of an image. Only the sign of
  // the difference of two ranks matters, so two values share a rank exactly when they must compare
  // equal.
  std::vector<std::pair<int, std::function<void(const TableDef&, Image&)>>> values;
};

// Builds the value tables, one per field type. Rank 0 is null in each of them, so null must sort
// below the lowest present value.
std::vector<OrderCase> OrderCases() {
  auto null = [](const TableDef& t, Image& im) { SetNull(t, im, 1); };
  // This and the following factories return a setter holding its own copy of the value, because
  // the setter is called long after the factory has returned.
  auto i = [](std::int32_t v) {
    return [v](const TableDef& t, Image& im) { SetInt(t, im, 1, v); };
  };
  auto d = [](double v) {
    return [v](const TableDef& t, Image& im) { SetDouble(t, im, 1, v); };
  };
  auto r = [](double v) {
    return [v](const TableDef& t, Image& im) { SetReal48(t, im, 1, v); };
  };
  auto b = [](bool v) {
    return [v](const TableDef& t, Image& im) { SetBool(t, im, 1, v); };
  };
  auto s = [](std::string v) {
    return [v](const TableDef& t, Image& im) { SetText(t, im, 1, v); };
  };
  std::vector<OrderCase> cases;
  for (char letter : {'I', 'A'}) {
    cases.push_back({letter == 'I' ? "Integer" : "AutoInc",
                     {letter},
                     {{0, null},
                      {1, i(INT_MIN)},
                      {2, i(INT_MIN + 1)},
                      {3, i(-1)},
                      {4, i(0)},
                      {5, i(1)},
                      {6, i(INT_MAX - 1)},
                      {7, i(INT_MAX)}}});
  }
  // The four values of rank 4 must compare equal: both zeros and ±1e-300, which are too small to
  // be told from zero, whereas 1e-30 already ranks higher. At the large end 1e39 and 1e308 lie
  // beyond the Real48 range but must still be kept apart by the record comparison; the key is
  // allowed to leave such a pair undecided.
  for (char letter : {'F', 'C', 'D'}) {
    cases.push_back({letter == 'F' ? "Float" : (letter == 'C' ? "Currency" : "DateTime"),
                     {letter},
                     {{0, null},
                      {1, d(-1e308)},
                      {2, d(-2e38)},
                      {3, d(-1.5)},
                      {4, d(-0.0)},
                      {4, d(0.0)},
                      {4, d(1e-300)},
                      {4, d(-1e-300)},
                      {5, d(1e-30)},
                      {6, d(1.0)},
                      {7, d(1.7e38)},
                      {8, d(1e39)},
                      {9, d(1e308)}}});
  }
  // The values stay within what a Real48 can hold, whose largest magnitude is about 1.7e38.
  cases.push_back({"Real48",
                   {'R'},
                   {{0, null},
                    {1, r(-1e38)},
                    {2, r(-2.5)},
                    {3, r(-1.0)},
                    {4, r(0.0)},
                    {5, r(1e-30)},
                    {6, r(1.0)},
                    {7, r(1.5)},
                    {8, r(1.7e38)}}});
  cases.push_back({"Boolean", {'B'}, {{0, null}, {1, b(false)}, {2, b(true)}}});
  // Ranks 5, 6 and 7 share their first 12 bytes, so their keys are the same and only the record
  // comparison can order them. Uppercase sorts before lowercase, and the last value shows that
  // bytes above 0x7F count as unsigned: 0xE9 comes after 'b'.
  cases.push_back({"Text",
                   {'S', 20},
                   {{0, null},
                    {1, s("")},
                    {2, s("A")},
                    {3, s("Z")},
                    {4, s("a")},
                    {5, s("abcdefghijkl")},
                    {6, s("abcdefghijkla")},
                    {7, s("abcdefghijklm")},
                    {8, s("abcdefghijkz")},
                    {9, s("b")},
                    {10, s("\xE9t\xE9")}}});
  return cases;
}

class FieldOrderTest : public ::testing::TestWithParam<OrderCase> {};

// Field 0 (an I, index 0) is the same in every image, so the order comes from field 1.
TEST_P(FieldOrderTest, RecordAndKeyComparisonsFollowTheTable) {
  const OrderCase& c = GetParam();
  TableDef t{{'I'}, c.field};
  ThrowingFailures failures;
  TTableKeys keys(t.fields, {{0}, {1}}, t.recordSize, failures);
  std::vector<Image> images;
  for (const auto& [rank, set] : c.values) {
    Image im = t.EmptyImage();
    SetInt(t, im, 0, 7);
    set(t, im);
    images.push_back(im);
  }
  for (std::size_t a = 0; a < images.size(); ++a) {
    for (std::size_t b = 0; b < images.size(); ++b) {
      // The comparisons promise a sign and no particular magnitude, so both sides are reduced to
      // -1, 0 or 1.
      const int expected = Sign(c.values[a].first - c.values[b].first);
      SCOPED_TRACE(::testing::Message() << c.name << " value " << a << " against " << b);
      EXPECT_EQ(Sign(keys.CompareField(images[a].data(), images[b].data(), false, 0, 1)), expected);
      EXPECT_EQ(Sign(keys.CompareOnIndex(images[a].data(), images[b].data(), true, 1)), expected);
      // The key is built from image b and compared with image a, which keeps the operands in the
      // same order as in the record comparison above.
      const TKey key = keys.BuildKey(1, images[b].data());
      const int byKey = keys.CompareImageWithKey(images[a].data(), key.data(), 1);
      // A result of 0 from the key comparison means undecided, not equal: for the texts of ranks 5
      // and 6 it is 0 although the expected sign is -1. So only a nonzero result is checked.
      if (byKey != 0) {
        EXPECT_EQ(Sign(byKey), expected);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Types, FieldOrderTest, ::testing::ValuesIn(OrderCases()),
                         [](const auto& info) { return std::string(info.param.name); });

class KeysFixture : public ::testing::Test {
 protected:
  // I, S(20), F, B, R, D, M(blob)
  TableDef t{{{'I'}, {'S', 20}, {'F'}, {'B'}, {'R'}, {'D'}, {'M'}}};
  ThrowingFailures failures;
  // Has to be declared after the definition and the failure sink, since members are initialised in
  // declaration order and this one uses both. Indexes 2 (F, B) and 4 (D, S) have two fields, so
  // that a tie on the first lets the second decide.
  TTableKeys keys{t.fields, {{0}, {1}, {2, 3}, {4}, {5, 1}, {6}}, t.recordSize, failures};

  // An image with 1 in field 0 and null in all other fields; each test then sets just the fields
  // it is about.
  Image Make() {
    Image im = t.EmptyImage();
    SetInt(t, im, 0, 1);
    return im;
  }
};

// A null field and a present zero must not share a key, or the search could not tell them apart by
// key. Checked for I, F, R and B.
TEST_F(KeysFixture, NullAndPresentZeroGiveDifferentKeys) {
  Image nullInt = Make();
  SetNull(t, nullInt, 0);
  Image zeroInt = Make();
  SetInt(t, zeroInt, 0, 0);
  const TKey nk = keys.BuildKey(0, nullInt.data());
  const TKey zk = keys.BuildKey(0, zeroInt.data());
  EXPECT_EQ(nk, TKey{});
  // The integer 0 is stored with its top bit set, low byte first, so its fourth byte is 0x80 and
  // it differs from the key of null.
  EXPECT_EQ(zk, (TKey{0, 0, 0, 0x80}));
  EXPECT_LT(keys.CompareImageWithKey(nullInt.data(), zk.data(), 0), 0);
  EXPECT_GT(keys.CompareImageWithKey(zeroInt.data(), nk.data(), 0), 0);

  Image nullF = Make(), zeroF = Make();
  SetDouble(t, zeroF, 2, 0.0);
  const TKey fk = keys.BuildKey(2, zeroF.data());
  // Index 2 starts with the 8 bytes of the F field, so byte 7 is the last byte of that segment; as
  // with the integer, it sets a present 0.0 apart from null.
  EXPECT_EQ(fk[7], 128);
  EXPECT_NE(keys.BuildKey(2, nullF.data()), fk);
  EXPECT_LT(keys.CompareImageWithKey(nullF.data(), fk.data(), 2), 0);

  Image zeroR = Make();
  SetReal48(t, zeroR, 4, 0.0);
  EXPECT_NE(keys.BuildKey(3, zeroR.data()), keys.BuildKey(3, Make().data()));
  Image falseB = Make();
  SetBool(t, falseB, 3, false);
  // Both images get 1.0 in field 2, so the first segment ties and the boolean in the second one
  // has to decide: false against null.
  SetDouble(t, falseB, 2, 1.0);
  Image nullB = Make();
  SetDouble(t, nullB, 2, 1.0);
  // The temporary key lives until the end of the full expression, so the pointer passed here stays
  // valid during the comparison.
  EXPECT_GT(keys.CompareImageWithKey(falseB.data(), keys.BuildKey(2, nullB.data()).data(), 2), 0);
}

TEST_F(KeysFixture, TextKeyIsTheTextCutToTwelveBytes) {
  Image im = Make();
  SetText(t, im, 1, "abcdefghijklmnop");
  const TKey k = keys.BuildKey(1, im.data());
  EXPECT_EQ(std::string(k.begin(), k.end()), "abcdefghijkl");
  Image shortText = Make();
  SetText(t, shortText, 1, "ab");
  // Written after SetText, which clears the whole slot first. The key must stop at the terminating
  // zero and fill up with zeros; otherwise two equal texts could get different keys.
  shortText[static_cast<std::size_t>(t.fields[1].Offset) + 5] = 'x';  // garbage behind the zero
  const TKey sk = keys.BuildKey(1, shortText.data());
  EXPECT_EQ(sk, (TKey{'a', 'b'}));
}

TEST_F(KeysFixture, NullTextComparesAsEmptyWhateverItsSlotHolds) {
  Image stale = Make();
  SetText(t, stale, 1, "zzz");
  // Clears only the presence byte, so "zzz" remains in the slot. A comparison that read the slot
  // would put this image above "a" and fail the checks below.
  SetNull(t, stale, 1);
  Image cleanNull = Make();
  Image present = Make();
  SetText(t, present, 1, "a");
  EXPECT_EQ(keys.CompareField(stale.data(), cleanNull.data(), false, 0, 1), 0);
  const TKey pk = keys.BuildKey(1, present.data());
  EXPECT_LT(keys.CompareImageWithKey(stale.data(), pk.data(), 1), 0);
  EXPECT_LT(keys.CompareOnIndex(stale.data(), present.data(), true, 1), 0);
}

TEST_F(KeysFixture, HighEndMarkerSortsAboveEveryValue) {
  Image top = Make();
  // Presence byte 2 marks a field that stands above every value, used for the upper end of a
  // range. The slot itself stays zeroed, so the marker alone has to win against the 0xFF bytes.
  top[1] = 2;
  Image big = Make();
  SetText(t, big, 1, "\xFF\xFF\xFF");
  EXPECT_GT(keys.CompareImageWithKey(top.data(), keys.BuildKey(1, big.data()).data(), 1), 0);
  EXPECT_GT(keys.CompareOnIndex(top.data(), big.data(), false, 1), 0);
  EXPECT_EQ(keys.CompareOnIndex(top.data(), top.data(), false, 1), 0);
  // A range end on the first of two fields only: the second stands above everything.
  Image end = t.EmptyImage();
  // Marks all seven fields as high ends; field 5 is then turned back into a present value whose
  // eight zero bytes are the double 0.0. On index 4 (fields 5 and 1) the first field ties with the
  // record, and the marker in field 1 beats "zzz".
  std::fill_n(end.begin(), 7, 2);
  end[5] = 1;
  std::memcpy(end.data() + t.fields[5].Offset, "\0\0\0\0\0\0\0\0", 8);
  Image rec = Make();
  SetDouble(t, rec, 5, 0.0);
  SetText(t, rec, 1, "zzz");
  EXPECT_GT(keys.CompareOnIndex(end.data(), rec.data(), true, 4), 0);
}

TEST_F(KeysFixture, TextFieldCaseAndPartialLength) {
  Image x = Make(), y = Make();
  SetText(t, x, 1, "Hello World");
  SetText(t, y, 1, "hello there");
  // With case respected 'H' (0x48) is below 'h' (0x68). With case ignored the first six characters
  // tie and 'w' against 't' decides the other way.
  EXPECT_LT(keys.CompareField(x.data(), y.data(), false, 0, 1), 0);
  EXPECT_GT(keys.CompareField(x.data(), y.data(), true, 0, 1), 0);
  // The fourth argument limits the comparison to that many characters, 0 meaning the whole text:
  // with 5, "Hello" and "hello" are equal once case is ignored.
  EXPECT_EQ(keys.CompareField(x.data(), y.data(), true, 5, 1), 0);
  EXPECT_NE(keys.CompareField(x.data(), y.data(), false, 5, 1), 0);
  const int list[] = {0, 1};
  // Field 0 is 1 in both images, so the text decides. Six characters cover "Hello " and tie; the
  // seventh brings in 'W' against 't'.
  EXPECT_EQ(keys.CompareFieldList(list, x.data(), y.data(), true, 6), 0);
  EXPECT_GT(keys.CompareFieldList(list, x.data(), y.data(), true, 7), 0);
  EXPECT_GT(keys.CompareFieldList(list, x.data(), y.data(), true, 0), 0);
  SetInt(t, y, 0, 0);
  EXPECT_GT(keys.CompareFieldList(list, x.data(), y.data(), true, 6), 0);  // first field decides
  // Accented letters fold too (the text is Windows-1252).
  SetText(t, x, 1, "\xE9t\xE9");
  SetText(t, y, 1, "\xC9T\xC9");
  EXPECT_EQ(keys.CompareField(x.data(), y.data(), true, 0, 1), 0);
  EXPECT_GT(keys.CompareField(x.data(), y.data(), false, 0, 1), 0);
}

TEST_F(KeysFixture, BlobFieldCompareIsATableFailure) {
  Image x = Make(), y = Make();
  // Both blobs are marked present, so the presence bytes cannot settle the comparison and it has
  // to reach the field type.
  x[6] = 1;
  y[6] = 1;
  try {
    keys.CompareField(x.data(), y.data(), false, 0, 6);
    FAIL() << "no failure";
  } catch (const RaisedFailure& e) {
    EXPECT_EQ(e.kind, 'T');
    EXPECT_EQ(e.Message(), "Field type compare error in Sandrovel");
  }
  EXPECT_THROW(keys.CompareOnIndex(x.data(), y.data(), false, 5), RaisedFailure);
  // The key of a blob index cannot decide, so the record comparison (and its failure) runs.
  EXPECT_EQ(keys.CompareImageWithKey(x.data(), keys.BuildKey(5, y.data()).data(), 5), 0);
}

// Both F and D fields are examined, for NaN as well as infinity, and only while they are present:
// after SetNull the NaN is still in the slot but no longer counts.
TEST_F(KeysFixture, NonFiniteRealsAreDetected) {
  Image im = Make();
  EXPECT_FALSE(keys.HasNonFiniteReal(im.data()));
  SetDouble(t, im, 2, std::numeric_limits<double>::quiet_NaN());
  EXPECT_TRUE(keys.HasNonFiniteReal(im.data()));
  SetNull(t, im, 2);
  EXPECT_FALSE(keys.HasNonFiniteReal(im.data()));
  SetDouble(t, im, 5, -std::numeric_limits<double>::infinity());
  EXPECT_TRUE(keys.HasNonFiniteReal(im.data()));
}

TEST(KeysDefinition, BrokenDefinitionIsRefused) {
  TableDef t{{'I'}};
  ThrowingFailures failures;
  // The four refusals in turn: no index at all, an index on a field that does not exist, an index
  // without fields, and a record size one byte too small to hold the last field.
  EXPECT_THROW(TTableKeys(t.fields, {}, t.recordSize, failures), RaisedFailure);
  EXPECT_THROW(TTableKeys(t.fields, {{1}}, t.recordSize, failures), RaisedFailure);
  EXPECT_THROW(TTableKeys(t.fields, {{}}, t.recordSize, failures), RaisedFailure);
  EXPECT_THROW(TTableKeys(t.fields, {{0}}, t.recordSize - 1, failures), RaisedFailure);
}

// Random images with few distinct values (many ties, nulls, texts sharing a 12-byte
// prefix): on every index the key comparison, when it decides, agrees with the record
// comparison, and the record comparison is antisymmetric.
TEST(KeysProperty, KeyComparisonAgreesWithRecordComparison) {
  TableDef t{{'I'}, {'S', 15}, {'F'}, {'B'}, {'R'}, {'D'}, {'A'}, {'S', 3}};
  ThrowingFailures failures;
  TTableKeys keys(t.fields, {{0, 1}, {1}, {2, 3}, {4}, {5, 7}, {3, 6}, {7, 3, 4}, {2}},
                  t.recordSize, failures);
  // The fixed seed makes a failure repeatable. Taking the remainder in pick, instead of using a
  // standard distribution, also gives the same images with every standard library.
  std::mt19937 rng(12345);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const std::int32_t ints[] = {INT_MIN, -7, -1, 0, 1, 2, INT_MAX};
  // Includes values that tie (both zeros and 1e-200) and values beyond the Real48 range, where the
  // key is least able to decide.
  const double reals[] = {-1e300, -3.5, -0.0, 0.0, 1e-200, 2.25, 1e39, 1e300};
  const double reals48[] = {-1e30, -2.0, 0.0, 1e-30, 0.5, 3.0, 1e30};
  const char* texts[] = {"", "a", "B", "abcdefghijkl", "abcdefghijklX", "abcdefghijklY", "\xE9"};
  std::vector<Image> images;
  for (int n = 0; n < 300; ++n) {
    Image im = t.EmptyImage();
    // Makes the field null in about one case of five. The value is set first and then only its
    // presence byte is cleared, so in about half of those cases the old bytes stay in the slot and
    // must not influence any comparison.
    auto maybe = [&](int field, auto set) {
      if (pick(5) == 0) {
        // null, sometimes over stale bytes
        set();
        im[static_cast<std::size_t>(field)] = 0;
        if (pick(2) == 0) std::memset(Slot(t, im, field), 0, static_cast<std::size_t>(t.fields[field].Size));
      } else {
        set();
      }
    };
    maybe(0, [&] { SetInt(t, im, 0, ints[pick(7)]); });
    maybe(1, [&] { SetText(t, im, 1, texts[pick(7)]); });
    maybe(2, [&] { SetDouble(t, im, 2, reals[pick(8)]); });
    maybe(3, [&] { SetBool(t, im, 3, pick(2) == 1); });
    maybe(4, [&] { SetReal48(t, im, 4, reals48[pick(7)]); });
    maybe(5, [&] { SetDouble(t, im, 5, reals[pick(8)]); });
    maybe(6, [&] { SetInt(t, im, 6, ints[pick(7)]); });
    // SetText copies the whole string without looking at the slot size, so the text is held to the
    // three characters declared for this field.
    maybe(7, [&] { SetText(t, im, 7, std::string(texts[pick(3)]).substr(0, 3)); });
    images.push_back(im);
  }
  int decidedByKey = 0;
  for (int index = 0; index < keys.IndexCount(); ++index) {
    for (std::size_t a = 0; a < images.size(); ++a) {
      // Every third image is enough as the right-hand side: 300 x 100 pairs for each index.
      for (std::size_t b = 0; b < images.size(); b += 3) {
        const int byRecord = keys.CompareOnIndex(images[a].data(), images[b].data(), true, index);
        const int back = keys.CompareOnIndex(images[b].data(), images[a].data(), true, index);
        // Swapping the operands must swap the sign. Where a and b are the same image this also
        // forces the result to be 0.
        ASSERT_EQ(Sign(byRecord), -Sign(back));
        const TKey key = keys.BuildKey(index, images[b].data());
        const int byKey = keys.CompareImageWithKey(images[a].data(), key.data(), index);
        if (byKey != 0) {
          ++decidedByKey;
          ASSERT_EQ(Sign(byKey), Sign(byRecord)) << "index " << index << " images " << a << ", " << b;
        }
      }
    }
  }
  // Guards against an empty success: a key comparison that returned 0 for everything would pass
  // all the checks in the loop.
  EXPECT_GT(decidedByKey, 10000);  // the keys do decide most comparisons
}

// One search array and the presence bytes it must produce: 0 for null, 1 for a value, 2 for the
// high-end marker.
struct FillCase {
  const char* name;
  std::vector<std::string> values;
  // Highest array index handed over, so the number of elements minus one; -1 stands for no
  // elements.
  int high;
  bool rangeEnd;
  // expected presence bytes of fields 0, 1, 2
  std::array<int, 3> presence;
};

class FillSearchImageTest : public ::testing::TestWithParam<FillCase> {};

// Index 1 is on S(10), I; field 2 (F) is not a key field.
TEST_P(FillSearchImageTest, NullWordsAndShortArrays) {
  const FillCase& c = GetParam();
  TableDef t{{'S', 10}, {'I'}, {'F'}};
  ThrowingFailures failures;
  TTableKeys keys(t.fields, {{1}, {0, 1}}, t.recordSize, failures);
  std::vector<ShortString255> array;
  for (const std::string& v : c.values) array.push_back(S(v));
  // Starts from 0xAA instead of zeros, so that a presence byte or a text terminator the fill does
  // not write shows up as a wrong result.
  Image target(static_cast<std::size_t>(t.recordSize), 0xAA);
  keys.FillSearchImage(array.data(), c.high, 1, c.rangeEnd, target.data());
  for (int f = 0; f < 3; ++f) EXPECT_EQ(target[f], c.presence[f]) << "field " << f;
  if (c.presence[0] == 1) {
    // Reads the slot as a zero-terminated string and expects at most the 10 declared characters:
    // "abcdefghijklmnop" becomes "abcdefghij".
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(target.data() + t.fields[0].Offset)),
              c.values[0].substr(0, 10));
  }
  if (c.presence[1] == 1) {
    std::int32_t v;
    std::memcpy(&v, target.data() + t.fields[1].Offset, 4);
    EXPECT_EQ(v, std::stoi(c.values[1]));
  }
}

// The null words are matched in the spellings shown, and lowercase "null" is ordinary text.
// Without the range-end flag, fields that get no value become null; with it they become 2,
// including field 2, which is no key field. An explicit null word keeps its 0 even in a range end,
// as NullInRangeEnd shows with {0, 1, 2}.
INSTANTIATE_TEST_SUITE_P(
    Arrays, FillSearchImageTest,
    ::testing::Values(FillCase{"BothValues", {"abc", "42"}, 1, false, {1, 1, 0}},
                      FillCase{"NilWord", {"Nil", "-3"}, 1, false, {0, 1, 0}},
                      FillCase{"NullWord", {"Null", "NULL"}, 1, false, {0, 0, 0}},
                      FillCase{"NILWord", {"NIL", "7"}, 1, false, {0, 1, 0}},
                      FillCase{"EmptyText", {"", ""}, 1, false, {0, 0, 0}},
                      FillCase{"LowerCaseNullIsAValue", {"null", "1"}, 1, false, {1, 1, 0}},
                      FillCase{"TextCutToDeclaredLength", {"abcdefghijklmnop", "1"}, 1, false, {1, 1, 0}},
                      FillCase{"FirstOnly", {"abc"}, 0, false, {1, 0, 0}},
                      FillCase{"FirstOnlyRangeEnd", {"abc"}, 0, true, {1, 2, 2}},
                      FillCase{"NoneRangeEnd", {}, -1, true, {2, 2, 2}},
                      FillCase{"NullInRangeEnd", {"Null", "5"}, 1, true, {0, 1, 2}},
                      FillCase{"HighBeyondKeyCount", {"x", "9", "not read"}, 2, false, {1, 1, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// The number of elements read is limited by the fields of the index as well as by the high index;
// with one key field, reading element 1 would already run past the single string.
TEST(FillSearchImage, HighIndexFarBeyondTheArrayReadsOnlyTheKeyCount) {
  TableDef t{{'I'}};
  ThrowingFailures failures;
  TTableKeys keys(t.fields, {{0}}, t.recordSize, failures);
  const ShortString255 one = S("5");  // a single element; high claims 1000
  Image target = t.EmptyImage();
  keys.FillSearchImage(&one, 1000, 0, false, target.data());
  EXPECT_EQ(target[0], 1);
}

// The first array fails at its first element, as "null" is not an integer; the second fails only
// at "maybe", after "1" has been converted. In both cases the target must be untouched, so no
// field may be written to it before all values have been converted.
TEST(FillSearchImage, ConversionFailureIsATableFailureAndLeavesTheTarget) {
  TableDef t{{'I'}, {'B'}};
  ThrowingFailures failures;
  TTableKeys keys(t.fields, {{0, 1}}, t.recordSize, failures);
  for (const std::vector<std::string>& values :
       {std::vector<std::string>{"null", "true"}, std::vector<std::string>{"1", "maybe"}}) {
    const ShortString255 array[] = {S(values[0]), S(values[1])};
    Image target(static_cast<std::size_t>(t.recordSize), 0xAA);
    try {
      keys.FillSearchImage(array, 1, 0, false, target.data());
      FAIL() << "no failure";
    } catch (const RaisedFailure& e) {
      EXPECT_EQ(e.kind, 'T');
      EXPECT_EQ(e.Message(), "Unable to convert array to field values");
    }
    // Compares the whole image, so a changed presence byte, slot or padding byte would be noticed.
    EXPECT_EQ(target, Image(static_cast<std::size_t>(t.recordSize), 0xAA));
  }
}

}  // namespace
