// The fuzz target of the texts that carry key values between the dataset layer and the
// engine: key and range value arrays (FindKey, FindNearest, SetRange and the
// master-detail link), which the engine turns into a search image with its own fixed
// formats, and Locate values, which the dataset layer stores in its fields with the
// application's formats before their key texts reach the engine.
//
// The input's first byte chooses the application's format settings, the second the
// field (one of I, F, C, D, B, S and R, or all of them for a multi-field key), whether
// the texts are a range end and which path runs; the rest is the text, cut at zero bytes
// into up to four values for the multi-field key. What it checks besides not crashing:
//   - a key value array either fills the search image (presence 0 or 1 for the given key
//     fields, 2 for the others of a range end, 0 for a start) or fails with the engine's
//     "Unable to convert array to field values" and leaves the image as it was; nothing
//     is written outside the image;
//   - a value the engine read from a text, put in a dataset field and written back as
//     its key text (KeyTextOf), reads back as exactly that value;
//   - a Locate value the field took (with the application's formats) reaches the engine
//     through its key text as exactly the field's value.
// Texts that mean null to the engine ("Nil", "Null", ...) cannot stand for a string
// value in a key array, so string values equal to them are left out of the round trip.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "component/Sandrovel.h"
#include "engine/common/SVcomm.h"
#include "fuzz/FuzzFormatSettings.h"
#include "platform/core/Exception.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/Variant.h"
#include "platform/db/Field.h"
#include "tests/engine/index/IndexTestSupport.h"
#include "tests/platform/db/MemDataSet.h"

namespace {

using indextest::FakeHost;
using indextest::Image;
using indextest::RaisedFailure;
using indextest::TableDef;

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "key text fuzz: %s: %s\n", what, detail.c_str());
  std::abort();
}

// The fields, as engine letters and as the dataset types the component gives them.
constexpr char kLetters[] = {'I', 'F', 'C', 'D', 'B', 'S', 'R'};
constexpr int kFieldCount = sizeof kLetters;
constexpr int kStringLength = 20;
// Index k (k < kFieldCount) has field k as its only key; the last index has four keys.
constexpr int kMultiIndex = kFieldCount;
const std::vector<int> kMultiKey = {5, 0, 3, 6};

// The engine's side: a table definition with an index on each field and one on several.
FakeHost& Engine() {
  static FakeHost host = [] {
    std::vector<indextest::TestField> fields;
    for (const char letter : kLetters) fields.push_back({letter, letter == 'S' ? kStringLength : 0});
    std::vector<std::vector<int>> indexes;
    for (int f = 0; f < kFieldCount; ++f) indexes.push_back({f});
    indexes.push_back(kMultiKey);
    return FakeHost(TableDef(fields), indexes);
  }();
  return host;
}

// The dataset's side: one record of an in-memory table with the same fields.
MemDataSet& Data() {
  static std::unique_ptr<MemDataSet> table = [] {
    auto t = std::make_unique<MemDataSet>();
    for (int f = 0; f < kFieldCount; ++f) {
      const TFieldType type = SVFieldTypeToDBFieldType(kLetters[f]);
      t->AddColumn("F" + std::to_string(f), type, type == ftString ? kStringLength : 0);
    }
    t->Open();
    t->Insert();
    return t;
  }();
  return *table;
}

// The engine converts with its own formats, the defaults, whatever the application set:
// the settings are the defaults while `run` converts.
template <typename Run>
auto WithEngineFormats(Run run) {
  const FormatSettings application = GlobalFormatSettings();
  ResetGlobalFormatSettings();
  struct Restore {
    const FormatSettings& settings;
    ~Restore() { GlobalFormatSettings() = settings; }
  } restore{application};
  return run();
}

// The search image of `values` on `index`; false when the engine refused them (and then
// the image must be as it was).
constexpr std::uint8_t kUntouched = 0xA5;
bool SearchImage(const std::vector<ShortString255>& values, int index, bool rangeEnd, Image& image) {
  const TTableKeys& keys = Engine().Keys();
  constexpr std::size_t kGuard = 16;
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(keys.RecordSize()) + 2 * kGuard,
                                   kUntouched);
  bool filled = true;
  try {
    WithEngineFormats([&] {
      keys.FillSearchImage(values.data(), static_cast<int>(values.size()) - 1, index, rangeEnd,
                           buffer.data() + kGuard);
    });
  } catch (const RaisedFailure& failure) {
    if (failure.kind != 'T' || std::string(failure.what()) != "Unable to convert array to field values") {
      Fail("a key array failed otherwise", failure.what());
    }
    filled = false;
  }
  for (std::size_t i = 0; i < buffer.size(); ++i) {
    const bool inside = i >= kGuard && i < buffer.size() - kGuard;
    if ((!inside || !filled) && buffer[i] != kUntouched) Fail("a key array wrote where it must not", std::to_string(i));
  }
  image.assign(buffer.begin() + kGuard, buffer.end() - kGuard);
  return filled;
}

const std::uint8_t* Slot(const Image& image, int field) {
  return image.data() + Engine().Def().fields[static_cast<std::size_t>(field)].Offset;
}

