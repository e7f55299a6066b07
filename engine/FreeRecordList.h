// The free-record list of an open data file, in memory: the numbers of the empty records
// in list order, with what makes the record base's questions about it cheap.
//
// The record base (SVRecBase.h) owns one and is the only one that changes it; it reads
// and writes the chain on disk and checks each number against the file before it comes
// here. This class touches no file and raises nothing of its own: a number put in twice
// is the caller's check (Contains first).
//
// Costs: membership is a mark per record number (no search); taking the first entry, as
// an insert does, and adding at either end take constant time (amortised); the lowest
// entry is kept in a queue of the entries smaller than every entry after them, so it
// costs nothing to ask. Only taking an entry out of the middle costs a pass over the
// list.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

// The free list as callers read it: the empty record numbers in list order. It compares
// equal to, and converts to, a vector holding the same numbers.
class TFreeRecords : public std::span<const std::int32_t> {
 public:
  using const_iterator = iterator;
  using std::span<const std::int32_t>::span;
  operator std::vector<std::int32_t>() const { return std::vector<std::int32_t>(begin(), end()); }
  friend bool operator==(const TFreeRecords& a, const std::vector<std::int32_t>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
};

class TFreeRecordList {
 public:
  // The entries in list order; valid until the list next changes.
  TFreeRecords Records() const {
    return TFreeRecords(store_.data() + head_, store_.size() - head_);
  }
  std::size_t Size() const { return store_.size() - head_; }
  bool Empty() const { return store_.size() == head_; }
  // The lowest entry, -1 when the list is empty.
  std::int32_t Lowest() const { return minima_.empty() ? -1 : minima_.front(); }
  // True when record n is in the list.
  bool Contains(std::int32_t n) const {
    const auto at = static_cast<std::size_t>(n);
    return n >= 0 && at < marks_.size() && marks_[at] != 0;
  }

  void Clear();
  // Adds n at the end, or at the front (undoing a Remove of the first entry).
  // REQUIRES: n >= 0 and !Contains(n).
  void PushBack(std::int32_t n);
  void PushFront(std::int32_t n);
  // Takes n out of the list; nothing when it is not there.
  void Remove(std::int32_t n);
  // Sorts the entries ascending.
  void Sort();
  // Takes the first `count` entries out, or keeps only them (KeepFirst). DropFirst
  // allocates nothing and never raises. REQUIRES: count <= Size().
  void DropFirst(std::size_t count) noexcept;
  void KeepFirst(std::size_t count);

 private:
  void TakeFirst();
  void DropTaken();
  void RebuildMinima();
  void SetMark(std::int32_t n, bool free);
  void RebuildMarks();

  // The list is store_ from head_ on: taking its first entry moves the head, and the
  // taken entries before it go once they are as many as the rest.
  std::vector<std::int32_t> store_;
  std::size_t head_ = 0;
  // marks_[n] != 0 exactly when record n is in the list.
  std::vector<std::uint8_t> marks_;
  // The entries smaller than every entry after them, in list order: the first is the
  // lowest entry.
  std::deque<std::int32_t> minima_;
};
