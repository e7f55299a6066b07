// The fuzz target of the exports: the input is decoded into a sequence of export calls
// with arbitrary arguments (handles, field and index numbers, positions, bookmark slots,
// key counts, blob operations and blob handles, open modes, file-set operations and
// rebuilds) on copies of the sample table and of the old-format sample, opened
// read-write on the two shared handles before the first call. Pointer arguments are
// always buffers of the size the export's contract asks for (record images, 256-byte
// short strings, key arrays of 16 texts), and the paths stay inside the input's folder;
// every other value is the input's. Every export is reached through the library's
// ordinal table.
//
// No call may crash or leak, whatever the order. Every open that succeeds, and a
// read-write open of both tables after the last call, is followed by the oracle of the
// engine's targets (CheckWalks): the changes the calls made to either index format must
// leave every index walking exactly the live records in key order.
//
// Every value is read from the input in a statement of its own, so an input decodes to
// the same calls whatever order a compiler evaluates function arguments in; the trace
// (SV_FUZZ_TRACE, below) lets a test compare the decoding with a kept one.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "fuzz/EngineFuzzSupport.h"
#include "tests/support/TableDesign.h"

using namespace engine_fuzz;

namespace {

constexpr std::size_t kBuffer = 1 << 16;
constexpr int kKeys = 16;

// Reads the input from the front; past its end every value is 0.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Done() const { return at_ >= size_; }
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  // Mostly small numbers around the valid ranges, sometimes any 32-bit value.
  std::int32_t Int() {
    const std::uint8_t b = Byte();
    if (b < 0xF0) return static_cast<std::int32_t>(b % 48) - 4;
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t{Byte()} << (8 * i);
    return static_cast<std::int32_t>(v);
  }
  std::string Str() {
    const std::size_t wanted = Byte() % 24;
    const std::size_t n = std::min<std::size_t>(wanted, size_ - std::min(at_, size_));
    std::string s(reinterpret_cast<const char*>(data_ + std::min(at_, size_)), n);
    at_ += n;
    return s;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

std::uint8_t FilterPass(void* context, const std::uint8_t*) {
  auto* bits = static_cast<std::uint32_t*>(context);
  *bits = *bits >> 1 | *bits << 31;
  return static_cast<std::uint8_t>(*bits & 1);
}

// ---- calls by ordinal, with their trace ------------------------------------------------
//
// Every export is called through the library's ordinal table (sv_exports), cast back to
// the export's own pointer type, the way the dataset component binds the library. With
// SV_FUZZ_TRACE naming a file, each call is written to it with its decoded arguments
// (the record buffer by a hash of its contents, the texts passed in by content, out
// parameters by a mark), so that the traces of one input from a gcc and a clang build
// can be compared: the decoder must read the input the same way under both.

template <sv_ordinal Ordinal>
struct Export;
#define SV_EXPORT_TRAIT_(ordinal, result, name, params, args) \
  template <>                                                 \
  struct Export<SV_ORD_##name> {                              \
    using Fn = sv_fn_##name;                                  \
    static constexpr const char* kName = #name;               \
  };
SV_EXPORT_LIST(SV_EXPORT_TRAIT_)
#undef SV_EXPORT_TRAIT_

// The buffers a session passes, so that the trace names them instead of printing
// addresses (which differ from run to run).
struct TracedBuffers {
  const sv_shortstr* keys = nullptr;
  std::size_t keyCount = 0;
  const sv_shortstr* paths = nullptr;
  std::size_t pathCount = 0;
  const std::uint8_t* buffer = nullptr;
  std::size_t bufferSize = 0;
};
TracedBuffers traced;

std::FILE* TraceFile() {
  static std::FILE* file = [] {
    const char* name = std::getenv("SV_FUZZ_TRACE");
    return name != nullptr && *name != 0 ? std::fopen(name, "w") : nullptr;
  }();
  return file;
}

std::string Quoted(const sv_shortstr& text) {
  std::string result = "'";
  for (int i = 0; i < text.len; ++i) {
    const auto c = static_cast<unsigned char>(text.text[i]);
    if (c >= 0x20 && c < 0x7F && c != '\\' && c != '\'') {
      result += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      result += escaped;
    }
  }
  return result + "'";
}

std::string Describe(std::int32_t v) { return std::to_string(v); }
std::string Describe(sv_filter_fn fn) { return fn != nullptr ? "callback" : "null"; }
std::string Describe(const sv_shortstr* text) {
  if (text >= traced.keys && text < traced.keys + traced.keyCount) {
    std::string result = "keys+" + std::to_string(text - traced.keys) + "{";
    for (std::size_t k = 0; k < 4 && k < traced.keyCount; ++k) result += Quoted(traced.keys[k]) + ",";
    return result + "}";
  }
  if (text >= traced.paths && text < traced.paths + traced.pathCount) {
    return "path" + std::to_string(text - traced.paths);
  }
  return Quoted(*text);
}
// A text the export writes: what it held before is the engine's, not the input's.
std::string Describe(sv_shortstr*) { return "out"; }
std::string Describe(std::uint8_t* bytes) {
  if (bytes != traced.buffer) return "out";
  std::uint32_t hash = 2166136261u;
  for (std::size_t i = 0; i < traced.bufferSize; ++i) hash = (hash ^ bytes[i]) * 16777619u;
  return "buffer#" + std::to_string(hash);
}
std::string Describe(const sv_int_list* list) {
  std::string result = "[";
  for (std::int32_t k = 0; k < list->count; ++k) result += std::to_string(list->items[k]) + ",";
  return result + "]";
}
// Any other pointer: an out parameter or a definition list.
template <typename T>
std::string Describe(const T*) {
  return "&";
}

template <sv_ordinal Ordinal, typename... Args>
auto Invoke(Args... args) {
  if (std::FILE* trace = TraceFile()) {
    std::string line = Export<Ordinal>::kName;
    line += "(";
    ((line += Describe(args) + ","), ...);
    std::fprintf(trace, "%s)\n", line.c_str());
    std::fflush(trace);
  }
  const auto fn = reinterpret_cast<typename Export<Ordinal>::Fn>(sv_exports()->slot[Ordinal]);
  return fn(args...);
}

// The engine never gives a handle number out twice, and a process has 65535 of them: the
// runs share two handles, and an input connects (or disconnects a shared handle, which is
// then connected anew) only while the process has numbers to spare, so that a long run
// keeps testing.
constexpr int kConnectBudget = 60000;
int connects = 0;

std::int32_t Connect(std::int32_t client) {
  ++connects;
  return Invoke<SV_ORD_DLL_Connect>(client);
}

std::vector<std::int32_t>& SharedHandles() {
  static std::vector<std::int32_t> handles{Connect(1), Connect(2)};
  return handles;
}

// The context of the filter callbacks; each session starts it at 0.
std::uint32_t filterBits = 0;

// The paths of a session: the sample, a table the calls may create, a path that names
// nothing, and the old-format sample.
constexpr std::size_t kSample = 0;
constexpr std::size_t kOldSample = 3;

class Session {
 public:
  Session(const Folder& folder, const std::uint8_t* data, std::size_t size)
      : in_(data, size),
        folder_(folder),
        paths_{Text(folder / "t.svi"), Text(folder / "u.svi"), Text(folder / "none.svi"),
               Text(folder / "o.svi")} {
    buffer_.assign(kBuffer, 0);
    for (sv_shortstr& k : keys_) k = Text("");
    traced = TracedBuffers{keys_.data(), keys_.size(), paths_.data(), paths_.size(),
                           buffer_.data(), buffer_.size()};
    handles_ = SharedHandles();
    filterBits = 0;
    // Both tables are the same at every start: the oracle judges them at the first.
    static bool judged = false;
    Open(handles_[0], paths_[kSample], 34, !judged);
    Open(handles_[1], paths_[kOldSample], 34, !judged);
    judged = true;
  }
  // Leaves the shared handles as the next input expects them: connected, with no table
  // open, no filter and no bookmarks (closing drops both). Filter callbacks a handle
  // keeps work on filterBits, which outlives every session.
  ~Session() {
    std::vector<std::int32_t>& shared = SharedHandles();
    for (const std::int32_t h : handles_) {
      if (std::find(shared.begin(), shared.end(), h) == shared.end()) Invoke<SV_ORD_DLL_Disconnect>(h);
    }
    for (std::int32_t& h : shared) {
      if (disconnected_.count(h) != 0) {
        h = Connect(1);
        continue;
      }
      if (Invoke<SV_ORD_DLL_CheckOpen>(h) && !sv_last_call_failed()) Invoke<SV_ORD_DLL_CloseTable>(h);
    }
    // What the calls left on disk: both tables, where they still open, walk whole.
    if (!changed_) return;
    for (const std::size_t table : {kSample, kOldSample}) {
      if (Open(shared[0], paths_[table], 34, true)) DLL_CloseTable(shared[0]);
    }
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Opens the table at `path` on `h` in `mode`; when it opens and `check` is set, runs
  // the oracle of every open (a read-write open must walk every live record) and leaves
  // index 0 current on its first record. Returns whether the table opened.
  bool Open(std::int32_t h, const sv_shortstr& path, std::int32_t mode, bool check) {
    if (Invoke<SV_ORD_DLL_OpenTable>(h, &path, mode) <= 0) return false;
    if (!check) return true;
    CheckWalks(h, (mode & 0xF) != 0);
    DLL_ChangeIndex(h, 0);
    DLL_First(h);
    return true;
  }

  void Run() {
    for (int calls = 0; calls < 200 && !in_.Done(); ++calls) Call(in_.Byte());
  }

 private:
  std::int32_t Handle() {
    const std::uint8_t b = in_.Byte();
    if (b < 0xC0) return handles_[b % handles_.size()];
    return b < 0xE0 ? 0 : in_.Int();
  }
  const sv_shortstr& Path() { return paths_[in_.Byte() % paths_.size()]; }
  const sv_shortstr* Keys() {
    for (int k = 0, n = in_.Byte() % 4; k < n; ++k) keys_[static_cast<std::size_t>(k)] = Text(in_.Str());
    return keys_.data();
  }
  // A key count's high index: any value below the key array's end.
  std::int32_t High() {
    const std::int32_t v = in_.Int();
    return v < kKeys ? v : v % kKeys;
  }
  // A count that fits the buffer, or any negative value.
  std::int32_t Count() {
    const std::int32_t v = in_.Int();
    return v < 0 ? v : static_cast<std::int32_t>(static_cast<std::uint32_t>(v) % (kBuffer + 1));
  }
  std::int32_t MaxLength() {
    const std::int32_t v = in_.Int();
    return v < 0 ? v : v % 256;
  }
  std::int32_t BlobHandle() {
    const std::uint8_t b = in_.Byte();
    if (b < 0xC0 && !blobs_.empty()) return blobs_[b % blobs_.size()];
    return in_.Int();
  }
  void Fill() {
    for (std::size_t i = 0, n = in_.Byte(); i < n; ++i) {
      const std::size_t low = in_.Byte();
      const std::size_t high = in_.Byte();
      buffer_[(low | high << 8) % kBuffer] = in_.Byte();
    }
  }

  // The calls that may change a table's files.
  static bool Changes(std::uint8_t op) {
    switch (op % 34) {
      case 10: case 12: case 14: case 21: case 30: case 33: return true;
      default: return false;
    }
  }

  void Call(std::uint8_t op) {
    changed_ = changed_ || Changes(op);
    sv_shortstr s{}, t{};
    std::int32_t a = 0, b = 0, c = 0;
    char letter = 0;
    std::uint8_t present = 0;
    switch (op % 34) {
      case 0: Invoke<SV_ORD_DLL_MoveFromDB>(Handle(), buffer_.data()); break;
      case 1: Fill(); Invoke<SV_ORD_DLL_MoveToDB>(Handle(), buffer_.data()); break;
      case 2: {
        const std::int32_t h = Handle();
        Invoke<SV_ORD_DLL_MoveTo>(h, in_.Int());
        break;
      }
      case 3: {
        const std::int32_t h = Handle(), f = in_.Int();
        Invoke<SV_ORD_DLL_FieldName>(&s, h, f);
        Invoke<SV_ORD_DLL_FieldInfo>(h, f, &a, &b, &letter);
        break;
      }
      case 4: {
        const std::int32_t h = Handle();
        Invoke<SV_ORD_DLL_SetFieldToNull>(h, in_.Int());
        break;
      }
      case 5: Invoke<SV_ORD_DLL_First>(Handle()); break;
      case 6: Invoke<SV_ORD_DLL_Last>(Handle()); break;
      case 7: Invoke<SV_ORD_DLL_Next>(Handle()); break;
      case 8: Invoke<SV_ORD_DLL_Prior>(Handle()); break;
      case 9: {
        const std::int32_t h = Handle();
        Invoke<SV_ORD_DLL_BOF>(h), Invoke<SV_ORD_DLL_EOF>(h), Invoke<SV_ORD_DLL_RangeEmpty>(h), Invoke<SV_ORD_DLL_RangeCount>(h), Invoke<SV_ORD_DLL_TotalRecords>(h);
        Invoke<SV_ORD_DLL_CurrentRecordPosition>(h), Invoke<SV_ORD_DLL_RecordSize>(h), Invoke<SV_ORD_DLL_FieldCount>(h), Invoke<SV_ORD_DLL_IndexCount>(h);
        Invoke<SV_ORD_DLL_IndexFieldCount>(h);
        break;
      }
      case 10: Invoke<SV_ORD_DLL_PostNewRecord>(Handle()); break;
      case 11: Invoke<SV_ORD_DLL_EditRecord>(Handle()); break;
      case 12: Invoke<SV_ORD_DLL_PostEditedRecord>(Handle()); break;
      case 13: Invoke<SV_ORD_DLL_ReadRecord>(Handle()); break;
      case 14: Invoke<SV_ORD_DLL_DeleteRecord>(Handle()); break;
      case 15: {
        const std::int32_t h = Handle(), i = in_.Int();
        Invoke<SV_ORD_DLL_GetIndexName>(&s, h, i);
        Invoke<SV_ORD_DLL_IndexFieldName>(&s, h, i);
        Invoke<SV_ORD_DLL_CurrentIndexName>(&s, h);
        const sv_shortstr name = Text(in_.Str());
        Invoke<SV_ORD_DLL_FindIndexName>(h, &name);
        break;
      }
      case 16: {
        const std::int32_t h = Handle();
        Invoke<SV_ORD_DLL_ChangeIndex>(h, in_.Int());
        break;
      }
      case 17: {
        const std::int32_t h = Handle();
        const sv_shortstr* keys = Keys();
        Invoke<SV_ORD_DLL_FindNearestRecord>(h, keys, High());
        break;
      }
      case 18: {
        const std::int32_t h = Handle();
        const sv_shortstr* keys = Keys();
        Invoke<SV_ORD_DLL_FindKeyRecord>(h, keys, High());
        break;
      }
      case 19: {
        const std::int32_t h = Handle();
        const sv_shortstr* keys = Keys();
        const std::int32_t startHigh = High();
        const std::int32_t endHigh = High();
        const int endFrom = in_.Byte() % 2;
        Invoke<SV_ORD_DLL_ApplyRange>(h, keys, startHigh, keys + endFrom, std::min(endHigh, kKeys - 2));
        break;
      }
      case 20: Invoke<SV_ORD_DLL_CancelRange>(Handle()); break;
      case 21:
        if (in_.Byte() == 0x5A) Invoke<SV_ORD_DLL_EmptyTable>(Handle());
        break;
      case 22: {
        const std::int32_t h = Handle(), f = in_.Int(), p = in_.Int();
        Invoke<SV_ORD_DLL_GetFieldParams>(h, f, p, &present, &s, MaxLength());
        break;
      }
      case 23: {
        const std::int32_t h = Handle();
        switch (in_.Byte() % 5) {
          case 0: Invoke<SV_ORD_DLL_AddBookmark>(h, in_.Int()); break;
          case 1: Invoke<SV_ORD_DLL_DeleteBookmark>(h, in_.Int()); break;
          case 2: Invoke<SV_ORD_DLL_GoToBookmark>(h, in_.Int()); break;
          case 3: Invoke<SV_ORD_DLL_GetCurrentBookMarkData>(h); break;
          default: Invoke<SV_ORD_DLL_CheckBookmarkValid>(h, in_.Int()); break;
        }
        break;
      }
      case 24:
      case 25: {
        std::array<std::int32_t, kKeys> items{};
        sv_int_list list{static_cast<std::int32_t>(in_.Byte() % (kKeys + 1)), items.data()};
        for (std::int32_t k = 0; k < list.count; ++k) items[static_cast<std::size_t>(k)] = in_.Int();
        const std::int32_t h = Handle();
        if (op % 34 == 24) {
          Invoke<SV_ORD_DLL_MapFieldsToIndex>(h, &list, in_.Int());
        } else {
          Fill();
          const std::int32_t index = in_.Int(), partial = in_.Int(), caseless = in_.Int();
          Invoke<SV_ORD_DLL_LocateRecord>(h, &list, buffer_.data(), index, partial, caseless, in_.Int());
        }
        break;
      }
      case 26: {
        const std::int32_t h = Handle();
        const std::uint8_t which = in_.Byte();
        Invoke<SV_ORD_DLL_SetFilterProc>(h, (which & 1) ? FilterPass : nullptr, &filterBits,
                          (which & 2) ? FilterPass : nullptr, &filterBits);
        filterBits = static_cast<std::uint32_t>(in_.Int());
        break;
      }
      case 27: {
        const std::int32_t h = Handle();
        Invoke<SV_ORD_DLL_SetFiltered>(h, in_.Int());
        break;
      }
      case 28: {
        const std::int32_t h = Handle(), r = in_.Int();
        Invoke<SV_ORD_DLL_SetFilterStatus>(h, r, in_.Int());
        Invoke<SV_ORD_DLL_GetRecord>(h), Invoke<SV_ORD_DLL_FindResult>(h), Invoke<SV_ORD_DLL_CheckOpen>(h);
        break;
      }
      case 29: {
        const std::int32_t h = Handle(), which = in_.Int();
        Invoke<SV_ORD_DLL_InternalStatus>(&s, h, which);
        Invoke<SV_ORD_ShowStats>(&t);
        break;
      }
      case 30: {
        const std::int32_t h = Handle(), operation = in_.Int(), field = in_.Int();
        const std::int32_t position = in_.Int();
        if (operation == 0) {
          const std::int32_t blob = Invoke<SV_ORD_DLL_AccessBlob>(h, 0, field, position, 0, 0, buffer_.data());
          if (blob != 0) blobs_.push_back(blob);
        } else {
          const std::int32_t count = Count();
          Invoke<SV_ORD_DLL_AccessBlob>(h, operation, field, position, count, BlobHandle(), buffer_.data());
        }
        break;
      }
      case 31: Invoke<SV_ORD_DLL_InitNewRecord>(Handle(), buffer_.data()); break;
      case 32: {
        const std::int32_t h = Handle(), i = in_.Int(), nameMax = MaxLength();
        Invoke<SV_ORD_DLL_GetIndexDetails>(h, i, &s, nameMax, &t, MaxLength(), &c);
        break;
      }
      default:
        switch (in_.Byte() % 6) {
          case 5: Rebuild(); break;
          case 0: {
            const std::int32_t h = Handle();
            const sv_shortstr& path = Path();
            Open(h, path, in_.Int(), true);
            break;
          }
          case 1: Invoke<SV_ORD_DLL_CloseTable>(Handle()); break;
          case 2: {
            const std::int32_t unused = in_.Int();
            const sv_shortstr& from = Path();
            const sv_shortstr& to = Path();
            Invoke<SV_ORD_DLL_TableUtils>(unused, &from, &to, in_.Int());
            break;
          }
          case 3:
            if (handles_.size() < 6 && connects < kConnectBudget) {
              handles_.push_back(Connect(in_.Int()));
            } else {
              Create();
            }
            break;
          default: {
            // A handle of the session (which later calls then find disconnected), or any
            // number.
            const std::int32_t h = Handle();
            const auto& shared = SharedHandles();
            if (std::find(shared.begin(), shared.end(), h) != shared.end()) {
              if (connects >= kConnectBudget) break;
              disconnected_.insert(h);
            }
            Invoke<SV_ORD_DLL_Disconnect>(h);
            break;
          }
        }
        break;
    }
  }

  // Creates a table of a design the input picks at one of the session's paths.
  void Create() {
    const std::int32_t h = Handle();
    const sv_shortstr& path = Path();
    sv_test::TableDesign design;
    const std::uint8_t shape = in_.Byte();
    design.Field("Id", (shape & 1) ? 'A' : 'I').Field("Name", 'S', 1 + shape % 30);
    if (shape & 2) design.Field("Memo", 'M');
    if (shape & 4) design.Field("When", 'D');
    design.Index("", {0});
    if (shape & 8) design.Index("ByName", {1, 0});
    Invoke<SV_ORD_DLL_SVIFileOps>(h, 0, &path, &design.Fields, &design.Indexes);
  }

  // The rebuild keeps its temporaries in the current folder: the input's folder.
  void Rebuild() {
    const std::int32_t h = Handle();
    const sv_shortstr& path = Path();
    const std::int32_t deleteTemporaries = in_.Int();
    std::int32_t good = 0, bad = 0;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder_ / ".");
    Invoke<SV_ORD_DLL_RebuildTable>(h, &path, deleteTemporaries, &good, &bad);
    std::filesystem::current_path(before);
  }

  Reader in_;
  const Folder& folder_;
  std::vector<sv_shortstr> paths_;
  std::vector<std::int32_t> handles_;
  std::set<std::int32_t> disconnected_;  // shared handles this input disconnected
  std::vector<std::int32_t> blobs_;
  bool changed_ = false;  // a call that may change a table ran
  std::vector<std::uint8_t> buffer_;
  std::array<sv_shortstr, kKeys> keys_{};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Folder folder;
  WriteSample(folder, {}, nullptr, 0);
  WriteSample(folder, {}, nullptr, 0, Sample::Old);
  Session(folder, data, size).Run();
  return 0;
}
