// Case mapping and case-insensitive comparison of Windows-1252 text.
//
// Text below the user interface is 8-bit Windows-1252, so ASCII case mapping is not
// enough (an accented capital must equal its small letter) and the process locale must
// not decide. One table maps every byte to its capital (its small letter for the lower
// table); every case-insensitive comparison of the system (string lists, filters,
// locate) goes through it, so they all agree. Letters without a one-byte capital
// (the sharp s, the micro sign) stay as they are.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The capital of byte c (c itself when it has none).
unsigned char Cp1252Upper(unsigned char c);
// The small letter of byte c (c itself when it has none).
unsigned char Cp1252Lower(unsigned char c);

std::string AnsiUpperCase(std::string_view text);
std::string AnsiLowerCase(std::string_view text);

// Compares byte by byte after mapping both sides to capitals; a text that is a prefix
// of the other sorts first. Returns <0, 0 or >0.
int AnsiCompareText(std::string_view a, std::string_view b);
bool AnsiSameText(std::string_view a, std::string_view b);

// Like AnsiCompareText over at most the first n bytes of each text.
int AnsiStrLIComp(std::string_view a, std::string_view b, std::size_t n);

// Compares the bytes as unsigned values, with case. Returns <0, 0 or >0.
int AnsiCompareStr(std::string_view a, std::string_view b);
