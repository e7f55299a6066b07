// Field values of a dataset on a real engine table: every field type, blobs included,
// round-trips values and nulls through the fields and survives close and reopen, with
// values overwritten by nulls and nulls by values; six-byte reals, day counts and
// string slots are converted exactly; values that cannot be stored or read are refused
// instead of becoming other values; strings written empty become null; old values come
// from the stored record; many large calculated fields keep apart; and browse reads give
// exactly what reads in other states give.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "DatasetTestSupport.h"
#include "engine/common/SVcomm.h"
#include "platform/core/DateTime.h"
#include "platform/core/MemoryStream.h"
#include "platform/db/BlobField.h"
#include "platform/db/DBConsts.h"
#include "platform/db/Field.h"
#include "platform/db/FloatField.h"
#include "platform/db/IntegerField.h"
#include "platform/db/StringField.h"

namespace dataset_test {
namespace {

// Field numbers of the table below (0-based, as the engine counts them).
enum {
  kId, kName, kFlag, kAmount, kStamp, kRatio, kCount, kReal, kAuto,
  kData, kPicture, kNotes, kRich, kFieldCount
};

class FieldDataTest : public DatasetTest {
 protected:
  void SetUp() override {
    DatasetTest::SetUp();
    path_ = dir_ / "types.svi";
    ASSERT_EQ(CreateTable(path_,
                          {{"Id", 'I'}, {"Name", 'S', 10}, {"Flag", 'B'}, {"Amount", 'C'},
                           {"Stamp", 'D'}, {"Ratio", 'F'}, {"Count", 'I'}, {"Real", 'R'},
                           {"Auto", 'A'}, {"Data", 'L'}, {"Picture", 'G'}, {"Notes", 'M'},
                           {"Rich", 'E'}},
                          {{"", {0}}}),
              "");
  }

  void Open(TSandrovel& ds) {
    ds.SetTableName(path_);
    ds.Open();
  }
  // Offset of an engine field's slot in the record image.
  static std::int32_t OffsetOf(const TSandrovel& ds, int field) {
    std::int32_t offset = 0, size = 0;
    char letter = 0;
    DLL_FieldInfo(ds.EngineHandle(), field, &offset, &size, &letter);
    return offset;
  }
  // The active record's image as the dataset holds it.
  static std::vector<std::uint8_t> Image(TestSandrovel& ds) {
    std::vector<std::uint8_t> image(ds.GetRecordSize());
    EXPECT_TRUE(ds.GetCurrentRecord(image.data()));
    return image;
  }

  std::string path_;
};

const TDateTime kStampValue = EncodeDate(2024, 2, 29) + EncodeTime(13, 45, 30, 250);

// How a value is written: as the field's value, as its text, through the blob field's
// LoadFromStream or through a blob stream of the dataset.
enum class Via { kValue, kText, kFieldStream, kBlobStream };

struct StoredValue {
  const char* field;
  Variant value;
  Via via = Via::kValue;
};

// `size` bytes that run through every byte value, zero included, from `first` on.
std::string EveryByte(std::size_t size, int first) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i + first) & 0xFF);
  return bytes;
}

// One value for every field type but the key, the date-time (written and compared on its
// own: it is kept to the millisecond) and the auto-increment. The blobs run past the blob
// file's 488 data bytes per block.
const StoredValue kStoredValues[] = {
    {"Name", "Zo\xEB 1234567"},
    {"Flag", true},
    {"Amount", 12.5},
    {"Ratio", -0.1},
    {"Count", std::numeric_limits<int>::min()},
    {"Real", 1.5},
    {"Data", EveryByte(700, 0), Via::kBlobStream},
    {"Picture", std::string("BM\0\0", 4) + EveryByte(489, 200), Via::kFieldStream},
    {"Notes", "first line\r\nZo\xEB's second line", Via::kText},
    {"Rich", "{\\rtf1\\ansi caf\\'e9 \\b bold\\b0}", Via::kValue},
};

void Put(TDataSet& ds, const StoredValue& v) {
  TField* f = ds.FieldByName(v.field);
  const std::string text = v.value.AsString();
  switch (v.via) {
    case Via::kValue: f->SetValue(v.value); break;
    case Via::kText: f->SetAsString(text); break;
    case Via::kFieldStream: {
      TMemoryStream source;
      source.WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
      dynamic_cast<TBlobField&>(*f).LoadFromStream(source);
      break;
    }
    case Via::kBlobStream: {
      std::unique_ptr<TStream> blob = ds.CreateBlobStream(f, bmWrite);
      blob->WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
      break;
    }
  }
}

