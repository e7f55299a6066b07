// The Windows-1252 case tables and the comparisons built on them.
//
// The tables are built once from the pairs of the code page: a-z, the Latin-1 letters
// E0..FE (not F7, the division sign) with their capitals C0..DE, and the four pairs
// that Windows-1252 places in 80..9F (S and Z with caron, the oe ligature) plus
// y with diaeresis (FF) and its capital (9F).
#include "platform/core/Cp1252.h"

#include <algorithm>
#include <array>

namespace {

struct CaseTables {
  std::array<unsigned char, 256> upper{};
  std::array<unsigned char, 256> lower{};

  CaseTables() {
    for (int c = 0; c < 256; ++c) {
      upper[c] = static_cast<unsigned char>(c);
      lower[c] = static_cast<unsigned char>(c);
    }
    for (int c = 'a'; c <= 'z'; ++c) Pair(c - 32, c);
    for (int c = 0xE0; c <= 0xFE; ++c) {
      if (c != 0xF7) Pair(c - 32, c);
    }
    Pair(0x8A, 0x9A);  // S with caron
    Pair(0x8C, 0x9C);  // oe ligature
    Pair(0x8E, 0x9E);  // Z with caron
    Pair(0x9F, 0xFF);  // y with diaeresis
  }

  void Pair(int capital, int small) {
    upper[small] = static_cast<unsigned char>(capital);
    lower[capital] = static_cast<unsigned char>(small);
  }
};

const CaseTables& Tables() {
  static const CaseTables tables;
  return tables;
}

template <typename Map>
int CompareMapped(std::string_view a, std::string_view b, Map map) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int ca = map(static_cast<unsigned char>(a[i]));
    const int cb = map(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace

unsigned char Cp1252Upper(unsigned char c) { return Tables().upper[c]; }
unsigned char Cp1252Lower(unsigned char c) { return Tables().lower[c]; }

std::string AnsiUpperCase(std::string_view text) {
  std::string r(text);
  for (char& c : r) c = static_cast<char>(Cp1252Upper(static_cast<unsigned char>(c)));
  return r;
}

std::string AnsiLowerCase(std::string_view text) {
  std::string r(text);
  for (char& c : r) c = static_cast<char>(Cp1252Lower(static_cast<unsigned char>(c)));
  return r;
}

int AnsiCompareText(std::string_view a, std::string_view b) {
  const auto& upper = Tables().upper;
  return CompareMapped(a, b, [&upper](unsigned char c) { return upper[c]; });
}

bool AnsiSameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && AnsiCompareText(a, b) == 0;
}

int AnsiStrLIComp(std::string_view a, std::string_view b, std::size_t n) {
  return AnsiCompareText(a.substr(0, std::min(n, a.size())), b.substr(0, std::min(n, b.size())));
}

int AnsiCompareStr(std::string_view a, std::string_view b) {
  return CompareMapped(a, b, [](unsigned char c) { return c; });
}
