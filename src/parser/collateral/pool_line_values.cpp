// Values of a pool line owned elsewhere.
#include "parser/collateral/pool_line_values.h"

#include "deal/errors/not_supported.h"
#include "deal/items/definevar.h"
#include "deal/items/loanval_store.h"
#include "parser/front/expr_eval.h"
#include "parser/collateral/partial_groups.h"

namespace {

// The open mode in which every mega pool is exploded into the deal built from it.
constexpr uint8_t kExplodeOpenMode = 4;
// The value a loan-value formula gives for "no value": nothing is stored.
constexpr double kNoLoanValue = 9999999.0;
constexpr int32_t kCurrentPeriod = -1;

} // namespace

void cm_calc_static_loanvals(cmop deal, pool *pip) {
  for (const definevar *dv = deal->definevars; dv; dv = dv->next) {
    if (dv->subkind != CMO_STATIC_LOANVAL || dv->kind == CMO_DEFVAR_COLLAT) continue;
    // No host loan-value function can be installed, so only the formula gives a value.
    if (!dv->formula) continue;
    const double v = cm_eval_pool_expr_collatper(deal, pip, nullptr, dv->formula, kCurrentPeriod);
    if (v != kNoLoanValue) cm_set_static_loanval_definevar(deal, pip, dv->dv_count, &v);
  }
}

// A mega pool of a deal opened to explode its pools (open mode 4 or the explode setting) that
// lies inside the partial deal being parsed becomes a reference to the deal built from that
// pool. That deal would be read from its own files, which is not built yet: the line stops with
// a message instead of staying a pool that was meant to be exploded. What the caller's mode asks
// of other lines (its R form forces the reference) waits for the child deals too; those lines
// stay pools.
int cm_convert_mega_to_reremic(cmop deal, pool *pip, int32_t, int32_t, int32_t, int32_t) {
  const bool exploding = deal->open_mode == kExplodeOpenMode || deal->explode_pools == 1;
  if (!pip->pi_mega || !exploding) return 0;
  if (cm_partial_groups_in_force(deal) && pip->pi_groupno != 0 &&
      !cm_group_in_partial_groups_list(deal, pip->pi_groupno))
    return 0;
  cm_not_supported(deal, "Child deal of mega pool", pip->pi_pnum);
  return 0;
}
