// The string list: a vector of (string, object) items with the class library's
// list operations, comparisons through the Windows-1252 folding table.
#include "platform/core/StringList.h"

#include <algorithm>

#include "platform/core/Cp1252.h"
#include "platform/core/Exception.h"
#include "platform/core/FileStream.h"

namespace {

// Bytes are compared as unsigned, so letters from 0x80 up count as ordinary characters and not as
// negative values below the blank. The empty string needs quotes because a list holding one empty
// string would otherwise give the same text as an empty list.
bool NeedsQuotes(std::string_view s) {
  if (s.empty()) return true;
  return std::any_of(s.begin(), s.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u <= ' ' || c == '"' || c == ',';
  });
}

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

}  // namespace

// The limit is exclusive: callers that address an existing item pass Count(), and InsertObject
// passes Count() + 1 so that the position just past the last item is accepted.
void TStringList::CheckIndex(int index, int limit) const {
  if (index < 0 || index >= limit) RaiseListIndexError(index);
}

void TStringList::Changing() {
  if (updateCount_ == 0 && OnChanging) OnChanging(this);
}

void TStringList::Changed() {
  if (updateCount_ == 0 && OnChange) OnChange(this);
}

// Raising updateCount_ first silences both events for every change body makes, including the
// nested Clear and Add calls. Items changed before an exception stay changed; only the count is
// restored. Inside an outer update the closing EndUpdate just lowers the count, and OnChange waits
// for the outermost one.
void TStringList::InUpdate(const std::function<void()>& body) {
  ++updateCount_;
  try {
    body();
  } catch (...) {
    --updateCount_;  // the failed change is not announced
    throw;
  }
  EndUpdate();
}

void TStringList::EndUpdate() {
  // The test for a positive count makes a surplus EndUpdate harmless: the count never drops below
  // zero, and no OnChange is sent for it.
  if (updateCount_ > 0 && --updateCount_ == 0) Changed();
}

const std::string& TStringList::Strings(int index) const {
  CheckIndex(index, Count());
  return items_[static_cast<std::size_t>(index)].text;
}

void TStringList::Put(int index, std::string_view s) {
  if (sorted_) throw EListError("Operation not allowed on sorted string list");
  CheckIndex(index, Count());
  Changing();
  items_[static_cast<std::size_t>(index)].text = std::string(s);
  Changed();
}

TObject* TStringList::Objects(int index) const {
  CheckIndex(index, Count());
  return items_[static_cast<std::size_t>(index)].object;
}

void TStringList::PutObject(int index, TObject* object) {
  CheckIndex(index, Count());
  Changing();
  items_[static_cast<std::size_t>(index)].object = object;
  Changed();
}

int TStringList::Add(std::string_view s) { return AddObject(s, nullptr); }

int TStringList::AddObject(std::string_view s, TObject* object) {
  int index = Count();
  // Find sets index even when it returns false, so a new string goes to its sorted place. In an
  // unsorted list Find is not called and index keeps Count(), which appends. With dupAccept an
  // equal string falls through to InsertItem and lands before the ones already there.
  if (sorted_ && Find(s, index)) {
    if (duplicates_ == dupIgnore) return index;
    if (duplicates_ == dupError) throw EListError("String list does not allow duplicates");
  }
  InsertItem(index, s, object);
  return index;
}

void TStringList::AddStrings(const TStringList& other) {
  const std::vector<Item> items = other.items_;  // other may be this list
  InUpdate([&] {
    // Going through AddObject applies the sorted place and the Duplicates setting of this list to
    // each string; the object pointers are carried along.
    for (const Item& item : items) AddObject(item.text, item.object);
  });
}

void TStringList::Insert(int index, std::string_view s) { InsertObject(index, s, nullptr); }

void TStringList::InsertObject(int index, std::string_view s, TObject* object) {
  if (sorted_) throw EListError("Operation not allowed on sorted string list");
  CheckIndex(index, Count() + 1);
  InsertItem(index, s, object);
}

void TStringList::InsertItem(int index, std::string_view s, TObject* object) {
  Changing();
  items_.insert(items_.begin() + index, Item{std::string(s), object});
  Changed();
}

void TStringList::Delete(int index) {
  CheckIndex(index, Count());
  Changing();
  items_.erase(items_.begin() + index);
  Changed();
}

void TStringList::Clear() {
  // An already empty list returns early, so neither event is called when nothing changes.
  if (items_.empty()) return;
  Changing();
  items_.clear();
  Changed();
}

