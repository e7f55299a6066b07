// The shipped tables: designs, generated contents, and the renames that give Expenses
// and the scratch table their file names.
#include "tools/DemoTables.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>

#include "component/Sandrovel.h"
#include "component/TableStructure.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exception.h"
#include "platform/core/Variant.h"
#include "platform/db/Field.h"

namespace fs = std::filesystem;

namespace {

// Writes a set of sample tables and one empty scratch table into a folder and returns the paths of
// their files. Each maker clears old files of its table, creates it from a design, opens it, adds
// its rows if it has any, and closes it. Extensions are changed only after the close. Orders point
// to customers and employees by repeating the number formulas of those makers, with no lookup, so
// formulas and row counts must change together. Fish rows and their pictures depend on the row
// number alone.
struct FieldDesign {
  const char* name;
  TFieldType type;
  int size;
};

// Key fields are given by name, in key order: {"Company", "CustNo"} sorts by company first and by
// number within a company. The names must match those in the table's field list.
struct IndexDesign {
  const char* name;
  std::vector<const char*> fields;
};

// A small fixed-seed generator, so the tables come out the same on every machine.
class Seeded {
 public:
  explicit Seeded(std::uint32_t seed) : state_(seed) {}
  std::uint32_t Next() {
    // The product wraps modulo 2^32, which unsigned arithmetic defines. The low eight bits are
    // dropped because they repeat after short cycles in this kind of generator. Seed 1 gives the
    // state 1015568748 and returns 3967065.
    state_ = state_ * 1664525u + 1013904223u;
    return state_ >> 8;
  }
  // Gives 0 to n - 1. n must be positive, since zero would divide by zero, and Next returns 24
  // bits, so values above 16777215 cannot come out.
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint32_t>(n)); }
  // Uses up one draw, so adding or removing a pick changes what later draws from the same
  // generator return.
  template <typename T, std::size_t N>
  const T& Pick(const std::array<T, N>& items) { return items[static_cast<std::size_t>(Below(static_cast<int>(N)))]; }

 private:
  std::uint32_t state_;
};

// Removes every file of the set `stem` (any extension case) from folder.
void RemoveTable(const fs::path& folder, const std::string& stem) {
  std::error_code error;
  // With an error_code, a folder that cannot be opened gives an empty range, so there is nothing
  // to remove and no exception.
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    // Compares the stem alone, so both order.svi and order.SVI go, while the stem's own letter
    // case has to match.
    if (entry.path().stem() == stem) fs::remove(entry.path(), error);
  }
}

// Creates the table and returns it open, ready to be filled.
void Create(TSandrovel& table, const fs::path& path, const std::vector<FieldDesign>& fields,
            const std::vector<IndexDesign>& indexes) {
  // An earlier run may have left this table with upper-case extensions. On a case-sensitive file
  // system those files would otherwise stay beside the new ones.
  RemoveTable(path.parent_path(), path.stem().string());
  {
    // The design object works on the same table object, and this block ends its life before the
    // table is named and opened.
    TTableStructure design(table);
    for (const FieldDesign& f : fields) design.AddNewField(f.name, f.type, f.size, false, "", "", "");
    for (const IndexDesign& index : indexes) {
      TStringList names;
      for (const char* name : index.fields) names.Add(name);
      design.AddNewIndex(index.name, names);
    }
    design.CreateNewTable(path.string());
  }
  table.SetTableName(path.string());
  table.Open();
}

// Directory order is unspecified, so the sort is what gives callers a stable list. Unlike
// RemoveTable, this throws when the folder cannot be read.
std::vector<std::string> FilesOf(const fs::path& folder, const std::string& stem) {
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().stem() == stem) files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Gives every file of the set upper-case extensions; the definition file gets
// definitionExt.
void UpperCaseExtensions(const fs::path& folder, const std::string& stem, const std::string& definitionExt) {
  // FilesOf has collected the names before the first rename, so no directory is being walked while
  // its entries change.
  for (const std::string& file : FilesOf(folder, stem)) {
    const fs::path from(file);
    std::string ext = from.extension().string();
    // toupper is undefined for negative values, and a plain char may be negative, hence the cast
    // to unsigned char first.
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Tested after the upper-casing, so .svi matches in any letter case. With "._SV" as
    // definitionExt, __flds.svi becomes __flds._SV, while the other files of the set only change
    // case.
    if (ext == ".SVI") ext = definitionExt;
    const fs::path to = folder / (stem + ext);
    if (to != from) fs::rename(from, to);
  }
}

