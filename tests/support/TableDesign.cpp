// Table designs for tests and tools (see TableDesign.h).
#include "tests/support/TableDesign.h"

namespace sv_test {

void AddField(TSVFieldList& list, std::string_view name, char type, int size, bool required,
              std::string_view def, std::string_view min, std::string_view max) {
  list.AddField(true, 0, S(name), type, size, 0, required, S(def), S(min), S(max));
}

}  // namespace sv_test
