// The second-level index of the old index format (tables of definition version below
// 3.0): one 8-byte record per data page in order, the page number and the record number
// of the page's first entry, with no keys. The entry count is the file size in records.
//
// The file is small (one record per seven-entry page), so it is held in memory whole:
// reads never touch the file, and every change writes the entries from the changed one
// to the end. Search steps carry no key, so every step of a search compares records.
//
// Everything read is checked before use: a file whose size is not a whole number of
// records is refused at Open; positions outside the entries fail with the engine's
// second-level access texts (the process's last error).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Ind2.h"
#include "engine/IndexHost.h"
#include "platform/io/File.h"

class TIndex2V1 final : public TSecondIndex {
 public:
  static constexpr int kEntrySize = 8;

  // The file is opened and read by Open(); `readOnly` opens it for reading only.
  // `failures` receives the access failures. REQUIRES: `failures` outlives this object.
  TIndex2V1(std::string path, bool readOnly, TEngineFailures& failures);

  int Clear() override;
  int Open() override;
  // Linear search for `page`; not found fails with the "suggest rebuild" search text.
  void UpdateByPage(std::int32_t page, std::int32_t newPage, const std::uint8_t* key,
                    std::int32_t record) override;
  // middle := (low + high + 1) / 2; never a key (hasKey false).
  void SearchStep(std::int32_t low, std::int32_t high, std::int32_t& middle,
                  std::int32_t& record, TKey& key, bool& hasKey) override;
  void Delete(std::int32_t position) override;
  void Insert(std::int32_t position, std::int32_t page, const std::uint8_t* key,
              std::int32_t record) override;
  void Get(std::int32_t position, std::int32_t& page, std::int32_t& record) override;
  // Always the zero key (the format has none).
  void GetKey(std::int32_t position, TKey& key) override;
  // Sets page and record of the entry at `position`; the key is ignored.
  void Put(std::int32_t position, std::int32_t page, const std::uint8_t* key,
           std::int32_t record) override;
  int Renumber(std::vector<std::int32_t>& moved, std::vector<std::int32_t>& freePages) override;
  bool HasKeys() const override { return false; }
  void Close() override;

 private:
  struct TEntry {
    std::int32_t Page = 2;
    std::int32_t Record = -1;
  };

  void CheckPosition(std::int32_t position, const char* text);
  // Writes the entries from `position` to the end and cuts the file behind the last.
  void WriteFrom(std::int32_t position);

  std::string path_;
  bool readOnly_;
  TEngineFailures& failures_;
  std::unique_ptr<IFile> file_;
  std::vector<TEntry> entries_;
};
