// Blobs of a Paradox table: memo, binary, formatted-memo, OLE and graphic values whose
// record field holds the value's first bytes and a 10-byte pointer (offset with the
// slot number in its low byte, length, modification number) into the ".MB" file.
//
// The ".MB" file is read here, by hand and with every offset checked against the file,
// because the table library's own blob reader is not safe on this platform.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The blob of one record field (field: all its bytes, the pointer in the last 10) read
// from mb (the whole ".MB" file, empty when there is none). Returns no value for an
// empty blob; raises nothing: a pointer outside the file, a block of the wrong kind or a
// missing file sets error and returns no value.
std::optional<std::string> ReadParadoxBlob(std::string_view mb, std::string_view field, bool graphic,
                                           std::string& error);
