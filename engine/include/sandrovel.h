/* The outside face of the Sandrovel table engine library (libSandrovel.so).
 *
 * The library offers 61 functions numbered 1 to 62 (ordinal 10 is not assigned).
 * Callers bind them by ordinal through the table returned by sv_exports(); the names
 * stay exported for C programs and tests. One list, SV_EXPORT_LIST below, gives the
 * ordinal, result, name and arguments of every export; the declarations, the function
 * pointer types, the ordinal numbers, the library's ordinal table and the C++ binding
 * (sandrovel_binding.hpp) are all generated from it, so they can never disagree.
 *
 * Conventions of every export:
 * - handles, numbers, field and index numbers, positions and counts are int32_t; of a
 *   user handle only the low 16 bits are significant;
 * - Boolean results are uint8_t, 0 or 1;
 * - texts are short strings (a length byte and up to 255 characters of 8-bit
 *   Windows-1252 text) passed by address; a result buffer must hold 256 bytes unless
 *   the export takes a maximum length, and then no more than that many characters are
 *   written after the length byte;
 * - no failure ever leaves a function as anything but its result: a failing export
 *   returns 0 (nothing for void exports; -1 for DLL_OpenTable, DLL_RebuildTable and
 *   DLL_TableUtils, whose negative results mean failure anyway) and records the failure
 *   for the calling thread. sv_last_call_failed() tells whether the last export called
 *   on this thread failed and sv_last_call_error() gives its text. The texts the engine
 *   keeps for its callers (the handle's and the process's last error) are fetched with
 *   DLL_InternalStatus, each once.
 *
 * The header compiles as C11 and as C++.
 */
#ifndef SANDROVEL_H
#define SANDROVEL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define SV_API __attribute__((visibility("default")))
#else
#define SV_API
#endif

#ifdef __cplusplus
#define SV_STATIC_ASSERT(cond, text) static_assert(cond, text)
#else
#define SV_STATIC_ASSERT(cond, text) _Static_assert(cond, text)
#endif

/* A short string: length byte, then the characters. Lengths above 255 cannot be
 * expressed, so a text that does not fit is refused by the caller's side. */
typedef struct sv_shortstr {
  uint8_t len;
  char text[255];
} sv_shortstr;
SV_STATIC_ASSERT(sizeof(sv_shortstr) == 256, "a short string fills a 256-byte slot");

/* A list of 0-based field numbers (in, and out where the engine reorders it). */
typedef struct sv_int_list {
  int32_t count;
  int32_t *items;
} sv_int_list;

/* A filter callback: called with its context and a record image; 1 lets it pass. */
typedef uint8_t (*sv_filter_fn)(void *context, const uint8_t *record);

/* X(ordinal, result type, name, (parameters), (arguments)) for each of the 61 exports.
 *
 * DLL_LocateRecord reads the key values from the record image `key` and, when it finds a
 * record, writes that record's image into the same buffer (RecordSize bytes): the buffer
 * is the caller's and must be writable.
 *
 * DLL_SVIFileOps takes the caller's C++ definition lists, a TSVFieldList and a
 * TSVIndexList of the shared definition unit (engine/common/SVcomm.h), by address;
 * the engine only reads them. It is therefore NOT callable from C: a C program has no
 * way to build those lists (the C declaration below only lets the library link). Tables
 * are created from C++ callers, or by copying an existing file set (DLL_TableUtils). */