// A blob's whole contents through the blob field's SaveToStream.
std::string Saved(TField* f) {
  TMemoryStream dest;
  dynamic_cast<TBlobField&>(*f).SaveToStream(dest);
  return std::string(reinterpret_cast<const char*>(dest.Memory()), static_cast<std::size_t>(dest.Size()));
}

void PutAll(TDataSet& ds) {
  for (const StoredValue& v : kStoredValues) Put(ds, v);
  ds.FieldByName("Stamp")->SetAsDateTime(kStampValue);
}

void ClearAll(TDataSet& ds) {
  for (const StoredValue& v : kStoredValues) ds.FieldByName(v.field)->Clear();
  ds.FieldByName("Stamp")->Clear();
}

void ExpectAll(TDataSet& ds) {
  for (const StoredValue& v : kStoredValues) {
    TField* f = ds.FieldByName(v.field);
    ASSERT_FALSE(f->IsNull()) << v.field;
    if (f->IsBlob()) {
      // Byte for byte: a blob is no text to be compared by collation.
      EXPECT_EQ(f->AsString(), v.value.AsString()) << v.field;
      EXPECT_EQ(Saved(f), v.value.AsString()) << v.field;
    } else {
      // The string is cut to its declared length of 10.
      const Variant expected = std::string(v.field) == "Name" ? Variant("Zo\xEB 123456") : v.value;
      EXPECT_EQ(f->Value(), expected) << v.field;
    }
  }
  EXPECT_NEAR(ds.FieldByName("Stamp")->AsDateTime(), kStampValue, 1e-9);
  EXPECT_FALSE(ds.FieldByName("Auto")->IsNull());
}

void ExpectNulls(TDataSet& ds) {
  for (const StoredValue& v : kStoredValues) {
    TField* f = ds.FieldByName(v.field);
    EXPECT_TRUE(f->IsNull()) << v.field;
    if (f->IsBlob()) {
      EXPECT_EQ(Saved(f), "") << v.field;
    }
  }
  EXPECT_TRUE(ds.FieldByName("Stamp")->IsNull());
  EXPECT_FALSE(ds.FieldByName("Auto")->IsNull());
}

TEST_F(FieldDataTest, EveryFieldTypeRoundTripsValuesAndNullsAndSurvivesReopen) {
  TSandrovel ds;
  Open(ds);
  ds.Insert();
  ds.FieldByName("Id")->SetAsInteger(7);
  PutAll(ds);
  ds.Post();
  ds.Insert();  // a second record with nothing but its key
  ds.FieldByName("Id")->SetAsInteger(8);
  ds.Post();
  ds.Close();

  ds.Open();
  ds.First();
  ASSERT_EQ(ds.FieldByName("Id")->AsInteger(), 7);
  {
    SCOPED_TRACE("values as inserted");
    ExpectAll(ds);
  }
  ds.Next();
  ASSERT_EQ(ds.FieldByName("Id")->AsInteger(), 8);
  {
    SCOPED_TRACE("nulls as inserted");
    ExpectNulls(ds);
  }

  // Edits swap them: the values become nulls and the nulls values.
  ds.Edit();
  PutAll(ds);
  ds.Post();
  ds.First();
  ds.Edit();
  ClearAll(ds);
  ds.Post();
  ds.Close();

  ds.Open();
  ds.First();
  ASSERT_EQ(ds.FieldByName("Id")->AsInteger(), 7);
  {
    SCOPED_TRACE("values edited to nulls");
    ExpectNulls(ds);
  }
  ds.Next();
  ASSERT_EQ(ds.FieldByName("Id")->AsInteger(), 8);
  {
    SCOPED_TRACE("nulls edited to values");
    ExpectAll(ds);
  }
}

TEST_F(FieldDataTest, SixByteRealsAndDayCountsAreStoredInTheirOwnForms) {
  TestSandrovel ds;
  Open(ds);
  ds.Insert();
  ds.FieldByName("Id")->SetAsInteger(1);
  ds.FieldByName("Real")->SetAsFloat(2.25);
  ds.FieldByName("Stamp")->SetAsDateTime(EncodeTime(6, 0, 0, 0));  // on day 0
  ds.Post();
  const std::vector<std::uint8_t> image = Image(ds);
  const std::uint8_t real[6] = {0x82, 0, 0, 0, 0, 0x10};
  EXPECT_EQ(std::memcmp(image.data() + OffsetOf(ds, kReal), real, 6), 0);
  double days = 0;
  std::memcpy(&days, image.data() + OffsetOf(ds, kStamp), 8);
  EXPECT_DOUBLE_EQ(days, 0.25);
  EXPECT_EQ(image[kReal], 1);
  EXPECT_EQ(image[kName], 0);
}

