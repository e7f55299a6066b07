// The read-only Paradox dataset: header check, decoding of every record through pxlib
// at open, index definitions from the key and the secondary index files, and the
// buffer-management contract over the decoded records.
#include "platform/paradox/ParadoxTable.h"

// pxlib's header declares its functions without C linkage for C++.
extern "C" {
#include <paradox.h>
}

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/core/Application.h"
#include "platform/core/MemoryStream.h"
#include "platform/core/TimeStamp.h"
#include "platform/db/BlobField.h"
#include "platform/db/DBConsts.h"
#include "platform/db/Field.h"
#include "platform/db/FloatField.h"
#include "platform/db/IntegerField.h"
#include "platform/paradox/ParadoxBlobs.h"
#include "platform/paradox/ParadoxHeader.h"

namespace fs = std::filesystem;

namespace {

// Field classes for the Paradox types the field layer has no class of its own for: the
// value travels in the buffer form of the nearest class, the data type stays the table's.
class TParadoxIntegerField : public TIntegerField {
 public:
  TParadoxIntegerField(TComponent* owner, TFieldType type) : TIntegerField(owner, type) {}
};
class TParadoxFloatField : public TFloatField {
 public:
  TParadoxFloatField(TComponent* owner, TFieldType type) : TFloatField(owner, type) {}
};
class TParadoxBlobField : public TBlobField {
 public:
  TParadoxBlobField(TComponent* owner, TFieldType type) : TBlobField(owner, type) {}
};

TFieldType FieldTypeOf(int pxType) {
  switch (pxType) {
    case pxfAlpha: return ftString;
    case pxfDate: return ftDate;
    case pxfShort: return ftSmallint;
    case pxfLong: return ftInteger;
    case pxfCurrency: return ftCurrency;
    case pxfNumber: return ftFloat;
    case pxfLogical: return ftBoolean;
    case pxfMemoBLOb: return ftMemo;
    case pxfBLOb: return ftBlob;
    case pxfFmtMemoBLOb: return ftFmtMemo;
    case pxfOLE: return ftParadoxOle;
    case pxfGraphic: return ftGraphic;
    case pxfTime: return ftTime;
    case pxfTimestamp: return ftDateTime;
    case pxfAutoInc: return ftAutoInc;
    case pxfBCD: return ftBCD;
    case pxfBytes: return ftBytes;
    default: return ftUnknown;
  }
}

bool IsBlobType(TFieldType type) {
  return type == ftMemo || type == ftBlob || type == ftFmtMemo || type == ftParadoxOle || type == ftGraphic ||
         type == ftBytes;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The file beside path whose name is path's stem with extension (any case), or "".
std::string Sibling(const fs::path& path, const std::string& extension) {
  std::error_code ec;
  const std::string wanted = Upper(path.stem().string() + extension);
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (Upper(entry.path().filename().string()) == wanted) return entry.path().string();
  }
  return {};
}

// pxlib reports through a handler: the last message is kept for the error raised.
void KeepMessage(pxdoc_t*, int, const char* msg, void* data) {
  if (data != nullptr && msg != nullptr) *static_cast<std::string*>(data) = msg;
}

// pxlib is started once for the program.
void Boot() {
  static const bool booted = (PX_boot(), true);
  (void)booted;
}

// An open pxlib document, closed and freed on every way out.
class PxDocument {
 public:
  PxDocument() : doc_((Boot(), PX_new3(KeepMessage, nullptr, nullptr, nullptr, &message_))) {}
  ~PxDocument() {
    if (doc_ == nullptr) return;
    if (opened_) PX_close(doc_);
    PX_delete(doc_);
  }
  PxDocument(const PxDocument&) = delete;
  PxDocument& operator=(const PxDocument&) = delete;

  bool Open(const std::string& path) {
    opened_ = doc_ != nullptr && PX_open_file(doc_, path.c_str()) >= 0;
    return opened_;
  }
  pxdoc_t* get() const { return doc_; }
  const std::string& Message() const { return message_; }
  void Free(void* p) const {
    if (p != nullptr) doc_->free(doc_, p);
  }

 private:
  std::string message_;
  pxdoc_t* doc_;
  bool opened_ = false;
};

// Paradox writes a blank number, date, time, timestamp or logical value as a field of
// zero bytes; no value it stores looks like that (the sign bit of the integer types is
// flipped, a logical value is 0x80 or 0x81, a BCD number carries its sign and precision
// in its first byte). The blank is decided from these bytes before pxlib is asked:
// pxlib's long reader tests its 4-byte copy as an 8-byte long on 64-bit systems and so
// never finds a blank long integer, autoincrement, date or time.
bool IsBlankValue(TFieldType type, const char* data, int length) {
  switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftAutoInc:
    case ftDate:
    case ftTime:
    case ftFloat:
    case ftCurrency:
    case ftDateTime:
    case ftBCD:
    case ftBoolean:
      return std::all_of(data, data + length, [](char b) { return b == 0; });
    default: return false;
  }
}

