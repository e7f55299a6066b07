// Random runs of record operations and moves against a model of the table in memory.
//
// Each step picks one operation (insert, edit, delete, First, Last, Next, Prior, MoveTo,
// FindKey, FindNearest, apply or cancel a range, change of index, close and reopen),
// runs it through the exports and applies the same rules to the model: which record is
// current, the two flags, the position, the range and its count. After every step the
// engine must agree with the model on all of that, on the entries of every index in
// order, and on the number of records.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>
#include <variant>

#include "tests/engine/records/RecordsTestSupport.h"

using namespace records_test;

namespace {

using Value = std::optional<std::variant<std::int32_t, std::string>>;

// Only five names exist, so many rows tie on name and the id has to settle their order.
const char* const kNames[] = {"Al", "Bo", "Cy", "Di", "Ed"};

int CompareValues(const Value& a, const Value& b) {
  // Two nulls compare equal, because both terms are then 0; a null against a value gives -1, a
  // value against a null gives 1.
  if (!a || !b) return (a ? 1 : 0) - (b ? 1 : 0);  // null sorts first
  // Both sides come from the same key field, so the variants hold the same alternative: ids and
  // ages compare as numbers, names as text.
  return *a < *b ? -1 : (*b < *a ? 1 : 0);
}

// The key fields of each index, as values of a row.
std::vector<Value> OwnKey(const Row& r, int index) {
  // A null field becomes an empty Value and keeps its place in the key, so it still takes part in
  // the comparison.
  auto name = [&]() -> Value { return r.Name ? Value(*r.Name) : Value(); };
  auto age = [&]() -> Value { return r.Age ? Value(*r.Age) : Value(); };
  switch (index) {
    case 0: return {Value(r.Id)};
    case 1: return {name()};
    // The id is not part of an own key here, even though it breaks ties in the order; searches and
    // ranges therefore match on name or on age and name alone.
    default: return {age(), name()};
  }
}

// Compares the first `n` (all when -1) key fields of `a` with `key`.
int ComparePrefix(const std::vector<Value>& a, const std::vector<Value>& key) {
  // The loop stops at the shorter of the two, so a short key agrees with every row that shares its
  // leading fields: {3, "Bo"} against {3} gives 0. An empty key agrees with every row.
  for (std::size_t i = 0; i < key.size() && i < a.size(); ++i) {
    const int c = CompareValues(a[i], key[i]);
    if (c != 0) return c;
  }
  return 0;
}

// Index order: own key fields, then Id.
int CompareOnIndex(const Row& a, const Row& b, int index) {
  const int c = ComparePrefix(OwnKey(a, index), OwnKey(b, index));
  if (c != 0) return c;
  // Ids are unique in the table, so two different rows never compare equal and the order is total.
  return a.Id < b.Id ? -1 : (a.Id > b.Id ? 1 : 0);
}

// The table as the engine should hold it, with the position state. The orders of the
// indexes and the range are worked out again only after something they depend on
// changed (Changed, or a new index or range).
struct Model {
  // Rows are keyed by id, so an edit that changes the id has to erase the old entry and store a
  // new one.
  std::map<std::int32_t, Row> Rows;
  int Index = 0;
  std::vector<Value> Start, End;  // the range keys given (empty: every record)
  bool Ranged = false;
  // The id of the current row. It is empty exactly when Range() is empty; otherwise it names a row
  // inside the range.
  std::optional<std::int32_t> Current;
  // Both flags are set while there is no current record. With one, at most one flag is set, and a
  // record can stand first or last in the range with neither flag set.
  bool Bof = true, Eof = true;

 private:
  // Caches filled by the const getters on first use. A reference returned by Order or Range is
  // dead once Changed or RangeChanged resets the cache behind it.
  mutable std::optional<std::vector<std::int32_t>> orders_[3];
  mutable std::optional<std::vector<std::int32_t>> range_;