// Callers draw the day from 1 to 28, so it exists in every month, February included.
TDateTime Day(int year, int month, int day) { return EncodeDate(year, month, day); }

// Accented letters are single Latin-1 bytes, not UTF-8. A hex escape runs on through every hex
// digit after it, so a letter from a to f directly behind one would be swallowed; the literal
// would then have to be split.
const std::array<const char*, 24> kCompanies = {
    "Blue Heron Supply", "Aster Tools",      "Lumen Optics",     "Harrow & Vale",    "Quayside Marine",
    "Caf\xe9 du Nord",   "M\xfcller & S\xf6hne", "Ni\xf1o Imports", "Northwind Diving", "Coral Reef Sports",
    "Kestrel Outfitters", "Tidewater Gear",  "Saltmarsh Traders", "Pelican Boats",    "Deepwater Charters",
    "Fjord Adventures",  "Sandbar Dive Shop", "Island Scuba",    "Lagoon Outfitters", "Reef Watchers",
    "Harbour Lights",    "Moonfish Tackle",  "Seagrass Co.",     "Bayside Rentals"};
const std::array<const char*, 16> kCities = {"Portland", "Leeds",   "Turku",    "Bergen",   "K\xf6ln",     "M\xe1laga",
                                             "York",     "Li\xe8ge", "Kapaa",   "Freeport", "St. Thomas", "Bridgetown",
                                             "Hamilton", "Nassau",  "Honolulu", "Cairns"};
const std::array<const char*, 12> kCountries = {"US", "UK", "Finland", "Norway", "Germany", "Spain",
                                                "Belgium", "Bahamas", "Barbados", "Bermuda", "Australia", "Jamaica"};
const std::array<const char*, 20> kFirstNames = {"Ada",   "Leslie", "Phil",  "Kim",    "Janet", "Roberto", "Carol",
                                                 "Mary",  "Bruce",  "Oliver", "Pete",  "Ann",   "Chris",   "Luke",
                                                 "Sofia", "Jonas",  "Hanna", "Tomas", "Ingrid", "Maeve"};
const std::array<const char*, 20> kLastNames = {"Nelson", "Young",   "Lambert", "Johnson", "Forest", "Weston",
                                                "Lee",    "Hall",    "Young",   "Papadopoulos", "Fisher", "Bennet",
                                                "De Souza", "Baldwin", "Ramos", "Lindqvist", "M\xe4kinen", "Brown",
                                                "Ortega", "Kowalski"};

// ---- the tables ----

void MakeCustomer(const fs::path& folder) {
  TSandrovel t;
  Create(t, folder / "customer.svi",
         {{"CustNo", ftInteger, 0}, {"Company", ftString, 30}, {"Addr1", ftString, 30}, {"City", ftString, 20},
          {"Country", ftString, 20}, {"Phone", ftString, 15}, {"Contact", ftString, 25}, {"LastInvoiceDate", ftDateTime, 0}},
         {{"", {"CustNo"}}, {"ByCompany", {"Company", "CustNo"}}});
  // Each generator belongs to one table, so changing the draws here leaves the other tables'
  // contents alone.
  Seeded r(1);
  t.DisableControls();
  for (int i = 0; i < 250; ++i) {
    // The names repeat after 24 rows, and a round number keeps them distinct: row 0 is "Blue Heron
    // Supply", row 24 "Blue Heron Supply 2", and row 249 "Coral Reef Sports 11". The literal 24
    // must stay equal to the size of kCompanies.
    const std::string company = std::string(kCompanies[static_cast<std::size_t>(i) % kCompanies.size()]) +
                                (i >= 24 ? " " + std::to_string(i / 24 + 1) : "");
    // Customer numbers run from 1221 to 3711 in steps of 10. MakeOrder draws from exactly this
    // series.
    t.AppendRecord({Variant(1221 + i * 10), Variant(company),
                    Variant(std::to_string(1 + r.Below(900)) + " " + r.Pick(kLastNames) + " Street"),
                    Variant(r.Pick(kCities)), Variant(r.Pick(kCountries)),
                    Variant(std::to_string(200 + r.Below(800)) + "-555-" + std::to_string(1000 + r.Below(9000))),
                    Variant(std::string(r.Pick(kFirstNames)) + " " + r.Pick(kLastNames)),
                    Variant::FromDateTime(Day(1994 + r.Below(5), 1 + r.Below(12), 1 + r.Below(28)))});
  }
  t.EnableControls();
  t.Close();
}

