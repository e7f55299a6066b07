// The dataset's master link: keeps a detail dataset limited to the range of its current
// index that matches a master dataset's current record.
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
//
// The link sees the detail's ranges and index through TSandrovelLinkHost only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "component/SandrovelLinkHost.h"
#include "platform/db/MasterDataLink.h"

class TDataSet;
class TDataSource;
class TField;

// The text of a field's value that the engine's key conversion reads back as exactly
// that value. The engine reads texts in its own fixed formats (the defaults of
// FormatSettings), so the text never depends on the formats the application has set:
// integers in decimal, Booleans as True or False, floating-point values with 17
// significant digits and the decimal point, date-times as m/d/yyyy h:nn:ss.zzz; a null
// field gives the empty text (the engine's null). Texts are given as they are.
// REQUIRES a field of a dataset.
std::string KeyTextOf(const TField* field);

inline constexpr const char* SSVMasterDetail = "Master-detail error.";
inline constexpr const char* SSVNotIndexField = " is not a valid index field for this index";
// The most master fields a link can pair: an index has at most 10 key fields.
inline constexpr int SVMaxLinkFields = 10;

class TSandrovelLink {
 public:
  // REQUIRES: `detail` (the dataset that follows the master) and `host` outlive the link.
  TSandrovelLink(TDataSet& detail, TSandrovelLinkHost& host);
  TSandrovelLink(const TSandrovelLink&) = delete;
  TSandrovelLink& operator=(const TSandrovelLink&) = delete;

  // The master's data source. Setting REQUIRES a source that does not lead back to the
  // detail (EDatabaseError SCircularDataLink; nothing changes then).
  TDataSource* DataSource() const { return link_->DataSource(); }
  void SetDataSource(TDataSource* source);
  // The master's field names, ";"-separated. A name the open master has no field for
  // raises SFieldNotFound.
  const std::string& FieldNames() const { return link_->FieldNames(); }
  void SetFieldNames(std::string_view names) { link_->SetFieldNames(names); }

  // The master data link's reports: the master moved or a link field changed (new
  // range), the link stopped (range cancelled).
  void MasterChanged();
  void MasterDisabled();
  // Applies the master's range now when the link is active and names fields.
  void CheckRange();
  // Limits the detail to the records whose leading index fields equal the values of
  // `masterFields` and moves to the first. More than 10 fields raise EDatabaseError
  // "Master-detail error.<name> is not a valid index field for this index" naming the
  // eleventh.
  void SetDetailRange(const std::vector<TField*>& masterFields);
  // Hands the master's range to the engine before the first fetch of an open.
  void ApplyAtOpen();
  // The master's link fields and the detail fields paired with them (the current
  // index's fields); both empty without a master or field names.
  void GetLinkFields(std::vector<TField*>& master, std::vector<TField*>& detail);
  // Copies the master's link values into the paired index fields of a new record. A
  // master field without a paired index field raises EDatabaseError
  // "Master-detail error.<name> is not a valid index field for this index".
  void FillNewRecord();

 private:
  bool Linking() const { return link_->Active() && !link_->Fields().empty(); }
  // The range values of the master's link fields (SetDetailRange's refusal included).
  static std::vector<std::string> RangeValues(const std::vector<TField*>& masterFields);

  TDataSet& detail_;
  TSandrovelLinkHost& host_;
  std::unique_ptr<TMasterDataLink> link_;
};
