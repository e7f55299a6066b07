// The page list of a report run.
#include "platform/report/QRPageList.h"

const TQRPage& TQRPageList::Page(int number) const {
  if (number < 1 || number > PageCount()) {
    throw EQRError("Page " + std::to_string(number) + " is not in the report (" + std::to_string(PageCount()) +
                   " pages)");
  }
  return pages_[static_cast<std::size_t>(number - 1)];
}
