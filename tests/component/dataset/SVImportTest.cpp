// The engine binding: calls go through the bound ordinal table, and a failed call
// becomes ESandrovelError with the text the engine kept for that very failure, or the
// fixed text when the failure kept none, never with a text left from an earlier one.
#include <gtest/gtest.h>

#include "DatasetTestSupport.h"
#include "component/SVImport.h"

namespace dataset_test {
namespace {

std::string KeptText(std::int32_t h) {
  sv_shortstr text{};
  DLL_InternalStatus(&text, h, 1);
  return FromSVText(text);
}

TEST(SVImportTest, FailedCallCarriesTheEngineTextOnceAndOnlyForItsOwnFailure) {
  TSVEngine engine(1);
  const std::int32_t h = engine.Handle();
  // A table-object failure keeps its text: it is the message, and it is fetched.
  EXPECT_EQ(MessageOf<ESandrovelError>([&] { engine.DLL_FieldCount(h); }), "Table is not open");
  EXPECT_EQ(KeptText(h), "");

  // A failure that keeps no text gives the fixed text.
  const sv_shortstr path = ToSVText("/nonexistent/x.svi");
  EXPECT_EQ(MessageOf<ESandrovelError>([&] { engine.DLL_SVIFileOps(h, 0, &path, nullptr, nullptr); }),
            SUnexpectedEngineError);

  // A text kept by an earlier failure that nobody fetched is not shown for a new failure
  // of another kind, and does not linger after it.
  DLL_FieldCount(h);  // raw call: keeps "Table is not open" unfetched
  EXPECT_EQ(MessageOf<ESandrovelError>([&] { engine.DLL_SVIFileOps(h, 0, &path, nullptr, nullptr); }),
            SUnexpectedEngineError);
  EXPECT_EQ(KeptText(h), "");
}

std::int32_t FortyTwo(std::int32_t) { return 42; }

TEST(SVImportTest, ConnectionsUseTheTableBoundWhenTheyWereMade) {
  sv_export_table table = *sv_exports();
  table.slot[SV_ORD_DLL_TotalRecords] = reinterpret_cast<void (*)(void)>(&FortyTwo);
  const sv_export_table* before = SVBindExportTable(&table);
  TSVEngine bound(1);
  SVBindExportTable(before);
  TSVEngine own(1);
  EXPECT_EQ(bound.DLL_TotalRecords(bound.Handle()), 42);
  EXPECT_EQ(MessageOf<ESandrovelError>([&] { own.DLL_TotalRecords(own.Handle()); }),
            "Table is not open");
}

TEST(SVImportTest, TableWithAnEmptySlotIsRefusedAndTheBindingKept) {
  sv_export_table table = *sv_exports();
  table.slot[SV_ORD_DLL_First] = nullptr;
  EXPECT_THROW(SVBindExportTable(&table), std::runtime_error);
  EXPECT_EQ(SVBinding().Table(), sv_exports());
}

TEST(SVImportTest, ShortTextConversionsKeepEveryByte) {
  const std::string text("a\0\xE9z", 4);
  EXPECT_EQ(FromSVText(ToSVText(text)), text);
  EXPECT_EQ(FromSVText(ToSVText(std::string(255, 'x'))).size(), 255u);
}

}  // namespace
}  // namespace dataset_test
