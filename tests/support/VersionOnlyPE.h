// The writer of minimal PE files that hold nothing but a version resource, for tests of
// version reading and comparison.
//
// Usage:
//   std::string pe = MakeVersionOnlyPE(MakeVersionBlock(content));   // VersionBlock.h
//   std::string german = MakeVersionOnlyPE(block, 0x0407);
#pragma once

#include <string>

// A 32-bit PE file (a DLL image) whose only section is ".rsrc" holding one version
// resource (type 16, name 1, language `language`) with `block`.
std::string MakeVersionOnlyPE(const std::string& block, unsigned language = 0x0409);
