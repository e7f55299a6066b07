// The merge component: engine choice, connecting, merging, writing the data source and
// finding a document's data source and fields.
#include "docout/Merge.h"

#include <algorithm>
#include <cstdint>
#include <mutex>

#include "docout/FileNames.h"
#include "docout/WPDatFile.h"
#include "docout/Word95Merge.h"
#include "docout/Word97Merge.h"
#include "docout/WordPerfectMerge.h"
#include "platform/core/Cp1252.h"
#include "platform/core/FormReader.h"
#include "platform/core/SysUtils.h"
#include "platform/db/DataSet.h"
#include "platform/io/File.h"
#include "platform/machine/MachineFolder.h"

namespace {

// The code points of the Windows-1252 bytes 80 to 9F (0 where the byte has none).
constexpr char16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// ASCII and A0 to FF have the same value in both codes; the rest is looked up in kHighControls,
// where 0x20AC sits at index 0 and so gives byte 0x80. A unit found in neither becomes '?'.
char FromUtf16(char16_t unit) {
  if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<char>(unit);
  for (int i = 0; i < 32; ++i) {
    if (kHighControls[i] == unit && unit != 0) return static_cast<char>(0x80 + i);
  }
  return '?';
}

// Little-endian UTF-16 bytes [from, to) as Windows-1252 text (a last odd byte is dropped).
std::string Utf16ToAnsi(const std::string& bytes, std::size_t from, std::size_t to) {
  std::string text;
  for (std::size_t i = from; i + 1 < to; i += 2) {
    const auto unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                            (static_cast<unsigned char>(bytes[i + 1]) << 8));
    text += FromUtf16(unit);
  }
  return text;
}

