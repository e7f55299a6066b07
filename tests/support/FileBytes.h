// Whole files as bytes, for tests and fuzz targets that look at or patch what the engine
// wrote. These use the standard library, never the engine's file layer, so a file
// system double installed by a test does not reach them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sv_test {

using Bytes = std::vector<std::uint8_t>;

// The bytes of the file `path`; empty when it cannot be read.
Bytes ReadBytes(const std::string& path);
// Replaces the file `path` with `bytes`.
void WriteBytes(const std::string& path, const Bytes& bytes);

}  // namespace sv_test