// A BCD number of a Paradox table (17 bytes): byte 0 holds the sign (bit 7 set for a
// positive number) and the count of decimals (bits 0 to 5, at most 32); the
// other 16 bytes hold 32 decimal digits, high nibble first, each digit d of a negative
// number stored as 15 - d. The decimals count is read from the value itself, not the
// field's declaration, and the value is decoded here: pxlib's reader wants the
// declared count and keeps memory of every call. Nothing for a value that breaks the
// form.
std::optional<double> DecodeBcd(const char* data, int length) {
  if (length != 17) return std::nullopt;
  const auto head = static_cast<unsigned char>(data[0]);
  const bool negative = (head & 0x80) == 0;
  const int decimals = head & 0x3F;
  if (decimals > 32) return std::nullopt;
  std::string text = negative ? "-0" : "0";
  for (int i = 0; i < 32; ++i) {
    const auto byte = static_cast<unsigned char>(data[1 + i / 2]);
    int digit = i % 2 == 0 ? byte >> 4 : byte & 0x0F;
    if (negative) digit = 15 - digit;
    if (digit > 9) return std::nullopt;
    if (i == 32 - decimals) text += '.';
    text += static_cast<char>('0' + digit);
  }
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

// Decodes the field value at data (column c) into its value slot `value`, or into `blob`
// for bytes and blob fields (from the blob file's contents mb). False when the value is
// null; a blob that cannot be read leaves the reason in error.
bool DecodeValue(const PxDocument& px, const std::string& mb, const TParadoxTable::Column& c, char* data,
                 std::uint8_t* value, std::string& blob, std::string& error) {
  pxdoc_t* doc = px.get();
  switch (c.type) {
    case ftString: {
      char* text = nullptr;
      bool present = false;
      if (PX_get_data_alpha(doc, data, c.pxLength, &text) > 0 && text != nullptr) {
        const std::size_t n = std::min<std::size_t>(std::strlen(text), static_cast<std::size_t>(c.size));
        std::memcpy(value, text, n);
        present = true;
      }
      px.Free(text);
      return present;
    }
    case ftSmallint: {
      short v = 0;
      if (PX_get_data_short(doc, data, c.pxLength, &v) <= 0) return false;
      const std::int32_t wide = v;
      std::memcpy(value, &wide, 4);
      return true;
    }
    case ftInteger:
    case ftAutoInc:
    case ftDate:
    case ftTime: {
      long v = 0;
      if (PX_get_data_long(doc, data, c.pxLength, &v) <= 0) return false;
      const bool valid = c.type == ftDate   ? v >= 1 && v <= MaxTimeStampDate
                         : c.type == ftTime ? v >= 0 && v < MSecsPerDay
                                            : true;
      if (!valid) return false;
      const auto narrow = static_cast<std::int32_t>(v);
      std::memcpy(value, &narrow, 4);
      return true;
    }
    case ftFloat:
    case ftCurrency:
    case ftDateTime: {
      double v = 0;
      if (PX_get_data_double(doc, data, c.pxLength, &v) <= 0) return false;
      if (c.type == ftDateTime &&
          !(v >= MSecsPerDay && v < (static_cast<double>(MaxTimeStampDate) + 1) * MSecsPerDay)) {
        return false;
      }
      std::memcpy(value, &v, 8);
      return true;
    }
    case ftBCD: {
      const std::optional<double> v = DecodeBcd(data, c.pxLength);
      if (!v) {
        error = "its BCD value is damaged";
        return false;
      }
      std::memcpy(value, &*v, 8);
      return true;
    }
    case ftBoolean: {
      char v = 0;
      if (PX_get_data_byte(doc, data, c.pxLength, &v) <= 0) return false;
      const std::int16_t flag = v != 0 ? 1 : 0;
      std::memcpy(value, &flag, 2);
      return true;
    }
    case ftBytes: {
      char* bytes = nullptr;
      bool present = false;
      if (PX_get_data_bytes(doc, data, c.pxLength, &bytes) > 0 && bytes != nullptr) {
        blob.assign(bytes, static_cast<std::size_t>(c.pxLength));
        present = true;
      }
      px.Free(bytes);
      return present;
    }
    default: {  // memo, binary, formatted memo, OLE and graphic blobs
      auto read = ReadParadoxBlob(mb, std::string_view(data, static_cast<std::size_t>(c.pxLength)),
                                  c.type == ftGraphic, error);
      if (!error.empty() || !read || read->empty()) return false;
      blob = std::move(*read);
      return true;
    }
  }
}

std::string ReadHead(const std::string& path, std::uint64_t& fileSize) {
  std::error_code ec;
  fileSize = fs::file_size(path, ec);
  if (ec) return {};
  std::ifstream in(path, std::ios::binary);
  std::string bytes(static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, 0x800)), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

}  // namespace

