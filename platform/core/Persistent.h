// Objects with stored properties: the class library's persistent root, and its
// collections (an owned, ordered list of items of one class, streamed as "< item ... end >").
//
// Every class whose properties are streamed derives from TPersistent and names itself
// through ClassName(), which is how the class registry (ClassRegistry.h) finds its
// property table. Assign copies another object's state; the base refuses with
// EConvertError "Cannot assign a <source> to a <target>", as the class library does.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Exception.h"
#include "platform/core/Object.h"

class TPersistent : public TObject {
 public:
  // The class name under which the class registry knows this object's properties.
  virtual std::string_view ClassName() const { return "TPersistent"; }
  // Copies source's state into this object; the base asks source's AssignTo and, when
  // that cannot either, raises EConvertError.
  virtual void Assign(const TPersistent& source);

 protected:
  // Copies this object into dest when this class knows how; the base raises.
  virtual void AssignTo(TPersistent& dest) const;
};

class TCollection;

// One item of a collection; the collection owns it.
class TCollectionItem : public TPersistent {
 public:
  explicit TCollectionItem(TCollection* collection) : collection_(collection) {}
  std::string_view ClassName() const override { return "TCollectionItem"; }
  TCollection* Collection() const { return collection_; }
  // The item's position in its collection (-1 when it has none).
  int Index() const;

 private:
  friend class TCollection;
  TCollection* collection_;
};

class TCollection : public TPersistent {
 public:
  TCollection() = default;
  TCollection(const TCollection&) = delete;
  TCollection& operator=(const TCollection&) = delete;
  std::string_view ClassName() const override { return "TCollection"; }
  // The class name of the items; the reader looks their properties up under it.
  virtual std::string_view ItemClassName() const = 0;

  int Count() const { return static_cast<int>(items_.size()); }
  // REQUIRES 0 <= index < Count() (EListError otherwise).
  TCollectionItem* Items(int index) const;
  // Appends a new item made by NewItem and returns it.
  virtual TCollectionItem* Add();
  // REQUIRES 0 <= index < Count(); frees the item.
  void Delete(int index);
  void Clear();
  // Makes this collection a copy of a collection of the same item class: as many new
  // items as source has, each assigned from its counterpart.
  void Assign(const TPersistent& source) override;

 protected:
  // A new, empty item of this collection's item class.
  virtual std::unique_ptr<TCollectionItem> NewItem() = 0;

 private:
  std::vector<std::unique_ptr<TCollectionItem>> items_;
};
