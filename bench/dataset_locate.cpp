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
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "component/Sandrovel.h"
#include "component/common/SVcomm.h"
#include "platform/core/Cp1252.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"

namespace {

struct FieldDesign {
  const char* Name;
  char Letter;
  int Size;
};

sv_shortstr Short(const std::string& s) {
  sv_shortstr t{};
  t.len = static_cast<std::uint8_t>(std::min<std::size_t>(s.size(), 255));
  std::memcpy(t.text, s.data(), t.len);
  return t;
}

bool Failed(const char* what) {
  if (!sv_last_call_failed()) return false;
  sv_shortstr text{};
  sv_last_call_error(&text);
  std::fprintf(stderr, "%s failed: %.*s\n", what, text.len, text.text);
  return true;
}

// Creates a table and fills it with `count` records; `fill` writes record i's values
// (each a text or an integer) into the image through `put`.
using Put = std::function<void(int field, const std::string* text, std::int32_t number)>;
bool CreateTable(const std::string& path, const std::vector<FieldDesign>& design,
                 const std::vector<std::vector<int>>& indexes, int count,
                 const std::function<void(int, const Put&)>& fill) {
  TSVFieldList fields;
  TSVIndexList indexList;
  for (const FieldDesign& f : design) {
    fields.AddField(true, 0, ShortString255::Cut(f.Name), f.Letter, f.Size, 0, false, {}, {}, {});
  }
  for (std::size_t i = 0; i < indexes.size(); ++i) {
    indexList.AddIndex(true, 0, i == 0 ? "" : "ByName", indexes[i]);
  }
  const sv_shortstr p = Short(path);
  const std::int32_t h = DLL_Connect(1);
  DLL_SVIFileOps(h, 0, &p, &fields, &indexList);
  if (Failed("DLL_SVIFileOps")) return false;
  if (DLL_OpenTable(h, &p, 34) <= 0) return false;
  const auto fieldCount = static_cast<std::int32_t>(design.size());
  std::vector<std::int32_t> offsets(design.size());
  for (std::int32_t f = 0; f < fieldCount; ++f) {
    std::int32_t size = 0;
    char letter = 0;
    DLL_FieldInfo(h, f, &offsets[static_cast<std::size_t>(f)], &size, &letter);
  }
  std::vector<std::uint8_t> image(static_cast<std::size_t>(DLL_RecordSize(h)));
  const Put put = [&](int field, const std::string* text, std::int32_t number) {
    std::uint8_t* at = &image[static_cast<std::size_t>(offsets[static_cast<std::size_t>(field)])];
    if (text != nullptr) {
      std::memcpy(at, text->data(), text->size());
    } else {
      std::memcpy(at, &number, 4);
    }
    image[static_cast<std::size_t>(field)] = 1;
  };
  for (int i = 0; i < count; ++i) {
    std::fill(image.begin(), image.end(), 0);
    fill(i, put);
    DLL_MoveToDB(h, image.data());
    DLL_PostNewRecord(h);
    if (Failed("DLL_PostNewRecord")) return false;
  }
  DLL_CloseTable(h);
  DLL_Disconnect(h);
  return true;
}

double BestOfThree(const std::function<void()>& run) {
  double best = 1e300;
  for (int i = 0; i < 3; ++i) {
    const auto start = std::chrono::steady_clock::now();
    run();
    best = std::min(
        best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

std::string NameOf(int i) { return "person" + std::to_string(i); }

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
  if (count < 100) {
    std::fprintf(stderr, "usage: dataset_locate [record count of at least 100]\n");
    return 2;
  }
  std::string pattern = (std::filesystem::temp_directory_path() / "svlocate-XXXXXX").string();
  const std::string dir = ::mkdtemp(pattern.data());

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
      CreateTable(people, {{"Id", 'I', 0}, {"Name", 'S', 20}, {"City", 'S', 12}}, {{0}, {1}}, count,
                  [&](int i, const Put& put) {
                    const std::string name = NameOf(order[static_cast<std::size_t>(i)]);
                    const std::string city = "city" + std::to_string(i % 50);
                    put(0, nullptr, i);
                    put(1, &name, 0);
                    put(2, &city, 0);
                  }) &&
      CreateTable(orders, {{"OrdId", 'I', 0}}, {{0}}, orderCount,
                  [&](int i, const Put& put) { put(0, nullptr, i); }) &&
      CreateTable(items, {{"OrdId", 'I', 0}, {"Line", 'I', 0}, {"Qty", 'I', 0}}, {{0, 1}},
                  orderCount * 100, [&](int i, const Put& put) {
                    put(0, nullptr, i / 100);
                    put(1, nullptr, i % 100);
                    put(2, nullptr, i);
                  });
  if (!created) return 1;

  std::printf("%d records\n", count);

  TSandrovel ds;
  ds.SetTableName(people);
  ds.Open();
  const int indexed = 200;
  const int scanned = 5;
  long found = 0;
  const double byIndex = BestOfThree([&] {
    for (int k = 0; k < indexed; ++k) {
      found += ds.Locate("Name", Variant(NameOf(static_cast<int>(random() % count))), {}) ? 1 : 0;
    }
  });
  const double byScan = BestOfThree([&] {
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
  const double scroll = BestOfThree([&] {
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
