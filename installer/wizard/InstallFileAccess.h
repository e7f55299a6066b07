// The few things the dialog managers need of install files and of the shared archive
// component. They live apart because the install-file headers and the translator's
// headers both name a TLanguage and cannot meet in one source file.
#pragma once

class TObject;

// The object as an install file, or null.
class TComponent;
TComponent* AsInstallFile(TObject* object);
// Tells the install file that its disk request was handled by a window.
void MarkDiskRequestHandled(TComponent* installFile);
// Stops the running archive operation (it raises its abort).
void AbortSharedArchive();