TEST_F(FieldDataTest, ValuesThatCannotBeStoredAreRefusedAndTheOldValueKept) {
  TSandrovel ds;
  Open(ds);
  ds.Insert();
  ds.FieldByName("Id")->SetAsInteger(1);
  ds.FieldByName("Stamp")->SetAsDateTime(kStampValue);
  ds.FieldByName("Real")->SetAsFloat(3.0);
  // Millisecond counts that are no date-time in the years 1 to 9999.
  for (double msecs : {-1.0, 1e20, std::nan(""), std::numeric_limits<double>::infinity()}) {
    EXPECT_THROW(ds.FieldByName("Stamp")->SetData(&msecs), EConvertError) << msecs;
  }
  EXPECT_NEAR(ds.FieldByName("Stamp")->AsDateTime(), kStampValue, 1e-9);
  // Beyond the six-byte real's range.
  EXPECT_THROW(ds.FieldByName("Real")->SetAsFloat(1e39), ESVBError);
  EXPECT_EQ(ds.FieldByName("Real")->AsFloat(), 3.0);
}

TEST_F(FieldDataTest, StoredValuesThatAreNoValueAreReportedNotMisread) {
  TestSandrovel ds;
  std::vector<std::string> names;
  std::vector<std::string> stampErrors;
  ds.SetOnFilterRecord([&](TDataSet* d, bool&) {
    names.push_back(d->FieldByName("Name")->AsString());
    try {
      d->FieldByName("Stamp")->AsDateTime();
    } catch (const EConvertError& e) {
      stampErrors.push_back(e.Message());
    }
  });
  Open(ds);
  std::vector<std::uint8_t> image(ds.GetRecordSize(), 0);
  image[kName] = 1;
  image[kStamp] = 1;
  // A string slot filled to its end without its zero byte.
  std::memset(image.data() + OffsetOf(ds, kName), 'x', 11);
  for (double days : {std::nan(""), 1e300, -1e300}) {
    std::memcpy(image.data() + OffsetOf(ds, kStamp), &days, 8);
    ds.RecordProcFilter(image.data());
  }
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0], std::string(10, 'x'));
  EXPECT_EQ(stampErrors.size(), 3u);
  EXPECT_TRUE(sunk_.empty());
}

TEST_F(FieldDataTest, EmptyTextMakesAStringNullAndWritesNeedAnEditState) {
  TSandrovel ds;
  Open(ds);
  ds.Insert();
  ds.FieldByName("Id")->SetAsInteger(1);
  ds.FieldByName("Name")->SetAsString("abc");
  ds.FieldByName("Name")->SetAsString("");
  EXPECT_TRUE(ds.FieldByName("Name")->IsNull());
  ds.Post();
  EXPECT_TRUE(ds.FieldByName("Name")->IsNull());
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { ds.FieldByName("Name")->SetAsString("x"); }),
            SNotEditing);
}

TEST_F(FieldDataTest, ValidationThatRaisesKeepsTheValueOut) {
  TSandrovel ds;
  Open(ds);
  ds.FieldByName("Count")->OnValidate = [](TField* f) {
    if (f->AsInteger() < 0) throw EDatabaseError("negative");
  };
  ds.Insert();
  ds.FieldByName("Count")->SetAsInteger(5);
  EXPECT_THROW(ds.FieldByName("Count")->SetAsInteger(-5), EDatabaseError);
  EXPECT_EQ(ds.FieldByName("Count")->AsInteger(), 5);
}

TEST_F(FieldDataTest, OldValuesComeFromTheStoredRecord) {
  TSandrovel ds;
  Open(ds);
  ds.Insert();
  ds.FieldByName("Id")->SetAsInteger(1);
  ds.FieldByName("Name")->SetAsString("before");
  ds.Post();
  ds.Edit();
  ds.FieldByName("Name")->SetAsString("after");
  EXPECT_EQ(ds.FieldByName("Name")->OldValue(), Variant("before"));
  EXPECT_EQ(ds.FieldByName("Name")->NewValue(), Variant("after"));
  EXPECT_EQ(ds.FieldByName("Name")->AsString(), "after");
  ds.Cancel();
  EXPECT_EQ(ds.FieldByName("Name")->AsString(), "before");
}

