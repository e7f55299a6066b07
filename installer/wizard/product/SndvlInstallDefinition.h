// The setup program's main form as form text: the whole install definition of the
// product (install component, translator, path specifiers, folders and their 101 files,
// registry keys, dialog managers and dialog components). The text is
// SndvlInstallMain.dfm, built into the program byte for byte.
#pragma once

#include <string_view>

// The bytes of SndvlInstallMain.dfm (Windows-1252, lines ending in CR LF).
std::string_view SndvlInstallDefinitionText();
// The bytes of Licence.txt, the licence installed beside the product; the licence page's
// agreement in the definition holds the same lines.
std::string_view SndvlLicenceText();