TParadoxTable::~TParadoxTable() {
  Destroying();
  try {
    Close();
  } catch (...) {
    Application().HandleException(this);
  }
}

void TParadoxTable::SetTableName(const std::string& path) {
  CheckInactive();
  tableName_ = path;
}

// ---- reading the file --------------------------------------------------------------

void TParadoxTable::InternalInitFieldDefs() {
  if (columns_.empty()) ReadTable();
  FieldDefs().Clear();
  for (const Column& c : columns_) FieldDefs().Add(c.name, c.type, c.type == ftString || IsBlobType(c.type) ? c.size : 0);
}

void TParadoxTable::ReadTable() {
  const std::string prefix = "Cannot open Paradox table " + tableName_ + ": ";
  columns_.clear();
  rows_.clear();
  std::uint64_t fileSize = 0;
  const std::string head = ReadHead(tableName_, fileSize);
  if (head.empty()) DatabaseError(prefix + "the file cannot be read", this);
  TParadoxHeader header;
  const std::string reason = CheckParadoxHeader(head, fileSize, header);
  if (!reason.empty()) DatabaseError(prefix + reason, this);
  {
    std::ifstream in(tableName_, std::ios::binary);
    const std::string blocks = CheckParadoxBlocks(header, fileSize, [&in](std::uint64_t at, char* out, std::size_t n) {
      in.clear();
      in.seekg(static_cast<std::streamoff>(at));
      in.read(out, static_cast<std::streamsize>(n));
      return static_cast<std::size_t>(in.gcount()) == n;
    });
    if (!blocks.empty()) DatabaseError(prefix + blocks, this);
  }

  PxDocument px;
  if (!px.Open(tableName_)) DatabaseError(prefix + (px.Message().empty() ? "not a Paradox table" : px.Message()), this);
  pxdoc_t* doc = px.get();
  const int fieldCount = PX_get_num_fields(doc);
  pxfield_t* fields = PX_get_fields(doc);
  if (fieldCount != header.FieldCount || fields == nullptr) DatabaseError(prefix + "the field list is damaged", this);
  int lengths = 0;
  for (int i = 0; i < fieldCount; ++i) {
    if (fields[i].px_flen <= 0 || fields[i].px_fname == nullptr) DatabaseError(prefix + "the field list is damaged", this);
    lengths += fields[i].px_flen;
  }
  if (lengths != PX_get_recordsize(doc) || lengths != header.RecordSize) {
    DatabaseError(prefix + "the field sizes do not add up to the record size", this);
  }
  const std::string blobFile = Sibling(tableName_, ".MB");
  std::string mb;
  if (!blobFile.empty()) {
    std::ifstream in(blobFile, std::ios::binary);
    mb.assign(std::istreambuf_iterator<char>(in), {});
    if (!in && !in.eof()) DatabaseError(prefix + "its blob file cannot be read", this);
  }

  std::uint32_t at = 0;
  for (int i = 0; i < fieldCount; ++i) {
    Column c;
    c.name = fields[i].px_fname;
    c.pxType = static_cast<unsigned char>(fields[i].px_ftype);
    c.pxLength = fields[i].px_flen;
    c.type = FieldTypeOf(c.pxType);
    if (c.type == ftUnknown) DatabaseError(prefix + "field " + c.name + " has an unknown type", this);
    c.size = c.type == ftString ? c.pxLength : (IsBlobType(c.type) ? std::max(0, c.pxLength - 10) : 0);
    c.offset = at;
    c.width = ValueSlotWidth(c.type, c.size);
    at += 1 + c.width;
    columns_.push_back(c);
  }
  SetRecordSize(at);
  keyFieldCount_ = header.FileType == 0 ? header.KeyFieldCount : 0;

  std::vector<char> record(static_cast<std::size_t>(header.RecordSize));
  const int count = PX_get_num_records(doc);
  for (int r = 0; r < count; ++r) {
    if (PX_get_record(doc, r, record.data()) == nullptr) {
      DatabaseError(prefix + "record " + std::to_string(r + 1) + " cannot be read", this);
    }
    Row row;
    row.image.assign(RecordSize(), 0);
    char* data = record.data();
    for (std::size_t f = 0; f < columns_.size(); ++f) {
      const Column& c = columns_[f];
      std::uint8_t* slot = row.image.data() + c.offset;
      std::string blob;
      std::string error;
      // A blank value is never handed to pxlib's readers (see IsBlankValue).
      const bool present = !IsBlankValue(c.type, data, c.pxLength) && DecodeValue(px, mb, c, data, slot + 1, blob, error);
      if (!error.empty()) {
        DatabaseError(prefix + "field " + c.name + " of record " + std::to_string(r + 1) + ": " + error, this);
      }
      if (present && IsBlobType(c.type)) row.blobs[static_cast<int>(f) + 1] = std::move(blob);
      slot[0] = present ? 1 : 0;
      data += c.pxLength;
    }
    rows_.push_back(std::move(row));
  }
}