TEST_F(FieldDataTest, PersistentStringFieldShorterThanItsSlotReadsAndWritesWithinItself) {
  TSandrovel ds;
  auto* name = new TStringField(&ds);
  name->SetFieldName("Name");
  name->SetSize(4);
  name->SetDataSet(&ds);
  auto* id = new TIntegerField(&ds);
  id->SetFieldName("Id");
  id->SetDataSet(&ds);
  Open(ds);
  ds.Insert();
  id->SetAsInteger(1);
  name->SetAsString("wxyz");
  ds.Post();
  EXPECT_EQ(name->AsString(), "wxyz");
  ds.Close();
  TSandrovel wide;
  Open(wide);
  wide.Edit();
  wide.FieldByName("Name")->SetAsString("abcdefgh");
  wide.Post();
  wide.Close();
  ds.Open();
  EXPECT_EQ(name->AsString(), "abcd");
}

TEST_F(FieldDataTest, PersistentFieldsReadTheTableOpenNowAfterReopeningAnother) {
  // The same field objects over two tables whose slots lie elsewhere (and whose Ratio is
  // a six-byte real there): what a field learnt of one table's record layout at open
  // must not outlive the close.
  const std::string other = dir_ / "other.svi";
  ASSERT_EQ(CreateTable(other, {{"Name", 'S', 30}, {"Flag", 'B'}, {"Id", 'I'}, {"Ratio", 'R'}},
                        {{"", {2}}}),
            "");
  TSandrovel ds;
  auto* id = new TIntegerField(&ds);
  id->SetFieldName("Id");
  id->SetDataSet(&ds);
  auto* ratio = new TFloatField(&ds);
  ratio->SetFieldName("Ratio");
  ratio->SetDataSet(&ds);
  for (const auto& [table, key, value] :
       std::initializer_list<std::tuple<std::string, int, double>>{{path_, 3, 0.25}, {other, 9, -7.5}}) {
    ds.SetTableName(table);
    ds.Open();
    ds.Insert();
    id->SetAsInteger(key);
    ratio->SetAsFloat(value);
    ds.Post();
    ds.Close();
  }
  for (int round = 0; round < 2; ++round) {
    for (const auto& [table, key, value] :
         std::initializer_list<std::tuple<std::string, int, double>>{{path_, 3, 0.25}, {other, 9, -7.5}}) {
      SCOPED_TRACE(table);
      ds.SetTableName(table);
      ds.Open();
      ds.First();
      EXPECT_EQ(id->AsInteger(), key);
      EXPECT_EQ(ratio->AsFloat(), value);
      ds.Close();
    }
  }
}

TEST_F(FieldDataTest, ManyLargeCalculatedFieldsKeepTheirOwnValues) {
  // Nine calculated strings of 8192 characters: the calculated part and every offset
  // behind it lie far beyond 64 KB.
  TSandrovel ds;
  ds.SetTableName(path_);
  ds.FieldDefs().Update();
  for (int i = 0; i < ds.FieldDefs().Count(); ++i) ds.FieldDefs()[i].CreateField(&ds, &ds);
  std::vector<TField*> calcs;
  for (int i = 0; i < 9; ++i) {
    auto* f = new TStringField(&ds);
    f->SetFieldName("Calc" + std::to_string(i));
    f->SetSize(TStringField::MaxSize);
    f->SetCalculated(true);
    f->SetDataSet(&ds);
    calcs.push_back(f);
  }
  ds.OnCalcFields = [&](TDataSet* d) {
    const std::string name = d->FieldByName("Name")->AsString();
    for (int i = 0; i < 9; ++i) {
      calcs[static_cast<std::size_t>(i)]->SetAsString(std::string(TStringField::MaxSize, static_cast<char>('a' + i)) + name);
    }
  };
  ds.Open();
  ds.Insert();
  ds.FieldByName("Id")->SetAsInteger(1);
  ds.FieldByName("Name")->SetAsString("n");
  ds.Post();
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(calcs[static_cast<std::size_t>(i)]->AsString(),
              std::string(TStringField::MaxSize, static_cast<char>('a' + i)))
        << i;
  }
  EXPECT_EQ(ds.FieldByName("Name")->AsString(), "n");
  EXPECT_EQ(ds.FieldByName("Id")->AsInteger(), 1);
}

