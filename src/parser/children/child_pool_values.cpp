// The values of a child-backed pool (see parser/children/child_pool_values.h).
#include "parser/children/child_pool_values.h"

#include <algorithm>

#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "parser/children/child_validation.h"

const char CMO_MSG_FACE_ABOVE_ORIGBAL[] =
    "Attempt to use face of tranche backing CMO(%.2f) greater than its orig bal(%.2f) for %s,%s. "
    "If needed add NO_CHECK (after FULL for mega/giant)";

namespace {

// A face written as 0 on the line.
constexpr double kZeroFace = 1e-20;
// The face may lie this far above the tranche's original balance.
constexpr double kFaceTolerance = 10.0;
constexpr double kMinOrigBal = 0.0005;
// A tranche notional in all its blocks.
constexpr int8_t kNotionalWhole = 2;

bool no_check(const pool *pip) { return pip->pi_gtpm_val2 == CMO_PI_NO_CHECK_MARK; }

// A tranche without principal: notional, or one whose block links take no principal.
bool without_principal(const tranche *t) {
  return t->t_notional_type == kNotionalWhole || t->t_no_principal;
}

// The face held, checked against the tranche's original balance; the whole tranche
// (USE_ALL) holds its original balance. The balance reduced by ORIGBAL_REDUCED_TO is not known
// at issue here (the pool of its schedules is the run's), so the original balance serves.
void take_face(cmop deal, pool *pip, cmop child, const tranche *t) {
  double &face = pip->pi_origbal;
  if (face < 0.0) {
    face = t->t_origbal;
    return;
  }
  if (no_check(pip) || face <= t->t_origbal + kFaceTolerance) return;
  cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_FACE_ABOVE_ORIGBAL, face, t->t_origbal,
             child->deal_name.c_str(), pip->pi_pooltype);
}

// A tranche without principal gives no principal; one whose block links take no interest
// gives no interest.
void take_percentages(pool *pip, const tranche *t) {
  if (without_principal(t)) pip->pi_pct = 0.0;
  if (!t->t_blocks) return;
  for (const trblk *l = t->t_blocks; l; l = l->next)
    if (l->int_share != 0.0) return;
  pip->pi_int_pct = 0.0;
}

// The tranche's balance in history entry n; the current balance without history.
double hist_balance(const tranche *t, int32_t n) {
  if (!t->t_hist_bals || n >= t->t_nhist_entries) return t->t_bal;
  return t->t_hist_bals[3 * n];
}

// Balance and factor of a holding of a tranche of an ordinary child deal, at the parent's
// settlement in the child's history. (No block of this engine pays in kind, so the holding
// starts with no PIK balance.)
void take_balance(cmop deal, pool *pip, cmop child, const tranche *t) {
  if (t->t_origbal == 0.0 && !without_principal(t)) {
    pip->pi_curbal = pip->pi_factor = t->t_bal;
    if (pip->pi_origbal == kZeroFace) pip->pi_origbal = 0.0;
    return;
  }
  pip->pi_factor = t->t_factor;
  const int32_t s = cm_required_child_settleper(deal, child);
  const int32_t n = std::min(s - child->clock.first_hist_per, child->clock.n_hist_pers);
  if (n > 0 && t->t_origbal >= kMinOrigBal) pip->pi_factor = hist_balance(t, n) / t->t_origbal;
  pip->pi_curbal = pip->pi_origbal * pip->pi_factor;
}

} // namespace

void cm_fill_pip_from_child_tranche(cmop deal, pool *pip, cmop child, trp t) {
  take_face(deal, pip, child, t);
  take_percentages(pip, t);
  if (child->hdr.is_mega) {
    cm_not_supported(deal, "Pool values from the mega child deal", child->deal_name.c_str());
    return;
  }
  take_balance(deal, pip, child, t);
  pi_from_underlying_cmo(deal, pip);
}

void pi_from_underlying_cmo(cmop deal, pool *pip) {
  if (!pip->pi_cmop) return;
  cm_not_supported(deal, "Terms and coupon of pool", pip->pi_pooltype);
}
