// The dataset's master link (SandrovelLink.h) and the key texts of master values.
#include "component/SandrovelLink.h"

#include <charconv>
#include <cstdio>

#include "component/SVImport.h"
#include "platform/core/DateTime.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/SysUtils.h"
#include "platform/db/DBConsts.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"

namespace {

// Seventeen significant digits tell any two doubles apart: 0.1 is written as 0.10000000000000001,
// which reads back as the same double. Very large or small values take the exponent form.
std::string FloatKeyText(double value, char decimalSeparator) {
  char text[64];
  // to_chars ignores the program's locale and writes no closing zero byte, so the string must be
  // built up to the returned end. On an error the result is empty.
  const auto [end, ec] =
      std::to_chars(text, text + sizeof text, value, std::chars_format::general, 17);
  std::string result(text, ec == std::errc() ? end : text);
  for (char& c : result) {
    if (c == '.') c = decimalSeparator;
  }
  return result;
}

// Date and time in the short date format's order of day, month and year (the first of
// the letters d, m, y decides, as when a date is read), with its separators.
std::string DateTimeKeyText(TDateTime value, const FormatSettings& settings) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
  DecodeDate(value, year, month, day);
  DecodeTime(value, hour, minute, second, msec);
  // Month first also applies when the format holds none of the three letters.
  char order = 'm';
  for (char c : settings.ShortDateFormat) {
    // Setting bit 0x20 folds a capital to its small letter, so M (0x4D) becomes m (0x6D).
    const char lower = static_cast<char>(c | 0x20);
    if (lower == 'd' || lower == 'm' || lower == 'y') {
      order = lower;
      break;
    }
  }
  const char ds = settings.DateSeparator;
  const char ts = settings.TimeSeparator;
  char date[32];
  if (order == 'y') {
    std::snprintf(date, sizeof date, "%04d%c%d%c%d", year, ds, month, ds, day);
  } else if (order == 'd') {
    std::snprintf(date, sizeof date, "%d%c%d%c%04d", day, ds, month, ds, year);
  } else {
    std::snprintf(date, sizeof date, "%d%c%d%c%04d", month, ds, day, ds, year);
  }
  char text[64];
  // The milliseconds need their leading zeros because they follow a decimal separator: 5 ms is
  // written .005, while .5 would mean half a second.
  std::snprintf(text, sizeof text, "%s %d%c%02d%c%02d%c%03d", date, hour, ts, minute, ts, second,
                settings.DecimalSeparator, msec);
  return text;
}

}  // namespace

std::string KeyTextOf(const TField* field) {
  if (field->IsNull()) return "";
  // The engine's formats, not the application's.
  static const FormatSettings settings;
  switch (field->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc: return IntToStr(field->AsInteger());
    case ftBoolean: return field->AsBoolean() ? "True" : "False";
    case ftFloat:
    case ftCurrency:
    case ftBCD: return FloatKeyText(field->AsFloat(), settings.DecimalSeparator);
    case ftDate:
    case ftTime:
    // Date-only and time-only fields also get both parts.
    case ftDateTime: return DateTimeKeyText(field->AsDateTime(), settings);
    default: return field->AsString();
  }
}

// ---- the link -------------------------------------------------------------------------

TSandrovelLink::TSandrovelLink(TDataSet& detail, TSandrovelLinkHost& host)
    : detail_(detail), host_(host), link_(std::make_unique<TMasterDataLink>(&detail)) {
  // The callbacks hold a bare pointer to this object. That works because the object owns the link
  // and cannot be copied.
  link_->OnMasterChange = [this](TObject*) { MasterChanged(); };
  link_->OnMasterDisable = [this](TObject*) { MasterDisabled(); };
}

void TSandrovelLink::SetDataSource(TDataSource* source) {
  if (source != nullptr && detail_.IsLinkedTo(source)) DatabaseError(SCircularDataLink, &detail_);
  link_->SetDataSource(source);
}

void TSandrovelLink::MasterChanged() {
  // The pending edit must be settled first, because setting the range moves the detail to another
  // record.
  host_.CheckBrowseMode();
  SetDetailRange(link_->Fields());
}

void TSandrovelLink::MasterDisabled() { host_.CancelKeyRange(); }

// An inactive link leaves the present range alone; only MasterDisabled cancels it.
void TSandrovelLink::CheckRange() {
  if (Linking()) SetDetailRange(link_->Fields());
}

std::vector<std::string> TSandrovelLink::RangeValues(const std::vector<TField*>& masterFields) {
  // Index 10 is the eleventh field, which exists whenever this test succeeds.
  if (masterFields.size() > static_cast<std::size_t>(SVMaxLinkFields)) {
    DatabaseError(std::string(SSVMasterDetail) + masterFields[SVMaxLinkFields]->FieldName() +
                  SSVNotIndexField);
  }
  std::vector<std::string> values;
  for (const TField* field : masterFields) {
    std::string text = KeyTextOf(field);
    // A text field holds at most 255 characters; a longer master text can match none.
    if (text.size() > 255) text.resize(255);
    values.push_back(std::move(text));
  }
  return values;
}

void TSandrovelLink::SetDetailRange(const std::vector<TField*>& masterFields) {
  host_.SetKeyRange(RangeValues(masterFields));
}

void TSandrovelLink::ApplyAtOpen() {
  if (Linking()) host_.ApplyEngineRange(RangeValues(link_->Fields()));
}

void TSandrovelLink::GetLinkFields(std::vector<TField*>& master, std::vector<TField*>& detail) {
  // Cleared before the early return, so the caller never keeps old entries.
  master.clear();
  detail.clear();
  TDataSource* source = DataSource();
  if (source == nullptr || source->DataSet() == nullptr || FieldNames().empty()) return;
  source->DataSet()->GetFieldList(master, FieldNames());
  // This list is not cut to the master's length: two master fields and a three-field index give
  // lists of two and three.
  detail = host_.IndexFields(true);
}

void TSandrovelLink::FillNewRecord() {
  if (!Linking()) return;
  const std::vector<TField*> detail = host_.IndexFields(false);
  const std::vector<TField*>& master = link_->Fields();
  for (std::size_t k = 0; k < master.size(); ++k) {
    // The test runs per field, so with three master fields and two index fields the first two are
    // already assigned when the error is raised. Surplus index fields stay untouched.
    if (k >= detail.size()) {
      DatabaseError(std::string(SSVMasterDetail) + master[k]->FieldName() + SSVNotIndexField);
    }
    // Copies field to field, without the key texts and their 255-character cut.
    detail[k]->Assign(master[k]);
  }
}
