// The in-memory free-record list (see FreeRecordList.h).
#include "engine/FreeRecordList.h"

#include <iterator>

void TFreeRecordList::Clear() {
  store_.clear();
  head_ = 0;
  marks_.clear();
  minima_.clear();
}

void TFreeRecordList::PushBack(std::int32_t n) {
  store_.push_back(n);
  SetMark(n, true);
  while (!minima_.empty() && minima_.back() > n) minima_.pop_back();
  minima_.push_back(n);
}

void TFreeRecordList::PushFront(std::int32_t n) {
  if (head_ > 0) {
    store_[--head_] = n;
  } else {
    store_.insert(store_.begin(), n);
  }
  SetMark(n, true);
  if (minima_.empty() || n < minima_.front()) minima_.push_front(n);
}

// The first entry is taken in constant time; any other is searched from the end, where
// the record a change just added (and now takes back) lies.
void TFreeRecordList::Remove(std::int32_t n) {
  if (!Contains(n)) return;
  SetMark(n, false);
  if (store_[head_] == n) {
    if (minima_.front() == n) minima_.pop_front();
    TakeFirst();
    return;
  }
  const auto at = std::find(store_.rbegin(), store_.rend(), n);
  store_.erase(std::next(at).base());
  RebuildMinima();
}

void TFreeRecordList::Sort() {
  DropTaken();
  std::sort(store_.begin(), store_.end());
  RebuildMinima();
}

// The entries after the dropped ones are smaller than every entry after them exactly as
// before, so the minima lose only those among the dropped entries: their front.
void TFreeRecordList::DropFirst(std::size_t count) noexcept {
  const auto from = store_.begin() + static_cast<std::ptrdiff_t>(head_);
  const auto to = from + static_cast<std::ptrdiff_t>(count);
  for (auto it = from; it != to; ++it) {
    SetMark(*it, false);
    if (!minima_.empty() && minima_.front() == *it) minima_.pop_front();
  }
  store_.erase(from, to);
}

void TFreeRecordList::KeepFirst(std::size_t count) {
  store_.resize(head_ + count);
  RebuildMarks();
  RebuildMinima();
}

// The entries before head_ were taken: they go once they are as many as the entries
// left, so each taken entry pays for moving at most one other.
void TFreeRecordList::TakeFirst() {
  ++head_;
  if (head_ == store_.size()) {
    store_.clear();
    head_ = 0;
  } else if (head_ >= 64 && 2 * head_ >= store_.size()) {
    DropTaken();
  }
}

void TFreeRecordList::DropTaken() {
  store_.erase(store_.begin(), store_.begin() + static_cast<std::ptrdiff_t>(head_));
  head_ = 0;
}

void TFreeRecordList::RebuildMinima() {
  minima_.clear();
  for (std::size_t i = store_.size(); i > head_; --i) {
    const std::int32_t n = store_[i - 1];
    if (minima_.empty() || n < minima_.front()) minima_.push_front(n);
  }
}

void TFreeRecordList::SetMark(std::int32_t n, bool free) {
  const auto at = static_cast<std::size_t>(n);
  if (at >= marks_.size()) {
    if (!free) return;
    marks_.resize(std::max<std::size_t>(at + 1, marks_.size() * 2), 0);
  }
  marks_[at] = free ? 1 : 0;
}

void TFreeRecordList::RebuildMarks() {
  std::fill(marks_.begin(), marks_.end(), 0);
  for (std::int32_t n : Records()) SetMark(n, true);
}
