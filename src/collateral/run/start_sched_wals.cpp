// The scheduled-WAL vector of a pool (see collateral/run/start_sched_wals.h).
#include "collateral/run/start_sched_wals.h"

#include <algorithm>
#include <optional>

#include "collateral/calculator/calcflows.h"
#include "collateral/calculator/wal_accum.h"
#include "collateral/conversion/arm_conversion.h"
#include "collateral/conversion/pool_to_block.h"
#include "collateral/conversion/temp_block.h"
#include "collateral/run/no_activity_run.h"
#include "deal/items/group_setup.h"
#include "deal/items/pool_side_records.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/prepay_curves.h"
#include "util/restore_on_exit.h"

namespace {

// The conversion and the run amortise each loan by its own terms.
// Without an active assumption set there is nothing to turn off.
class own_amortisation {
public:
  explicit own_amortisation(cmop deal) {
    if (cfassum *cfa = cm_active_cfassump(deal)) forced_.emplace(cfa->cfa_force_loan_amort, 0);
  }

private:
  std::optional<cm_restore_on_exit<int32_t>> forced_;
};

// The block's scheduled flows over the whole original term, cells after a pay-off cleared.
void run_scheduled(cmop deal, pool *pip, mb *block) {
  const own_amortisation amortisation(deal);
  cm_pi_to_mbs(deal, pip, block);
  if (pip->pi_armp) cmo_pi_to_mbs_arm(deal, pip, block, 1, 0);
  const cm_no_activity_run run(deal, block);
  const int32_t term = block->hd.mb_orig_term;
  block->hd.mb_ready = 1;
  cmbs__calcflows_limited(block, term, term);
  block->hd.mb_ready = 0;
}

double *sched_wals(cmop deal, cmpiserv *s) {
  if (!s->cmpiserv_sched_wals) {
    s->cmpiserv_sched_wals = cmo_alloc_vector<double>(deal, CMO_SCHED_WALS_LEN);
    if (s->cmpiserv_sched_wals)
      std::fill(s->cmpiserv_sched_wals, s->cmpiserv_sched_wals + CMO_SCHED_WALS_LEN, 0.0);
  }
  return s->cmpiserv_sched_wals;
}

} // namespace

bool cm_pool_weighs_sched_wals(cmop deal, const pool *pip) {
  return (deal->items.coll_need_flags & CMO_COLL_SYM_WAL_PRINC) && !pip->pi_bondp &&
         pip->pi_category != CMO_POOL_CAT_REVENUE && pip->pi_category != CMO_POOL_CAT_CASH;
}

void cmo_calc_start_sched_cf_wals_vect(cmop deal, pool *pip) {
  temp_block temp(deal);
  mb *block = temp.block;
  if (!block) return;
  run_scheduled(deal, pip, block);
  // The lives count whole monthly periods from the start period, with the age the run ended.
  mb_head &h = block->hd;
  h.mb_delay_days = 30;
  h.mb_pay_freq = 12;
  h.mb_age = 0;
  // Taken as a formula-valued loan field takes it: the SEASONED mark cleared, the record marked
  // as holding information.
  cmpiserv *s = cm_get_piserv(deal, pip);
  if (!s) return;
  s->cmpiserv_flags |= CMO_SERV_INFO;
  double *wals = sched_wals(deal, s);
  if (!wals) return;
  const int32_t last = std::min<int32_t>(h.mb_orig_term, CMO_SCHED_WALS_LEN - 1);
  for (int32_t p = 0; p <= last; ++p) {
    block->mb_vprincipal[p] = 0.0;
    cmbs_wal_for_per(block, 0, 1, p);
    wals[p] = h.mb_wal_prin;
  }
}
