// The component base of the class library: a named object with an owner. The owner
// frees the components it owns when it is freed (last added first); components are told
// (Notification) when a component they refer to goes away, so they can drop the pointer.
//
// The component state says whether the component is being read from a stored form
// (csLoading; Loaded ends it), is in a designer (csDesigning) or is being freed
// (csDestroying). A C++ destructor runs the derived part first, so a derived class that
// must see csDestroying while it tidies up calls Destroying() at the top of its own
// destructor.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Exception.h"
#include "platform/core/Object.h"
#include "platform/core/Persistent.h"
#include "platform/core/Set.h"

class EComponentError : public Exception {
 public:
  using Exception::Exception;
};

// True for an identifier: a letter or "_", then letters, digits or "_".
bool IsValidIdent(std::string_view name);

enum TComponentStateFlag { csLoading, csReading, csWriting, csDestroying, csDesigning };
using TComponentState = TSet<TComponentStateFlag>;

enum TOperation { opInsert, opRemove };

class TComponent : public TPersistent {
 public:
  // The new component joins owner's components (none when owner is null).
  explicit TComponent(TComponent* owner = nullptr);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;
  std::string_view ClassName() const override { return "TComponent"; }

  TComponent* Owner() const { return owner_; }
  const std::string& Name() const { return name_; }
  // REQUIRES an empty name or an identifier (a letter or "_", then letters, digits or
  // "_"): EComponentError "'<name>' is not a valid component name" otherwise; and no
  // other component of the same owner with this name (ignoring case):
  // EComponentError "A component named <name> already exists" otherwise.
  void SetName(std::string_view name);
  // A number the component's user may keep with it; the component itself ignores it.
  int Tag() const { return tag_; }
  void SetTag(int tag) { tag_ = tag; }

  int ComponentCount() const { return static_cast<int>(components_.size()); }
  // REQUIRES 0 <= index < ComponentCount() (EListError otherwise).
  TComponent* Components(int index) const;
  // The owned component of that name (ignoring case), or null.
  TComponent* FindComponent(std::string_view name) const;

  // Moves a component between owners: InsertComponent takes it from its old owner.
  void InsertComponent(TComponent* component);
  void RemoveComponent(TComponent* component);
  // Frees every owned component, the last added first.
  void DestroyComponents();

  const TComponentState& ComponentState() const { return state_; }
  // Marks this component and those it owns as being in (or out of) a designer.
  void SetDesigning(bool on);
  // Marks the component as being read from a stored form; Loaded ends that.
  void BeginLoading() { state_.Include(csLoading).Include(csReading); }
  // Leaves the loading state without Loaded: for a read that failed half-way.
  void EndLoading() { state_.Exclude(csLoading).Exclude(csReading); }
  // Called once the stored properties are read; the base ends the loading state.
  virtual void Loaded();

  // Asks to be told (Notification with opRemove) when `component` is freed; the
  // request works both ways and ends when either side is freed.
  void FreeNotification(TComponent* component);
  void RemoveFreeNotification(TComponent* component);

  // Marks the component as being freed; idempotent.
  void Destroying() { state_.Include(csDestroying); }

 protected:
  // `component` was inserted into or removed from an owner, or (opRemove) is being freed.
  // The base passes the news to the owned components; overrides must call it.
  virtual void Notification(TComponent* component, TOperation operation);

 private:
  void DropFreeNotification(TComponent* component);

  TComponent* owner_ = nullptr;
  std::string name_;
  int tag_ = 0;
  std::vector<TComponent*> components_;
  std::vector<TComponent*> freeNotifies_;
  TComponentState state_;
};
