/* A stand-in of our own for the ESPIEL model library (built as libespmodel.so in a folder that
 * only the model-library test finds through its run path), so that the loading code opens a
 * real shared library by its plain file name and the model's wrappers call real entry points.
 * It exports the entry points every ESPIEL model looks up except the optional EspApiVersion, and
 * none of the AFT default model's.
 *
 * Its answers are fixed and documented so that a test can work them out:
 *   - EsppVersion gives "5.44-STANDIN" unless the test set another text;
 *   - the default fine-tune record is filled with the byte 0x5A;
 *   - EsPModel writes, for months t = 1 to L (L = term less the whole age), the rate
 *       0.1 x (3-year path, month t) + 0.01 x loan class + 0.01 x (ARM coupon path, month t)
 *     (the last term only with an ARM record), and refuses a loan whose data directory is
 *     "REFUSE" with the message "stand-in refuses the loan";
 *   - EsPModel with nothing but zeros is the teardown's release call, which it counts.
 * The last loan input, with its ARM and penalty records and the months of its penalty path, is
 * kept for the test to read. */
#include <stddef.h>
#include <string.h>

#include "collateral/prepaymodels/espiel_records.h"

static int release_calls;
static const char *version = "5.44-STANDIN";
static espiel_loan last_loan;
static espiel_arm last_arm;
static espiel_penalty last_penalty;
static double last_penalty_path[499];

const char *EsppVersion(void) { return version; }

void EspPrep_initEspPrepayFineTuneStructToDefault(void *record, int zero) {
  (void)zero;
  memset(record, 0x5A, ESPIEL_FINETUNE_SIZE);
}

void EsPModel(espiel_loan *loan, double *speeds, char *message) {
  if (loan == NULL && speeds == NULL && message == NULL) {
    ++release_calls;
    return;
  }
  last_loan = *loan;
  memset(&last_arm, 0, sizeof last_arm);
  memset(&last_penalty, 0, sizeof last_penalty);
  if (loan->arm) last_arm = *loan->arm;
  memset(last_penalty_path, 0, sizeof last_penalty_path);
  if (loan->penalty) {
    last_penalty = *loan->penalty;
    for (int i = 0; i < loan->penalty->length && i < 499; ++i)
      last_penalty_path[i] = loan->penalty->path[i];
  }
  if (loan->dirpath && strcmp(loan->dirpath, "REFUSE") == 0) {
    strcpy(message, "stand-in refuses the loan");
    return;
  }
  const int n = loan->term - (int)loan->age;
  for (int t = 1; t <= n; ++t) {
    double rate = 0.1 * loan->cmt3[t - 1] + 0.01 * loan->loan_class;
    if (loan->arm) rate += 0.01 * loan->arm->coupon_path[t - 1];
    speeds[t - 1] = rate;
  }
}

int espmodel_stub_release_calls(void) { return release_calls; }
void espmodel_stub_set_version(const char *text) { version = text; }
const espiel_loan *espmodel_stub_last_loan(void) { return &last_loan; }
const espiel_arm *espmodel_stub_last_arm(void) { return &last_arm; }
const espiel_penalty *espmodel_stub_last_penalty(void) { return &last_penalty; }
const double *espmodel_stub_last_penalty_path(void) { return last_penalty_path; }