std::int64_t g_fieldInfoCalls = 0;

char CountingFieldInfo(std::int32_t h, std::int32_t field, std::int32_t* offset, std::int32_t* size,
                       char* letter) {
  ++g_fieldInfoCalls;
  return reinterpret_cast<sv_fn_DLL_FieldInfo>(sv_exports()->slot[SV_ORD_DLL_FieldInfo])(
      h, field, offset, size, letter);
}

TEST_F(FieldDataTest, ReadingAndWritingValuesAsksTheEngineNothing) {
  sv_export_table counting = *sv_exports();
  counting.slot[SV_ORD_DLL_FieldInfo] = reinterpret_cast<void (*)(void)>(&CountingFieldInfo);
  SVBindExportTable(&counting);
  TSandrovel ds;
  Open(ds);
  const std::int64_t atOpen = g_fieldInfoCalls;
  EXPECT_GT(atOpen, 0);
  ds.Insert();
  for (TField* f : ds.Fields().List()) {
    if (!f->ReadOnly()) f->SetValue(Variant(1));
  }
  ds.Post();
  for (TField* f : ds.Fields().List()) f->AsString();
  EXPECT_EQ(g_fieldInfoCalls, atOpen);
}

// What one read of a field gave: its null flag and buffer bytes, or the error it raised.
struct ReadResult {
  bool present = false;
  std::vector<std::uint8_t> bytes;
  std::string error;
  bool operator==(const ReadResult&) const = default;
};

void PrintTo(const ReadResult& r, std::ostream* out) {
  *out << (r.present ? "value" : "null") << " [";
  for (std::uint8_t b : r.bytes) *out << ' ' << static_cast<int>(b);
  *out << " ] " << r.error;
}

// A null read leaves the buffer as it was; that is checked here and the bytes dropped.
ReadResult ReadBuffer(TField* f, std::uint8_t fill) {
  ReadResult r;
  r.bytes.assign(static_cast<std::size_t>(f->DataSize()), fill);
  try {
    r.present = f->GetData(r.bytes.data());
  } catch (const Exception& e) {
    r.error = e.Message();
    r.bytes.clear();
  }
  if (!r.present && r.error.empty()) {
    for (std::uint8_t b : r.bytes) EXPECT_EQ(b, fill) << f->FieldName();
    r.bytes.clear();
  }
  return r;
}

ReadResult ReadDateTime(TField* f) {
  ReadResult r;
  try {
    const double value = f->AsDateTime();
    r.present = !f->IsNull();
    r.bytes.resize(sizeof value);
    std::memcpy(r.bytes.data(), &value, sizeof value);
  } catch (const Exception& e) {
    r.error = e.Message();
  }
  return r;
}

// What every typed accessor of a field gives (a value or the error it raises), in order:
// the field classes read browsed values from the record themselves.
std::vector<std::string> ReadAccessors(TField* f) {
  std::vector<std::string> out;
  auto read = [&](const char* name, const std::function<std::string()>& get) {
    try {
      out.push_back(std::string(name) + ":" + get());
    } catch (const Exception& e) {
      out.push_back(std::string(name) + " raised " + e.Message());
    }
  };
  auto exact = [](double v) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof v);
    return std::to_string(bits);
  };
  read("String", [&] { return f->AsString(); });
  read("Integer", [&] { return std::to_string(f->AsInteger()); });
  read("Float", [&] { return exact(f->AsFloat()); });
  read("Boolean", [&] { return std::string(f->AsBoolean() ? "true" : "false"); });
  read("DateTime", [&] { return exact(f->AsDateTime()); });
  read("Null", [&] { return std::string(f->IsNull() ? "yes" : "no"); });
  return out;
}

