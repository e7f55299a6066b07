// Assignment between persistent objects and the owned item list of collections.
#include "platform/core/Persistent.h"

// Assignment is dispatched twice: a target that does not override Assign hands the work to the
// source's AssignTo, and the base AssignTo ends the chain with EConvertError. Collections override
// Assign to rebuild their owned items one by one, and items find their index by searching their
// collection.
void TPersistent::Assign(const TPersistent& source) { source.AssignTo(*this); }

void TPersistent::AssignTo(TPersistent& dest) const {
  throw EConvertError("Cannot assign a " + std::string(ClassName()) + " to a " +
                      std::string(dest.ClassName()));
}

int TCollectionItem::Index() const {
  if (collection_ == nullptr) return -1;
  for (int i = 0; i < collection_->Count(); ++i) {
    if (collection_->Items(i) == this) return i;
  }
  return -1;
}

TCollectionItem* TCollection::Items(int index) const {
  if (index < 0 || index >= Count()) RaiseListIndexError(index);
  return items_[static_cast<std::size_t>(index)].get();
}

TCollectionItem* TCollection::Add() {
  items_.push_back(NewItem());
  return items_.back().get();
}

void TCollection::Delete(int index) {
  if (index < 0 || index >= Count()) RaiseListIndexError(index);
  // Erasing frees the item and moves later ones down, so their Index() drops by one.
  items_.erase(items_.begin() + index);
}

void TCollection::Clear() { items_.clear(); }

void TCollection::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TCollection*>(&source);
  if (other == nullptr || other->ItemClassName() != ItemClassName()) {
    TPersistent::Assign(source);
    return;
  }
  // Must precede Clear, which would free the very items to be copied.
  if (other == this) return;
  Clear();
  for (int i = 0; i < other->Count(); ++i) Add()->Assign(*other->Items(i));
}
