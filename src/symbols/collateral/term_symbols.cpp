// LOAN("REMTERM") and LOAN("FREQ") (see term_symbols.h).
#include "symbols/collateral/term_symbols.h"

#include "clock/block_stages.h"
#include "clock/child_clock.h"
#include "deal/errors/not_supported.h"
#include "deal/items/pool_child_deal.h"
#include "deal/items/pool_side_records.h"
#include "deal/runstate/loan_work.h"
#include "parser/children/child_tranche_lookup.h"
#include "parser/features/pay_intervals.h"

namespace {

// Re-securitised collateral: a loaded child deal, or a reference to the pool's own name.
bool child_referenced(const pool *pip) { return pip->pi_cmop != nullptr; }

// The months per payment of the stage in force of the child tranche behind re-securitised
// collateral: the stage of the tranche's first block at the child's pay date that matches the
// deal's current one (on the block's pay day), its current stage put back after. 0 without a
// loaded child deal, without such a tranche or block, or when the block has no stages.
int32_t child_stage_freqmos(cmop deal, const pool *pip) {
  cmop child = cm_pi_parsed_child(pip);
  if (!child) return 0;
  const blkp b = cmo_child_trname_to_first_blkp(deal, child, pip->pi_pooltype, 0);
  if (!b || !b->blk_base_stage.stage_next) return 0;
  const int32_t date = cm_deal_paydate_to_child_paydate(deal, deal->curdate,
                                                        child->deal_name.c_str(), b->b_payday);
  stagep saved = b->blk_cur_stage;
  cmo_set_current_stagep(child, b, date, 1);
  const int32_t months = b->blk_cur_stage->stage_freq;
  cm_restore_stagep(child, b, saved);
  return months;
}

// Payments per year of the pool itself, in run or static context.
double own_pmts_per_year(cmop deal, pool *pip, const mb_work *work) {
  if (work) return 12 / cm_pi_freqmos(deal, pip, work);
  cmpiserv *s = pip->pi_cmpiservp ? pip->pi_cmpiservp : cm_malloc_piservp(deal, pip);
  if (!s) return 0.0;
  s->cmpiserv_flags2 &= ~CMO_SERV_MADE_BY_SEASONED;
  if (s->cmpiserv_freqmos == 0 && s->cmpiserv_pmts_per_year > 0)
    s->cmpiserv_freqmos = static_cast<uint8_t>(12 / s->cmpiserv_pmts_per_year);
  return s->cmpiserv_pmts_per_year;
}

} // namespace

double cm_loansym_remterm(cmop deal, pool *pip, const mb_work *work) {
  // The term of re-securitised collateral comes from the child tranche's stated maturity or,
  // for replica collateral, from its book-value term.
  if (child_referenced(pip)) {
    cm_not_supported(deal, "LOAN(\"REMTERM\") of re-securitised collateral",
                     "cmo_child_trname_to_trp");
    return 0.0;
  }
  if (pip->pi_remterm == CMO_PI_UNSET_INT) pip->pi_remterm = 0;
  return pip->pi_remterm - (work ? work->fx.w_per : 0);
}

double cm_loansym_freq(cmop deal, pool *pip, const mb_work *work) {
  const double own = own_pmts_per_year(deal, pip, work);
  const int32_t months = child_stage_freqmos(deal, pip);
  return months != 0 ? 12 / months : own;
}