 public:
  // Must follow every change to Rows and come before the next read of Order, Range or Position,
  // which would otherwise answer from the old rows.
  void Changed() {
    for (auto& order : orders_) order.reset();
    range_.reset();
  }
  // Enough when only Index, Ranged, Start or End changed: the three orders depend on the rows
  // alone and stay valid.
  void RangeChanged() { range_.reset(); }

  const std::vector<std::int32_t>& Order(int index) const {
    auto& order = orders_[static_cast<std::size_t>(index)];
    if (!order) {
      std::vector<std::pair<std::vector<Value>, std::int32_t>> keyed;
      for (const auto& [id, row] : Rows) keyed.emplace_back(OwnKey(row, index), id);
      std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        const int c = ComparePrefix(a.first, b.first);
        return c != 0 ? c < 0 : a.second < b.second;
      });
      order.emplace();
      for (const auto& k : keyed) order->push_back(k.second);
    }
    return *order;
  }
  bool InRange(const Row& r) const {
    if (!Ranged) return true;
    const std::vector<Value> own = OwnKey(r, Index);
    // Both bounds are inclusive and compare only the fields they hold. On index 2 a Start and End
    // of {3} keep every row of age 3 whatever its name; a Start after End leaves the range empty.
    return ComparePrefix(own, Start) >= 0 && ComparePrefix(own, End) <= 0;
  }
  const std::vector<std::int32_t>& Range() const {
    if (!range_) {
      range_.emplace();
      for (std::int32_t id : Order(Index)) {
        if (InRange(Rows.at(id))) range_->push_back(id);
      }
    }
    return *range_;
  }
  std::int32_t Position() const {
    // Positions count from 1 within the range, so 0 is free to mean that there is no current
    // record.
    if (!Current) return 0;
    const auto& range = Range();
    return static_cast<std::int32_t>(std::find(range.begin(), range.end(), *Current) -
                                     range.begin()) + 1;
  }
  void NoCurrent() {
    Current.reset();
    Bof = Eof = true;
  }
  // A new range or index: its first record, with the begin flag.
  void StartRange() {
    const auto& range = Range();
    if (range.empty()) return NoCurrent();
    Current = range.front();
    Bof = true;
    Eof = false;
  }
  // After a record `row` came in (or moved): it, or the range end it passed.
  void SettleOn(const Row& row) {
    const auto& range = Range();
    if (range.empty()) return NoCurrent();
    Bof = Eof = false;
    // With ids 5, 6, 8 and 9 in a range on index 0, a row with id 7 becomes current itself, id 2
    // settles on 5 and id 12 on 9. Both flags stay clear even when it settles on an end.
    if (CompareOnIndex(row, Rows.at(range.front()), Index) < 0) {
      Current = range.front();
    } else if (CompareOnIndex(row, Rows.at(range.back()), Index) > 0) {
      Current = range.back();
    } else {
      Current = row.Id;
    }
  }

  void First() {
    // The begin flag already implies the first record or an empty range, so there is nothing to
    // move.
    if (Bof) return;
    StartRange();
  }
  void Last() {
    if (Eof) return;
    const auto& range = Range();
    if (range.empty()) return NoCurrent();
    Current = range.back();
    Eof = true;
    Bof = false;
  }
  void Next() {
    if (Eof) return;
    Bof = false;
    if (!Current) return NoCurrent();
    const auto& range = Range();
    // Standing on the last record, Next keeps it current and only raises the end flag; passing the
    // end thus takes one call more than reaching the last record.
    if (*Current == range.back()) {
      Eof = true;
    } else {
      // Position counts from 1, so used as an index from 0 it names the following record: from
      // position 2, range[2] is the third.
      Current = range[static_cast<std::size_t>(Position())];
    }
  }
  void Prior() {
    if (Bof) return;
    Eof = false;
    if (!Current) return NoCurrent();
    const auto& range = Range();
    if (*Current == range.front()) {
      Bof = true;
    } else {
      // The same shift backwards: from position 3, range[1] is the second record.
      Current = range[static_cast<std::size_t>(Position() - 2)];
    }
  }
  std::int32_t MoveTo(std::int32_t n) {
    // -1 is a request that moves nothing and leaves the flags alone.
    if (n == -1) return 0;
    const std::int32_t before = Position();
    // Worked out in 64 bits so that the subtraction cannot overflow for an extreme n.
    const std::int64_t wanted = std::int64_t{n} - before;
    // A call that only raises the end flag is not counted as a move. In a range of five from
    // position 2, MoveTo(8) wants 6 steps, makes 3, then sets Eof on the fifth record, and the
    // result is 3.
    for (std::int64_t moved = 0; moved < wanted && !Eof;) {
      Next();
      if (!Eof) ++moved;
    }
    // Backwards works the same way: MoveTo(0) from position 2 wants -2, reaches the first record,
    // then sets Bof, and the result is -1.
    for (std::int64_t moved = 0; moved > wanted && !Bof;) {
      Prior();
      if (!Bof) --moved;
    }
    if (!Current) NoCurrent();
    return Position() - before;
  }
  // The search image of a key: the given fields, the rest null.
  std::vector<Value> SearchKey(const std::vector<Value>& given) const {
    // The key of an empty row is used only for its length, the number of key fields of the current
    // index. Values given beyond that number are dropped.
    std::vector<Value> key(OwnKey(Row{}, Index).size());
    for (std::size_t i = 0; i < key.size() && i < given.size(); ++i) key[i] = given[i];
    return key;
  }
  // The first record of the whole index whose own key is at or after `key`.
  std::optional<std::int32_t> AtOrAfter(const std::vector<Value>& key) const {
    for (std::int32_t id : Order(Index)) {
      if (ComparePrefix(OwnKey(Rows.at(id), Index), key) >= 0) return id;
    }
    return std::nullopt;
  }
  // Only the key fields given are compared; those left out match any value, so the first
  // record of the range that agrees on the given fields is the one found.
  bool FindKey(const std::vector<Value>& given) {
    std::vector<Value> key = SearchKey(given);
    // Cuts off the nulls SearchKey added, so the fields left out are not compared at all. The
    // range must not be empty, since its front is read next; Step asks only while there is a
    // current record.
    key.resize(std::min(given.size(), key.size()));
    const auto& range = Range();
    if (ComparePrefix(key, OwnKey(Rows.at(range.front()), Index)) < 0 ||
        ComparePrefix(key, OwnKey(Rows.at(range.back()), Index)) > 0) {
      return false;
    }
    for (std::int32_t id : range) {
      const int order = ComparePrefix(OwnKey(Rows.at(id), Index), key);
      if (order < 0) continue;
      // The range is in key order, so the first row past the key proves there is no match. A
      // failed search leaves the current record and both flags as they were.
      if (order > 0) return false;
      Current = id;
      Bof = Eof = false;
      return true;
    }
    return false;
  }
  void FindNearest(const std::vector<Value>& given) {
    const std::vector<Value> key = SearchKey(given);
    const auto& range = Range();
    // Here the added nulls stay in the key, so {3} on index 2 searches for age 3 with a null name,
    // which sorts before every named row of that age.
    if (ComparePrefix(key, OwnKey(Rows.at(range.front()), Index)) <= 0) {
      Current = range.front();
    } else if (ComparePrefix(key, OwnKey(Rows.at(range.back()), Index)) > 0) {
      Current = range.back();
    } else {
      // The search covers the whole index, yet its result lies in the range: the key is past the
      // range's first record and not past its last, so a row at or after it comes no later than
      // that last one.
      Current = AtOrAfter(key);
    }
    Bof = Eof = false;
  }
  void Insert(const Row& row) {
    // The id must be new, or this would overwrite a stored row; Step calls it only for an id the
    // model does not hold.
    Rows[row.Id] = row;
    Changed();
    SettleOn(row);
  }
  void Edit(const Row& row) {
    // Copied because the erase below destroys the stored row, which is still needed to tell
    // whether the key moved.
    const Row old = Rows.at(*Current);
    const bool only = Rows.size() == 1;
    Rows.erase(old.Id);
    Rows[row.Id] = row;
    Changed();
    // An edit that leaves the id and the current index's fields alone keeps the flags, such as a
    // new age while on the name index. The table's only record settles again in any case, which
    // clears both flags.
    if (only || CompareOnIndex(row, old, Index) != 0) {
      SettleOn(row);
    } else {
      Current = row.Id;
    }
  }
  void Delete() {
    // Everything taken from the range and the order is copied into locals before Changed, because
    // that call destroys the vectors the references point to.
    const std::int32_t c = *Current;
    const auto& range = Range();
    const bool wasFirst = c == range.front(), wasLast = c == range.back();
    const auto& order = Order(Index);
    const auto at = std::find(order.begin(), order.end(), c);
    const std::optional<std::int32_t> follower =
        at + 1 != order.end() ? std::optional<std::int32_t>(*(at + 1)) : std::nullopt;
    Rows.erase(c);
    Changed();
    const auto& after = Range();
    if ((wasFirst && wasLast) || after.empty()) return NoCurrent();
    Bof = Eof = false;
    // From a range of 4, 6, 9, deleting 6 moves to 9 and deleting 9 moves back to 6. The follower
    // is looked up in the whole index but lies in the range, since the deleted record was not the
    // range's last.
    Current = wasLast ? after.back() : *follower;
  }
};

