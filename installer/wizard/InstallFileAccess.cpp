// Install-file access for the dialog managers (see the header).
#include "installer/wizard/InstallFileAccess.h"

#include "installer/engine/cmp_TCustomInstallFile.h"

TComponent* AsInstallFile(TObject* object) { return dynamic_cast<TCustomInstallFile*>(object); }

void MarkDiskRequestHandled(TComponent* installFile) { installFile->SetTag(1); }

void AbortSharedArchive() { SharedCompress().Abort = true; }