void MakeEmployee(const fs::path& folder) {
  TSandrovel t;
  Create(t, folder / "employee.svi",
         {{"EmpNo", ftInteger, 0}, {"LastName", ftString, 20}, {"FirstName", ftString, 15}, {"PhoneExt", ftString, 4},
          {"HireDate", ftDateTime, 0}, {"Salary", ftCurrency, 0}},
         {{"", {"EmpNo"}}, {"ByName", {"LastName", "FirstName"}}});
  Seeded r(2);
  t.DisableControls();
  for (int i = 0; i < 120; ++i) {
    // Employee numbers run from 2 to 359 in steps of 3, the series MakeOrder draws from. Salaries
    // are multiples of 250 between 22000 and 81750.
    t.AppendRecord({Variant(2 + i * 3), Variant(r.Pick(kLastNames)), Variant(r.Pick(kFirstNames)),
                    Variant(std::to_string(100 + r.Below(900))),
                    Variant::FromDateTime(Day(1988 + r.Below(10), 1 + r.Below(12), 1 + r.Below(28))),
                    Variant(22000.0 + r.Below(60) * 1000.0 + r.Below(4) * 250.0)});
  }
  t.EnableControls();
  t.Close();
}

void MakeOrder(const fs::path& folder) {
  TSandrovel t;
  Create(t, folder / "order.svi",
         {{"OrderNo", ftInteger, 0}, {"CustNo", ftInteger, 0}, {"SaleDate", ftDateTime, 0}, {"ShipDate", ftDateTime, 0},
          {"EmpNo", ftInteger, 0}, {"ShipVia", ftString, 7}, {"Terms", ftString, 6}, {"PaymentMethod", ftString, 7},
          {"ItemsTotal", ftCurrency, 0}, {"TaxRate", ftFloat, 0}, {"AmountPaid", ftCurrency, 0}},
         {{"", {"OrderNo"}}});
  // The longest entries here and in terms fill their fields exactly, seven characters for ShipVia
  // and six for Terms. A longer entry needs a wider field in the design above.
  const std::array<const char*, 5> vias = {"UPS", "DHL", "FedEx", "Emery", "US Mail"};
  const std::array<const char*, 4> terms = {"Net 30", "Net 60", "COD", "FOB"};
  const std::array<const char*, 5> payments = {"Credit", "Check", "Visa", "MC", "Cash"};
  Seeded r(3);
  t.DisableControls();
  for (int i = 0; i < 1500; ++i) {
    // Kept in a variable because the ship date is counted from it: a TDateTime counts days, so
    // goods leave 1 to 20 days after the sale.
    const TDateTime sale = Day(1995 + r.Below(4), 1 + r.Below(12), 1 + r.Below(28));
    // Drawn in whole cents and then divided, which gives 5.00 to 20004.99.
    const double total = (500 + r.Below(2000000)) / 100.0;
    // About a third of the orders carry no tax; the others get 0.05, 0.075, 0.1 or 0.125. The
    // second draw happens only for taxed orders, so rows do not all use the same number of draws.
    const double tax = r.Below(3) == 0 ? 0.0 : 0.05 + r.Below(4) * 0.025;
    // 250 customers in steps of 10 and 120 employees in steps of 3 repeat the loops of
    // MakeCustomer and MakeEmployee; a number outside those series would point to no row. About a
    // quarter of the orders have nothing paid, the rest exactly the total.
    t.AppendRecord({Variant(1003 + i), Variant(1221 + r.Below(250) * 10), Variant::FromDateTime(sale),
                    Variant::FromDateTime(sale + 1 + r.Below(20)), Variant(2 + r.Below(120) * 3), Variant(r.Pick(vias)),
                    Variant(r.Pick(terms)), Variant(r.Pick(payments)), Variant(total), Variant(tax),
                    Variant(r.Below(4) == 0 ? 0.0 : total)});
  }
  t.EnableControls();
  t.Close();
}