// How a run is shaped: the id space, and how much it favours inserts.
struct RunShape {
  const char* Name;
  unsigned Seed;
  int Steps;
  int IdSpace;
  // Step draws from InsertWeight + 10 choices, so a weight of 4 makes 4 steps in 14 inserts, and a
  // weight of 14 makes 14 in 24.
  int InsertWeight;          // against 1 for each other operation group
  std::size_t MinLargest;    // the table must reach this many records at some step
};

class ModelRun {
 public:
  ModelRun(const TempDir& dir, const RunShape& shape)
      : dir_(dir), table_(dir), random_(shape.Seed), shape_(shape) {
    // The model has no rows yet, so this ends in NoCurrent, the state expected of a newly made
    // table.
    model_.StartRange();
  }

  std::size_t Records() const { return model_.Rows.size(); }
  std::size_t LargestTable() const { return largest_; }

  void Run() {
    for (int step = 0; step < shape_.Steps; ++step) {
      // The step runs before its trace is set, because the trace text is its result; the
      // comparison in Check is then reported under that step.
      std::string what = Step();
      SCOPED_TRACE("step " + std::to_string(step) + ": " + what);
      Check();
      largest_ = std::max(largest_, model_.Rows.size());
      // Once engine and model differ, every later step would fail as a consequence, so the run
      // ends at the first failing step.
      if (::testing::Test::HasFailure()) return;
    }
  }

