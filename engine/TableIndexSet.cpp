// The index set of an open table: the key code built from the table's definition and
// the list of its indexes, seen by the table object through TTableIndexSet.
#include "engine/TableIndexSet.h"

#include <exception>
#include <vector>

#include "engine/DLL_Comm.h"
#include "engine/EngineMessages.h"
#include "engine/Ind1.h"
#include "engine/Keys.h"
#include "engine/Sndvldb.h"

namespace {

TIndexSetFactory& Factory() {
  static TIndexSetFactory factory;
  return factory;
}

}  // namespace

// The table seen from its indexes: its definition's keys, record reads through its
// record cache, and its two error routines.
class TTableIndexes::THost final : public TIndexHost {
 public:
  explicit THost(TSVSndvlDB& table) : table_(table) {}

  // Builds the key code of the table's current definition.
  void BuildKeys() {
    const TTableDescriptors& d = table_.Descriptors();
    std::vector<TSVFieldDef> fields;
    for (int f = 0; f < d.FieldCount(); ++f) fields.push_back(d.FieldDef(f));
    std::vector<std::vector<int>> keyFields(static_cast<std::size_t>(d.IndexCount()));
    for (int i = 0; i < d.IndexCount(); ++i) {
      for (int k = 0; k < d.IndexKeyFieldCount(i); ++k) {
        keyFields[static_cast<std::size_t>(i)].push_back(d.IndexKeyField(i, k));
      }
    }
    keys_ = std::make_unique<TTableKeys>(fields, keyFields, table_.RecordSize(), *this);
  }
  void DropKeys() { keys_.reset(); }
  bool HasKeys() const { return keys_ != nullptr; }

  const TTableKeys& Keys() const override {
    if (!keys_) RaiseProcessError(EngineText::kIndexRead);
    return *keys_;
  }
  std::int32_t RecordSize() const override { return table_.RecordSize(); }
  void ReadRecord(std::int32_t recNo, std::uint8_t* image) override {
    table_.ReadRecordInto(recNo, image);
  }
  void TableFailure(const std::string& text) override { table_.RaiseError(text); }
  // An index file failed: a change may have stopped half-way, so what the index holds
  // may differ from the counts kept in memory.
  void ProcessFailure(const std::string& text) override {
    indexFailed_ = true;
    RaiseProcessError(text);
  }
  // Whether an index file failed since the set was opened.
  bool IndexFailed() const { return indexFailed_; }
  void ForgetFailures() { indexFailed_ = false; }

 private:
  TSVSndvlDB& table_;
  bool indexFailed_ = false;
  std::unique_ptr<TTableKeys> keys_;
};

TTableIndexes::TTableIndexes(TSVSndvlDB& table)
    : host_(std::make_unique<THost>(table)), list_(std::make_unique<TSandrovelIndex>(*host_)) {}

TTableIndexes::~TTableIndexes() = default;

int TTableIndexes::Open(const std::string& definitionPath, int indexCount, int versionTimesTen,
                        bool readOnly) {
  Close();
  openFailure_.clear();
  try {
    host_->BuildKeys();
    host_->ForgetFailures();
    list_->DeferPageChecks(true);
    if (list_->Open(definitionPath, indexCount, versionTimesTen, readOnly) != 1) {
      openFailure_ = list_->OpenFailure();
    } else if (list_->Count() < 1) {
      openFailure_ = EngineText::kInvalidDefinition;
    } else {
      list_->ChangeCurrent(0);
    }
  } catch (const std::exception& e) {
    openFailure_ = e.what();
  }
  if (openFailure_.empty()) return 1;
  Close();
  return -1;
}

void TTableIndexes::Close() {
  list_->Close();
  host_->DropKeys();
}

TSandrovelIndex& TTableIndexes::List() {
  if (list_->Count() == 0) RaiseProcessError(EngineText::kIndexRead);
  return *list_;
}

const TTableKeys& TTableIndexes::Keys() const { return host_->Keys(); }

TTableHeaderWords TTableIndexes::ReadTableHeader() {
  const TIndexTableHeader h = List().Get(0).ReadTableHeader();
  return {h.FreeCount, h.FirstFree, h.NextAutoInc};
}

void TTableIndexes::WriteTableHeader(const TTableHeaderWords& header) {
  List().Get(0).WriteTableHeader({header.FreeCount, header.FirstFree, header.NextAutoInc});
}

std::int64_t TTableIndexes::EntryCount(int index) {
  if (index < 0 || index >= List().Count()) RaiseProcessError(EngineText::kIndexRead);
  return List().Get(index).TotalEntries();
}

bool TTableIndexes::ReadCloseWitness(TTableCloseWitness& witness) {
  TCloseWitness w;
  if (!List().Get(0).ReadCloseWitness(w)) return false;
  witness.RecordCount = w.RecordCount;
  witness.Header = {w.Header.FreeCount, w.Header.FirstFree, w.Header.NextAutoInc};
  return true;
}

// Not after an index file failed in this open: its entry counts kept in memory may then
// differ from what the files hold, and the next open counts them page by page.
void TTableIndexes::WriteCloseWitness(const TTableCloseWitness& witness) {
  if (host_->IndexFailed()) return;
  const TTableHeaderWords& h = witness.Header;
  List().Get(0).WriteCloseWitness({witness.RecordCount, {h.FreeCount, h.FirstFree, h.NextAutoInc}});
}

void TTableIndexes::ClearCloseWitness() { List().Get(0).ClearCloseWitness(); }

bool TTableIndexes::AssumeEntryCount(std::int64_t entries) { return List().AssumeEntries(entries); }

bool TTableIndexes::CompletePageChecks() {
  if (List().CompletePageChecks()) return true;
  openFailure_ = list_->OpenFailure();
  return false;
}

bool TTableIndexes::ChangeRecordNumber(std::int32_t oldRecord, std::int32_t newRecord,
                                       const std::uint8_t* image) {
  return List().ChangeRecordNumber(oldRecord, newRecord, image);
}

std::size_t TTableIndexes::ChangeRecordNumbers(std::span<const std::int32_t> olds,
                                               std::span<const std::int32_t> news,
                                               std::span<const std::uint8_t* const> images) {
  return List().ChangeRecordNumbers(olds, news, images);
}

void TTableIndexes::EmptyAll() { List().EmptyAll(); }

void SetIndexSetFactory(TIndexSetFactory factory) { Factory() = std::move(factory); }

std::unique_ptr<TTableIndexSet> MakeIndexSet(TSVSndvlDB& table) {
  if (Factory()) return Factory()(table);
  return std::make_unique<TTableIndexes>(table);
}
