/* A host program built against the installed library only: it defines the ocmo_errdie every host
 * must define, starts the library, opens the fixture deal named on its command line and the dummy
 * deal, frees what it opened, and checks that each freed pointer is NULL. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <ocmo.h>

void ocmo_errdie(const char *message) {
  printf("host ocmo_errdie: %s\n", message);
  exit(3);
}

/* An open of the fixture deal gives a handle, or, while parts of the parse the deal needs are
 * not built yet, NULL with its reason in the settings record; either way nothing stays open. */
static int open_fixture(const char *dirs, const char *name) {
  OCMOMISC *settings = ocmo_setup_ocmomiscp(NULL, OCMOMISC_SETUP_MINIMAL);
  OCMO *handle;
  int ok;
  if (!settings) return 0;
  settings->ocmomisc_hide_errmsgs = 1;
  handle = ocmo_deal(settings, dirs, name, OCMODEAL_NEW, 0, 0, 0, NULL, NULL);
  ok = handle != NULL || (settings->ocmomisc_err_msg1 && settings->ocmomisc_err_msg1[0]);
  if (!ok) printf("open of %s failed without a reason\n", name);
  ocmo_free(&handle);
  ok = ok && handle == NULL && settings->ocmomisc_opening_ocmop == NULL;
  ocmo_free_struct(NULL, 0, (void **)&settings);
  return ok && settings == NULL;
}

int main(int argc, char **argv) {
  OCMO *dummy;
  if (argc != 3) return 2;
  ocmo_init();
  if (!ocmo_initialized()) return 1;
  if (!open_fixture(argv[1], argv[2])) return 1;
  dummy = ocmo_parse("/nonexistent /nonexistent", ocmo_dummy_dealname(), OCMODEAL_NEW, 0, 0, NULL,
                     NULL);
  if (!dummy || strcmp(dummy->ocmo_dealname, "DUMMY_DEALNAME_STATS") != 0) return 1;
  ocmo_free(&dummy);
  ocmo_finalize();
  printf("host done\n");
  return dummy == NULL ? 0 : 1;
}