 private:
  std::int32_t h() const { return table_.Handle(); }
  // Gives 0 to n - 1, so n must be at least 1; callers picking from the stored rows check first
  // that there are some.
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

  Value RandomValue(int field) {
    if (field == 0) return Value(1 + Pick(shape_.IdSpace));
    // One name or age in six is null; ids never are.
    if (Pick(6) == 0) return Value();
    if (field == 1) return Value(std::string(kNames[Pick(5)]));
    return Value(1 + Pick(6));
  }
  Row RandomRow(std::int32_t id) {
    Row r{id, std::nullopt, std::nullopt};
    if (auto v = RandomValue(1)) r.Name = std::get<std::string>(*v);
    if (auto v = RandomValue(2)) r.Age = std::get<std::int32_t>(*v);
    return r;
  }
  // Key values of the current index: taken from a stored row or made up, 0 to 3 of them.
  std::vector<Value> RandomKey() {
    std::vector<Value> key;
    const int fields = model_.Index == 2 ? 2 : 1;
    // From no values up to one more than the index has fields: 0 to 3 on index 2, 0 to 2 on the
    // others. The surplus value checks that the engine ignores it as SearchKey does.
    const int count = Pick(fields + 2);
    std::vector<Value> from;
    // Half of the keys copy a stored row, so that exact matches come up often even when the id
    // space is large.
    if (!model_.Rows.empty() && Pick(2) == 0) {
      auto it = model_.Rows.begin();
      std::advance(it, Pick(static_cast<int>(model_.Rows.size())));
      from = OwnKey(it->second, model_.Index);
    }
    // For each index and key place, the field number RandomValue expects: 0 id, 1 name, 2 age.
    const int keyField[3][2] = {{0, 0}, {1, 1}, {2, 1}};
    for (int i = 0; i < count; ++i) {
      // A surplus value takes the kind of the last field: on index 2 the third value is another
      // name.
      const int k = std::min(i, fields - 1);
      key.push_back(i < static_cast<int>(from.size()) ? from[static_cast<std::size_t>(i)]
                                                        : RandomValue(keyField[model_.Index][k]));
    }
    return key;
  }
  KeyArray Texts(const std::vector<Value>& key) {
    KeyArray array{};
    // The texts passed for a null key value; one is picked at random each time, so all of them
    // must mean null to the engine.
    const char* const nulls[] = {"", "Null", "NULL", "Nil", "NIL"};
    for (const Value& v : key) {
      std::string text = !v ? nulls[Pick(5)]
                            : std::holds_alternative<std::string>(*v)
                                  ? std::get<std::string>(*v)
                                  : std::to_string(std::get<std::int32_t>(*v));
      array.Values.push_back(Text(text));
    }
    return array;
  }
  void ExpectFailure(const std::string& text) {
    EXPECT_TRUE(sv_last_call_failed());
    EXPECT_EQ(LastCallError(), text);
  }
  void ExpectSuccess() { EXPECT_FALSE(sv_last_call_failed()) << LastCallError(); }