void TParadoxTable::UpdateIndexDefs() {
  indexDefs_.Clear();
  indexWarnings_.clear();
  if (columns_.empty()) return;
  if (keyFieldCount_ > 0) {
    std::string keys;
    for (int i = 0; i < keyFieldCount_; ++i) keys += (i > 0 ? ";" : "") + columns_[static_cast<std::size_t>(i)].name;
    indexDefs_.Add("", keys, TIndexOptions{ixPrimary, ixUnique});
  }
  // Secondary index files: "<table>.Xnn" (nn the field's number in hex) holds a
  // single-field index named after its field; composite "<table>.XGn" ones are not read.
  const fs::path path(tableName_);
  const std::string stem = Upper(path.stem().string());
  std::error_code ec;
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = Upper(entry.path().filename().string());
    if (name.size() == stem.size() + 4 && name.compare(0, stem.size(), stem) == 0 && name[stem.size()] == '.' &&
        name[stem.size() + 1] == 'X') {
      files.push_back(entry.path().string());
    }
  }
  std::sort(files.begin(), files.end());
  for (const std::string& file : files) {
    const std::string ext = Upper(fs::path(file).extension().string());
    char* end = nullptr;
    const long number = std::strtol(ext.c_str() + 2, &end, 16);
    const bool single = ext[2] != 'G' && end != nullptr && *end == '\0' && number >= 1 &&
                        number <= static_cast<long>(columns_.size());
    bool read = false;
    if (single) {
      std::uint64_t size = 0;
      const std::string head = ReadHead(file, size);
      PxDocument px;
      // The index file is itself a table of the same layout; its header is checked
      // first like the table's (index file types are 3 to 8).
      read = head.size() > 4 && static_cast<unsigned char>(head[4]) >= 3 && px.Open(file);
    }
    const std::string fieldName = single ? columns_[static_cast<std::size_t>(number - 1)].name : std::string();
    if (read && indexDefs_.IndexOf(fieldName) < 0) {
      indexDefs_.Add(fieldName, fieldName, TIndexOptions{});
    } else {
      indexWarnings_.push_back("Warning - index file " + fs::path(file).filename().string() + " could not be read");
    }
  }
}

std::vector<std::string> TParadoxTable::IndexNames() const {
  std::vector<std::string> names;
  for (int i = 0; i < indexDefs_.Count(); ++i) names.push_back(indexDefs_[i].Name());
  return names;
}

// ---- opening and buffers -------------------------------------------------------------

void TParadoxTable::CreateTableFields() {
  for (int i = 0; i < FieldDefs().Count(); ++i) {
    const TFieldDef& def = FieldDefs()[i];
    TField* field = nullptr;
    switch (def.DataType()) {
      case ftSmallint: field = new TParadoxIntegerField(this, ftSmallint); break;
      case ftBCD: field = new TParadoxFloatField(this, ftBCD); break;
      case ftBytes:
      case ftParadoxOle: field = new TParadoxBlobField(this, def.DataType()); break;
      default: def.CreateField(this, this); continue;
    }
    field->SetFieldName(def.Name());
    field->SetDataSet(this);
  }
}

void TParadoxTable::InternalOpen() {
  columns_.clear();
  try {
    InternalInitFieldDefs();
    UpdateIndexDefs();
    if (DefaultFields()) CreateTableFields();
    BindFields(true);
  } catch (...) {
    if (DefaultFields()) DestroyFields();
    columns_.clear();
    rows_.clear();
    throw;
  }
  LayOutBuffers();
  cursor_ = -1;
  open_ = true;
}

