// The engine library's frame: handle list, handle check, guard, ordinal table and the
// bodies of the exports.
//
// Every export's C entry point is generated from the export list: it runs the C++ body
// dll_src::<name> inside the guard. Every body runs the handle check first; then, before
// it changes anything, it checks the open table it reads, the caller's pointers and its
// field or index numbers, so a bad call fails with a clear text and changes nothing
// (only DLL_GetFieldParams empties its text buffer before its checks, as callers expect).
#include "engine/dll_src.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "engine/EngineMessages.h"
#include "engine/FileOps.h"
#include "engine/Rebuild.h"

namespace {

// Exports that report failure through their result (a negative status) answer -1 when
// the guard stops them; every other export answers 0.
constexpr bool ReportsFailureByStatus(int ordinal) {
  return ordinal == SV_ORD_DLL_OpenTable || ordinal == SV_ORD_DLL_RebuildTable ||
         ordinal == SV_ORD_DLL_TableUtils;
}

// Picks what an export returns when its body fails. A 32-bit result is -1 or 0 depending on the
// ordinal; other result types get their zero value, so after a failure DLL_BOF answers 0 and
// DLL_FieldInfo answers the zero character.
template <typename R>
constexpr R FailValue(int ordinal) {
  if constexpr (std::is_same_v<R, std::int32_t>) {
    return ReportsFailureByStatus(ordinal) ? -1 : 0;
  } else {
    return R{};
  }
}

// Runs one export body under the guard. It is noexcept because its callers are C entry points: an
// exception that still got out would end the process instead of unwinding into foreign frames.
template <typename R, typename Body>
R RunExport(int ordinal, Body&& body) noexcept {
  if constexpr (std::is_void_v<R>) {
    GuardedCall(body);
  } else {
    return GuardedCall<R>(FailValue<R>(ordinal), body);
  }
}

// The caller's pointer argument, refused when missing.
template <typename T>
T& Required(T* pointer, const char* what) {
  // Only a null pointer is caught here. The size of the buffer behind it stays the caller's
  // responsibility, and `what` is the argument's name for the failure text.
  if (pointer == nullptr) throw EUserAccessError(EngineText::MissingArgument(what));
  return *pointer;
}

// The engine pointer is dereferenced without a test because Check has already refused a record
// whose engine is gone.
TSVSndvlDB& EngineOf(std::int32_t h) { return *HandleList().Check(h).Engine; }

// The table object, which must have a table open (a table-object failure otherwise).
TSVSndvlDB& RequireOpen(TSVSndvlDB& engine) {
  if (!engine.IsOpen()) [[unlikely]] engine.RaiseNotOpen();
  return engine;
}

// The usual first step of a body: handle check first, then the open check. Bodies that must also
// work on a closed table, such as DLL_CheckOpen and DLL_CloseTable, use EngineOf instead.
TSVSndvlDB& OpenEngineOf(std::int32_t h) { return RequireOpen(EngineOf(h)); }

// Valid numbers run from 0 to FieldCount - 1: with three fields, 2 passes while 3 and -1 are
// refused.
void CheckFieldNumber(const TSVSndvlDB& engine, std::int32_t field) {
  if (field < 0 || field >= engine.Descriptors().FieldCount()) throw EUserAccessError(EngineText::kInvalidField);
}

void CheckIndexNumber(const TSVSndvlDB& engine, std::int32_t index) {
  if (index < 0 || index >= engine.Descriptors().IndexCount()) throw EUserAccessError(EngineText::kInvalidIndex);
}

// The current index number, which an open table always has.
int CurrentIndexOf(TSVSndvlDB& engine) {
  // The number comes from the table object's own position, not from the caller, so a bad one is
  // raised through the engine rather than as an EUserAccessError.
  const int index = engine.Position().Index;
  if (index < 0 || index >= engine.Descriptors().IndexCount()) engine.RaiseError(EngineText::kNoCurrentIndex);
  return index;
}

// The name of the k-th key field of an index. The field number comes from the
// definition file, so it is checked before it is used.
std::string_view KeyFieldName(TSVSndvlDB& engine, int index, int k) {
  // k is not checked here; callers must keep it below IndexKeyFieldCount(index). The result is a
  // view that does not own its text, and both callers copy it out within the same call.
  const int field = engine.Descriptors().IndexKeyField(index, k);
  if (field < 0 || field >= engine.Descriptors().FieldCount()) {
    engine.RaiseError(EngineText::NotAFieldNumber(field));
  }
  return engine.Descriptors().FieldDef(field).Name.View();
}

// A table is closed (its files written) only by the process that opened it: a forked
// child holds a copy of its parent's handle records, and closing that copy would write
// the parent's free chain and headers under the parent's feet.
bool OpenedByThisProcess(const THandleRecord& record) { return record.OpenerPid == getpid(); }

// The caller's key value array, copied: the elements the current index's key fields use
// (at most high + 1 of them). Missing only matters when an element would be read.
std::vector<ShortString255> KeyValues(TSVSndvlDB& engine, const sv_shortstr* values,
                                      std::int32_t high) {
  // The sum is made in 64 bits so that the largest 32-bit high cannot overflow. With high = 4 on
  // an index of two key fields, wanted is 5, usable is 2 and two values are copied; with high = -1
  // nothing is wanted.
  const std::int64_t wanted = std::int64_t{high} + 1;
  const std::int64_t usable = engine.Descriptors().IndexKeyFieldCount(CurrentIndexOf(engine));
  const std::int64_t count = std::min(wanted, usable);
  std::vector<ShortString255> copy;
  // This return stands before the null test, so a caller that passes no keys may also pass a null
  // array.
  if (count <= 0) return copy;
  if (values == nullptr) throw EUserAccessError(EngineText::MissingArgument("key values"));
  for (std::int64_t i = 0; i < count; ++i) copy.push_back(FromCaller(values[i]));
  return copy;
}

// The caller's list of field numbers, each checked against the table.
std::vector<std::int32_t> FieldNumbers(const TSVSndvlDB& engine, const sv_int_list& list) {
  if (list.count < 0 || (list.count > 0 && list.items == nullptr)) {
    throw EUserAccessError(EngineText::MissingArgument("field numbers"));
  }
  // A null list with count 0 gets this far and gives an empty vector. The copy is what gets
  // checked and handed on, so the caller's array is not read again afterwards.
  std::vector<std::int32_t> numbers(list.items, list.items + list.count);
  for (std::int32_t field : numbers) CheckFieldNumber(engine, field);
  return numbers;
}

// The size is cast to int before the subtraction, so an empty vector gives -1 rather than a huge
// unsigned number; two values give 1.
int HighOf(const std::vector<ShortString255>& values) { return static_cast<int>(values.size()) - 1; }

}  // namespace

