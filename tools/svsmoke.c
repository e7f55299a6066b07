/* A smoke run of the engine library: connect, show the handle listing and the kept
 * error texts, disconnect. Exits with 1 when a call that must succeed fails. */
#include <stdio.h>

#include "engine/include/sandrovel.h"

static void print_text(const char *label, const sv_shortstr *text) {
  printf("%s: \"%.*s\"\n", label, (int)text->len, text->text);
}

static int report_failure(const char *call) {
  sv_shortstr text;
  sv_last_call_error(&text);
  fprintf(stderr, "%s failed: %.*s\n", call, (int)text.len, text.text);
  return 1;
}

int main(void) {
  sv_shortstr text;
  int32_t handle = DLL_Connect(1234);
  if (sv_last_call_failed()) return report_failure("DLL_Connect");
  printf("connected as handle %d\n", (int)handle);

  ShowStats(&text);
  print_text("ShowStats", &text);

  DLL_InternalStatus(&text, handle, 1);
  if (sv_last_call_failed()) return report_failure("DLL_InternalStatus");
  print_text("last error", &text);

  DLL_InternalStatus(&text, handle, 0);
  if (sv_last_call_failed()) {
    sv_shortstr failure;
    sv_last_call_error(&failure);
    print_text("cursor status refused", &failure);
  } else {
    print_text("cursor status", &text);
  }

  DLL_Disconnect(handle);
  if (sv_last_call_failed()) return report_failure("DLL_Disconnect");
  ShowStats(&text);
  print_text("ShowStats after disconnect", &text);
  return 0;
}
