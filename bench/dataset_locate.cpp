// dataset_locate: the cost of Locate through an index against a case-insensitive scan,
// and of scrolling a master whose detail follows it.
//
// For a record count N (default 10^5) it creates, through the engine's exports:
//   people  Id, Name (unique), City; index 0 on Id and "ByName" on Name; N records
//   orders  OrdId; N / 100 records
//   items   OrdId, Line, Qty; index 0 on OrdId and Line; 100 lines per order (N records)
// and times, through TSandrovel:
//   locate by index   Locate("Name", a name) in random order: the dataset maps the key
//                     field to "ByName" and the engine searches that index
//   locate by scan    Locate("Name", the name in capitals, case-insensitive): no index
//                     can serve it, the engine compares record after record
//   master scroll     every order from first to last, with the items dataset linked to
//                     it by OrdId and every one of its 100 lines read
// Each result is the best of three runs.
//
// Usage: dataset_locate [record count]
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "component/Sandrovel.h"
#include "engine/common/SVcomm.h"
#include "platform/core/Cp1252.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"

namespace {

using bench::BestOf3;
using bench::RecordImage;

std::string NameOf(int i) { return "person" + std::to_string(i); }

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
  if (count < 100) {
    std::fprintf(stderr, "usage: dataset_locate [record count of at least 100]\n");
    return 2;
  }
  const std::string dir = sv_test::MakeTempDir("svlocate");
  if (dir.empty()) return 1;

  // A permutation so that name order differs from Id order.
  std::vector<int> order(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) order[static_cast<std::size_t>(i)] = i;
  std::mt19937 random(7);
  std::shuffle(order.begin(), order.end(), random);

  const std::string people = dir + "/people.svi";
  const std::string orders = dir + "/orders.svi";
  const std::string items = dir + "/items.svi";
  const int orderCount = count / 100;
  const bool created =
      bench::CreateTable(people, {{"Id", 'I', 0}, {"Name", 'S', 20}, {"City", 'S', 12}},
                         {{"", {0}}, {"ByName", {1}}}, count, [&](int i, RecordImage& image) {
                           image.PutInt(0, i);
                           image.PutText(1, NameOf(order[static_cast<std::size_t>(i)]));
                           image.PutText(2, "city" + std::to_string(i % 50));
                         }) &&
      bench::CreateTable(orders, {{"OrdId", 'I', 0}}, {{"", {0}}}, orderCount,
                         [&](int i, RecordImage& image) { image.PutInt(0, i); }) &&
      bench::CreateTable(items, {{"OrdId", 'I', 0}, {"Line", 'I', 0}, {"Qty", 'I', 0}},
                         {{"", {0, 1}}}, orderCount * 100, [&](int i, RecordImage& image) {
                           image.PutInt(0, i / 100);
                           image.PutInt(1, i % 100);
                           image.PutInt(2, i);
                         });
  if (!created) return 1;

  std::printf("%d records\n", count);

  TSandrovel ds;
  ds.SetTableName(people);
  ds.Open();
  const int indexed = 200;
  const int scanned = 5;
  long found = 0;
  const double byIndex = BestOf3([&] {
    for (int k = 0; k < indexed; ++k) {
      found += ds.Locate("Name", Variant(NameOf(static_cast<int>(random() % count))), {}) ? 1 : 0;
    }
  });
  const double byScan = BestOf3([&] {
    for (int k = 0; k < scanned; ++k) {
      const std::string name = AnsiUpperCase(NameOf(static_cast<int>(random() % count)));
      found += ds.Locate("Name", Variant(name), {loCaseInsensitive}) ? 1 : 0;
    }
  });
  ds.Close();
  if (found != 3L * (indexed + scanned)) {
    std::printf("warning: %ld locates found nothing\n", 3L * (indexed + scanned) - found);
  }
  std::printf("locate by index   %10.1f us per locate\n", byIndex / indexed * 1e6);
  std::printf("locate by scan    %10.1f us per locate (%.1f x the index)\n", byScan / scanned * 1e6,
              (byScan / scanned) / (byIndex / indexed));

  TSandrovel master;
  master.SetTableName(orders);
  master.Open();
  TDataSource source;
  source.SetDataSet(&master);
  TSandrovel detail;
  detail.SetTableName(items);
  detail.SetMasterSource(&source);
  detail.SetMasterFields("OrdId");
  detail.Open();
  long lines = 0;
  const double scroll = BestOf3([&] {
    for (master.First(); !master.Eof(); master.Next()) {
      for (detail.First(); !detail.Eof(); detail.Next()) {
        lines += detail.FieldByName("Qty")->AsInteger() >= 0 ? 1 : 0;
      }
    }
  });
  if (lines != 3L * orderCount * 100) {
    std::printf("warning: %ld detail lines read, not %ld\n", lines, 3L * orderCount * 100);
  }
  std::printf("master scroll     %10.1f ms for %d masters of 100 details (%.1f us per master)\n",
              scroll * 1e3, orderCount, scroll / orderCount * 1e6);
  detail.Close();
  detail.SetMasterSource(nullptr);
  master.Close();
  std::filesystem::remove_all(dir);
  return 0;
}
