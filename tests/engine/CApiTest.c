/* The engine library seen by a plain C11 caller: the header compiles as C, every
 * ordinal of the export table holds the function of that number (checked against a
 * table written out here, independent of the header's own list), and a fresh process
 * sees the handle numbering, handle check, ShowStats listing and once-only delivery of
 * the kept error text.
 *
 * Runs as one process on purpose: it starts from a freshly loaded library. */
#define _XOPEN_SOURCE 700 /* mkdtemp */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "engine/include/sandrovel.h"

static int failures = 0;

#define CHECK(cond)                                                   \
  do {                                                                \
    if (!(cond)) {                                                    \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                     \
    }                                                                 \
  } while (0)

typedef void (*any_fn)(void);

struct expected_slot {
  int ordinal;
  const char *name;
  any_fn function;
};

#define SLOT(ordinal, name) {ordinal, #name, (any_fn)name}

static const struct expected_slot expected_slots[] = {
    SLOT(1, DLL_Connect),
    SLOT(2, DLL_Disconnect),
    SLOT(3, DLL_OpenTable),
    SLOT(4, DLL_CloseTable),
    SLOT(5, DLL_MoveFromDB),
    SLOT(6, DLL_MoveToDB),
    SLOT(7, DLL_MoveTo),
    SLOT(8, DLL_CurrentRecordPosition),
    SLOT(9, DLL_RecordSize),
    SLOT(11, DLL_FieldCount),
    SLOT(12, DLL_FieldName),
    SLOT(13, DLL_FieldInfo),
    SLOT(14, DLL_SetFieldToNull),
    SLOT(15, DLL_BOF),
    SLOT(16, DLL_EOF),
    SLOT(17, DLL_RangeEmpty),
    SLOT(18, DLL_First),
    SLOT(19, DLL_Last),
    SLOT(20, DLL_Next),
    SLOT(21, DLL_Prior),
    SLOT(22, DLL_RangeCount),
    SLOT(23, DLL_TotalRecords),
    SLOT(24, DLL_PostNewRecord),
    SLOT(25, DLL_PostEditedRecord),
    SLOT(26, DLL_ReadRecord),
    SLOT(27, DLL_DeleteRecord),
    SLOT(28, DLL_EditRecord),
    SLOT(29, DLL_GetIndexName),
    SLOT(30, DLL_IndexCount),
    SLOT(31, DLL_IndexFieldCount),
    SLOT(32, DLL_IndexFieldName),
    SLOT(33, DLL_CurrentIndexName),
    SLOT(34, DLL_FindIndexName),
    SLOT(35, DLL_ChangeIndex),
    SLOT(36, DLL_FindNearestRecord),
    SLOT(37, DLL_FindKeyRecord),
    SLOT(38, DLL_ApplyRange),
    SLOT(39, DLL_CancelRange),
    SLOT(40, DLL_EmptyTable),
    SLOT(41, DLL_RebuildTable),
    SLOT(42, ShowStats),
    SLOT(43, DLL_GetFieldParams),
    SLOT(44, DLL_AddBookmark),
    SLOT(45, DLL_DeleteBookmark),
    SLOT(46, DLL_GoToBookmark),
    SLOT(47, DLL_GetCurrentBookMarkData),
    SLOT(48, DLL_MapFieldsToIndex),
    SLOT(49, DLL_LocateRecord),
    SLOT(50, DLL_CheckOpen),
    SLOT(51, DLL_SetFilterProc),
    SLOT(52, DLL_SetFiltered),
    SLOT(53, DLL_GetRecord),
    SLOT(54, DLL_FindResult),
    SLOT(55, DLL_InternalStatus),
    SLOT(56, DLL_SetFilterStatus),
    SLOT(57, DLL_SVIFileOps),
    SLOT(58, DLL_CheckBookmarkValid),
    SLOT(59, DLL_TableUtils),
    SLOT(60, DLL_AccessBlob),
    SLOT(61, DLL_InitNewRecord),
    SLOT(62, DLL_GetIndexDetails),
    SLOT(63, sv_last_call_failed),
    SLOT(64, sv_last_call_error),
};

static sv_shortstr make_text(const char *text) {
  sv_shortstr s;
  size_t n = strlen(text);
  memset(&s, 0, sizeof s);
  if (n > sizeof s.text) n = sizeof s.text;
  memcpy(s.text, text, n);
  s.len = (uint8_t)n;
  return s;
}

static int text_is(const sv_shortstr *s, const char *expected) {
  size_t n = strlen(expected);
  return s->len == n && memcmp(s->text, expected, n) == 0;
}

static int last_error_is(const char *expected) {
  sv_shortstr text;
  sv_last_call_error(&text);
  return text_is(&text, expected);
}

