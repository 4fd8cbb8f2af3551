// Totals of the non-supported interest shortfall kinds (see payment/rules/nsint_totals.h).
#include "payment/rules/nsint_totals.h"

#include <algorithm>

namespace {
constexpr double kNothing = 5e-5;
constexpr int32_t kNsints = 4;
} // namespace

double cm_nsints_total(cmop, const double *nsints) {
  if (!nsints) return 0.0;
  double sum = 0.0;
  for (int32_t i = 0; i < kNsints; ++i) sum += nsints[i];
  return sum;
}

double cm_blk_nsints_total(cmop deal, const block *b) {
  return b->blk_has_cur_nsints ? cm_nsints_total(deal, b->blk_cur_nsints) : 0.0;
}

double cm_set_nsints_total(cmop deal, double *nsints, double d, int32_t mode) {
  const double sum = cm_nsints_total(deal, nsints);
  const double change = mode == 0 ? d - sum : d;
  // Scaling cannot work near 0: change / sum would be huge or undefined, and four zeros would not
  // take on the new total.
  if (sum > -kNothing && sum < kNothing) {
    nsints[0] += change;
    return sum + change;
  }
  // Amounts 1, 3, 0, 0 with a new total of 6 give change 2 and factor 1.5, so they become 1.5,
  // 4.5, 0, 0.
  const double factor = 1.0 + change / sum;
  for (int32_t i = 0; i < kNsints; ++i) nsints[i] *= factor;
  return cm_nsints_total(deal, nsints);
}

void cm_set_pb_has_cur_nsints(block *b) {
  // A block already marked keeps its amounts; clearing them again would lose the shortfalls it
  // holds.
  if (b->blk_has_cur_nsints) return;
  std::fill(std::begin(b->blk_cur_nsints), std::end(b->blk_cur_nsints), 0.0);
  b->blk_has_cur_nsints = 1;
}

double cm_set_blk_nsints_total(cmop deal, block *b, double d, int32_t mode) {
  // Must come first, since the old total is read from these amounts.
  cm_set_pb_has_cur_nsints(b);
  return cm_set_nsints_total(deal, b->blk_cur_nsints, d, mode);
}

double cm_blk_nsints_accum_total(cmop deal, const double *shortfalls) {
  return shortfalls ? cm_nsints_total(deal, shortfalls + CMO_SHORTFALL_NSINT_FULLPREPAY) : 0.0;
}