// ---------------------------------------------------------------------------------------
// Handle list

THandleList::THandleList() {
  // The full capacity is reserved before base_ is taken. Check reads through base_ without the
  // lock, so the array must never move, and Connect refuses to grow the list past this size.
  records_.reserve(kMaxRecords);
  base_ = records_.data();
  // Handle 0 is a placeholder that Check refuses, so the first Connect answers 1 and a zero handle
  // is never valid.
  auto record = std::make_unique<THandleRecord>();
  record->ClientValue = -1;
  record->Name.AssignCut("nil");
  record->Engine = std::make_unique<TSVSndvlDB>();
  Append(std::move(record));
}

// The pointer is written first and the count published afterwards with release order. Check loads
// the count with acquire order, so a number below it always finds a finished slot; the other order
// could expose an empty one. After construction, the caller must hold the mutex.
void THandleList::Append(std::unique_ptr<THandleRecord> record) {
  records_.push_back(std::move(record));
  count_.store(records_.size(), std::memory_order_release);
}

THandleList::~THandleList() {
  for (auto& record : records_) {
    // A disconnected record has no engine left to close, and a table opened by another process is
    // left to that process.
    if (!record->Engine || !OpenedByThisProcess(*record)) continue;
    // Each close has its own try block, so one failing table does not keep the later ones from
    // being closed, and no exception leaves the destructor, which would end the process.
    try {
      if (record->Engine->IsOpen()) record->Engine->Close();
    } catch (...) {
      // The process is going away; a table that cannot be closed stays as it is.
    }
  }
}

// Each handle is the position of a newly appended record: with only the placeholder present the
// list grows to two and the answer is 1. Records are never removed, so a disconnected number is
// not given out again and counts toward the limit.
std::int32_t THandleList::Connect(std::int32_t client) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Besides limiting the handles, this test protects base_: one more push_back past the reserved
  // capacity would move the array under threads that are inside Check.
  if (records_.size() >= kMaxRecords) throw EUserAccessError(EngineText::kNoHandleLeft);
  auto record = std::make_unique<THandleRecord>();
  record->ClientValue = client;
  record->Name.AssignCut("nil");
  record->Engine = std::make_unique<TSVSndvlDB>();
  Append(std::move(record));
  return static_cast<std::int32_t>(records_.size() - 1);
}

namespace {

// The failures of the handle check, out of its way: every export runs the check.
[[noreturn, gnu::cold, gnu::noinline]] void RaiseInvalidHandle() {
  throw EUserAccessError(EngineText::kInvalidHandle);
}

// The exception ends in the guard of the call made from inside the callback, so the outer call on
// the handle does not see it. The note left in the view is made before the throw for that reason
// of order: nothing after the throw would run.
[[noreturn, gnu::cold, gnu::noinline]] void RaiseFilterReentry(TSVSndvlDB& engine) {
  engine.View().NoteFilterReentry();
  throw EUserAccessError(EngineText::kFilterReentry);
}

}  // namespace