  std::string Step() {
    const int choice = Pick(shape_.InsertWeight + 10);
    if (choice < shape_.InsertWeight) {
      const Row row = RandomRow(1 + Pick(shape_.IdSpace));
      const std::string text = table_.Insert(row);
      // The model still holds the state before the insert here, so it tells whether the id was
      // taken. A refused insert leaves the model alone, and Check then requires that the engine
      // changed nothing either.
      if (model_.Rows.count(row.Id) != 0) {
        EXPECT_EQ(text, "Insertion Error. Key violation in Sandrovel.");
      } else {
        EXPECT_EQ(text, "");
        model_.Insert(row);
      }
      return "insert " + ::testing::PrintToString(row);
    }
    switch (choice - shape_.InsertWeight) {
      case 0: {
        // Starts from the current row so that fields not drawn below keep their values; an edit
        // may thus change nothing at all.
        Row row = model_.Current ? model_.Rows.at(*model_.Current) : Row{};
        if (Pick(3) == 0) row.Id = 1 + Pick(shape_.IdSpace);
        const Row changed = RandomRow(row.Id);
        if (Pick(2) == 0) row.Name = changed.Name;
        if (Pick(2) == 0) row.Age = changed.Age;
        const std::string text = table_.Edit(row);
        if (!model_.Current) {
          EXPECT_EQ(text, "Edit error. Sandrovel range is empty.");
        } else if (row.Id != *model_.Current && model_.Rows.count(row.Id) != 0) {
          EXPECT_EQ(text, "Error. Edit changes will create a key violation in Sandrovel.");
        } else {
          EXPECT_EQ(text, "");
          model_.Edit(row);
        }
        return "edit to " + ::testing::PrintToString(row);
      }
      case 1: {
        const std::string text = table_.Delete();
        if (!model_.Current) {
          EXPECT_EQ(text, "Unable to delete. Range is empty.");
        } else {
          EXPECT_EQ(text, "");
          model_.Delete();
        }
        return "delete";
      }
      case 2:
        if (Pick(2) == 0) {
          DLL_First(h());
          model_.First();
          ExpectSuccess();
          return "First";
        }
        DLL_Last(h());
        model_.Last();
        ExpectSuccess();
        return "Last";
      case 3:
      case 4: {
        const bool forward = Pick(2) == 0;
        const int times = 1 + Pick(3);
        for (int i = 0; i < times; ++i) {
          if (forward) {
            DLL_Next(h());
            model_.Next();
          } else {
            DLL_Prior(h());
            model_.Prior();
          }
          ExpectSuccess();
        }
        return std::string(forward ? "Next" : "Prior") + " x" + std::to_string(times);
      }
      case 5: {
        // Reaches from 0, before the first record, to three past the last, besides the special -1.
        const std::int32_t n = Pick(5) == 0 ? -1 : Pick(static_cast<int>(model_.Range().size()) + 4);
        EXPECT_EQ(DLL_MoveTo(h(), n), model_.MoveTo(n));
        ExpectSuccess();
        return "MoveTo " + std::to_string(n);
      }
      case 6: {
        const std::vector<Value> key = RandomKey();
        const KeyArray texts = Texts(key);
        const bool nearest = Pick(2) == 0;
        if (nearest) {
          DLL_FindNearestRecord(h(), texts.Data(), texts.High());
        } else {
          const bool found = DLL_FindKeyRecord(h(), texts.Data(), texts.High()) != 0;
          // FindKey reads the ends of the range, so the model is asked only when it has a current
          // record. With an empty range the failure text is checked instead.
          if (model_.Current) {
            EXPECT_EQ(found, model_.FindKey(key));
          }
        }
        if (!model_.Current) {
          ExpectFailure("Unable to search. Range is empty.");
        } else {
          ExpectSuccess();
          if (nearest) model_.FindNearest(key);
        }
        return std::string(nearest ? "FindNearest" : "FindKey") + " of " +
               std::to_string(key.size()) + " values";
      }
      case 7: {
        if (Pick(3) == 0) {
          DLL_CancelRange(h());
          model_.Ranged = false;
          model_.RangeChanged();
          model_.StartRange();
          ExpectSuccess();
          return "CancelRange";
        }
        const std::vector<Value> start = RandomKey(), end = RandomKey();
        const KeyArray startTexts = Texts(start), endTexts = Texts(end);
        DLL_ApplyRange(h(), startTexts.Data(), startTexts.High(), endTexts.Data(),
                       endTexts.High());
        ExpectSuccess();
        model_.Ranged = true;
        model_.Start = model_.SearchKey(start);
        // Shortened to the values given, so a bound leaves its missing fields open: End {3} on
        // index 2 takes in every row of age 3, while {3, null} would stop before the named ones.
        // No values at all means no bound on that side.
        model_.Start.resize(std::min(start.size(), model_.Start.size()));
        model_.End = model_.SearchKey(end);
        model_.End.resize(std::min(end.size(), model_.End.size()));
        // Has to come before StartRange, which would otherwise take the first record of the range
        // cached earlier.
        model_.RangeChanged();
        model_.StartRange();
        return "ApplyRange";
      }
      case 8: {
        const int index = Pick(3);
        DLL_ChangeIndex(h(), index);
        ExpectSuccess();
        model_.Index = index;
        // The old bounds hold values of the previous index's fields and mean nothing on the new
        // one. Choosing the index already in use drops the range and goes to the first record too.
        model_.Ranged = false;
        model_.RangeChanged();
        model_.StartRange();
        return "ChangeIndex " + std::to_string(index);
      }
      // The rows stay in the model, so the check after this step shows whether the files alone
      // bring back every record and index order.
      default:
        table_.Close();
        table_.Open();
        model_.Index = 0;
        model_.Ranged = false;
        model_.RangeChanged();
        model_.StartRange();
        return "close and reopen";
    }
  }

