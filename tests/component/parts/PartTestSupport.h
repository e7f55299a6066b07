// Helpers of the dataset part tests: logs joined into one line, and the message of the
// database error a step raises.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Errors.h"

namespace part_test {

inline std::string Joined(const std::vector<std::string>& items, const char* separator = " | ") {
  std::string all;
  for (const std::string& item : items) all += (all.empty() ? "" : separator) + item;
  return all;
}

// The message of the database error `body` raises, "" when it raises none.
inline std::string ErrorOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const EDatabaseError& e) {
    return e.Message();
  }
  return "";
}

}  // namespace part_test