// Puts a zero byte after each character, which is right for ASCII input only; the markers made
// with it are compared with little-endian text in the document.
std::string Utf16(std::string_view ascii) {
  std::string out;
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

// True when `marker`'s first `length` bytes stand at `at`: the first byte exactly, the
// others without regard to the case of letters. REQUIRES at + length <= bytes.size().
bool MarkerAt(const std::string& bytes, std::size_t at, const std::string& marker, std::size_t length) {
  // Because the first byte must match exactly, "Select * From" is found but "select * from" is
  // not.
  if (bytes[at] != marker[0]) return false;
  for (std::size_t i = 1; i < length; ++i) {
    if (Cp1252Upper(static_cast<unsigned char>(bytes[at + i])) != Cp1252Upper(static_cast<unsigned char>(marker[i]))) {
      return false;
    }
  }
  return true;
}

// The first position in [from, end) where the marker stands, or npos.
std::size_t FindForward(const std::string& bytes, std::size_t from, std::size_t end, const std::string& marker,
                        std::size_t length) {
  // Clamping lets callers pass a limit beyond the document, such as a start plus 300, and the loop
  // condition then keeps MarkerAt inside the bytes.
  end = std::min(end, bytes.size());
  for (std::size_t at = from; at + length <= end; ++at) {
    if (MarkerAt(bytes, at, marker, length)) return at;
  }
  return std::string::npos;
}

// The whole document, or nothing when it cannot be read entirely.
bool ReadDocument(const std::string& path, std::string& bytes) {
  try {
    std::unique_ptr<IFile> file = FileSystem().Open(HostFileName(path), FileOpenMode::ReadOnly);
    const std::int64_t size = file->Size();
    bytes.assign(static_cast<std::size_t>(size), '\0');
    std::size_t got = 0;
    // A read may give fewer bytes than asked for, so it is repeated until the buffer is full; a
    // read of none before that means the file ended early.
    while (got < bytes.size()) {
      const std::size_t n = file->ReadSomeAt(static_cast<std::int64_t>(got), bytes.data() + got, bytes.size() - got);
      if (n == 0) return false;
      got += n;
    }
    return true;
  } catch (const EInOutError&) {
    return false;
  } catch (const EMachinePath&) {
    return false;
  } catch (const std::bad_alloc&) {
    // A document too large for memory counts as unreadable.
    return false;
  }
}

// The data-source name inside a document's bytes, as it stands there ("" when none).
std::string SourceNameIn(const std::string& bytes, TWprType type) {
  const std::size_t size = bytes.size();
  std::string marker;
  std::size_t length = 0;
  switch (type) {
    case wtWord95:
      marker = std::string("\xFF\x95\x80\x13\x3B", 5);
      length = 5;
      break;
    case wtWord97:
      marker = Utf16("SELECT * FROM");
      // The 13 characters take 26 bytes; the last zero byte is left out of the comparison, as it
      // is for ".DAT" with 7 of its 8 bytes.
      length = 25;
      break;
    case wtWordPerfect:
      marker = Utf16(".DAT");
      length = 7;
      break;
    case wtUnknown: return "";
  }
  // Keeps size - length in the loop below from wrapping round, as both are unsigned.
  if (size <= length) return "";
  // Only the first marker counts; when no name is found at it, later ones are not tried.
  std::size_t p = std::string::npos;
  for (std::size_t at = 0; at < size - length; ++at) {
    if (MarkerAt(bytes, at, marker, length)) {
      p = at;
      break;
    }
  }
  if (p == std::string::npos) return "";

  if (type == wtWord95) {
    const std::size_t colon = bytes.find(':', p + 8);
    if (colon == std::string::npos || p + 8 >= size) return "";
    // The drive letter stands right before the colon.
    const std::size_t start = colon - 1;
    const std::size_t end = FindForward(bytes, colon, colon + 300, ".TXT", 4);
    if (end == std::string::npos) return "";
    const std::size_t last = std::min(end + 5, size);  // through the byte after ".TXT"
    std::string name = bytes.substr(start, last - start);
    // For "C:\data\src.TXT" followed by a zero byte, 16 bytes were taken and this cut leaves the
    // 15 of the name.
    return name.substr(0, name.find('\0'));
  }
  if (type == wtWord97) {
    // The name starts after the full 26 bytes of the marker; a space between FROM and the name is
    // trimmed later by FindDocDataSource.
    const std::size_t start = p + 26;
    const std::size_t end = FindForward(bytes, p + 1, p + 1 + 300, Utf16(".TXT"), 7);
    // The match covers 7 bytes, but the last T needs its 8th as well, so that byte must still lie
    // in the document.
    if (end == std::string::npos || end < start || end + 8 > size) return "";
    return Utf16ToAnsi(bytes, start, end + 8);
  }
  // WordPerfect: back from the ".DAT" to the drive's colon and backslash.
  const std::size_t e = p + 7;
  const std::string colonSlash("\x3A\x00\x5C\x00", 4);
  // Walks back within 300 bytes and stops at the nearest colon and backslash. For "C:\a.DAT" at
  // the very start of the bytes, p is 8, r stops at 2 and bytes 0 to 15 are the name. The test r >
  // 0 ends the loop before the unsigned r can wrap.
  for (std::size_t r = p + 1; r > 0 && r + 300 > e; --r) {
    if (r + 4 <= size && bytes.compare(r, 4, colonSlash) == 0) {
      if (r < 2) return "";
      return Utf16ToAnsi(bytes, r - 2, e + 1);
    }
  }
  return "";
}

}  // namespace

TMerge::TMerge(TComponent* owner) : TComponent(owner) {}

TMerge::~TMerge() {
  Destroying();
  engine_.reset();
}

void TMerge::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  // SetDataSet asked for this notice, so a freed dataset does not remain as the setting.
  if (operation == opRemove && component == dataSet_) dataSet_ = nullptr;
}

// Guards the settings that SetConnected hands over when connecting; a change after that would
// leave the component and its engine with different values.
void TMerge::CheckNotConnected() const {
  if (connected_) RaiseMergeError("Cannot set this property on a connected merge object");
}

void TMerge::SetFields(const TStringList& Value) {
  CheckNotConnected();
  fields_.Assign(Value);
}

