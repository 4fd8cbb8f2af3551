// LOAN("REMTERM") and LOAN("FREQ") (see term_symbols.h).
#include "symbols/collateral/term_symbols.h"

#include "deal/errors/not_supported.h"
#include "deal/items/pool_side_records.h"
#include "deal/runstate/loan_work.h"
#include "parser/features/pay_intervals.h"

namespace {

// Re-securitised collateral: a loaded child deal, or a reference to the pool's own name.
bool child_referenced(const pool *pip) { return pip->pi_cmop != nullptr; }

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
  if (pip->pi_cmop && static_cast<const void *>(pip->pi_cmop) != pip->pi_pnum) {
    cm_not_supported(deal, "LOAN(\"FREQ\") of a child deal's stages", "cmo_child_trname_to_first_blkp");
    return 0.0;
  }
  if (work) return 12 / cm_pi_freqmos(deal, pip, work);
  cmpiserv *s = pip->pi_cmpiservp ? pip->pi_cmpiservp : cm_malloc_piservp(deal, pip);
  if (!s) return 0.0;
  s->cmpiserv_flags2 &= ~CMO_SERV_MADE_BY_SEASONED;
  if (s->cmpiserv_freqmos == 0 && s->cmpiserv_pmts_per_year > 0)
    s->cmpiserv_freqmos = static_cast<uint8_t>(12 / s->cmpiserv_pmts_per_year);
  return s->cmpiserv_pmts_per_year;
}
