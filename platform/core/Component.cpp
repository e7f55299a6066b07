// Ownership, names, state and removal notices of components.
#include "platform/core/Component.h"

#include <algorithm>

#include "platform/core/Cp1252.h"

namespace {

// Removes every entry equal to c and keeps the order of the rest, on which the last-first freeing
// relies; a pointer that is not in the list changes nothing.
void Erase(std::vector<TComponent*>& list, TComponent* c) {
  list.erase(std::remove(list.begin(), list.end(), c), list.end());
}

}  // namespace

TComponent::TComponent(TComponent* owner) {
  // The owner's Notification runs from here, while only the TComponent part of the new object
  // exists.
  if (owner != nullptr) owner->InsertComponent(this);
}

TComponent::~TComponent() {
  Destroying();
  // Whoever asked to be told learns of the end while this object is still whole
  // enough to be compared by address.
  while (!freeNotifies_.empty()) {
    TComponent* other = freeNotifies_.back();
    freeNotifies_.pop_back();
    // Both ends of the link are gone before the call, and the loop re-reads the list each turn, so
    // a Notification override may drop further requests.
    other->DropFreeNotification(this);
    other->Notification(this, opRemove);
  }
  DestroyComponents();
  // Still a member of its owner until here; this clears owner_ and sends opRemove to the owner
  // and, through it, to the remaining siblings.
  if (owner_ != nullptr) owner_->RemoveComponent(this);
}

bool IsValidIdent(std::string_view name) {
  if (name.empty()) return false;
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (!letter(name[0])) return false;
  for (char c : name) {
    if (!letter(c) && !(c >= '0' && c <= '9')) return false;
  }
  return true;
}

void TComponent::SetName(std::string_view name) {
  if (!name.empty() && !IsValidIdent(name)) {
    throw EComponentError("'" + std::string(name) + "' is not a valid component name");
  }
  // Empty names skip the search, so one owner may hold many unnamed components.
  if (owner_ != nullptr && !name.empty()) {
    TComponent* same = owner_->FindComponent(name);
    // Finding itself is allowed, so "edit1" can be renamed to "Edit1".
    if (same != nullptr && same != this) {
      throw EComponentError("A component named " + std::string(name) + " already exists");
    }
  }
  name_ = std::string(name);
}

TComponent* TComponent::Components(int index) const {
  if (index < 0 || index >= ComponentCount()) RaiseListIndexError(index);
  return components_[static_cast<std::size_t>(index)];
}

TComponent* TComponent::FindComponent(std::string_view name) const {
  if (name.empty()) return nullptr;
  for (TComponent* c : components_) {
    if (AnsiSameText(c->name_, name)) return c;
  }
  return nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
  if (component->owner_ == this) return;
  // Leaving the old owner first keeps a component in at most one list; the old owner sends
  // opRemove before the new one sends opInsert.
  if (component->owner_ != nullptr) component->owner_->RemoveComponent(component);
  components_.push_back(component);
  component->owner_ = this;
  if (state_.Contains(csDesigning)) component->SetDesigning(true);
  Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
  if (component->owner_ != this) return;
  Erase(components_, component);
  component->owner_ = nullptr;
  // The list and owner_ are already updated, so an override that calls RemoveComponent again
  // returns at once.
  Notification(component, opRemove);
}

void TComponent::DestroyComponents() {
  // Tests the live list each turn because one destructor may free siblings too.
  while (!components_.empty()) {
    TComponent* last = components_.back();
    delete last;  // its destructor removes it from components_
    if (!components_.empty() && components_.back() == last) components_.pop_back();
  }
}

void TComponent::SetDesigning(bool on) {
  state_.Set(csDesigning, on);
  for (TComponent* c : components_) c->SetDesigning(on);
}

void TComponent::Loaded() { state_.Exclude(csLoading).Exclude(csReading); }

void TComponent::FreeNotification(TComponent* component) {
  if (component == nullptr || component == this) return;
  if (std::find(freeNotifies_.begin(), freeNotifies_.end(), component) == freeNotifies_.end()) {
    freeNotifies_.push_back(component);
  }
  // The mirrored entry lets whichever side dies first erase its pointer from the other.
  if (std::find(component->freeNotifies_.begin(), component->freeNotifies_.end(), this) ==
      component->freeNotifies_.end()) {
    component->freeNotifies_.push_back(this);
  }
}

void TComponent::RemoveFreeNotification(TComponent* component) {
  if (component == nullptr) return;
  DropFreeNotification(component);
  component->DropFreeNotification(this);
}

void TComponent::DropFreeNotification(TComponent* component) { Erase(freeNotifies_, component); }

void TComponent::Notification(TComponent* component, TOperation operation) {
  // Copy: a component told of a removal may free or move others.
  const std::vector<TComponent*> owned = components_;
  for (TComponent* c : owned) {
    // Skips the subject itself and any component that left the list during an earlier call: if A's
    // override frees B, B is still in the copy but is not called.
    if (c != component && std::find(components_.begin(), components_.end(), c) != components_.end()) {
      c->Notification(component, operation);
    }
  }
}