// lengthCm is a base length that MakeFish scales for each row. The colours have no alpha byte,
// which does no harm because QColor::fromRgb ignores alpha and makes them opaque.
struct FishKind {
  const char* category;
  const char* common;
  const char* species;
  int lengthCm;
  QRgb body;
  QRgb stripe;
};

const std::array<FishKind, 20> kFish = {{
    {"Triggerfish", "Clown Triggerfish", "Ballistoides conspicillum", 50, 0x1a1a40, 0xf0e060},
    {"Snapper", "Red Emperor", "Lutjanus sebae", 60, 0xd04030, 0xf8f0e0},
    {"Wrasse", "Giant Maori Wrasse", "Cheilinus undulatus", 229, 0x3a8a70, 0x90d0a0},
    {"Angelfish", "Blue Angelfish", "Pomacanthus nauarchus", 30, 0x2050c0, 0xf0d020},
    {"Cod", "Lunartail Rockcod", "Variola louti", 80, 0xc03050, 0xf0e040},
    {"Scorpionfish", "Firefish", "Pterois volitans", 38, 0xb04020, 0xf8f0f0},
    {"Butterflyfish", "Ornate Butterflyfish", "Chaetodon Ornatissimus", 19, 0xf0f0f0, 0xf0a020},
    {"Shark", "Swell Shark", "Cephaloscyllium ventriosum", 102, 0x807050, 0x504030},
    {"Ray", "Bat Ray", "Myliobatis californica", 56, 0x505050, 0x808080},
    {"Eel", "California Moray", "Gymnothorax mordax", 150, 0x605020, 0x908040},
    {"Cod", "Lingcod", "Ophiodon elongatus", 150, 0x708060, 0xa0a080},
    {"Sculpin", "Cabezon", "Scorpaenichthys marmoratus", 99, 0x806040, 0xb09060},
    {"Spadefish", "Atlantic Spadefish", "Chaetodipterus faber", 90, 0xc0c0c0, 0x303030},
    {"Jack", "Nurse Shark", "Ginglymostoma cirratum", 400, 0xa08050, 0xc0a070},
    {"Grunt", "Spotted Sweetlips", "Plectorhinchus chaetodonoides", 40, 0xe0d0b0, 0x402010},
    {"Damselfish", "Beaubrummel", "Stegastes leucostictus", 10, 0x2040a0, 0xf0f040},
    {"Wrasse", "Bluehead Wrasse", "Thalassoma bifasciatum", 15, 0x2070e0, 0x20c060},
    {"Parrotfish", "Queen Parrotfish", "Scarus vetula", 60, 0x20a0a0, 0xe060a0},
    {"Grouper", "Nassau Grouper", "Epinephelus striatus", 120, 0x907050, 0x503020},
    {"Tuna", "Yellowfin Tuna", "Thunnus albacares", 240, 0x203060, 0xf0d000},
}};

}  // namespace