static void check_ordinal_table(void) {
  const sv_export_table *table = sv_exports();
  size_t count = sizeof expected_slots / sizeof expected_slots[0];
  int filled = 0;
  int ordinal;
  size_t i;

  CHECK(table != NULL);
  if (table == NULL) return;
  CHECK(count == SV_EXPORT_COUNT + 2);
  CHECK(SV_EXPORT_SLOTS == 65);
  CHECK(table->slot[0] == NULL);
  CHECK(table->slot[10] == NULL);
  for (i = 0; i < count; ++i) {
    const struct expected_slot *e = &expected_slots[i];
    if (table->slot[e->ordinal] != e->function) {
      fprintf(stderr, "ordinal %d does not hold %s\n", e->ordinal, e->name);
      ++failures;
    }
  }
  for (ordinal = 0; ordinal < SV_EXPORT_SLOTS; ++ordinal) {
    if (table->slot[ordinal] != NULL) ++filled;
  }
  CHECK(filled == SV_EXPORT_COUNT + 2);
  CHECK(sv_exports() == table);
  /* The header's ordinal numbers agree with the table above. */
  CHECK(SV_ORD_DLL_Connect == 1);
  CHECK(SV_ORD_DLL_RecordSize == 9);
  CHECK(SV_ORD_DLL_FieldCount == 11);
  CHECK(SV_ORD_ShowStats == 42);
  CHECK(SV_ORD_DLL_GetIndexDetails == 62);
  CHECK(SV_ORD_sv_last_call_error == 64);
}

/* Writes a definition file whose header claims 77 fields into a new temporary folder;
 * `path` receives its name, `dir` the folder's. Returns 0 on failure. */
static int write_too_wide_definition(char *dir, size_t dir_size, char *path, size_t path_size) {
  unsigned char header[520];
  FILE *file;
  size_t written;
  if (snprintf(dir, dir_size, "%s", "/tmp/svcapi-XXXXXX") >= (int)dir_size) return 0;
  if (mkdtemp(dir) == NULL) return 0;
  if (snprintf(path, path_size, "%s/wide.svi", dir) >= (int)path_size) return 0;
  memset(header, 0, sizeof header);
  header[320] = 77; /* fields */
  header[324] = 1;  /* indexes */
  file = fopen(path, "wb");
  if (file == NULL) return 0;
  written = fwrite(header, 1, sizeof header, file);
  return fclose(file) == 0 && written == sizeof header;
}

static void check_fresh_process_behaviour(void) {
  sv_shortstr text;
  sv_shortstr path = make_text("/tables/people.svi");
  int32_t h1, h2, h3;

  ShowStats(&text);
  CHECK(text_is(&text, "10/-1 nil :"));

  h1 = DLL_Connect(1234);
  CHECK(h1 == 1 && !sv_last_call_failed());
  CHECK(DLL_OpenTable(h1, &path, 34) < 0);
  CHECK(DLL_CheckOpen(h1) == 0);
  ShowStats(&text);
  CHECK(text_is(&text, "20/-1 nil :1/1234 /tables/people.svi :"));

  /* A refused open keeps the text of its reason: a missing definition file, a
   * definition with too many fields; each text is delivered once. */
  DLL_InternalStatus(&text, h1, 1);
  CHECK(text_is(&text, "Definition file /tables/people.svi cannot be opened: the file does not exist"));
  DLL_InternalStatus(&text, h1, 1);
  CHECK(text_is(&text, ""));
  {
    char dir[64];
    char wide[96];
    sv_shortstr wide_path;
    CHECK(write_too_wide_definition(dir, sizeof dir, wide, sizeof wide));
    wide_path = make_text(wide);
    CHECK(DLL_OpenTable(h1, &wide_path, 34) == -2);
    CHECK(DLL_CheckOpen(h1) == 0);
    DLL_InternalStatus(&text, h1, 1);
    CHECK(!sv_last_call_failed());
    CHECK(text_is(&text, "Number of fields in table exceeds maximum"));
    DLL_InternalStatus(&text, h1, 1);
    CHECK(text_is(&text, ""));
    remove(wide);
    rmdir(dir);
  }

  h2 = DLL_Connect(7);
  h3 = DLL_Connect(8);
  CHECK(h2 == 2 && h3 == 3);
  CHECK(DLL_Disconnect(h2) == 0 && !sv_last_call_failed());
  CHECK(DLL_Connect(9) == 4);

  /* Handle check: only the low 16 bits count; 0, beyond the list and disconnected fail. */
  CHECK(DLL_CheckOpen(0x10001) == 0 && !sv_last_call_failed());
  DLL_CheckOpen(0x10000);
  CHECK(sv_last_call_failed() && last_error_is("Invalid user handle for Sandrovel access"));
  DLL_CheckOpen(5);
  CHECK(sv_last_call_failed() && last_error_is("Invalid user handle for Sandrovel access"));
  DLL_CheckOpen(h2);
  CHECK(sv_last_call_failed() && last_error_is("Invalid user handle for Sandrovel access"));
  CHECK(DLL_Disconnect(h2) == 0 && sv_last_call_failed());

  /* A move without an open table fails cleanly with the neutral result. */
  CHECK(DLL_First(h1) == 0 && sv_last_call_failed() && last_error_is("Table is not open"));
}

int main(void) {
  check_ordinal_table();
  check_fresh_process_behaviour();
  if (failures != 0) {
    fprintf(stderr, "%d check(s) failed\n", failures);
    return 1;
  }
  printf("all checks passed\n");
  return 0;
}