#define SV_EXPORT_LIST(X)                                                                   \
  X(1, int32_t, DLL_Connect, (int32_t client), (client))                                    \
  X(2, int32_t, DLL_Disconnect, (int32_t h), (h))                                           \
  X(3, int32_t, DLL_OpenTable, (int32_t h, const sv_shortstr *path, int32_t mode),          \
    (h, path, mode))                                                                        \
  X(4, int32_t, DLL_CloseTable, (int32_t h), (h))                                           \
  X(5, void, DLL_MoveFromDB, (int32_t h, uint8_t *buffer), (h, buffer))                     \
  X(6, void, DLL_MoveToDB, (int32_t h, const uint8_t *buffer), (h, buffer))                 \
  X(7, int32_t, DLL_MoveTo, (int32_t h, int32_t position), (h, position))                   \
  X(8, int32_t, DLL_CurrentRecordPosition, (int32_t h), (h))                                \
  X(9, int32_t, DLL_RecordSize, (int32_t h), (h))                                           \
  X(11, int32_t, DLL_FieldCount, (int32_t h), (h))                                          \
  X(12, void, DLL_FieldName, (sv_shortstr *name, int32_t h, int32_t field),                 \
    (name, h, field))                                                                       \
  X(13, char, DLL_FieldInfo,                                                                \
    (int32_t h, int32_t field, int32_t *offset, int32_t *size, char *letter),               \
    (h, field, offset, size, letter))                                                       \
  X(14, void, DLL_SetFieldToNull, (int32_t h, int32_t field), (h, field))                   \
  X(15, uint8_t, DLL_BOF, (int32_t h), (h))                                                 \
  X(16, uint8_t, DLL_EOF, (int32_t h), (h))                                                 \
  X(17, uint8_t, DLL_RangeEmpty, (int32_t h), (h))                                          \
  X(18, int32_t, DLL_First, (int32_t h), (h))                                               \
  X(19, int32_t, DLL_Last, (int32_t h), (h))                                                \
  X(20, int32_t, DLL_Next, (int32_t h), (h))                                                \
  X(21, int32_t, DLL_Prior, (int32_t h), (h))                                               \
  X(22, int32_t, DLL_RangeCount, (int32_t h), (h))                                          \
  X(23, int32_t, DLL_TotalRecords, (int32_t h), (h))                                        \
  X(24, int32_t, DLL_PostNewRecord, (int32_t h), (h))                                       \
  X(25, void, DLL_PostEditedRecord, (int32_t h), (h))                                       \
  X(26, uint8_t, DLL_ReadRecord, (int32_t h), (h))                                          \
  X(27, int32_t, DLL_DeleteRecord, (int32_t h), (h))                                        \
  X(28, void, DLL_EditRecord, (int32_t h), (h))                                             \
  X(29, void, DLL_GetIndexName, (sv_shortstr *name, int32_t h, int32_t index),              \
    (name, h, index))                                                                       \
  X(30, int32_t, DLL_IndexCount, (int32_t h), (h))                                          \
  X(31, int32_t, DLL_IndexFieldCount, (int32_t h), (h))                                     \
  X(32, void, DLL_IndexFieldName, (sv_shortstr *name, int32_t h, int32_t k), (name, h, k))  \
  X(33, void, DLL_CurrentIndexName, (sv_shortstr *name, int32_t h), (name, h))              \
  X(34, int32_t, DLL_FindIndexName, (int32_t h, const sv_shortstr *name), (h, name))        \
  X(35, int32_t, DLL_ChangeIndex, (int32_t h, int32_t index), (h, index))                   \
  X(36, void, DLL_FindNearestRecord, (int32_t h, const sv_shortstr *keys, int32_t high),    \
    (h, keys, high))                                                                        \
  X(37, uint8_t, DLL_FindKeyRecord, (int32_t h, const sv_shortstr *keys, int32_t high),     \
    (h, keys, high))                                                                        \
  X(38, int32_t, DLL_ApplyRange,                                                            \
    (int32_t h, const sv_shortstr *start, int32_t startHigh, const sv_shortstr *end,        \
     int32_t endHigh),                                                                      \
    (h, start, startHigh, end, endHigh))                                                    \
  X(39, int32_t, DLL_CancelRange, (int32_t h), (h))                                         \
  X(40, void, DLL_EmptyTable, (int32_t h), (h))                                             \
  X(41, int32_t, DLL_RebuildTable,                                                          \
    (int32_t h, const sv_shortstr *path, int32_t deleteTemporaries, int32_t *good,          \
     int32_t *bad),                                                                         \
    (h, path, deleteTemporaries, good, bad))                                                \
  X(42, void, ShowStats, (sv_shortstr *buffer), (buffer))                                   \
  X(43, void, DLL_GetFieldParams,                                                           \
    (int32_t h, int32_t field, int32_t param, uint8_t *present, sv_shortstr *buffer,        \
     int32_t maxLength),                                                                    \
    (h, field, param, present, buffer, maxLength))                                          \
  X(44, int32_t, DLL_AddBookmark, (int32_t h, int32_t recordNumber), (h, recordNumber))     \
  X(45, void, DLL_DeleteBookmark, (int32_t h, int32_t slot), (h, slot))                     \
  X(46, uint8_t, DLL_GoToBookmark, (int32_t h, int32_t slot), (h, slot))                    \
  X(47, int32_t, DLL_GetCurrentBookMarkData, (int32_t h), (h))                              \
  X(48, int32_t, DLL_MapFieldsToIndex, (int32_t h, sv_int_list *fields, int32_t allowIndex), \
    (h, fields, allowIndex))                                                                \
  X(49, uint8_t, DLL_LocateRecord,                                                          \
    (int32_t h, sv_int_list *fields, uint8_t *key, int32_t index,                           \
     int32_t partialLength, int32_t caseInsensitive, int32_t move),                         \
    (h, fields, key, index, partialLength, caseInsensitive, move))                          \
  X(50, uint8_t, DLL_CheckOpen, (int32_t h), (h))                                           \
  X(51, void, DLL_SetFilterProc,                                                            \
    (int32_t h, sv_filter_fn recordCode, void *recordContext, sv_filter_fn expressionCode,  \
     void *expressionContext),                                                              \
    (h, recordCode, recordContext, expressionCode, expressionContext))                      \
  X(52, void, DLL_SetFiltered, (int32_t h, int32_t on), (h, on))                            \
  X(53, uint8_t, DLL_GetRecord, (int32_t h), (h))                                           \
  X(54, uint8_t, DLL_FindResult, (int32_t h), (h))                                          \
  X(55, void, DLL_InternalStatus, (sv_shortstr *buffer, int32_t h, int32_t which),          \
    (buffer, h, which))                                                                     \
  X(56, void, DLL_SetFilterStatus,                                                          \
    (int32_t h, int32_t recordEnabled, int32_t expressionEnabled),                          \
    (h, recordEnabled, expressionEnabled))                                                  \
  X(57, int32_t, DLL_SVIFileOps,                                                            \
    (int32_t h, int32_t operation, const sv_shortstr *path, const void *fieldList,          \
     const void *indexList),                                                                \
    (h, operation, path, fieldList, indexList))                                             \
  X(58, int32_t, DLL_CheckBookmarkValid, (int32_t h, int32_t slot), (h, slot))              \
  X(59, int32_t, DLL_TableUtils,                                                            \
    (int32_t unused, const sv_shortstr *path, const sv_shortstr *secondPath,                \
     int32_t operation),                                                                    \
    (unused, path, secondPath, operation))                                                  \
  X(60, int32_t, DLL_AccessBlob,                                                            \
    (int32_t h, int32_t operation, int32_t field, int32_t position, int32_t count,          \
     int32_t blob, uint8_t *buffer),                                                        \
    (h, operation, field, position, count, blob, buffer))                                   \
  X(61, void, DLL_InitNewRecord, (int32_t h, uint8_t *buffer), (h, buffer))                 \
  X(62, void, DLL_GetIndexDetails,                                                          \
    (int32_t h, int32_t index, sv_shortstr *name, int32_t nameMax, sv_shortstr *fields,     \
     int32_t fieldsMax, int32_t *status),                                                   \
    (h, index, name, nameMax, fields, fieldsMax, status))

