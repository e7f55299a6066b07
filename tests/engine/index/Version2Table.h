// A table of definition version 2.0 as it lies on disk, for tests of the engine's use
// of such tables (and of their rebuild to the current version). The engine creates only
// current tables, so this helper makes one with the engine's own creation, marks its
// definition 2.0, writes the data file from record images and replaces every index's
// files with old-format files (OldIndexLayout) that list the live records in index order.
#pragma once

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/FileOps.h"
#include "engine/Ind1.h"
#include "tests/engine/index/IndexTestSupport.h"

namespace indextest {

class Version2Table {
 public:
  // Fields are named "F0", "F1", ...; indexes[i] lists index i's key fields.
  // REQUIRES: a definition the engine accepts (at least one index).
  Version2Table(std::string definitionPath, const std::vector<TestField>& fields,
                std::vector<std::vector<int>> indexes)
      : path_(std::move(definitionPath)), host_(TableDef(fields), indexes) {
    TSVFieldList fieldList;
    for (std::size_t f = 0; f < fields.size(); ++f) {
      fieldList.AddField(true, static_cast<int>(f), S("F" + std::to_string(f)), fields[f].letter,
                         fields[f].letter == 'S' ? fields[f].declaredLength : 0, 0, false, S(""),
                         S(""), S(""));
    }
    TSVIndexList indexList;
    for (std::size_t i = 0; i < indexes.size(); ++i) {
      indexList.AddIndex(true, static_cast<int>(i), i == 0 ? "" : "I" + std::to_string(i),
                         indexes[i]);
    }
    TMiscFileOps::CreateTable(path_, fieldList, indexList);
    MarkVersion2AndCheckLayout();
    indexCount_ = static_cast<int>(indexes.size());
  }

  // The record layout and the key code of the table.
  const TableDef& Def() const { return host_.Def(); }
  FakeHost& Host() { return host_; }
  Image EmptyImage() const { return host_.Def().EmptyImage(); }
  // An empty record of the free chain: 255 in byte 0, the next empty record at byte 4.
  Image EmptyRecord(std::int32_t next) const {
    Image im = EmptyImage();
    im[0] = 255;
    std::memcpy(im.data() + 4, &next, 4);
    return im;
  }

  // Writes the data file (`records` in record-number order) and the old index files of
  // every index with the live records in index order, `perPage` to a data page; index
  // 0's table header gets the free-record count, the first free record and the next
  // AutoInc value.
  void Write(const std::vector<Image>& records, std::int32_t freeCount, std::int32_t firstFree,
             std::int32_t nextAutoInc, int perPage = 7) {
    std::vector<std::uint8_t> data;
    std::vector<std::int32_t> live;
    for (std::size_t r = 0; r < records.size(); ++r) {
      data.insert(data.end(), records[r].begin(), records[r].end());
      if (records[r][0] != 255) live.push_back(static_cast<std::int32_t>(r));
    }
    WriteFile(ChangeFileExt(path_, ".svd"), data);
    for (int i = 0; i < indexCount_; ++i) {
      std::vector<std::int32_t> order = live;
      std::stable_sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
        return host_.Keys().CompareOnIndex(records[static_cast<std::size_t>(a)].data(),
                                           records[static_cast<std::size_t>(b)].data(), true,
                                           i) < 0;
      });
      OldIndexLayout layout = OldLayoutOf(order, perPage);
      if (i == 0) {
        layout.header[0] = freeCount;
        layout.header[1] = firstFree;
        layout.header[2] = nextAutoInc;
      }
      WriteOldIndexFiles(TSandrovelIndex::PageFileName(path_, i),
                         TSandrovelIndex::SecondLevelFileName(path_, i), layout);
    }
  }

 private:
  void MarkVersion2AndCheckLayout() {
    auto file = FileSystem().Open(path_, FileOpenMode::ReadWrite);
    TDefRecord record{};
    file->ReadAt(0, record.data(), record.size());
    TDefHeader header = DecodeHeader(record);
    DoubleToReal48(2.0, header.Version.data());
    record = EncodeHeader(header);
    file->WriteAt(0, record.data(), record.size());
    std::string error;
    const TTableDefinition def = ReadDefinition(*file, error);
    bool same = error.empty() && def.Header.RecordSize == Def().recordSize &&
                def.Fields.size() == Def().fields.size();
    for (std::size_t f = 0; same && f < def.Fields.size(); ++f) {
      same = def.Fields[f].Offset == Def().fields[f].Offset && def.Fields[f].Size == Def().fields[f].Size;
    }
    if (!same) throw std::logic_error("the engine lays this table out differently");
  }

  std::string path_;
  FakeHost host_;
  int indexCount_ = 0;
};

}  // namespace indextest
