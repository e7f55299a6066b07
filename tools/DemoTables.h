// The tables the product ships, made through the dataset component: the demo tables
// order, fish, customer, employee and Expenses, and the table designer's scratch table
// __flds. Their contents are generated from a fixed seed, so every run writes the same
// records. The file sets are exactly those the product installs:
//
//   order, fish     <t>.svi, <t>.svd, <t>.ma1, <t>.ma2 (fish also fish.blb: its pictures)
//   customer,
//   employee        the same with the second index's <t>.mb1, <t>.mb2
//   Expenses        upper-case extensions: .SVI, .SVD, .MA1 .. .MC2 (three indexes)
//   __flds          __flds._SV, __flds.SVD, __flds.MA1 .. __flds.MB2
#pragma once

#include <string>
#include <vector>

// Writes the five demo tables into folder (which must exist), replacing tables of the
// same names. Returns the files written. Raises the component's errors.
std::vector<std::string> MakeDemoTables(const std::string& folder);

// Writes the designer's scratch table into folder. Returns the files written.
std::vector<std::string> MakeScratchTable(const std::string& folder);

// The picture of fish number n of the fish table, as stored (a Windows bitmap file).
std::string FishPicture(int n);