  // The ids of index `index` in order, the record numbers resolved through the data file.
  std::vector<std::int32_t> IndexIds(int index, const std::vector<std::uint8_t>& data) {
    auto& set = dynamic_cast<TTableIndexes&>(table_.Engine().Indexes());
    TIndex& file = set.List().Get(index);
    std::vector<std::int32_t> ids;
    const auto size = static_cast<std::size_t>(table_.RecordSize());
    for (std::int32_t q = 0; q < file.DataPages(); ++q) {
      const TInd1FOps::TPage page = file.ReadDataPage(q);
      for (std::int32_t e = 0; e < page.Count; ++e) {
        const auto record = static_cast<std::size_t>(page.Records[static_cast<std::size_t>(e)]);
        // A record number whose bytes would end beyond the data gives -1 alone, which matches no
        // order in the model because ids start at 1.
        if ((record + 1) * size > data.size()) return {-1};
        std::int32_t id = 0;
        // Copied bytewise, since the id inside a packed file image need not be aligned for an
        // int32 read.
        std::memcpy(&id, data.data() + record * size + static_cast<std::size_t>(table_.Offset(0)), 4);
        ids.push_back(id);
      }
    }
    return ids;
  }

  void Check() {
    // Opened at its end so that tellg gives the size. The file is read while the table is open, so
    // the comparison also requires each change to have reached the disk by the end of its step.
    std::ifstream in(dir_ / "people.svd", std::ios::binary | std::ios::ate);
    std::vector<std::uint8_t> data(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
    for (int index = 0; index < 3; ++index) {
      // Compares the stored entries page by page, independent of the engine's own cursor; a
      // mismatch leaves Check at once.
      ASSERT_EQ(IndexIds(index, data), model_.Order(index)) << "index " << index;
    }
    EXPECT_EQ(DLL_TotalRecords(h()), static_cast<std::int32_t>(model_.Rows.size()));
    EXPECT_EQ(DLL_RangeEmpty(h()) != 0, !model_.Current);
    EXPECT_EQ(DLL_BOF(h()) != 0, model_.Bof);
    EXPECT_EQ(DLL_EOF(h()) != 0, model_.Eof);
    EXPECT_EQ(DLL_RangeCount(h()), static_cast<std::int32_t>(model_.Range().size()));
    EXPECT_EQ(DLL_CurrentRecordPosition(h()), model_.Position());
    if (model_.Current) {
      EXPECT_EQ(table_.Current(), model_.Rows.at(*model_.Current));
    }
  }

  // Only a reference: the folder must outlive the run, so the test declares it first.
  const TempDir& dir_;
  PeopleTable table_;
  Model model_;
  std::mt19937 random_;
  RunShape shape_;
  std::size_t largest_ = 0;
};

TEST(RecordModel, RandomRunsAgreeWithTheModelAfterEveryStep) {
  // Thirty ids make inserts collide and ranges run empty often. With 3000 ids most inserts
  // succeed, and 600 records at 250 to a page need at least three pages.
  const RunShape shapes[] = {
      {"few records, many collisions", 11, 1500, 30, 4, 15},
      {"few records, another seed", 29, 1500, 30, 3, 15},
      // Index pages hold 250 entries: this run splits pages and moves across them.
      {"hundreds of records over several pages", 7, 1500, 3000, 14, 600},
  };
  for (const RunShape& shape : shapes) {
    SCOPED_TRACE(shape.Name);
    TempDir dir;
    ModelRun run(dir, shape);
    run.Run();
    if (HasFailure()) return;
    // Guards the test itself: a run that stayed small would agree with the model without ever
    // reaching the cases its shape is meant for.
    EXPECT_GE(run.LargestTable(), shape.MinLargest);
  }
}

}  // namespace
