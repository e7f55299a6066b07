// Tests of the field-type table and its lookups: every row as the engine and the
// callers expect it, and the answers for letters, ordinals and names of no row.
#include <gtest/gtest.h>

#include <string>

#include "engine/common/SVcomm.h"

namespace {

// The expected values are literals, independent of CsvFieldTypeData, so a change to the table
// shows up here as a mismatch. A size of -1 belongs to the unknown row and to "String".
struct TypeRow {
  int ordinal;
  char letter;
  const char* name;
  int size;
};

const TypeRow kRows[] = {
    {-1, 'X', "Unknown", -1}, {0, 'B', "Boolean", 2},       {1, 'C', "Currency", 8},
    {2, 'D', "DateTime", 8},  {3, 'F', "Float", 8},         {4, 'I', "Integer", 4},
    {5, 'R', "Real", 6},      {6, 'S', "String", -1},       {7, 'A', "AutoInc", 4},
    {8, 'L', "Untyped blob", 4}, {9, 'G', "Graphic", 4},    {10, 'M', "Memo", 4},
    {11, 'E', "Rich Memo", 4},
};

TEST(FieldTypeTable, EveryRowHoldsItsLetterNameAndSize) {
  for (const TypeRow& row : kRows) {
    SCOPED_TRACE(row.name);
    // The table starts with ordinal -1, so the array position is the ordinal plus one: "Unknown"
    // is element 0, "Boolean" element 1 and "Rich Memo" (11) element 12.
    const TsvFieldRecord& stored = CsvFieldTypeData[row.ordinal + 1];
    EXPECT_EQ(stored.Letter, row.letter);
    EXPECT_STREQ(stored.DisplayName, row.name);
    EXPECT_EQ(stored.StoredSize, row.size);
    // Compares addresses, not contents: FieldTypeRow must return a reference into the table
    // itself.
    EXPECT_EQ(&FieldTypeRow(row.ordinal), &stored);
  }
}

TEST(FieldTypeTable, LookupsOfKnownRowsAgreeWithTheTable) {
  for (const TypeRow& row : kRows) {
    // Ordinal -1 is also the lookups' answer for "not found", so agreement on that row would prove
    // little.
    if (row.ordinal < 0) continue;
    SCOPED_TRACE(row.name);
    EXPECT_EQ(OrdinalToString(row.ordinal), row.name);
    EXPECT_EQ(OrdinalToSVFieldType(row.ordinal), row.letter);
    EXPECT_EQ(StrToOrdinal(row.name), row.ordinal);
    EXPECT_EQ(SVFieldTypeToOrdinal(row.letter), row.ordinal);
    EXPECT_EQ(GetFieldSize(row.letter), row.size);
  }
}

TEST(FieldTypeTable, OrdinalsOutsideTheKnownRowsGiveUnknown) {
  // The last known ordinal is 11, so 12 is the first one past the end.
  for (int ordinal : {-1, -2, 12, 13, 1000, -1000}) {
    SCOPED_TRACE(ordinal);
    EXPECT_EQ(OrdinalToString(ordinal), "Unknown");
    EXPECT_EQ(OrdinalToSVFieldType(ordinal), 'X');
    EXPECT_EQ(FieldTypeRow(ordinal).Letter, 'X');
  }
}

TEST(FieldTypeTable, LettersOfNoRow) {
  // 'X' stands for the unknown row but is not found by the letter lookup.
  for (char letter : {'X', 'Q', 'b', 's', '\0', ' ', '\xE9'}) {
    // Traced as a number because '\0' and '\xE9' are not readable as characters.
    SCOPED_TRACE(static_cast<int>(letter));
    EXPECT_EQ(SVFieldTypeToOrdinal(letter), -1);
    EXPECT_EQ(GetFieldSize(letter), -1);
  }
}

TEST(FieldTypeTable, StrToOrdinalIgnoresAsciiCaseOnly) {
  struct Case {
    const char* text;
    int ordinal;
  };
  // Blanks count: they are not trimmed at the ends, and "RichMemo" does not match "Rich Memo".
  // "Unknown" gives -1, which a caller cannot tell from no match.
  const Case cases[] = {
      {"rich memo", 11}, {"RICH MEMO", 11}, {"untyped BLOB", 8}, {"datetime", 2},
      {"Unknown", -1},   {"", -1},          {" Memo", -1},       {"Memo ", -1},
      {"RichMemo", -1},  {"Str\xC9ng", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(StrToOrdinal(c.text), c.ordinal);
  }
}

TEST(FieldTypeTable, BlobLetters) {
  for (const TypeRow& row : kRows) {
    // The letters are written out because the size cannot tell blobs apart: "Integer" and
    // "AutoInc" also take 4 bytes.
    const bool blob = row.letter == 'E' || row.letter == 'G' || row.letter == 'L' ||
                      row.letter == 'M';
    EXPECT_EQ(IsBlobFieldType(row.letter), blob) << row.letter;
  }
  EXPECT_FALSE(IsBlobFieldType('m'));
}

TEST(ValidateStrAsCurrency, RemovesOnlyTheFirstDollarSign) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // The first sign goes wherever it stands, so "12$" becomes "12" and "-$3" becomes "-3". A second
  // sign stays in the text, and "$$5" therefore still fails as a currency value in
  // StringToSVField.
  const Case cases[] = {
      {"$12.50", "12.50"}, {"$$5", "$5"},  {"12$", "12"}, {"-$3", "-3"},
      {"12.50", "12.50"},  {"", ""},       {"$", ""},     {"1$2$3", "12$3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ValidateStrAsCurrency(c.text), c.expected) << c.text;
  }
}

}  // namespace