void TMerge::SetDataSet(TDataSet* Value) {
  CheckNotConnected();
  // Moves the free notification from the old dataset to the new one; either may be null.
  if (dataSet_ != nullptr) RemoveFreeNotification(dataSet_);
  dataSet_ = Value;
  if (dataSet_ != nullptr) FreeNotification(dataSet_);
}

void TMerge::SetDocType(TWprDocType Value) {
  CheckNotConnected();
  docType_ = Value;
}

void TMerge::SetSourceType(TWprSourceType Value) {
  CheckNotConnected();
  sourceType_ = Value;
}

void TMerge::SetWordProcessor(TWprType Value) {
  CheckNotConnected();
  wordProcessor_ = Value;
}

void TMerge::SetSourceName(const std::string& Value) {
  CheckNotConnected();
  sourceName_ = Value;
}

void TMerge::SetDocName(const std::string& Value) {
  CheckNotConnected();
  docName_ = Value;
}

void TMerge::SetMergeDestination(TWprMergeDest Value) {
  CheckNotConnected();
  mergeDestination_ = Value;
}

void TMerge::SetMergeOptions(TWprMergeOptions Value) {
  mergeOptions_ = Value;
  // The options may change at any time: a connected engine gets them now, a later one gets them
  // from SetConnected.
  if (connected_ && engine_ != nullptr) engine_->SetOptions(Value);
}

std::unique_ptr<TwprMerge> TMerge::CreateEngine() const {
  // Each call makes a new engine, for one connection or for one CreateDataSource, so no engine
  // state carries over from earlier work.
  switch (wordProcessor_) {
    case wtWord95: return std::make_unique<TWord95Merge>();
    case wtWord97: return std::make_unique<TWord97Merge>();
    case wtWordPerfect: return std::make_unique<TWordPerfectMerge>();
    case wtUnknown: break;
  }
  RaiseMergeError("Unknown word processor type");
}

void TMerge::SetConnected(bool Value) {
  if (Value && !connected_) {
    // The detected type is stored, so it outlasts the connection and later calls, CreateDataSource
    // among them, use it without a new detection.
    if (wordProcessor_ == wtUnknown) wordProcessor_ = DetectWordProcessor();
    if (wordProcessor_ == wtUnknown) RaiseMergeError("Unable to connect - no valid word processor found");
    engine_ = CreateEngine();
    engine_->DataSet = dataSet_;
    engine_->SetFields(&fields_);
    engine_->DocName = docName_;
    engine_->DocType = docType_;
    engine_->SetSourceName(sourceName_);
    engine_->SourceType = sourceType_;
    engine_->MergeDestination = mergeDestination_;
    engine_->SetOptions(mergeOptions_);
    try {
      engine_->Connect(true);
    } catch (...) {
      // A word processor started for this connection is not left running.
      if (engine_->Server.IsObject()) {
        // A failure to stop the server is dropped, so that the throw below reports why the
        // connection failed.
        try {
          engine_->StopServer();
        } catch (const std::exception&) {
        }
      }
      // connected_ was not set yet, so the component is idle again and can be connected anew.
      engine_.reset();
      throw;
    }
    connected_ = true;
  } else if (!Value && connected_) {
    // The state is cleared and the engine moved to a local before the call, so a Connect(false)
    // that raises still leaves the component idle and the engine freed.
    connected_ = false;
    std::unique_ptr<TwprMerge> engine = std::move(engine_);
    engine->Connect(false);
  }
}

int TMerge::Merge() {
  if (!connected_) SetConnected(true);
  // The events and the record range may change while connected, so they are handed over at each
  // merge and not in SetConnected.
  engine_->OnSelectRecord = OnSelectRecord.handler;
  engine_->OnSourceUpdating = OnSourceUpdating.handler;
  engine_->StartRecord = MergeStartRecord;
  engine_->EndRecord = MergeEndRecord;
  int result = -1;
  try {
    result = engine_->RunMerge();
  } catch (...) {
    // The merge's own failure is reported; the disconnection still happens.
    try {
      // The inner handler has ended by the time of the throw below, which therefore raises the
      // merge's exception again and not this one.
      SetConnected(false);
    } catch (const std::exception&) {
    }
    throw;
  }
  // A failure here reaches the caller in place of the result, although the merge has run.
  SetConnected(false);
  return result;
}

