// The record layout of a table open on an export handle: the record size and each
// field's offset, as the tests that build whole record images need them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/include/sandrovel.h"

namespace engine_support {

// REQUIRES: a table is open on `handle` with at least N fields.
// Fills offsets with the offsets of fields 0..N-1 and returns the record size.
template <std::size_t N>
std::int32_t ReadRecordLayout(std::int32_t handle, std::int32_t (&offsets)[N]) {
  const std::int32_t recordSize = DLL_RecordSize(handle);
  for (std::size_t f = 0; f < N; ++f) {
    std::int32_t size = 0;
    char letter = 0;
    DLL_FieldInfo(handle, static_cast<std::int32_t>(f), &offsets[f], &size, &letter);
  }
  return recordSize;
}

}  // namespace engine_support
