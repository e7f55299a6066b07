// The silent abort of Errors.h.
#include "platform/core/Errors.h"

void Abort() { throw EAbort("Operation aborted"); }