int TMerge::CreateDataSource() {
  // Unlike SetConnected, this tries no detection.
  if (wordProcessor_ == wtUnknown) {
    RaiseMergeError("Unable to create merge data source - no valid word processor specified");
  }
  // A connected component writes through the engine of its connection and keeps it;
  // otherwise an engine lives for this call only.
  std::unique_ptr<TwprMerge> own;
  TwprMerge* engine = engine_.get();
  if (engine == nullptr) {
    own = CreateEngine();
    engine = own.get();
  }
  // DocName, DocType and the options are not passed here; an engine made for this call keeps its
  // own initial values for them.
  engine->DataSet = dataSet_;
  engine->SetFields(&fields_);
  engine->SetSourceName(sourceName_);
  engine->SourceType = sourceType_;
  engine->MergeDestination = mergeDestination_;
  engine->OnSourceUpdating = OnSourceUpdating.handler;
  engine->OnSelectRecord = OnSelectRecord.handler;
  if (BeforeUpdateSource) BeforeUpdateSource(this);
  const int result = engine->UpdateSource();
  // Runs after a cancelled or unsaved write too, since those come back as results; an exception
  // skips it.
  if (AfterUpdateSource) AfterUpdateSource(this);
  return result;
}

int TMerge::FindSourceFields() {
  if (docName_.empty()) return -1;
  // With wtUnknown this gives "", so the result is -1; no detection takes place.
  const std::string source = FindDocDataSource(docName_, wordProcessor_);
  if (source.empty() || !FileNameExists(source)) return -1;
  LoadSourceFields(source);
  // Set last, so that a LoadSourceFields that raises leaves the old name in place.
  sourceName_ = source;
  return 1;
}

void TMerge::LoadSourceFields(const std::string& FileName) {
  if (wordProcessor_ == wtUnknown) return;
  // Upper case makes the test ignore the case of letters: "src.txt" gives ".TXT".
  const std::string ext = AnsiUpperCase(ExtractFileExt(FileName));
  const bool dat = wordProcessor_ == wtWordPerfect;
  if (ext != (dat ? ".DAT" : ".TXT")) RaiseMergeError("Unable to process the source file type: " + FileName);
  if (dat) {
    ReadDatFieldNames(FileName);
  } else {
    ReadTextFieldNames(FileName, fields_);
  }
}

void TMerge::ReadDatFieldNames(const std::string& FileName) {
  std::string names;
  TWPDatFile().ReadFieldNames(FileName, names);
  // A file without readable names leaves the present list alone.
  if (names.empty()) return;
  fields_.Clear();
  std::size_t at = 0;
  // Splits at semicolons and trims each part: "Name; City" gives "Name" and "City". An empty part
  // inside is kept, so "A;;B" gives three names, but a semicolon at the end adds none.
  while (at < names.size()) {
    const std::size_t semicolon = names.find(';', at);
    const std::size_t end = semicolon == std::string::npos ? names.size() : semicolon;
    fields_.Add(Trim(std::string_view(names).substr(at, end - at)));
    at = semicolon == std::string::npos ? names.size() : semicolon + 1;
  }
}