// Turns a handle into its record without taking the mutex, since every export with a handle passes
// through here. The returned reference stays valid because records are neither moved nor freed
// while the list lives.
THandleRecord& THandleList::Check(std::int32_t h) {
  // Only the low 16 bits count, so 0x10003 is treated as 3 and -1 becomes 65535. The cast to
  // unsigned makes the result non-negative before it is compared with the count.
  const std::size_t number = static_cast<std::uint32_t>(h) & 0xFFFFu;
  if (number == 0 || number >= count_.load(std::memory_order_acquire)) [[unlikely]] {
    RaiseInvalidHandle();
  }
  THandleRecord& record = *base_[number];
  TSVSndvlDB* engine = record.Engine.get();
  // DLL_Disconnect leaves this pointer null, so any later use of the handle, a second disconnect
  // included, is refused. The test must precede the View call below, which goes through the
  // pointer.
  if (engine == nullptr) [[unlikely]] RaiseInvalidHandle();
  // A filter callback runs inside a call on its handle, whose table object is mid-move.
  if (engine->View().InFilterCallback()) [[unlikely]] RaiseFilterReentry(*engine);
  return record;
}

// The text is the record count followed directly by one entry per record. With only the
// placeholder it reads "10/-1 nil :", which is count 1, then number 0, client value -1 and the
// name. The mutex keeps Connect from appending during the walk.
std::string THandleList::Stats() const {
  constexpr std::size_t kLimit = ShortString255::Capacity;
  std::lock_guard<std::mutex> lock(mutex_);
  std::string text = std::to_string(records_.size());
  // Once the text is full, further entries would be cut away again.
  for (std::size_t n = 0; n < records_.size() && text.size() < kLimit; ++n) {
    const THandleRecord& record = *records_[n];
    text += std::to_string(n);
    text += '/';
    text += std::to_string(record.ClientValue);
    text += ' ';
    text += record.Name.View();
    text += " :";
    if (text.size() > kLimit) text.resize(kLimit);
  }
  if (text.size() > kLimit) text.resize(kLimit);
  return text;
}

// Counts records, not live connections: the placeholder and the disconnected handles are included.
std::size_t THandleList::Count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return records_.size();
}

THandleList& HandleList() {
  // A function-local static is built on first use and only once, even with several threads, so
  // static initialisers elsewhere can ask for the list without depending on initialisation order.
  static THandleList list;
  return list;
}

namespace {
// The list exists, with handle 0 taken, as soon as the library is loaded.
[[maybe_unused]] const bool kHandleListMadeAtLoad = (HandleList(), true);
}  // namespace

// ---------------------------------------------------------------------------------------
// Text helpers

std::string CursorStatusLine(const TSVCursorStatus& s) {
  std::string line = EngineText::CursorStatusLine(s.CurrentRecord, s.FileRecords,
                                                  s.IndexCursorRecord, s.CurrentIndex, s.Bof,
                                                  s.RangeFirst, s.Eof, s.RangeLast, s.Filtered);
  if (line.size() > ShortString255::Capacity) line.resize(ShortString255::Capacity);
  return line;
}

// City and Zip give "City;Zip". Whether a semicolon is added depends on the text so far, not on
// the position, so an empty first name followed by Zip gives just "Zip".
std::string JoinIndexFieldNames(const std::vector<std::string_view>& names) {
  constexpr std::size_t kHeld = ShortString255::Capacity - 1;
  std::string joined;
  for (std::string_view name : names) {
    if (!joined.empty()) {
      joined += ';';
      // Holding the text one below the capacity keeps room for at least one character of the next
      // name, even if the semicolon itself is cut away.
      if (joined.size() > kHeld) joined.resize(kHeld);
      joined += name;
    } else {
      joined = std::string(name);
    }
    if (joined.size() > ShortString255::Capacity) joined.resize(ShortString255::Capacity);
  }
  return joined;
}

// Returns the text of one attribute and sets `present` to exactly 1 or 0, whatever nonzero value
// the stored 32-bit flag holds. The separate flag matters because an absent attribute and an empty
// text look the same in the result.
std::string FieldParamText(const TSVFieldDef& field, std::int32_t param, std::uint8_t& present) {
  switch (param) {
    case 0:  // required: the present flag alone decides, the required byte is not read
      present = field.RequiredPresent != 0 ? 1 : 0;
      return present ? "true" : "";
    case 1:
      present = field.DefaultPresent != 0 ? 1 : 0;
      return present ? field.Default.Str() : "";
    case 2:
      present = field.MinPresent != 0 ? 1 : 0;
      return present ? field.Min.Str() : "";
    case 3:
      present = field.MaxPresent != 0 ? 1 : 0;
      return present ? field.Max.Str() : "";
    // An unknown parameter number is not a failure: it is answered like an attribute the field
    // does not have.
    default:
      present = 0;
      return {};
  }
}

// Copies the caller's text so that later work does not depend on the caller's memory. The length
// is held to the size of the text array, so an oversized length cannot lead to a read past it.
ShortString255 FromCaller(const sv_shortstr& text) {
  const std::size_t length = std::min<std::size_t>(text.len, sizeof text.text);
  ShortString255 copy;
  copy.AssignCut(std::string_view(text.text, length));
  return copy;
}

