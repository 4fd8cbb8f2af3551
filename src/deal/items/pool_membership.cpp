// The pool-in-group test (see deal/items/lookups.h). It evaluates subset-group formulas, so it calls
// up into the expression evaluation wrappers; the rest of the look-ups stay below the parser.
#include "deal/items/lookups.h"
#include "deal/items/pools.h"
#include "parser/front/expr_eval.h"

namespace {

constexpr int32_t kNoPreviousCode = -1;

} // namespace

// Pools do not yet carry the subset list of their internal block (evaluation mark, subset
// numbers, cached exclusion codes), so every pool takes the path of a list that is not set up:
// the subset group's formula is evaluated for each constituent group the pool lies in.
int cm_pool_is_in_group_collatper(cmop deal, pool *pip, int32_t groupno, int32_t collatper) {
  if (groupno == 0 || pip->pi_groupno == groupno) return 1;
  group *g = cm_resolve_groupno(deal, groupno);
  if (!g || cm_group_is_ground(g)) return 0;
  if (!g->gp_formula) {
    for (int16_t i = 0; i < g->gp_nsubgroups; ++i)
      if (cm_pool_is_in_group_collatper(deal, pip, g->gp_vsubgroups[i], -1)) return 1;
    return 0;
  }
  if (g->gp_nsubgroups == 0) return 0;
  const group *first = cm_resolve_groupno(deal, g->gp_vsubgroups[0]);
  if (!first) return 0;
  if (pip->pi_groupno != g->gp_vsubgroups[0] && cm_group_is_ground(first) && g->gp_nsubgroups == 1) return 0;
  for (int16_t i = 0; i < g->gp_nsubgroups; ++i) {
    const int32_t q = g->gp_vsubgroups[i];
    const group *gq = cm_resolve_groupno(deal, q);
    if (!gq) continue;
    const bool in_q = (cm_group_is_ground(gq) && q == pip->pi_groupno) ||
                      cm_group_is_in_groupX(deal, pip->pi_groupno, q, 0);
    if (!in_q) continue;
    if (cm_eval_pool_expr_collatper(deal, pip, nullptr, g->gp_formula, collatper) == 0.0)
      continue;
    if (collatper < 0 || !g->gp_exclude_when ||
        cm_eval_subset_group_exclude(deal, pip, g, collatper, kNoPreviousCode) != 0)
      return 1;
  }
  return 0;
}
