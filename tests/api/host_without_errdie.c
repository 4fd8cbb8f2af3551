/* A host program that defines no ocmo_errdie and calls only date functions: it links with the
 * library, and when the library's ocmo_errdie is called it prints its message and ends the
 * process with status 1, as the command-line program's does. */
#include <stdio.h>

#include "host_fatal_stop.h"
#include "ocmo.h"

static void call_errdie(void) { ocmo_errdie("no host function"); }

int main(void) {
  const int32_t date = ocmo_YyyyMmDd_add(20050131, 30, 0);
  if (date != 20050302) {
    fprintf(stderr, "ocmo_YyyyMmDd_add gave %d\n", (int)date);
    return 1;
  }
  return check_fatal_stop(call_errdie, "ERROR: ocmo_errdie error: msg=no host function\n", 1);
}