void TStringList::Exchange(int a, int b) {
  if (sorted_) throw EListError("Operation not allowed on sorted string list");
  CheckIndex(a, Count());
  CheckIndex(b, Count());
  Changing();
  std::swap(items_[static_cast<std::size_t>(a)], items_[static_cast<std::size_t>(b)]);
  Changed();
}

void TStringList::Move(int curIndex, int newIndex) {
  if (curIndex == newIndex) return;
  CheckIndex(curIndex, Count());
  CheckIndex(newIndex, Count());
  Changing();
  Item item = std::move(items_[static_cast<std::size_t>(curIndex)]);
  items_.erase(items_.begin() + curIndex);
  // newIndex counts positions after the removal, so no adjustment is needed. Moving 0 to 2 in A B
  // C D first leaves B C D, then gives B C A D, with A at 2. The largest newIndex, Count() - 1
  // before the removal, is then the end of the vector and still valid for insert.
  items_.insert(items_.begin() + newIndex, std::move(item));
  Changed();
}

void TStringList::Assign(const TStringList& other) {
  if (&other == this) return;
  Changing();
  items_ = other.items_;
  // Only the items are copied; this list keeps its own sorted_ and duplicates_. The source may be
  // in another order, so a sorted list must be sorted again or the binary search in Find would
  // miss strings.
  if (sorted_) Sort();
  Changed();
}

int TStringList::IndexOf(std::string_view s) const {
  if (sorted_) {
    int index;
    return Find(s, index) ? index : -1;
  }
  for (int i = 0; i < Count(); ++i) {
    if (AnsiCompareText(items_[static_cast<std::size_t>(i)].text, s) == 0) return i;
  }
  return -1;
}

// Compares pointers, not contents; a null argument finds the first item without an object.
int TStringList::IndexOfObject(const TObject* object) const {
  for (int i = 0; i < Count(); ++i) {
    if (items_[static_cast<std::size_t>(i)].object == object) return i;
  }
  return -1;
}

int TStringList::IndexOfName(std::string_view name) const {
  for (int i = 0; i < Count(); ++i) {
    const std::string& text = items_[static_cast<std::size_t>(i)].text;
    const std::size_t eq = text.find('=');
    // Lines without "=" are skipped, so a returned position guarantees that the line has one.
    // Values relies on this.
    if (eq != std::string::npos && AnsiCompareText(std::string_view(text).substr(0, eq), name) == 0) {
      return i;
    }
  }
  return -1;
}

std::string TStringList::Names(int index) const {
  const std::string& text = Strings(index);
  const std::size_t eq = text.find('=');
  return eq == std::string::npos ? std::string() : text.substr(0, eq);
}

std::string TStringList::Values(std::string_view name) const {
  const int i = IndexOfName(name);
  if (i < 0) return {};
  const std::string& text = items_[static_cast<std::size_t>(i)].text;
  // Only the first "=" separates, so "Path=a=b" gives the value "a=b".
  return text.substr(text.find('=') + 1);
}

void TStringList::SetValue(std::string_view name, std::string_view value) {
  const int i = IndexOfName(name);
  if (value.empty()) {
    if (i >= 0) Delete(i);
    return;
  }
  // The line is built before the list changes, so name and value may point into a string of this
  // list.
  std::string line = std::string(name) + "=" + std::string(value);
  if (i < 0) {
    Add(line);
  } else if (sorted_) {
    // Put refuses a sorted list, and the new value may belong at another place, so the line is
    // removed and added again. The added line has a null object, whereas Put in the unsorted
    // branch keeps the object.
    Delete(i);
    Add(line);
  } else {
    Put(i, line);
  }
}

// Narrows lo..hi until they cross; lo then is the answer. For "b" in a, c: mid 0 is smaller, so lo
// becomes 1; mid 1 is larger, so hi becomes 0, and index is 1, the place to insert. With dupAccept
// a match does not stop the search: in a, b, b, b, c the probe at 2 matches, 0 is smaller, 1
// matches, and index ends at 1, the first b.
bool TStringList::Find(std::string_view s, int& index) const {
  int lo = 0, hi = Count() - 1;
  bool found = false;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    const int c = AnsiCompareText(items_[static_cast<std::size_t>(mid)].text, s);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        // hi is already mid - 1, so setting lo to mid ends the loop with index at this match.
        if (duplicates_ != dupAccept) lo = mid;  // any equal one will do; keep the first
      }
    }
  }
  index = lo;
  return found;
}

