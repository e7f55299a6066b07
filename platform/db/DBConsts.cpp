// Message formatting and the raising helpers of the dataset layer, and the names of
// the field types.
#include "platform/db/DBConsts.h"

#include "platform/core/Component.h"
#include "platform/core/Errors.h"
#include "platform/db/DBTypes.h"

// Builds error texts, throws them as EDatabaseError and names field types. DatabaseErrorFmt fills
// in the arguments first and hands the result to DatabaseError, which adds the component name and
// throws, so a "%s" within that name stays as it is.
std::string FmtMessage(std::string_view fmt, std::initializer_list<std::string_view> args) {
  std::string r;
  auto next = args.begin();
  for (std::size_t i = 0; i < fmt.size(); ++i) {
    if (fmt[i] == '%' && i + 1 < fmt.size() && fmt[i + 1] == 's') {
      // Inserted text is not scanned again, and arguments left over are dropped.
      if (next != args.end()) r += *next++;
      ++i;
    } else {
      r += fmt[i];
    }
  }
  return r;
}

void DatabaseError(std::string_view message, const TComponent* component) {
  if (component != nullptr && !component->Name().empty()) {
    throw EDatabaseError(component->Name() + ": " + std::string(message));
  }
  throw EDatabaseError(std::string(message));
}

void DatabaseErrorFmt(std::string_view fmt, std::initializer_list<std::string_view> args,
                      const TComponent* component) {
  DatabaseError(FmtMessage(fmt, args), component);
}

const char* FieldTypeName(TFieldType type) {
  // Indexed by the enumerator's value, so the order must match TFieldType: ftBoolean is 5 and
  // gives "Boolean".
  static const char* const names[] = {
      "Unknown", "String",  "SmallInt",    "Integer",  "Word",      "Boolean",
      "Float",   "Currency", "BCD",        "Date",     "Time",      "DateTime",
      "Bytes",   "VarBytes", "AutoInc",    "Blob",     "Memo",      "Graphic",
      "FmtMemo", "ParadoxOle", "DBaseOle", "TypedBinary", "Cursor"};
  const auto i = static_cast<std::size_t>(type);
  return i < sizeof names / sizeof names[0] ? names[i] : "Unknown";
}
