/* Open a workbook with FreeXL and close whatever handle it gives back. */
#include <freexl.h>
#include <stdio.h>
int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const void* handle = NULL;
  int rc = freexl_open(argv[1], &handle);
  printf("freexl_open: %d, handle %s\n", rc, handle ? "set" : "null");
  fflush(stdout);
  if (handle) printf("freexl_close: %d\n", freexl_close(handle));
  fflush(stdout);
  return 0;
}