// Writes at most maxLength characters and no closing zero; the length alone marks the end. A
// 14-character text with maxLength 10 is cut to 10, and a negative maxLength counts as 0.
void ToCaller(sv_shortstr& out, std::string_view text, std::int32_t maxLength) {
  const auto limit = static_cast<std::size_t>(
      std::clamp<std::int32_t>(maxLength, 0, static_cast<std::int32_t>(sizeof out.text)));
  const std::size_t length = std::min(text.size(), limit);
  // An empty view may carry a null data pointer, so nothing is copied for length 0. memmove also
  // allows the source to lie inside the output buffer.
  if (length > 0) std::memmove(out.text, text.data(), length);
  out.len = static_cast<std::uint8_t>(length);
}

// ---------------------------------------------------------------------------------------
// Guard

void RecordCurrentFailure() noexcept {
  // Must be called from inside a catch handler: the bare throw raises the exception being handled
  // again, and with none active it would end the process. Handlers are tried from top to bottom,
  // so the specific kinds must stay above std::exception.
  try {
    throw;
  } catch (const EUserAccessError& e) {
    RecordCallFailure(TCallFailureKind::UserAccess, e.Message());
  } catch (const ESndvlDBError& e) {
    RecordCallFailure(TCallFailureKind::Engine, e.Message());
  } catch (const EBlobError& e) {
    RecordCallFailure(TCallFailureKind::Blob, e.Message());
  } catch (const std::exception& e) {
    RecordCallFailure(TCallFailureKind::RunTime, e.what());
  } catch (...) {
    RecordCallFailure(TCallFailureKind::Unknown, EngineText::kUnknownFailure);
  }
}

// ---------------------------------------------------------------------------------------
// Export bodies

