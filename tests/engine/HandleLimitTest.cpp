// The handle list's limit: the low 16 bits of a handle name its record, so at most
// 65535 handles can be handed out; the next DLL_Connect fails instead of handing out a
// handle whose low bits would alias handle 0 or another caller's table.
//
// A test program of its own: it fills the whole handle list of its process.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/include/sandrovel.h"

namespace {

std::string LastCallError() {
  sv_shortstr text{};
  sv_last_call_error(&text);
  return std::string(text.text, text.len);
}

TEST(EngineHandleLimit, ConnectFailsOnceAll65535HandlesAreHandedOut) {
  std::int32_t wrong = 0;
  for (std::int32_t expected = 1; expected <= 65535; ++expected) {
    if (DLL_Connect(expected) != expected || sv_last_call_failed()) ++wrong;
  }
  ASSERT_EQ(wrong, 0);

  EXPECT_EQ(DLL_Connect(99), 0);
  EXPECT_TRUE(sv_last_call_failed());
  EXPECT_EQ(LastCallError(), "No Sandrovel user handle left: all 65535 handles have been handed out");

  // Disconnecting frees no number: the list stays full.
  EXPECT_EQ(DLL_Disconnect(65535), 0);
  EXPECT_EQ(DLL_Connect(99), 0);
  EXPECT_TRUE(sv_last_call_failed());

  // The last handle is still checked by its low 16 bits; 0x10000 aliases handle 0.
  EXPECT_EQ(DLL_CheckOpen(65534), 0);
  EXPECT_FALSE(sv_last_call_failed());
  EXPECT_EQ(DLL_CheckOpen(0x10000 + 65534), 0);
  EXPECT_FALSE(sv_last_call_failed());
  DLL_CheckOpen(0x10000);
  EXPECT_TRUE(sv_last_call_failed());
  DLL_CheckOpen(65535);  // disconnected
  EXPECT_TRUE(sv_last_call_failed());

  sv_shortstr text{};
  ShowStats(&text);
  const std::string stats(text.text, text.len);
  EXPECT_EQ(stats.size(), 255u);
  EXPECT_EQ(stats.rfind("655360/-1 nil :1/1 nil :2/2 nil :", 0), 0u);
}

}  // namespace