/* The two failure accessors, in the same form. They are not exports of the numbered set
 * and do not reset the failure record; they sit in the ordinal table after the exports
 * so that a binding needs the table only. */
#define SV_ACCESSOR_LIST(X)                                                                 \
  X(63, uint8_t, sv_last_call_failed, (void), ())                                           \
  X(64, void, sv_last_call_error, (sv_shortstr *text), (text))

#define SV_EXPORT_COUNT 61
#define SV_EXPORT_SLOTS 65

/* Declarations. */
#define SV_DECLARE_(ordinal, result, name, params, args) SV_API result name params;
SV_EXPORT_LIST(SV_DECLARE_)
SV_ACCESSOR_LIST(SV_DECLARE_)
#undef SV_DECLARE_

/* One function pointer type per export: sv_fn_DLL_Connect, ... */
#define SV_TYPEDEF_(ordinal, result, name, params, args) typedef result(*sv_fn_##name) params;
SV_EXPORT_LIST(SV_TYPEDEF_)
SV_ACCESSOR_LIST(SV_TYPEDEF_)
#undef SV_TYPEDEF_

/* Ordinal numbers: SV_ORD_DLL_Connect == 1, ... */
#define SV_ORDINAL_(ordinal, result, name, params, args) SV_ORD_##name = ordinal,
enum sv_ordinal { SV_EXPORT_LIST(SV_ORDINAL_) SV_ACCESSOR_LIST(SV_ORDINAL_) SV_ORD_NONE = 0 };
#undef SV_ORDINAL_

/* The ordinal table: slot n holds the address of the export with ordinal n, cast to a
 * common function pointer type (cast it back to sv_fn_<name> before calling). Slots 0
 * and 10 are empty; 63 and 64 hold the failure accessors. */
typedef struct sv_export_table {
  void (*slot[SV_EXPORT_SLOTS])(void);
} sv_export_table;

/* The library's ordinal table; never NULL, valid while the library is loaded. */
SV_API const sv_export_table *sv_exports(void);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* SANDROVEL_H */