TEST_F(FieldDataTest, BrowseReadsGiveWhatTheGeneralReadGives) {
  // Browsing reads a data field through the read plan made for it at open; every other
  // state reads the general way. Records with chosen stored bytes (slots filled to their
  // end, odd Booleans, denormals and negative zero, day counts that carry into the next
  // day or are no date at all) must read the same both ways: null flag, every byte of the buffer (filled
  // differently before each read), the date-time value, the text, what each typed accessor
  // gives and the errors.
  TSandrovel ds;
  Open(ds);
  const std::int32_t h = ds.EngineHandle();
  const std::int32_t size = DLL_RecordSize(h);
  using Image = std::vector<std::uint8_t>;
  auto put = [&](Image& image, int field, const void* bytes, std::size_t n) {
    image[static_cast<std::size_t>(field)] = 1;
    std::memcpy(image.data() + OffsetOf(ds, field), bytes, n);
  };
  auto putDouble = [&](Image& image, int field, double v) { put(image, field, &v, 8); };
  auto putInt = [&](Image& image, int field, std::int32_t v) { put(image, field, &v, 4); };
  auto putReal = [&](Image& image, int field, double v) {
    std::uint8_t real[6];
    DoubleToReal48(v, real);
    put(image, field, real, 6);
  };
  const std::vector<std::function<void(Image&)>> records = {
      [&](Image&) {},  // every field but the key null
      [&](Image& image) {
        const std::string full(11, 'x');  // the whole slot, no zero byte
        put(image, kName, full.data(), full.size());
        const std::uint8_t flag[2] = {1, 0};
        put(image, kFlag, flag, 2);
        putDouble(image, kAmount, -12.5);
        putDouble(image, kStamp, 45000.99999999999);  // rounds into the next day
        putDouble(image, kRatio, std::numeric_limits<double>::denorm_min());
        putInt(image, kCount, std::numeric_limits<std::int32_t>::min());
        putReal(image, kReal, -1.5e-20);
        putInt(image, kAuto, 5);
      },
      [&](Image& image) {
        const char text[11] = {'a', '\0', 'g', 'a', 'r', 'b', 'a', 'g', 'e', '!', '?'};
        put(image, kName, text, sizeof text);
        const std::uint8_t flag[2] = {2, 7};
        put(image, kFlag, flag, 2);
        putDouble(image, kStamp, -1.25);  // before day 0
        putDouble(image, kRatio, -0.0);
        putInt(image, kCount, 0);
        const std::uint8_t zeroReal[6] = {0, 9, 9, 9, 9, 9};  // exponent 0: zero
        put(image, kReal, zeroReal, 6);
      },
      [&](Image& image) {
        putDouble(image, kStamp, 1e300);  // no date
        putDouble(image, kAmount, 1e300);
        putReal(image, kReal, 1.7e38);
      },
      [&](Image& image) {
        putDouble(image, kStamp, -693594.0);  // the day before the first day
        putDouble(image, kRatio, -1e-300);
      },
  };
  for (std::size_t i = 0; i < records.size(); ++i) {
    Image image(static_cast<std::size_t>(size), 0);
    putInt(image, kId, static_cast<std::int32_t>(i + 1));
    records[i](image);
    DLL_MoveToDB(h, image.data());
    DLL_PostNewRecord(h);
    sv_shortstr error{};
    sv_last_call_error(&error);
    ASSERT_FALSE(sv_last_call_failed()) << i << ": " << std::string(error.text, error.len);
  }
  ds.First();
  for (std::size_t i = 0; i < records.size(); ++i, ds.Next()) {
    SCOPED_TRACE(i);
    ASSERT_FALSE(ds.Eof());
    ASSERT_EQ(ds.FieldByName("Id")->AsInteger(), static_cast<int>(i + 1));
    std::vector<ReadResult> browse;
    for (TField* f : ds.Fields().List()) browse.push_back(ReadBuffer(f, 0xAA));
    const ReadResult stampBrowse = ReadDateTime(ds.FieldByName("Stamp"));
    const std::string nameBrowse = ds.FieldByName("Name")->AsString();
    std::vector<std::vector<std::string>> accessorsBrowse;
    for (TField* f : ds.Fields().List()) accessorsBrowse.push_back(f->IsBlob() ? std::vector<std::string>() : ReadAccessors(f));
    ds.Edit();
    ASSERT_EQ(ds.State(), dsEdit);
    for (std::size_t k = 0; k < browse.size(); ++k) {
      TField* f = ds.Fields().List()[k];
      if (f->IsBlob()) continue;
      EXPECT_EQ(browse[k], ReadBuffer(f, 0x55)) << f->FieldName();
      EXPECT_EQ(accessorsBrowse[k], ReadAccessors(f)) << f->FieldName();
    }
    EXPECT_EQ(stampBrowse, ReadDateTime(ds.FieldByName("Stamp")));
    EXPECT_EQ(nameBrowse, ds.FieldByName("Name")->AsString());
    ds.Cancel();
  }
  EXPECT_TRUE(ds.Eof());
}

}  // namespace
}  // namespace dataset_test