namespace dll_src {

std::int32_t DLL_Connect(std::int32_t client) { return HandleList().Connect(client); }

std::int32_t DLL_Disconnect(std::int32_t h) {
  THandleRecord& record = HandleList().Check(h);
  record.ClientValue = -1;
  // The handle is disconnected from here on, even when the close below fails.
  const bool mayClose = OpenedByThisProcess(record);
  // Moving the pointer out leaves the record's Engine null, which is what Check tests. The local
  // owner destroys the table object on return, also when Close throws.
  std::unique_ptr<TSVSndvlDB> engine = std::move(record.Engine);
  if (mayClose && engine->IsOpen()) engine->Close();
  return 0;
}

std::int32_t DLL_OpenTable(std::int32_t h, const sv_shortstr* path, std::int32_t mode) {
  THandleRecord& record = HandleList().Check(h);
  const ShortString255 copy = FromCaller(Required(path, "path"));
  // The name is stored before the open is tried, so ShowStats shows the last path asked for, even
  // if the open fails or a table was already open.
  record.Name = copy;
  TSVSndvlDB& engine = *record.Engine;
  // A handle with an open table keeps it and answers 0, even for a different path; the caller has
  // to close the first table before opening another.
  if (engine.IsOpen()) return 0;
  const std::int32_t status = engine.Open(copy, mode);
  // The process id is recorded only for a positive status. DLL_Disconnect and the list's
  // destructor compare it before they close the table.
  if (status > 0) record.OpenerPid = getpid();
  return status;
}

std::int32_t DLL_CloseTable(std::int32_t h) {
  TSVSndvlDB& engine = EngineOf(h);
  if (engine.IsOpen()) engine.Close();
  return 0;
}

void DLL_MoveFromDB(std::int32_t h, std::uint8_t* buffer) {
  TSVSndvlDB& engine = OpenEngineOf(h);
  std::uint8_t& out = Required(buffer, "record buffer");
  // Copies the whole record image, so the caller's buffer must hold at least the number of bytes
  // DLL_RecordSize reports.
  std::memcpy(&out, engine.CurrentRecordBuffer(), static_cast<std::size_t>(engine.RecordSize()));
}

void DLL_MoveToDB(std::int32_t h, const std::uint8_t* buffer) {
  TSVSndvlDB& engine = OpenEngineOf(h);
  const std::uint8_t& in = Required(buffer, "record buffer");
  // This replaces only the current record image in memory and reads a full RecordSize bytes from
  // the caller; posting is a separate call.
  std::memcpy(engine.CurrentRecordBuffer(), &in, static_cast<std::size_t>(engine.RecordSize()));
}

std::int32_t DLL_MoveTo(std::int32_t h, std::int32_t position) {
  return OpenEngineOf(h).MoveTo(position);
}

std::int32_t DLL_CurrentRecordPosition(std::int32_t h) {
  return OpenEngineOf(h).Position().PositionInRange();
}

std::int32_t DLL_RecordSize(std::int32_t h) { return OpenEngineOf(h).RecordSize(); }

std::int32_t DLL_FieldCount(std::int32_t h) { return OpenEngineOf(h).Descriptors().FieldCount(); }

void DLL_FieldName(sv_shortstr* name, std::int32_t h, std::int32_t field) {
  TSVSndvlDB& engine = OpenEngineOf(h);
  sv_shortstr& out = Required(name, "name buffer");
  CheckFieldNumber(engine, field);
  ToCaller(out, engine.Descriptors().FieldDef(field).Name.View());
}

char DLL_FieldInfo(std::int32_t h, std::int32_t field, std::int32_t* offset, std::int32_t* size,
                   char* letter) {
  TSVSndvlDB& engine = OpenEngineOf(h);
  std::int32_t& offsetOut = Required(offset, "offset");
  std::int32_t& sizeOut = Required(size, "size");
  char& letterOut = Required(letter, "type letter");
  CheckFieldNumber(engine, field);
  const TSVFieldDef& def = engine.Descriptors().FieldDef(field);
  // The three outputs are written only after every check has passed. For a field defined through
  // AddField, Size is 0 unless the type is S, so the width of other types has to come from their
  // letter.
  offsetOut = def.Offset;
  sizeOut = def.Size;
  letterOut = def.FieldType;
  return def.FieldType;
}

void DLL_SetFieldToNull(std::int32_t h, std::int32_t field) {
  TSVSndvlDB& engine = OpenEngineOf(h);
  CheckFieldNumber(engine, field);
  // The presence bytes lead the record image, one per field.
  if (field >= engine.RecordSize()) {
    engine.RaiseError(EngineText::NotAFieldNumber(field));
  }
  // Clearing the presence byte is all that is done: for field 2 that is byte 2 of the image. The
  // field's value bytes keep their old content.
  engine.CurrentRecordBuffer()[field] = 0;
}

// In this group OpenEngineOf does the checks and one engine call does the work. Truth values
// become 1 or 0, and 0 is also what the guard answers after a failure, so a caller needs the
// failure record to tell the two apart.
std::uint8_t DLL_BOF(std::int32_t h) { return OpenEngineOf(h).Position().Bof ? 1 : 0; }
std::uint8_t DLL_EOF(std::int32_t h) { return OpenEngineOf(h).Position().Eof ? 1 : 0; }
std::uint8_t DLL_RangeEmpty(std::int32_t h) { return OpenEngineOf(h).Position().Empty() ? 1 : 0; }
std::int32_t DLL_First(std::int32_t h) { return OpenEngineOf(h).First(); }
std::int32_t DLL_Last(std::int32_t h) { return OpenEngineOf(h).Last(); }
std::int32_t DLL_Next(std::int32_t h) { return OpenEngineOf(h).Next(); }
std::int32_t DLL_Prior(std::int32_t h) { return OpenEngineOf(h).Prior(); }
std::int32_t DLL_RangeCount(std::int32_t h) { return OpenEngineOf(h).View().VisibleRangeCount(); }
std::int32_t DLL_TotalRecords(std::int32_t h) { return OpenEngineOf(h).TotalRecords(); }
std::int32_t DLL_PostNewRecord(std::int32_t h) { return OpenEngineOf(h).PostNewRecord(); }
void DLL_PostEditedRecord(std::int32_t h) { OpenEngineOf(h).PostEditedRecord(); }
std::uint8_t DLL_ReadRecord(std::int32_t h) { return OpenEngineOf(h).View().ReRead() ? 1 : 0; }
std::int32_t DLL_DeleteRecord(std::int32_t h) { return OpenEngineOf(h).DeleteRecord(); }
void DLL_EditRecord(std::int32_t h) { OpenEngineOf(h).EditRecord(); }

void DLL_GetIndexName(sv_shortstr* name, std::int32_t h, std::int32_t index) {
  TSVSndvlDB& engine = OpenEngineOf(h);
  sv_shortstr& out = Required(name, "name buffer");
  CheckIndexNumber(engine, index);
  ToCaller(out, engine.Descriptors().IndexName(index));
}

std::int32_t DLL_IndexCount(std::int32_t h) { return OpenEngineOf(h).Descriptors().IndexCount(); }

std::int32_t DLL_IndexFieldCount(std::int32_t h) {
  TSVSndvlDB& engine = OpenEngineOf(h);
  return engine.Descriptors().IndexKeyFieldCount(CurrentIndexOf(engine));
}

void DLL_IndexFieldName(sv_shortstr* name, std::int32_t h, std::int32_t k) {
  TSVSndvlDB& engine = OpenEngineOf(h);
  sv_shortstr& out = Required(name, "name buffer");
  const int index = CurrentIndexOf(engine);
  // k is a position within the key, not a field number: for an index on fields 4 and 1, k = 0
  // gives the name of field 4 and k = 2 is refused.
  if (k < 0 || k >= engine.Descriptors().IndexKeyFieldCount(index)) throw EUserAccessError(EngineText::kInvalidField);
  ToCaller(out, KeyFieldName(engine, index, k));
}

void DLL_CurrentIndexName(sv_shortstr* name, std::int32_t h) {
  TSVSndvlDB& engine = OpenEngineOf(h);
  sv_shortstr& out = Required(name, "name buffer");
  ToCaller(out, engine.Descriptors().IndexName(CurrentIndexOf(engine)));
}

// The comparison is exact, case included, and runs upward, so the lowest index wins among equal
// names. No match gives -1, while a failed call gives 0, which is also a valid index number.
std::int32_t DLL_FindIndexName(std::int32_t h, const sv_shortstr* name) {
  TSVSndvlDB& engine = OpenEngineOf(h);
  const ShortString255 wanted = FromCaller(Required(name, "index name"));
  for (int index = 0; index < engine.Descriptors().IndexCount(); ++index) {
    if (engine.Descriptors().IndexName(index) == wanted.View()) return index;
  }
  return -1;
}

std::int32_t DLL_ChangeIndex(std::int32_t h, std::int32_t index) {
  TSVSndvlDB& engine = OpenEngineOf(h);
  CheckIndexNumber(engine, index);
  return engine.ChangeIndex(index);
}

void DLL_FindNearestRecord(std::int32_t h, const sv_shortstr* keys, std::int32_t high) {
  TSVSndvlDB& engine = OpenEngineOf(h);
  const std::vector<ShortString255> values = KeyValues(engine, keys, high);
  engine.FindNearest(values.data(), HighOf(values));
}

std::uint8_t DLL_FindKeyRecord(std::int32_t h, const sv_shortstr* keys, std::int32_t high) {
  TSVSndvlDB& engine = OpenEngineOf(h);
  const std::vector<ShortString255> values = KeyValues(engine, keys, high);
  return engine.FindKey(values.data(), HighOf(values)) ? 1 : 0;
}

std::int32_t DLL_ApplyRange(std::int32_t h, const sv_shortstr* startKeys, std::int32_t startHigh,
                            const sv_shortstr* endKeys, std::int32_t endHigh) {
  TSVSndvlDB& engine = OpenEngineOf(h);
  // Both ends are copied and checked before the range is applied, so a missing end array leaves
  // the current range alone. The two ends may have different numbers of values.
  const std::vector<ShortString255> start = KeyValues(engine, startKeys, startHigh);
  const std::vector<ShortString255> end = KeyValues(engine, endKeys, endHigh);
  return engine.ApplyRange(start.data(), HighOf(start), end.data(), HighOf(end));
}

std::int32_t DLL_CancelRange(std::int32_t h) { return OpenEngineOf(h).CancelRange(); }
void DLL_EmptyTable(std::int32_t h) { OpenEngineOf(h).EmptyTable(); }
std::int32_t DLL_RebuildTable(std::int32_t h, const sv_shortstr* path,
                              std::int32_t deleteTemporaries, std::int32_t* good,
                              std::int32_t* bad) {
  // Uses EngineOf because no table has to be open on this handle for the call to go ahead.
  TSVSndvlDB& engine = EngineOf(h);
  std::int32_t& goodOut = Required(good, "good count");
  std::int32_t& badOut = Required(bad, "bad count");
  // Both counts are set to -1 before the path is checked, so a call refused for its path does not
  // leave old numbers in the caller's variables.
  goodOut = badOut = -1;
  const ShortString255 copy = FromCaller(Required(path, "path"));
  return TTableRebuild::Run(engine, copy.Str(), deleteTemporaries != 0, goodOut, badOut);
}

void ShowStats(sv_shortstr* buffer) {
  ToCaller(Required(buffer, "text buffer"), HandleList().Stats());
}

void DLL_GetFieldParams(std::int32_t h, std::int32_t field, std::int32_t param,
                        std::uint8_t* present, sv_shortstr* buffer, std::int32_t maxLength) {
  TSVSndvlDB& engine = EngineOf(h);
  std::uint8_t& presentOut = Required(present, "present flag");
  sv_shortstr& out = Required(buffer, "text buffer");
  // The text is emptied before the open and field checks, so a failure there leaves no old text
  // behind. The present flag is written only on success and keeps its old value otherwise.
  ToCaller(out, {}, maxLength);
  RequireOpen(engine);
  CheckFieldNumber(engine, field);
  std::uint8_t flag = 0;
  const std::string text = FieldParamText(engine.Descriptors().FieldDef(field), param, flag);
  presentOut = flag;
  ToCaller(out, text, maxLength);
}

std::int32_t DLL_AddBookmark(std::int32_t h, std::int32_t recordNumber) {
  return OpenEngineOf(h).View().AddBookmark(recordNumber);
}

void DLL_DeleteBookmark(std::int32_t h, std::int32_t slot) {
  // This export has no result, so a refused slot has to be raised as a failure; DLL_GoToBookmark
  // reports the same kind of refusal by answering 0.
  if (!OpenEngineOf(h).View().DeleteBookmark(slot)) throw EUserAccessError(EngineText::kInvalidBookmark);
}

std::uint8_t DLL_GoToBookmark(std::int32_t h, std::int32_t slot) {
  return OpenEngineOf(h).View().GoToBookmark(slot) ? 1 : 0;
}

std::int32_t DLL_GetCurrentBookMarkData(std::int32_t h) {
  return OpenEngineOf(h).Position().Record;
}

std::int32_t DLL_MapFieldsToIndex(std::int32_t h, sv_int_list* fields, std::int32_t allowIndex) {
  TSVSndvlDB& engine = OpenEngineOf(h);
  sv_int_list& list = Required(fields, "field list");
  std::vector<std::int32_t> numbers = FieldNumbers(engine, list);
  const int index = engine.View().MapFieldsToIndex(numbers, allowIndex != 0);
  // The mapping works on a copy, and the caller's list is overwritten only once it has succeeded.
  // There is room for the copy back only as long as the mapping does not lengthen the vector.
  std::copy(numbers.begin(), numbers.end(), list.items);
  return index;
}

std::uint8_t DLL_LocateRecord(std::int32_t h, sv_int_list* fields, std::uint8_t* key,
                              std::int32_t index, std::int32_t partialLength,
                              std::int32_t caseInsensitive, std::int32_t move) {
  TSVSndvlDB& engine = EngineOf(h);
  // An unusable list or key buffer is answered with 0, as if no record was found, rather than
  // raised as a failure. The handle check above still comes first.
  if (fields == nullptr || key == nullptr || fields->count <= 0 || fields->items == nullptr) {
    return 0;
  }
  const std::vector<std::int32_t> numbers(fields->items, fields->items + fields->count);
  // The key buffer is the caller's and receives the image of the record found.
  return engine.View().LocateRecord(numbers, key, index, partialLength, caseInsensitive != 0,
                             move != 0)
             ? 1
             : 0;
}

std::uint8_t DLL_CheckOpen(std::int32_t h) { return EngineOf(h).IsOpen() ? 1 : 0; }

void DLL_SetFilterProc(std::int32_t h, sv_filter_fn recordCode, void* recordContext,
                       sv_filter_fn expressionCode, void* expressionContext) {
  OpenEngineOf(h).View().SetFilterProcs({recordCode, recordContext},
                                 {expressionCode, expressionContext});
}

void DLL_SetFiltered(std::int32_t h, std::int32_t on) { OpenEngineOf(h).View().SetFiltered(on != 0); }
std::uint8_t DLL_GetRecord(std::int32_t h) { return OpenEngineOf(h).View().ReRead() ? 1 : 0; }
std::uint8_t DLL_FindResult(std::int32_t h) { return OpenEngineOf(h).View().FindResult() ? 1 : 0; }

void DLL_InternalStatus(sv_shortstr* buffer, std::int32_t h, std::int32_t which) {
  TSVSndvlDB& engine = EngineOf(h);
  sv_shortstr& out = Required(buffer, "text buffer");
  // Error texts must be readable when an open has failed, so this branch needs no open table. The
  // buffer is checked before it, so a missing buffer does not lose the text.
  if (which != 0) {
    // The handle's text first; only when it is empty is the process's text delivered,
    // and only then cleared.
    if (!engine.LastError.Empty()) {
      ToCaller(out, engine.LastError.View());
    } else {
      ToCaller(out, TakeProcessLastError().View());
    }
    engine.LastError.Clear();
    return;
  }
  RequireOpen(engine);
  ToCaller(out, CursorStatusLine(engine.CursorStatus()));
}

void DLL_SetFilterStatus(std::int32_t h, std::int32_t recordEnabled,
                         std::int32_t expressionEnabled) {
  OpenEngineOf(h).View().SetFilterStatus(recordEnabled != 0, expressionEnabled != 0);
}
std::int32_t DLL_SVIFileOps(std::int32_t h, std::int32_t, const sv_shortstr* path,
                            const void* fieldList, const void* indexList) {
  TSVSndvlDB& engine = EngineOf(h);
  const ShortString255 copy = FromCaller(Required(path, "path"));
  if (fieldList == nullptr) throw EUserAccessError(EngineText::MissingArgument("field list"));
  if (indexList == nullptr) throw EUserAccessError(EngineText::MissingArgument("index list"));
  // The casts are unchecked: the caller must pass the addresses of a TSVFieldList and a
  // TSVIndexList built from the same definitions. Both are only read here and stay the caller's.
  const auto& fields = *static_cast<const TSVFieldList*>(fieldList);
  const auto& indexes = *static_cast<const TSVIndexList*>(indexList);
  // Only ESndvlDBError is raised again through the handle's engine; other exceptions go on to the
  // guard with their own kind.
  try {
    return TMiscFileOps::CreateTable(copy.Str(), fields, indexes);
  } catch (const ESndvlDBError& e) {
    // A design that cannot be used, or a table held open: the handle keeps the text.
    engine.RaiseError(e.Message());
  }
}
std::int32_t DLL_CheckBookmarkValid(std::int32_t h, std::int32_t slot) {
  return OpenEngineOf(h).View().CheckBookmark(slot);
}
std::int32_t DLL_TableUtils(std::int32_t, const sv_shortstr* path, const sv_shortstr* secondPath,
                            std::int32_t operation) {
  // Takes no handle and lets no failure out: every failure is the result -1.
  if (path == nullptr || secondPath == nullptr) return -1;
  // An exception from these copies or from the operation is stopped by the guard, and since this
  // ordinal is in ReportsFailureByStatus, it too comes out as -1.
  return TMiscFileOps::TableUtils(FromCaller(*path).Str(), FromCaller(*secondPath).Str(),
                                  operation);
}
std::int32_t DLL_AccessBlob(std::int32_t h, std::int32_t operation, std::int32_t field,
                            std::int32_t position, std::int32_t count, std::int32_t blob,
                            std::uint8_t* buffer) {
  TSVSndvlDB& engine = OpenEngineOf(h);
  // A table without blob fields answers 0 before the buffer is looked at, so a null buffer is no
  // failure there.
  if (!engine.HasBlobFields()) return 0;
  // The buffer is needed by a load of a blob field (the record image) and by a read or
  // write of some bytes; a load of any other field answers 0 without it.
  const bool loadsBlob = operation == 0 && field >= 0 && field < engine.Descriptors().FieldCount() &&
                         IsBlobFieldType(engine.Descriptors().FieldDef(field).FieldType);
  // A read or write of zero bytes may come with a null buffer: operation 1 with count 0 passes,
  // with count 5 it is refused.
  if (loadsBlob || ((operation == 1 || operation == 2) && count > 0)) {
    Required(buffer, "buffer");
  }
  return engine.AccessBlob(operation, field, position, count, blob, buffer);
}

void DLL_InitNewRecord(std::int32_t h, std::uint8_t* buffer) {
  TSVSndvlDB& engine = OpenEngineOf(h);
  engine.InitNewRecord(&Required(buffer, "record buffer"));
}

void DLL_GetIndexDetails(std::int32_t h, std::int32_t index, sv_shortstr* name,
                         std::int32_t nameMax, sv_shortstr* fields, std::int32_t fieldsMax,
                         std::int32_t* status) {
  TSVSndvlDB& engine = OpenEngineOf(h);
  sv_shortstr& nameOut = Required(name, "name buffer");
  sv_shortstr& fieldsOut = Required(fields, "fields buffer");
  std::int32_t& statusOut = Required(status, "status");
  CheckIndexNumber(engine, index);
  // KeyFieldName below can raise on a bad field number. The field text is emptied first, so after
  // such a failure the index name is filled in, the field text is empty and the status is
  // unchanged; 0 is stored only at the very end.
  ToCaller(fieldsOut, {}, fieldsMax);
  ToCaller(nameOut, engine.Descriptors().IndexName(index), nameMax);
  std::vector<std::string_view> names;
  for (int k = 0; k < engine.Descriptors().IndexKeyFieldCount(index); ++k) {
    names.push_back(KeyFieldName(engine, index, k));
  }
  ToCaller(fieldsOut, JoinIndexFieldNames(names), fieldsMax);
  statusOut = 0;
}

}  // namespace dll_src

