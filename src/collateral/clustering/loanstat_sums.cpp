// The loan-status sums of a pool cluster (see collateral/clustering/loanstat_sums.h).
#include "collateral/clustering/loanstat_sums.h"

#include "collateral/clustering/int_dbldiv.h"
#include "deal/items/loanstat_buckets.h"
#include "deal/record/deal_alloc.h"

namespace {

// Turns the members' loan-status rows into one record for the representative. Each member adds
// balance-weighted products to the accumulator, and the closing step divides them by the row's
// summed balance, so it must run after the last member. Rows below this balance take no part in
// the means.
constexpr double kZeroBalance = 0.0005;

static_assert(CMO_PCL_NLSTAT == CMO_LOANSTAT_NBANDS, "one sum per loan-status row");

} // namespace

void cm_cluster_accum_loanstat(const pool *pip, double w, double frac, pclp acc) {
  const pool_loanstat *ls = pip->pi_loanstatp;
  // The flag is not set here, so a cluster made only of members without a record gives the
  // representative none.
  if (!ls) {
    acc->pcl_lstat_count[0] += 1;
    acc->pcl_lstat_bal[0] += w;
    return;
  }
  acc->pcl_lstat_loss += ls->loss_amount;
  for (int32_t i = 0; i < CMO_PCL_NLSTAT; ++i) {
    const cmo_loanstat_bucket &row = ls->rows[i];
    acc->pcl_lstat_count[i] += row.count;
    if (row.balance < kZeroBalance) continue;
    // A row of balance 1000 at fraction 0.25 gives b = 250; 6 months then add 1500, and 1500 / 250
    // gives back 6.
    const double b = row.balance * frac;
    acc->pcl_lstat_flag = 1.0;
    acc->pcl_lstat_bal[i] += b;
    acc->pcl_lstat_f1[i] += static_cast<float>(row.months * b);
    acc->pcl_lstat_f2[i] += static_cast<float>(row.number * b);
    acc->pcl_lstat_f3[i] += static_cast<float>(row.rate * b);
  }
}

void cm_cluster_waccum_loanstat(cmop deal, const pcl *acc, double W, pool *rep) {
  if (W == 0.0 || acc->pcl_lstat_flag == 0.0) return;
  pool_loanstat *ls = cmo_alloc_record<pool_loanstat>(deal);
  if (!ls) return;
  ls->loss_amount = acc->pcl_lstat_loss;
  for (int32_t i = 0; i < CMO_PCL_NLSTAT; ++i) {
    const double b = acc->pcl_lstat_bal[i];
    if (b < kZeroBalance) continue;
    cmo_loanstat_bucket &row = ls->rows[i];
    row.count = acc->pcl_lstat_count[i];
    row.months = int_dbldiv(acc->pcl_lstat_f1[i], b);
    row.balance = row.actual_balance = b;
    row.number = int_dbldiv(acc->pcl_lstat_f2[i], b);
    row.rate = static_cast<float>(acc->pcl_lstat_f3[i] / b);
  }
  // The old record goes only once the new one exists, so a failed allocation leaves the
  // representative's record in place.
  cmo_release(deal, rep->pi_loanstatp);
  rep->pi_loanstatp = ls;
}