std::string TMerge::FindDocDataSource(const std::string& DocName, TWprType WordProcessor) {
  const std::string ext = AnsiUpperCase(ExtractFileExt(DocName));
  const bool word = WordProcessor == wtWord95 || WordProcessor == wtWord97;
  // The Word types need ".DOC" and WordPerfect needs ".FRM", in either case of letters; a document
  // with another extension is not opened.
  if (WordProcessor == wtUnknown || ext != (word ? ".DOC" : ".FRM")) return "";
  std::string bytes;
  if (!ReadDocument(DocName, bytes)) return "";
  std::string name = Trim(SourceNameIn(bytes, WordProcessor));
  if (name.empty()) return "";
  // A name without a folder lies beside the document; a Windows path ("C:\data\src.TXT")
  // is looked up on the machine's drives and kept as the document has it.
  if (name.find_first_of("\\/") == std::string::npos) name = ExtractFilePath(DocName) + name;
  return FileNameExists(name) ? name : "";
}

void RegisterMergeClass() {
  static std::once_flag once;
  // Other threads calling at the same time wait until the registration is done; if it throws, the
  // next call tries again.
  std::call_once(once, [] {
    RegisterCoreClasses();
    // No property has a stored default: each is written whatever it holds.
    TClassBuilder<TMerge>("TMerge", "TComponent")
        .Creatable()
        .String("About", &TMerge::About, &TMerge::SetAbout)
        .Strings(
            "Fields",
            [](const TMerge& m) {
              std::vector<std::string> lines;
              for (int i = 0; i < m.Fields().Count(); ++i) lines.push_back(m.Fields()[i]);
              return lines;
            },
            [](TMerge& m, const std::vector<std::string>& lines) {
              TStringList fields;
              for (const std::string& line : lines) fields.Add(line);
              // Goes through SetFields, so a connected component refuses the new list.
              m.SetFields(fields);
            })
        .Component("DataSet", &TMerge::DataSet,
                   [](TMerge& m, TComponent* c) {
                     auto* dataSet = dynamic_cast<TDataSet*>(c);
                     // Null passes and clears the setting; a component of another class raises an
                     // error and is not silently dropped.
                     if (c != nullptr && dataSet == nullptr) throw EConvertError(c->Name() + " is not a dataset");
                     m.SetDataSet(dataSet);
                   })
        .Enum<TWprDocType>("DocType", {"dtOld", "dtNew", "dtTemplate"}, &TMerge::DocType, &TMerge::SetDocType)
        .Enum<TWprSourceType>("SourceType", {"stNew", "stStatic", "stRefreshed"}, &TMerge::SourceType,
                              &TMerge::SetSourceType)
        .Enum<TWprType>("WordProcessor", {"wtUnknown", "wtWord95", "wtWord97", "wtWordPerfect"},
                        &TMerge::WordProcessor, &TMerge::SetWordProcessor)
        .String("SourceName", &TMerge::SourceName, &TMerge::SetSourceName)
        .String("DocName", &TMerge::DocName, &TMerge::SetDocName)
        .Enum<TWprMergeDest>("MergeDestination", {"umoPreview", "umoPrint", "umoDataOnly"},
                             &TMerge::MergeDestination, &TMerge::SetMergeDestination)
        .Set<TWprMergeOptions>("MergeOptions",
                               {"moSuppressBlankLines", "moRestrictRecords", "moNoPageBreak", "moKeepRunning"},
                               &TMerge::MergeOptions, &TMerge::SetMergeOptions)
        .Integer(
            "MergeStartRecord", [](const TMerge& m) { return m.MergeStartRecord; },
            [](TMerge& m, std::int32_t v) { m.MergeStartRecord = v; })
        .Integer(
            "MergeEndRecord", [](const TMerge& m) { return m.MergeEndRecord; },
            [](TMerge& m, std::int32_t v) { m.MergeEndRecord = v; })
        .Event<void(int, bool&)>("OnSourceUpdating", [](TMerge& m) -> auto& { return m.OnSourceUpdating; })
        .Event<void(TDataSet*, bool&)>("OnSelectRecord", [](TMerge& m) -> auto& { return m.OnSelectRecord; })
        .Event<void(TObject*)>("BeforeUpdateSource", [](TMerge& m) -> auto& { return m.BeforeUpdateSource; })
        .Event<void(TObject*)>("AfterUpdateSource", [](TMerge& m) -> auto& { return m.AfterUpdateSource; });
  });
}