// Puts the engine's value of `field` in `image` into the dataset's field of that number.
void PutInField(const Image& image, int field, TField& target) {
  const std::uint8_t* slot = Slot(image, field);
  double number = 0;
  switch (kLetters[field]) {
    case 'I': {
      std::int32_t v = 0;
      std::memcpy(&v, slot, 4);
      target.SetValue(Variant(static_cast<int>(v)));
      return;
    }
    case 'B': target.SetValue(Variant(slot[0] != 0)); return;
    case 'S': target.SetAsString(reinterpret_cast<const char*>(slot)); return;
    case 'R': number = Real48ToDouble(slot); break;
    default: std::memcpy(&number, slot, 8); break;
  }
  if (kLetters[field] == 'D') {
    target.SetValue(Variant::FromDateTime(number));
  } else {
    target.SetValue(Variant(number));
  }
}

// Whether `field`'s key text reads back in the engine as exactly the field's value.
void CheckKeyText(TField& source, int field, const std::string& origin) {
  if (source.IsNull()) return;
  const std::string text = KeyTextOf(&source);
  if (TTableKeys::IsNullWord(ShortString255::Cut(text))) return;
  if (text.size() > 255) Fail("a key text is longer than a key value", text);
  std::uint8_t real[6] = {};
  if (kLetters[field] == 'R') {
    try {
      DoubleToReal48(source.AsFloat(), real);
    } catch (const Exception&) {
      return;  // beyond the six-byte range: the engine cannot hold it either
    }
  }
  Image image;
  if (!SearchImage({ShortString255::Cut(text)}, field, false, image)) {
    Fail("a key text is refused by the engine", origin + " -> " + text);
  }
  const std::uint8_t* slot = Slot(image, field);
  bool same = image[static_cast<std::size_t>(field)] == 1;
  switch (kLetters[field]) {
    case 'I': {
      std::int32_t v = 0;
      std::memcpy(&v, slot, 4);
      same = same && v == source.AsInteger();
      break;
    }
    case 'B': same = same && (slot[0] != 0) == source.AsBoolean(); break;
    case 'S': same = same && reinterpret_cast<const char*>(slot) == source.AsString(); break;
    case 'R': same = same && std::memcmp(slot, real, 6) == 0; break;
    default: {
      double v = 0;
      std::memcpy(&v, slot, 8);
      same = same && v == (kLetters[field] == 'D' ? source.AsDateTime() : source.AsFloat());
      break;
    }
  }
  if (!same) Fail("a key text reads back as another value", origin + " -> " + text);
}

// Cuts `text` at zero bytes into at most `count` values.
std::vector<ShortString255> Values(std::string_view text, std::size_t count) {
  std::vector<ShortString255> values;
  while (values.size() + 1 < count) {
    const std::size_t end = text.find('\0');
    if (end == std::string_view::npos) break;
    values.push_back(ShortString255::Cut(text.substr(0, end)));
    text.remove_prefix(end + 1);
  }
  values.push_back(ShortString255::Cut(text));
  return values;
}

// A key or range value array on one field's index or on the multi-field index.
void RunKeyArray(int choice, bool rangeEnd, std::string_view text) {
  const bool multi = choice >= kFieldCount;
  const int index = multi ? kMultiIndex : choice;
  const std::vector<int> keyFields = multi ? kMultiKey : std::vector<int>{choice};
  const std::vector<ShortString255> values = Values(text, keyFields.size());
  Image image;
  if (!SearchImage(values, index, rangeEnd, image)) return;
  for (int f = 0; f < kFieldCount; ++f) {
    std::size_t k = 0;
    while (k < keyFields.size() && keyFields[k] != f) ++k;
    const std::uint8_t presence = image[static_cast<std::size_t>(f)];
    const bool given = k < values.size();
    const bool valid = given ? presence == (TTableKeys::IsNullWord(values[k]) ? 0 : 1)
                             : presence == (rangeEnd ? 2 : 0);
    if (!valid) Fail("a key array left a wrong presence", std::to_string(f) + ": " + std::to_string(presence));
    if (given && presence == 1) {
      TField& field = *Data().Fields()[f];
      try {
        PutInField(image, f, field);
      } catch (const Exception&) {
        continue;  // a value the dataset's field cannot hold
      }
      CheckKeyText(field, f, std::string(values[k].View()));
    }
  }
}

// A Locate value: the text stored in a dataset field with the application's formats.
void RunLocateValue(int field, std::string_view text) {
  TField& target = *Data().Fields()[field];
  target.Clear();
  try {
    target.SetValue(Variant(text));
  } catch (const Exception&) {
    return;  // a text the field does not take: Locate reports it
  }
  CheckKeyText(target, field, std::string(text));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  Engine();
  Data();
  fuzz_settings::ChooseFormatSettings(data[0]);
  const int choice = (data[1] & 0x0F) % (kFieldCount + 1);
  const bool rangeEnd = (data[1] & 0x10) != 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);
  if ((data[1] & 0x20) != 0 && choice < kFieldCount) {
    RunLocateValue(choice, text);
  } else {
    RunKeyArray(choice, rangeEnd, text);
  }
  ResetGlobalFormatSettings();
  return 0;
}
