/* Loads the shared library at run time with every symbol bound at once (RTLD_NOW), as a host
 * such as a scripting language's foreign-function module does, and calls into it: a date
 * function, and the library's own ocmo_errdie, which the loading program does not define. */
#include <dlfcn.h>
#include <stdio.h>

#include "host_fatal_stop.h"
#include "ocmo.h"

static void (*loaded_errdie)(const char *);

static void call_errdie(void) { loaded_errdie("loaded"); }

int main(int argc, char **argv) {
  void *library;
  int32_t (*add)(int32_t, int32_t, int32_t);
  if (argc != 2) return 2;
  library = dlopen(argv[1], RTLD_NOW);
  if (!library) {
    fprintf(stderr, "dlopen: %s\n", dlerror());
    return 1;
  }
  add = (int32_t(*)(int32_t, int32_t, int32_t))dlsym(library, "ocmo_YyyyMmDd_add");
  loaded_errdie = (void (*)(const char *))dlsym(library, "ocmo_errdie");
  if (!add || !loaded_errdie) {
    fprintf(stderr, "dlsym: %s\n", dlerror());
    return 1;
  }
  if (add(20050131, 30, 1) != 20050228) {
    fprintf(stderr, "ocmo_YyyyMmDd_add gave %d\n", (int)add(20050131, 30, 1));
    return 1;
  }
  return check_fatal_stop(call_errdie, "ERROR: ocmo_errdie error: msg=loaded\n", 1);
}
