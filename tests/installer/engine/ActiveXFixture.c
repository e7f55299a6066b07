/* A library that registers itself: the entry point the installer calls after copying
   an ActiveX file. It leaves a mark where SV_ACTIVEX_MARK says and answers the number in
   SV_ACTIVEX_RESULT (0, success, when unset). */
#include <stdio.h>
#include <stdlib.h>

int DllRegisterServer(void) {
  const char* mark = getenv("SV_ACTIVEX_MARK");
  const char* result = getenv("SV_ACTIVEX_RESULT");
  if (mark != NULL) {
    FILE* f = fopen(mark, "w");
    if (f != NULL) {
      fputs("registered", f);
      fclose(f);
    }
  }
  return result != NULL ? atoi(result) : 0;
}