void TParadoxTable::InternalClose() {
  BindFields(false);
  if (DefaultFields()) DestroyFields();
  columns_.clear();
  rows_.clear();
  open_ = false;
}

TGetResult TParadoxTable::GetRecord(TRecordBuffer buffer, TGetMode mode, bool) {
  const int n = static_cast<int>(rows_.size());
  switch (mode) {
    case gmCurrent:
      if (cursor_ < 0 || cursor_ >= n) return grError;
      break;
    case gmNext:
      if (++cursor_ >= n) {
        cursor_ = n;
        return grEOF;
      }
      break;
    case gmPrior:
      if (--cursor_ < 0) {
        cursor_ = -1;
        return grBOF;
      }
      break;
  }
  std::memcpy(buffer, rows_[static_cast<std::size_t>(cursor_)].image.data(), RecordSize());
  SetRecordTag(buffer, cursor_);
  SetBookmarkFlag(buffer, bfCurrent);
  GetCalcFields(buffer);
  return grOK;
}

bool TParadoxTable::GetCurrentRecord(TRecordBuffer buffer) {
  if (IsEmpty() || State() != dsBrowse) return false;
  std::memcpy(buffer, ActiveBuffer(), RecordSize());
  return true;
}

void TParadoxTable::InternalSetToRecord(TRecordBuffer buffer) { cursor_ = RecordTag(buffer); }

void TParadoxTable::InternalGotoBookmark(TBookmark bookmark) {
  const std::int32_t no = BookmarkTag(bookmark);
  if (no < 0 || no >= static_cast<int>(rows_.size())) DatabaseError(SRecordNotFound, this);
  cursor_ = no;
}

bool TParadoxTable::BookmarkValid(TBookmark bookmark) {
  if (bookmark == nullptr) return false;
  const std::int32_t no = BookmarkTag(bookmark);
  return no >= 0 && no < static_cast<int>(rows_.size());
}

int TParadoxTable::GetRecNo() {
  CheckActive();
  if (IsEmpty()) return 0;
  return RecordTag(ActiveBuffer()) + 1;
}

void TParadoxTable::SetRecNo(int recNo) { MoveBy(recNo - GetRecNo()); }

int TParadoxTable::GetRecordCount() {
  CheckActive();
  return static_cast<int>(rows_.size());
}

// ---- field data --------------------------------------------------------------------

TRecordBuffer TParadoxTable::StateBuffer() {
  switch (State()) {
    case dsBrowse: return IsEmpty() ? nullptr : ActiveBuffer();
    case dsCalcFields: return CalcBuffer();
    default: return nullptr;
  }
}

void TParadoxTable::ColumnSlot(int fieldNo, std::uint32_t& offset, std::uint32_t& width) const {
  const Column& c = columns_[static_cast<std::size_t>(fieldNo - 1)];
  offset = c.offset;
  width = c.width;
}

void TParadoxTable::SetFieldData(TField* field, const void* buffer) {
  // Only calculated fields take values, while they are computed.
  if (State() != dsCalcFields || field->FieldNo() > 0) ReadOnlyError();
  std::uint8_t* at = CalcBuffer() + RecordSize() + field->Offset();
  at[0] = buffer != nullptr ? 1 : 0;
  if (buffer != nullptr) std::memcpy(at + 1, buffer, static_cast<std::size_t>(field->DataSize()));
}

std::unique_ptr<TStream> TParadoxTable::CreateBlobStream(TField* field, TBlobStreamMode mode) {
  if (mode != bmRead) ReadOnlyError();
  auto stream = std::make_unique<TMemoryStream>();
  TRecordBuffer b = StateBuffer();
  if (b != nullptr && field->FieldNo() > 0) {
    const auto& blobs = rows_[static_cast<std::size_t>(RecordTag(b))].blobs;
    auto it = blobs.find(field->FieldNo());
    if (it != blobs.end()) stream->Write(it->second.data(), static_cast<std::int64_t>(it->second.size()));
    stream->Seek(0, soFromBeginning);
  }
  return stream;
}

// ---- a read-only table refuses every change -------------------------------------------

void TParadoxTable::ReadOnlyError() const { DatabaseError(SDataSetReadOnly, this); }
void TParadoxTable::InternalPost() { ReadOnlyError(); }
void TParadoxTable::InternalDelete() { ReadOnlyError(); }
void TParadoxTable::InternalAddRecord(TRecordBuffer, bool) { ReadOnlyError(); }
void TParadoxTable::InternalInitRecord(TRecordBuffer buffer) { std::memset(buffer, 0, RecordSize()); }
