// The common root of the class library's objects. It only gives every object a
// virtual destructor, so lists that hold "an object" (string lists, component lists)
// can hold any of them and free them through the root.
#pragma once

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = default;
  TObject& operator=(const TObject&) = default;
  virtual ~TObject() = default;
};
