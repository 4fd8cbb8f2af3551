/* A stand-in of our own for the ESPIEL model library (built as libespmodel.so in a folder that
 * only the model-library test finds through its run path), so that the loading code opens a
 * real shared library by its plain file name. It exports the entry points every ESPIEL model
 * looks up except the optional EspApiVersion, and none of the AFT default model's; it counts the
 * release call (EsPModel with nothing but zeros) that the teardown makes. */
#include <stddef.h>

static int release_calls;

const char *EsppVersion(void) { return "stub 1.0"; }

void EspPrep_initEspPrepayFineTuneStructToDefault(void *record, int zero) {
  (void)record;
  (void)zero;
}

void EsPModel(void *loan, double *speeds, char *message) {
  if (loan == NULL && speeds == NULL && message == NULL) ++release_calls;
}

int espmodel_stub_release_calls(void) { return release_calls; }
