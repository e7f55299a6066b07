// TSandrovel as the detail of a master dataset.
//
// The class library's master data link reports when the master moves to another record,
// when one of the link fields changes and when the link stops. The detail then limits
// itself to the range of its current index whose leading key fields equal the master's
// link field values (the k-th master field paired with the k-th index field), and fills
// those index fields of every new record from the master.
//
// The master's values reach the engine as key texts. The engine library converts them
// with formats of its own, the fixed defaults of FormatSettings, whatever formats the
// application has set for itself; the texts are therefore written in those defaults and
// so that they read back as exactly the values the master holds (KeyTextOf): a display
// form (15 digits, a two-digit year, no milliseconds) would miss detail records whose
// values differ only beyond it.
#include <charconv>
#include <cstdio>

#include "component/Sandrovel.h"
#include "platform/core/DateTime.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/SysUtils.h"
#include "platform/db/DBConsts.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"

namespace {

std::string FloatKeyText(double value, char decimalSeparator) {
  char text[64];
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
  char order = 'm';
  for (char c : settings.ShortDateFormat) {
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
    case ftDateTime: return DateTimeKeyText(field->AsDateTime(), settings);
    default: return field->AsString();
  }
}

// ---- the link -------------------------------------------------------------------------

void TSandrovel::CreateMasterLink() {
  masterLink_ = std::make_unique<TMasterDataLink>(this);
  masterLink_->OnMasterChange = [this](TObject* sender) { MasterChanged(sender); };
  masterLink_->OnMasterDisable = [this](TObject* sender) { MasterDisabled(sender); };
}

TDataSource* TSandrovel::GetDataSource() { return masterLink_->DataSource(); }

void TSandrovel::SetDataSource(TDataSource* source) {
  if (source != nullptr && IsLinkedTo(source)) DatabaseError(SCircularDataLink, this);
  masterLink_->SetDataSource(source);
}

const std::string& TSandrovel::GetMasterFields() const { return masterLink_->FieldNames(); }

void TSandrovel::SetMasterFields(std::string_view names) { masterLink_->SetFieldNames(names); }

void TSandrovel::MasterChanged(TObject*) {
  CheckBrowseMode();
  SetDetailLinkRange(masterLink_->Fields());
}

void TSandrovel::MasterDisabled(TObject*) { CancelRange(); }

void TSandrovel::CheckMasterRange() {
  if (masterLink_->Active() && !masterLink_->Fields().empty()) {
    SetDetailLinkRange(masterLink_->Fields());
  }
}

std::vector<std::string> TSandrovel::MasterRangeValues(
    const std::vector<TField*>& masterFields) const {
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

void TSandrovel::SetDetailLinkRange(const std::vector<TField*>& masterFields) {
  const std::vector<std::string> values = MasterRangeValues(masterFields);
  setRange(values, values);
}

void TSandrovel::ApplyMasterRangeAtOpen() {
  if (!masterLink_->Active() || masterLink_->Fields().empty()) return;
  const std::vector<std::string> values = MasterRangeValues(masterLink_->Fields());
  std::vector<sv_shortstr> keys;
  for (const std::string& value : values) keys.push_back(ToSVText(value));
  const auto high = static_cast<std::int32_t>(keys.size()) - 1;
  engine_.DLL_ApplyRange(EngineHandle(), keys.data(), high, keys.data(), high);
}

void TSandrovel::GetDetailLinkFields(std::vector<TField*>& master, std::vector<TField*>& detail) {
  master.clear();
  detail.clear();
  TDataSource* source = GetDataSource();
  if (source == nullptr || source->DataSet() == nullptr || GetMasterFields().empty()) return;
  source->DataSet()->GetFieldList(master, GetMasterFields());
  UpdateIndexDefs();
  GetFieldList(detail, getIndexFields());
}

void TSandrovel::DoOnNewRecord() {
  if (masterLink_->Active() && !masterLink_->Fields().empty()) {
    std::vector<TField*> detail;
    GetFieldList(detail, getIndexFields());
    const std::vector<TField*>& master = masterLink_->Fields();
    for (std::size_t k = 0; k < master.size(); ++k) {
      if (k >= detail.size()) {
        DatabaseError(std::string(SSVMasterDetail) + master[k]->FieldName() + SSVNotIndexField);
      }
      detail[k]->Assign(master[k]);
    }
  }
  TDataSet::DoOnNewRecord();
}