void TStringList::SetSorted(bool on) {
  // Sorting comes before the flag is set, so the flag is not raised over unsorted items. Turning
  // it off leaves the order as it is.
  if (on && !sorted_) Sort();
  sorted_ = on;
}

void TStringList::Sort() {
  CustomSort([](const TStringList& list, int a, int b) {
    return AnsiCompareText(list.items_[static_cast<std::size_t>(a)].text,
                           list.items_[static_cast<std::size_t>(b)].text);
  });
}

void TStringList::CustomSort(const TCompare& compare) {
  if (items_.size() < 2) return;
  Changing();
  // Sort positions, so the comparison sees the list as it stands, then rearrange.
  std::vector<int> order(items_.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return compare(*this, a, b) < 0; });
  std::vector<Item> sorted;
  sorted.reserve(items_.size());
  // order[k] holds the old position of the item that goes to k: for C, A, B it is 1, 2, 0. Items
  // are moved out only after all comparisons are done, since compare reads the list itself.
  for (int i : order) sorted.push_back(std::move(items_[static_cast<std::size_t>(i)]));
  items_ = std::move(sorted);
  Changed();
}

std::string TStringList::Text() const {
  std::string r;
  for (const Item& item : items_) {
    r += item.text;
    r += "\r\n";
  }
  return r;
}

void TStringList::SetText(std::string_view text) {
  InUpdate([&] { ParseText(text); });
}

void TStringList::ParseText(std::string_view text) {
  Clear();
  std::size_t start = 0;
  // A break at the very end adds no empty string, so the output of Text reads back to the same
  // number of strings in an unsorted list. "a", CR LF, CR LF, "b" gives "a", "" and "b".
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    Add(text.substr(start, end - start));
    // Testing CR and then LF takes a CR LF pair as one break, while either one alone also counts
    // as one.
    if (end < text.size() && text[end] == '\r') ++end;
    if (end < text.size() && text[end] == '\n') ++end;
    start = end;
  }
}

std::string TStringList::CommaText() const {
  std::string r;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (i > 0) r += ',';
    const std::string& s = items_[i].text;
    if (!NeedsQuotes(s)) {
      r += s;
      continue;
    }
    r += '"';
    for (char c : s) {
      // An inner quote is written twice, so a"b becomes "a""b".
      if (c == '"') r += '"';
      r += c;
    }
    r += '"';
  }
  return r;
}

void TStringList::SetCommaText(std::string_view text) {
  InUpdate([&] { ParseCommaText(text); });
}

void TStringList::ParseCommaText(std::string_view text) {
  Clear();
  std::size_t i = 0;
  auto skipBlanks = [&] {
    while (i < text.size() && IsBlank(text[i])) ++i;
  };
  skipBlanks();
  // Each round consumes at least one character: blanks are already skipped, and a comma met at
  // once yields an empty string and is then stepped over. So "a,,b" gives "a", "" and "b". Blanks
  // separate too: "a b" gives two strings.
  while (i < text.size()) {
    std::string item;
    if (text[i] == '"') {
      ++i;
      // A doubled quote stands for one quote character, and a single one closes the string.
      // Without a closing quote the string runs to the end of the text.
      while (i < text.size()) {
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            item += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += text[i++];
      }
    } else {
      while (i < text.size() && text[i] != ',' && !IsBlank(text[i])) item += text[i++];
    }
    Add(item);
    skipBlanks();
    if (i < text.size() && text[i] == ',') {
      ++i;
      skipBlanks();
      if (i == text.size()) Add("");  // a trailing comma ends with an empty string
    }
  }
}

void TStringList::LoadFromStream(TStream& stream) {
  // Loads from the current position to the end, not the whole stream. A position beyond the end
  // makes size negative; the buffer is then empty and Read returns 0 for such a count.
  const std::int64_t size = stream.Size() - stream.Position();
  std::string text(static_cast<std::size_t>(std::max<std::int64_t>(size, 0)), '\0');
  // Cuts the buffer to the bytes actually read, so no zero padding ends up in the strings.
  text.resize(static_cast<std::size_t>(stream.Read(text.data(), size)));
  SetText(text);
}

void TStringList::SaveToStream(TStream& stream) const {
  const std::string text = Text();
  stream.WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
}

void TStringList::LoadFromFile(const std::string& fileName) {
  // The list is replaced only after the file has been opened and read, so an exception from either
  // step leaves the old strings in place.
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

void TStringList::SaveToFile(const std::string& fileName) const {
  TFileStream file(fileName, fmCreate);
  SaveToStream(file);
}