// Draws one fish as a 96 by 48 picture and returns it as BMP bytes. Everything varies through
// remainders of n, so equal numbers give equal drawings. n must not be negative: its remainder
// would turn into a huge index.
std::string FishPicture(int n) {
  const FishKind& kind = kFish[static_cast<std::size_t>(n % static_cast<int>(kFish.size()))];
  QImage image(96, 48, QImage::Format_RGB32);
  // The remainders keep red within 40 to 69, green within 110 to 149 and blue within 170 to 219,
  // so the water stays blue and no channel leaves its range.
  image.fill(QColor(40 + (n * 7) % 30, 110 + (n * 11) % 40, 170 + (n * 5) % 50));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Sea floor and a few bubbles.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(200, 180, 120));
  // The ellipse reaches past the left, right and bottom edges, so only its upper curve shows as
  // the sea floor.
  p.drawEllipse(QRectF(-20, 40, 140, 20));
  p.setBrush(QColor(255, 255, 255, 120));
  p.drawEllipse(QRectF(80 + n % 6, 6, 4, 4));
  p.drawEllipse(QRectF(84, 14 + n % 5, 3, 3));
  const QColor body = QColor::fromRgb(kind.body);
  const QColor stripe = QColor::fromRgb(kind.stripe);
  // Gives 18, 20, 22, 24 or 26. Tail, body and fin are all placed from this height around the line
  // y = 24; at 26 the body spans 11 to 37 and the fin reaches up to 5, still inside the picture.
  const double tall = 18 + (n % 5) * 2;
  // Tail, body, stripes, fin and eye.
  QPainterPath tail;
  // The tail's point at x = 20 lies inside the body, which starts at 16 and is painted later, so
  // the joint is covered.
  tail.moveTo(20, 24);
  tail.lineTo(6, 24 - tall / 2);
  tail.lineTo(10, 24);
  tail.lineTo(6, 24 + tall / 2);
  tail.closeSubpath();
  p.setBrush(body.darker(120));
  p.setPen(QPen(Qt::black, 0.8));
  p.drawPath(tail);
  const QRectF bodyRect(16, 24 - tall / 2, 60, tall);
  p.setBrush(body);
  p.drawEllipse(bodyRect);
  // The clip ends the stripes at the body's outline. Without the matching restore it would also
  // cut off the part of the fin above the body.
  p.save();
  QPainterPath clip;
  clip.addEllipse(bodyRect);
  p.setClipPath(clip);
  p.setPen(QPen(stripe, 3));
  // The step is 10 to 13 pixels: n = 0 gives five stripes, at 30, 40, 50, 60 and 70, and n = 3
  // gives four, at 30, 43, 56 and 69.
  for (int x = 30; x < 72; x += 10 + n % 4) p.drawLine(QPointF(x, 0), QPointF(x - 4, 48));
  p.restore();
  p.setBrush(body.lighter(130));
  p.setPen(QPen(Qt::black, 0.6));
  p.drawPolygon(QPolygonF({QPointF(40, 24 - tall / 2 + 1), QPointF(52, 24 - tall / 2 - 6), QPointF(58, 24 - tall / 2 + 2)}));
  p.setBrush(Qt::white);
  p.drawEllipse(QRectF(62, 20, 6, 6));
  p.setBrush(Qt::black);
  p.drawEllipse(QRectF(64, 22, 3, 3));
  // Finishes the painting before the image is encoded.
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "BMP");
  // BMP data contains zero bytes, so the length is passed along; a string built from the pointer
  // alone would stop at the first one.
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

