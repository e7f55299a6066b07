// A list of strings, each with an optional object pointer: the class library's string
// list, used for names of fields and indexes, recent files, settings and text files.
//
// Strings are 8-bit (Windows-1252). Searching and sorting ignore case through the
// shared Windows-1252 folding table (Cp1252.h). The list never owns its objects.
// Positions outside the list raise EListError "List index out of bounds (N)".
//
// A sorted list keeps its strings in order: Add inserts in place (and applies
// Duplicates), Insert and Exchange are refused with EListError.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Stream.h"

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList : public TObject {
 public:
  using TNotifyEvent = std::function<void(TObject* sender)>;
  using TCompare = std::function<int(const TStringList& list, int a, int b)>;

  int Count() const { return static_cast<int>(items_.size()); }
  const std::string& Strings(int index) const;
  const std::string& operator[](int index) const { return Strings(index); }
  void Put(int index, std::string_view s);
  TObject* Objects(int index) const;
  void PutObject(int index, TObject* object);

  // Adds at the end (sorted: at its place); returns the position. With Duplicates
  // dupIgnore an equal string is not added and its position is returned; dupError
  // raises EListError "String list does not allow duplicates".
  int Add(std::string_view s);
  int AddObject(std::string_view s, TObject* object);
  void AddStrings(const TStringList& other);
  // REQUIRES 0 <= index <= Count() and an unsorted list.
  void Insert(int index, std::string_view s);
  void InsertObject(int index, std::string_view s, TObject* object);
  void Delete(int index);
  void Clear();
  void Exchange(int a, int b);
  // Moves the string at curIndex so that it ends at newIndex.
  void Move(int curIndex, int newIndex);
  void Assign(const TStringList& other);

  // Position of the first string equal to s ignoring case, or -1 (binary search when sorted).
  int IndexOf(std::string_view s) const;
  int IndexOfObject(const TObject* object) const;
  // "Name=Value" lines: the position of the line whose name is `name` (ignoring case).
  int IndexOfName(std::string_view name) const;
  std::string Names(int index) const;
  std::string Values(std::string_view name) const;
  // Sets the value of `name`; an empty value removes the line, a new name adds one.
  void SetValue(std::string_view name, std::string_view value);

  // Binary search of a sorted list: true when found; index receives the position of s
  // or where it would be inserted. REQUIRES a sorted list for a meaningful answer.
  bool Find(std::string_view s, int& index) const;

  bool Sorted() const { return sorted_; }
  void SetSorted(bool on);
  TDuplicates Duplicates() const { return duplicates_; }
  void SetDuplicates(TDuplicates d) { duplicates_ = d; }
  void Sort();
  // Sorts with compare (<0, 0, >0 for the strings at positions a and b); stable.
  void CustomSort(const TCompare& compare);

  // Every string followed by CR LF. Setting splits at CR LF, CR or LF.
  std::string Text() const;
  void SetText(std::string_view text);
  // Strings joined by ","; a string that is empty or holds a blank, a control
  // character, a comma or a double quote is written in double quotes with inner quotes
  // doubled. Setting reads that form back (unquoted strings end at a comma or blank).
  std::string CommaText() const;
  void SetCommaText(std::string_view text);

  void LoadFromStream(TStream& stream);
  void SaveToStream(TStream& stream) const;
  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName) const;

  // While updates are open, OnChange and OnChanging are not called; the last EndUpdate
  // calls OnChange once.
  void BeginUpdate() { ++updateCount_; }
  void EndUpdate();

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 private:
  struct Item {
    std::string text;
    TObject* object = nullptr;
  };

  void CheckIndex(int index, int limit) const;
  // Runs body inside an update; OnChange follows once unless body raises.
  void InUpdate(const std::function<void()>& body);
  void ParseText(std::string_view text);
  void ParseCommaText(std::string_view text);
  void InsertItem(int index, std::string_view s, TObject* object);
  void Changing();
  void Changed();

  std::vector<Item> items_;
  bool sorted_ = false;
  TDuplicates duplicates_ = dupIgnore;
  int updateCount_ = 0;
};
