// The fixed message texts of the dataset layer and the two helpers that raise them.
//
// Texts with "%s" take their arguments in order through FmtMessage. Components that
// build on the layer (the engine-backed dataset, the filter expression) raise these same
// texts where they report the same conditions.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

class TComponent;

inline constexpr const char* SDataSetClosed = "Cannot perform this operation on a closed dataset";
inline constexpr const char* SDataSetOpen = "Cannot perform this operation on an open dataset";
inline constexpr const char* SNotEditing = "Dataset not in edit or insert mode";
inline constexpr const char* SDataSetReadOnly = "Cannot modify a read-only dataset";
inline constexpr const char* SDataSetEmpty = "Cannot perform this operation on an empty dataset";
inline constexpr const char* SRecordNotFound = "Record not found";
inline constexpr const char* SCapabilityNotSupported = "Capability not supported";
inline constexpr const char* SFieldNotFound = "Field '%s' not found";
inline constexpr const char* SFieldRequired = "Field '%s' must have a value";
inline constexpr const char* SFieldReadOnly = "Field '%s' cannot be modified";
inline constexpr const char* SFieldRangeError =
    "%s is not a valid value for field '%s'. The allowed range is %s to %s";
inline constexpr const char* SInvalidBoolValue = "'%s' is not a valid boolean value for field '%s'";
inline constexpr const char* SInvalidIntegerValue = "'%s' is not a valid integer value for field '%s'";
inline constexpr const char* SUnknownFieldType = "Field '%s' is of an unknown type";
inline constexpr const char* SInvalidFloatValue =
    "'%s' is not a valid floating point value for field '%s'";
inline constexpr const char* SFieldAccessError = "Cannot access field '%s' as type %s";
inline constexpr const char* SFieldTypeMismatch =
    "Type mismatch for field '%s', expecting: %s actual: %s";
inline constexpr const char* SDuplicateFieldName = "Duplicate field name '%s'";
inline constexpr const char* SFieldIndexError = "Field index out of range";
inline constexpr const char* SInvalidFieldSize = "Invalid field size";
inline constexpr const char* SDataSetMissing = "Field '%s' has no dataset";
inline constexpr const char* SIndexNotFound = "Index '%s' not found";
inline constexpr const char* SDuplicateIndexName = "Duplicate index name '%s'";
inline constexpr const char* SCircularDataLink = "Circular datalinks are not allowed";
inline constexpr const char* SDataSourceChange = "DataSource cannot be changed";
inline constexpr const char* SNotBlobField = "Field '%s' is not a blob field";
inline constexpr const char* SDataSetFiltering =
    "A dataset cannot be moved or changed while it is testing a record for its filter";

// Messages of filter expressions (raised by the filter parser built on this layer).
inline constexpr const char* SExprTermination = "Filter expression incorrectly terminated";
inline constexpr const char* SExprNameError = "Unterminated field name";
inline constexpr const char* SExprStringError = "Unterminated string constant";
inline constexpr const char* SExprInvalidChar = "Invalid filter expression character: '%s'";
inline constexpr const char* SExprNoRParen = "')' expected but %s found";
inline constexpr const char* SExprExpected = "Expression expected but %s found";
inline constexpr const char* SExprNothing = "nothing";

// Replaces each "%s" of fmt by the next argument (missing arguments give empty texts).
std::string FmtMessage(std::string_view fmt, std::initializer_list<std::string_view> args);

// Raises EDatabaseError with message; when component has a name, the message is
// prefixed with "<name>: ".
[[noreturn]] void DatabaseError(std::string_view message, const TComponent* component = nullptr);
[[noreturn]] void DatabaseErrorFmt(std::string_view fmt, std::initializer_list<std::string_view> args,
                                   const TComponent* component = nullptr);
