/* A small host program of the library: it opens a deal, runs its cash flows at one speed and
 * prints, for each tranche, the cash-flow table (period, pay date, principal, interest, balance)
 * and the statistics (price at a yield, the yield back from that price, average life, modified
 * duration).
 *
 *   run_deal DEAL_DIR DEAL_NAME SPEED_TYPE SPEED YIELD
 *
 * SPEED_TYPE is CPR or PSA; YIELD is the yield (percent, semi-annual) the tranches are priced at.
 * Exit status 0 when every step worked, 1 when a step failed (its message is printed). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ocmo.h"
#include "ocmo_cashflows.h"
#include "ocmo_speeds.h"
#include "ocmo_stats.h"

/* The message of the deal's last error. */
static const char *last_error(OCMO *h) {
  ERRINFO *info = ocmo_errinfo(h);
  if (!info) return "(no message)";
  free(info->errfile);
  info->errfile = NULL;
  return info->errmsg ? info->errmsg : "(no message)";
}

/* The cash-flow table of tranche t: ocmo_stats in cash-flow mode leaves the tranche's vectors
 * (period 0 to ocmot_matures) in the handle. */
static int print_cashflows(OCMO *h, int t) {
  int p;
  if (ocmo_stats(h, t, 0.0, OCMOPY_CASHFLOWS, 0.0) != 0) {
    printf("  cash flows: %s\n", last_error(h));
    return 0;
  }
  if (!h->ocmot_vprincipal || !h->ocmot_vinterest || !h->ocmot_vbalance) {
    printf("  cash flows: the statistics call left no tranche vectors\n");
    return 0;
  }
  printf("  %6s  %10s  %16s  %16s  %16s\n", "period", "date", "principal", "interest", "balance");
  for (p = 1; p <= h->ocmot_matures; ++p)
    printf("  %6d  %10d  %16.2f  %16.2f  %16.2f\n", p, (int)ocmo_tr_month2date(h, t, p),
           h->ocmot_vprincipal[p], h->ocmot_vinterest[p], h->ocmot_vbalance[p]);
  return 1;
}

/* The statistics of tranche t at the yield: price, then the yield back from that price, with
 * the average life and the modified duration. */
static int print_statistics(OCMO *h, int t, double yield) {
  double price;
  if (ocmo_stats(h, t, 0.0, OCMOPY_YIELD, yield) != 0) {
    printf("  statistics: %s\n", last_error(h));
    return 0;
  }
  price = h->ocmot_price;
  printf("  price at %.4f %%: %.6f  average life: %.4f years  modified duration: %.4f\n", yield,
         price, h->ocmot_wal, h->ocmot_mod_duration);
  if (ocmo_stats(h, t, 0.0, OCMOPY_PRICE, price) != 0) {
    printf("  yield: %s\n", last_error(h));
    return 0;
  }
  printf("  yield at %.6f: %.6f %%\n", price, h->ocmot_yield);
  return 1;
}

int main(int argc, char **argv) {
  char dirs[2048];
  double speeds[2] = {0.0, 0.0};
  int32_t speed_type;
  OCMOMISC *settings;
  OCMO *h;
  int t, ok = 1;
  if (argc != 6) {
    fprintf(stderr, "usage: %s DEAL_DIR DEAL_NAME CPR|PSA SPEED YIELD\n", argv[0]);
    return 2;
  }
  if (strcmp(argv[3], "CPR") == 0) speed_type = OCMOSPDT_CPR;
  else if (strcmp(argv[3], "PSA") == 0) speed_type = OCMOSPDT_PSA;
  else {
    fprintf(stderr, "speed type %s: CPR or PSA\n", argv[3]);
    return 2;
  }
  speeds[1] = atof(argv[4]);
  /* The deal-file and the update-file directories: the sample deal has no update files. */
  snprintf(dirs, sizeof dirs, "%s %s", argv[1], argv[1]);

  ocmo_init();
  settings = ocmo_setup_ocmomiscp(NULL, OCMOMISC_SETUP_TYPICAL);
  if (!settings) return 1;
  settings->ocmomisc_hide_errmsgs = 1;
  h = ocmo_deal(settings, dirs, argv[2], OCMODEAL_NEW, 0, 0, 0, NULL, NULL);
  if (!h) {
    printf("open of %s: %s\n", argv[2],
           settings->ocmomisc_err_msg1 ? settings->ocmomisc_err_msg1 : "(no message)");
    ocmo_free_struct(NULL, 0, (void **)&settings);
    return 1;
  }
  h->ocmo_return_if_error = 1;
  printf("deal %s: %d tranches, settlement %ld, run at %s %g\n", argv[2], (int)h->ocmo_ntranches,
         (long)h->ocmo_settle_date, argv[3], speeds[1]);
  ocmo_cashflows(h, 0, speed_type, 1, speeds, NULL, NULL, OCMOCFS_MEMSTORE, NULL);
  if (h->ocmo_run_stage != 4) {
    printf("cash flows: %s\n", last_error(h));
    ok = 0;
  }
  for (t = 1; ok && t <= h->ocmo_ntranches; ++t) {
    printf("\ntranche %d \"%s\", original face %.2f\n", t, h->ocmo_tranche_names[t],
           h->ocmo_tr_orig_face[t]);
    ok = print_cashflows(h, t) && print_statistics(h, t, atof(argv[5]));
  }
  ocmo_free(&h);
  ocmo_free_struct(NULL, 0, (void **)&settings);
  ocmo_finalize();
  return ok ? 0 : 1;
}
