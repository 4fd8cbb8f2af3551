// Pool amounts into groups. The accumulator cells are the last two of the vector's period
// cells, so that the balance computation that calls this reads them where no period's value
// lives.
#include "parser/tranches/group_pool_amounts.h"

#include "deal/errors/graded_errors.h"
#include "deal/items/group_record.h"
#include "deal/items/group_tree_refresh.h"
#include "deal/items/lookups.h"
#include "deal/items/pool_record.h"
#include "deal/items/pool_subset_lists.h"
#include "deal/items/pool_weight.h"
#include "deal/items/pools.h"
#include "deal/record/deal_alloc.h"
#include "parser/derivation/subset_membership.h"
#include "parser/front/expr_eval.h"
#include "symbols/collateral/loan_rate.h"
#include "util/error_record.h"

const char CMO_MSG_GROUP_NO_BALANCES[] =
    "cm_coll_groupno_updates0: group %d has no balance vector for %d periods";

namespace {

constexpr int32_t kPseudoPool = 13; // pool category of a pseudo pool
// Bits of the settings' alto_ignore_descriptive_info word read here.
constexpr int32_t kRemoveFromUnusedSubsets = 8;
constexpr int32_t kIgnoreUnusedStrips = 16;
constexpr uint8_t kRemovingClusterMode = 3;
constexpr int16_t kRefreshing = -1;

int32_t option_flags(cmop deal) {
  return deal->alteropt ? deal->alteropt->alto_ignore_descriptive_info : 0;
}

void add_amounts(cmop deal, group *g, double x, double y) {
  const int32_t n = deal->vect_len;
  double *v = g->run.gp_mb.mb_vbalance;
  if (!v || n < 1) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_GROUP_NO_BALANCES, g->gp_no, n);
    return;
  }
  v[n - 1] += x;
  v[n] += y;
}

// The pool's share of a strip group's band: its band fraction for a band strip (none without
// fractions), and for a WACIO strip the part of its rate above the band's rate.
double strip_share(cmop deal, pool *pip, const group *strip) {
  const xrs_band *band = strip->gp_nxrs > 0 ? strip->gp_vxrs[0] : nullptr;
  if (!band) return 0.0;
  if (strip->gp_kind == CMO_GROUP_XRS) {
    const int32_t i = band->xrs_bandno - 1;
    return pip->pi_xrs_frac && i >= 0 && i < CMO_GP_MAX_XRS ? pip->pi_xrs_frac[i] : 0.0;
  }
  const double rate = cm_xrs_io_pool_rate(deal, pip);
  return rate <= band->xrs_rate ? 0.0 : (rate - band->xrs_rate) / band->xrs_rate;
}

// Entry i of the list: the membership code, refreshed from the exclusion formula while the
// list's state asks for it, then the amounts. Returns 1 when the pool left the group (the entry
// now holds the next one).
int add_to_subset(cmop deal, pool *pip, pi_subset_list &list, int32_t i, double x, double y) {
  group *g = cm_resolve_groupno(deal, list.sl_groupnos[i]);
  if (!g) return 0;
  int16_t &state = list.sl_groupnos[0];
  int8_t &code = list.sl_codes[i];
  if (g->gp_exclude_when && state != 0) {
    const int32_t prev = state == kRefreshing ? code : -1;
    state = kRefreshing;
    code = static_cast<int8_t>(
        cm_eval_subset_group_exclude(deal, pip, g, deal->clock.collatper, prev));
  }
  if (!code) return 0;
  const int32_t flags = option_flags(deal);
  if (g->gp_kind == CMO_GROUP_XRS || g->gp_kind == CMO_GROUP_XRS_WACIO) {
    if (pip->pi_category != kPseudoPool && (g->gp_referenced || !(flags & kIgnoreUnusedStrips))) {
      const double f = strip_share(deal, pip, g);
      add_amounts(deal, g, x * f, y * f);
    }
    return 0;
  }
  add_amounts(deal, g, x, y);
  return g->gp_kind == CMO_GROUP_SUBSET && !g->gp_referenced &&
         (flags & kRemoveFromUnusedSubsets) && deal->grp.cmo_cluster_mode == kRemovingClusterMode &&
         cm_remove_pip_from_subset_group(deal, pip, g);
}

} // namespace

void cm_coll_groupno_updates0(cmop deal, pool *pip, double first, double second) {
  const double s = cm_pool_participation_weight(deal, pip);
  const double x = s * (deal->rec_file_kind == CMO_PARSE_DEAL_FILE ? first : second);
  const double y = s * first;
  group *own = cm_resolve_groupno(deal, pip->pi_groupno);
  if (!own) return;
  add_amounts(deal, own, x, y);
  if (deal->grp.cmo_nsubset_groups == 0) return;
  const bool temporary = pip->pi_internalp == nullptr;
  if (cm_pip_subsets_need_setup(pip)) cmo_setup_pip_subset_groups(deal, own, pip, temporary, 0);
  pi_subset_list *list = cm_pip_subset_list(pip);
  if (!list) return;
  for (int32_t i = 1; i <= list->sl_count; ++i)
    if (add_to_subset(deal, pip, *list, i, x, y)) --i; // the entry now holds the next group
  if (list->sl_count >= 1) list->sl_groupnos[0] = 0;
  if (temporary) cm_release_temporary_subset_list(deal, pip);
}

void cm_calc_collat_tr_bals(cmop deal) {
  const int32_t n = deal->vect_len;
  for (int32_t no = 0; no <= deal->top_groupno; ++no) {
    group *g = cm_group_at(deal, no);
    double *v = g ? g->run.gp_mb.mb_vbalance : nullptr;
    if (v && n >= 1) v[n - 1] = v[n] = 0.0;
  }
  for (pool *pip = deal->run.pools; pip; pip = pip->pi_next)
    cm_coll_groupno_updates0(deal, pip, pip->pi_origbal, cm_pool_balance(pip));
  cm_refresh_group_tree(deal, 0, n - 1, nullptr, nullptr, nullptr);
  cm_refresh_group_tree(deal, 0, n, nullptr, nullptr, nullptr);
}