// ---------------------------------------------------------------------------------------
// The C entry points, the failure accessors and the ordinal table

#define SV_DEFINE_EXPORT_(ordinal, result, name, params, args)                 \
  extern "C" result name params {                                              \
    return RunExport<result>(ordinal, [&] { return dll_src::name args; });     \
  }
// Each list row becomes one C function that forwards its arguments to the body of the same name.
// The lambda captures by reference, which holds because the body finishes before the entry point
// returns.
SV_EXPORT_LIST(SV_DEFINE_EXPORT_)
#undef SV_DEFINE_EXPORT_

// sv_last_call_failed is defined next to the failure record (DLL_Comm.cpp).

extern "C" void sv_last_call_error(sv_shortstr* text) {
  // A null buffer is ignored, since this accessor runs outside the guard and has no way to report
  // a failure of its own.
  if (text != nullptr) ToCaller(*text, LastCallFailure().Text.View());
}

extern "C" const sv_export_table* sv_exports(void) {
  // The table is filled once, on the first call, and the same address is returned from then on, so
  // callers may keep the pointer.
  static const sv_export_table table = [] {
    // The empty braces set every slot to null, so an ordinal that no list row fills can be
    // recognised by its null pointer.
    sv_export_table slots{};
#define SV_FILL_SLOT_(ordinal, result, name, params, args) \
  slots.slot[ordinal] = reinterpret_cast<void (*)(void)>(&::name);
    // The ordinal is the slot's position, and `::name` selects the guarded C entry point rather
    // than the body in dll_src. All slots share one function type, so a caller must cast a pointer
    // back to its real signature before calling it.
    SV_EXPORT_LIST(SV_FILL_SLOT_)
    SV_ACCESSOR_LIST(SV_FILL_SLOT_)
#undef SV_FILL_SLOT_
    return slots;
  }();
  return &table;
}
