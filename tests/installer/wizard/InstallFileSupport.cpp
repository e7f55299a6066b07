// An install file for the change-disk tests. Kept apart from the window headers: the
// install-file and translator headers both name a TLanguage.
#include <memory>

#include "installer/engine/cmp_TCustomInstallFile.h"
#include "installer/engine/cmp_TDnwlCompress.h"

std::unique_ptr<TComponent> MakeInstallFile() { return std::make_unique<TInstallFile>(nullptr); }
TObject* AsObject(TComponent* component) { return component; }

bool SharedArchiveAborted() { return SharedCompress().Abort; }
void ResetSharedArchiveAbort() { SharedCompress().Abort = false; }