namespace {

void MakeFish(const fs::path& folder) {
  TSandrovel t;
  Create(t, folder / "fish.svi",
         {{"SpeciesNo", ftInteger, 0}, {"Category", ftString, 15}, {"CommonName", ftString, 30},
          {"SpeciesName", ftString, 40}, {"LengthCm", ftFloat, 0}, {"LengthIn", ftFloat, 0}, {"Notes", ftMemo, 0},
          {"Graphic", ftGraphic, 0}},
         {{"", {"SpeciesNo"}}});
  t.DisableControls();
  for (int i = 0; i < 200; ++i) {
    const FishKind& kind = kFish[static_cast<std::size_t>(i % static_cast<int>(kFish.size()))];
    // The factor goes from 0.8 to 1.1 in steps of 0.05 with the row number, and the result is
    // rounded to one decimal. Row 2 has 229 * 0.9 = 206.1 cm.
    const double cm = std::round(kind.lengthCm * (0.8 + (i % 7) * 0.05) * 10) / 10;
    t.Append();
    t.FieldByName("SpeciesNo")->SetAsInteger(90000 + i * 10);
    t.FieldByName("Category")->SetAsString(kind.category);
    t.FieldByName("CommonName")->SetAsString(kind.common);
    t.FieldByName("SpeciesName")->SetAsString(kind.species);
    t.FieldByName("LengthCm")->SetAsFloat(cm);
    // Worked out from the rounded centimetres, so the two stored lengths agree: 206.1 cm becomes
    // 81.14 inches.
    t.FieldByName("LengthIn")->SetAsFloat(std::round(cm / 2.54 * 100) / 100);
    t.FieldByName("Notes")->SetAsString(std::string("The ") + kind.common + " (" + kind.species + ") is seen by divers " +
                                        (i % 2 ? "on outer reef slopes." : "around coral heads and in lagoons."));
    // The string serves as a byte container here: it carries the binary picture, not text.
    t.FieldByName("Graphic")->SetAsString(FishPicture(i));
    t.Post();
  }
  t.EnableControls();
  t.Close();
}

void MakeExpenses(const fs::path& folder) {
  TSandrovel t;
  Create(t, folder / "Expenses.svi",
         {{"ExpenseNo", ftAutoInc, 0}, {"ExpenseDate", ftDateTime, 0}, {"Category", ftString, 20},
          {"Description", ftString, 40}, {"Amount", ftCurrency, 0}, {"Paid", ftBoolean, 0}},
         {{"", {"ExpenseNo"}}, {"ByDate", {"ExpenseDate"}}, {"ByCategory", {"Category", "ExpenseDate"}}});
  const std::array<const char*, 8> categories = {"Travel", "Meals", "Office", "Postage",
                                                 "Telephone", "Software", "Training", "Hotel"};
  const std::array<const char*, 8> what = {"Train to client site", "Lunch with supplier", "Printer paper",
                                           "Parcel to Bergen",     "Conference call",     "Compiler upgrade",
                                           "Database course",      "Two nights, Leeds"};
  Seeded r(5);
  t.DisableControls();
  for (int i = 0; i < 800; ++i) {
    // One draw picks both texts, so they belong together: 2 gives "Office" with "Printer paper".
    // Both arrays need as many entries as the bound, in matching order.
    const int kind = r.Below(8);
    // ExpenseNo is not set below, as it is an auto-increment field.
    t.Append();
    t.FieldByName("ExpenseDate")->SetAsDateTime(Day(1997 + r.Below(2), 1 + r.Below(12), 1 + r.Below(28)));
    t.FieldByName("Category")->SetAsString(categories[static_cast<std::size_t>(kind)]);
    t.FieldByName("Description")->SetAsString(what[static_cast<std::size_t>(kind)]);
    t.FieldByName("Amount")->SetAsFloat((200 + r.Below(60000)) / 100.0);
    t.FieldByName("Paid")->SetAsBoolean(r.Below(5) != 0);
    t.Post();
  }
  t.EnableControls();
  t.Close();
  // Runs after the close, when the table is no longer in use under its old file names.
  UpperCaseExtensions(folder, "Expenses", ".SVI");
}

}  // namespace

std::vector<std::string> MakeDemoTables(const std::string& folder) {
  const fs::path at(folder);
  MakeOrder(at);
  MakeFish(at);
  MakeCustomer(at);
  MakeEmployee(at);
  MakeExpenses(at);
  std::vector<std::string> files;
  // The stems are compared with letter case, so they must be spelled as in the makers. Files come
  // back grouped in this order and sorted within each table, under the names they have after
  // renaming.
  for (const char* stem : {"order", "fish", "customer", "employee", "Expenses"}) {
    for (std::string& file : FilesOf(at, stem)) files.push_back(std::move(file));
  }
  return files;
}

std::vector<std::string> MakeScratchTable(const std::string& folder) {
  const fs::path at(folder);
  {
    // The table gets its structure but no rows, and the object is gone before its files are
    // renamed.
    TSandrovel t;
    Create(t, at / "__flds.svi",
           {{"FieldName", ftString, 20}, {"FieldType", ftString, 20}, {"FieldSize", ftInteger, 0},
            {"RequiredField", ftBoolean, 0}, {"DefaultValue", ftString, 60}, {"MinValue", ftString, 60},
            {"MaxValue", ftString, 60}, {"FieldNo", ftInteger, 0}},
           // The primary key must stay unique while two fields swap their numbers (one
           // of them holds the other's number for a moment), so the name joins it.
           {{"", {"FieldNo", "FieldName"}}, {"FieldNumber", {"FieldNo"}}});
    t.Close();
  }
  UpperCaseExtensions(at, "__flds", "._SV");
  return FilesOf(at, "__flds");
}
