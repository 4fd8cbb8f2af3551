// Run-start pool and group information (see collateral/clustering/init_group_info.h).
#include "collateral/clustering/init_group_info.h"

#include <cmath>
#include <string>

#include "clock/pnote_pools.h"
#include "collateral/clustering/cluster_unbuilt.h"
#include "collateral/conversion/arm_conversion.h"
#include "collateral/groups/period_cleanup.h"
#include "collateral/groups/pool_posting.h"
#include "collateral/studentloans/group_contributions.h"
#include "collateral/clustering/pool_liveness.h"
#include "collateral/conversion/pool_to_block.h"
#include "deal/errors/entity_errors.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/blocks.h"
#include "deal/items/entity_names.h"
#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/items/group_tree_refresh.h"
#include "deal/items/int_sets.h"
#include "deal/items/lookups.h"
#include "deal/items/pik_terms.h"
#include "deal/items/pool_cluster.h"
#include "deal/items/pool_record.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/threads/thread_access.h"
#include "parser/children/child_tranche_lookup.h"
#include "parser/lexer/item_names.h"
#include "parser/validation/group_tree.h"

const char CM_MSG_IO_GROUP_LOAN[] = " %s is INTEREST_ONLY, but loan %s is not";
const char CM_MSG_ARM_PASS_THRU[] =
    "For deal %.200s collateral has ARM pool - deal can't have a PASS_THRU tranche ";
const char CM_MSG_NOT_HOMOGENEOUS_FIX[] =
    "For deal %.200s collateral coupon is not homogeneous for FIX RATE pool: %s, %.4f (differs "
    "from first pool %s, %.4f) - deal can't have a PASS_THRU tranches or be a mega pool";

namespace {

constexpr int8_t kNotIo = 0;
constexpr int8_t kPureIo = 1;
constexpr int8_t kDeclaredIo = 2;
constexpr int8_t kCategoryNoPosting = 13;
constexpr double kHomogeneityTolerance = 5e-05;

void set0(double *v, double value) {
  if (v) v[0] = value;
}

// The first fixed-rate pool of the coupon check, remembered across the deal's pools.
struct coupon_check {
  bool have_first = false;
  std::string pnum;
  double coupon = 0.0;
};

// The interest-only notional vector, made when missing with room for the deal's cash-flow
// length.
double *notional_vector(cmop deal, mb *block) {
  if (!block->mb_vnotional)
    block->mb_vnotional = cmo_alloc_vector<double>(deal, deal->vect_len + CMO_VECT_TAIL);
  return block->mb_vnotional;
}

void report_not_io(cmop deal, const pool *pip, const group *g) {
  if (deal->clus.io_report_off) return;
  const std::string name = cm_entity_name(deal, CMO_ENTITY_GROUP, g->gp_no);
  cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CM_MSG_IO_GROUP_LOAN, name.c_str(), pip->pi_pnum);
}

// The checks of a deal with a pass-through tranche or of a mega-pool deal.
void collateral_checks(cmop deal, const pool *p, coupon_check &c) {
  const bool pass_thru = deal->blocks.cmo_has_pass_thru != 0;
  if (!pass_thru && !deal->clus.mega_pool_deal) return;
  if (p->pi_armp) {
    if (pass_thru)
      cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CM_MSG_ARM_PASS_THRU, deal->deal_name.c_str());
    return;
  }
  if (p->pi_factor <= 0.0 || p->pi_int_pct <= 0.0 || deal->clus.skip_homogeneity_check) return;
  const double coupon = p->pi_wac * p->pi_int_pct / 100.0;
  if (!c.have_first) {
    c = {true, p->pi_pnum, coupon};
    return;
  }
  if (std::fabs((c.coupon - coupon) * p->pi_origbal / 1200.0) >= kHomogeneityTolerance)
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CM_MSG_NOT_HOMOGENEOUS_FIX,
                      deal->deal_name.c_str(), p->pi_pnum, coupon, c.pnum.c_str(), c.coupon);
}

// Every group cleared and given its first mark from its weighted-average pool.
void reset_groups(cmop deal) {
  const bool declared = deal->clus.io_groups_declared != 0;
  for (int32_t n = 0; n <= deal->top_groupno; ++n) {
    group *g = cm_group_at(deal, n);
    if (!g) continue;
    g->gp_flags &= ~CMO_GP_HOLDS_POOLS;
    if (!declared && g->gp_pure_io != kDeclaredIo) g->gp_pure_io = kPureIo;
    cm_cleanup_grp(deal, g, 0);
  }
  for (int32_t n = 0; n <= deal->top_groupno; ++n) {
    group *g = cm_group_at(deal, n);
    if (!g || g->gp_pure_io == kDeclaredIo || !g->gp_wavg_pip) continue;
    const pool *w = g->gp_wavg_pip;
    const bool all_io = w->pi_pct <= 0.0 && w->pi_clusterp && w->pi_clusterp->picl_all_io;
    if (!all_io) g->gp_pure_io = kNotIo;
  }
}

void reinvestment_pools(cmop deal, mb *block) {
  for (pool *p : deal->coll.v_reinv) {
    if (!p) continue;
    p->pi_ocmop = deal->ocmop;
    if (!deal->clus.io_groups_declared) {
      if (group *g = cm_resolve_groupno(deal, p->pi_groupno)) g->gp_pure_io = kNotIo;
    } else {
      cm_set_init_pool_info(deal, p, block);
    }
  }
}

// The block's per-pool scratch: the interest cells and the notional vector of the pool just
// posted.
void clear_pool_scratch(cmop deal, mb *block) {
  set0(block->mb_vinterest, 0.0);
  set0(block->mb_voptimalinterest, 0.0);
  cmo_release(deal, block->mb_vnotional);
}

void post_pool(cmop deal, pool *p, mb *block, coupon_check &check) {
  group *g = cm_resolve_groupno(deal, p->pi_groupno);
  if (!g) return;
  if (g->gp_kind == CMO_GROUP_ORDINARY) g->gp_flags |= CMO_GP_HOLDS_POOLS;
  if (p->pi_category == kCategoryNoPosting) return;
  p->pi_ocmop = deal->ocmop;
  cm_pi_to_mbs(deal, p, block);
  if (p->pi_armp) {
    cmo_pi_to_mbs_arm(deal, p, block, 1, 0);
    if (cm_pool_is_live(p))
      cm_add_group_index_dep(deal, g, p->pi_armp->piarm_index_code, p->pi_armp->piarm_index_name);
  }
  cm_set_init_pool_info(deal, p, block);
  cm_pool_to_coll_1per(deal, 0, p, block, block, g, 1, 0, 0);
  clear_pool_scratch(deal, block);
  collateral_checks(deal, p, check);
}

// Subset groups follow the groups they subset; every group gets its level word.
void subset_marks_and_levels(cmop deal) {
  const bool extended = deal->altu && deal->altu->altu_extended_callable_flag;
  for (int32_t n = 0; n <= deal->top_groupno; ++n) {
    group *g = cm_group_at(deal, n);
    if (!g) continue;
    for (int16_t i = 0; i < g->gp_nsubsetgroups; ++i) {
      group *s = cm_group_at(deal, g->gp_vsubsetgroups[i]);
      if (s && s->gp_pure_io != kDeclaredIo && g->gp_pure_io == kNotIo) s->gp_pure_io = kNotIo;
    }
    g->gp_level = extended ? g->gp_child_level : (g->gp_child_level > 1 ? 1 : 0);
  }
}

// A note group tied to its notes' tranches holds, from the start, the notes it names in place of
// their loans: its period 0 is built again from those notes' own opening values. (The loans'
// posting into their groups left such a group out: cm_pnote_group_takes_pip.)
void post_pnote_group(cmop deal, group *g, mb *block) {
  cm_cleanup_grp_1per(deal, g, 0, 0);
  for (pool *p = deal->run.pools; p; p = p->pi_next) {
    if (!cm_pool_is_in_group_collatper(deal, p, g->gp_no, -1)) continue;
    for (pool *n : cm_group_pnote_pips(deal, p, *g)) {
      cm_pi_to_mbs(deal, n, block);
      if (n->pi_armp) cmo_pi_to_mbs_arm(deal, n, block, 1, 0);
      cm_set_init_pool_info(deal, n, block);
      cm_pool_to_coll_1per(deal, 0, n, block, block, g, 1, 0, 0);
      clear_pool_scratch(deal, block);
    }
  }
}

void post_pnote_groups(cmop deal, mb *block) {
  for (int32_t n = 0; n <= deal->top_groupno; ++n)
    if (group *g = cm_group_at(deal, n); g && g->gp_npnote_names > 0 && g->gp_pnote_assoc_mode > 0)
      post_pnote_group(deal, g, block);
}

// A pool on a loaded child deal starts with a month of the tranche's coupon on the interest it
// holds, and holds interest only when the tranche pays interest only. (The tranche records keep
// no block-share mark, so no pool takes a share of the tranche's block balances.)
bool start_child_pool(pool *pip, mb *block, double balance) {
  const trp t = get_tranche_trp_choice(pip->pi_cmop, pip->pi_pooltype);
  if (!t) {
    set0(block->mb_vinterest, 0.0);
    return false;
  }
  set0(block->mb_vinterest, t->t_coupon / 1200.0 * balance * pip->pi_int_pct * 0.01);
  return cm_tranche_without_principal(t);
}

// A live payment-in-kind loan opens its run with the PIK balance its record starts from
// (STARTBAL), which the group then counts as its period-0 PIK balance.
void start_pik_balance(const pool *pip, mb *block) {
  const cmo_pik *pik = cm_pool_pik(pip->pi_cmpiservp);
  double *v = block->mb_vpikcurbal;
  if (!pik || !v || v[0] != 0.0 || !cm_pool_is_live(pip)) return;
  v[0] = pik->pik_startbal;
}

} // namespace

void pureio_group_reset_fcn(cmop, group *g) { g->gp_pure_io = kPureIo; }

void pureio_group_collect_fcn(cmop, group *parent, group *child) {
  if (child->gp_pure_io == kNotIo) parent->gp_pure_io = kNotIo;
}

void cm_set_init_pool_info(cmop deal, pool *pip, mb *block) {
  group *g = cm_resolve_groupno(deal, pip->pi_groupno);
  if (!g || !block) return;
  const double balance = cm_pool_balance(pip);
  const double principal = balance * pip->pi_pct * 0.01;
  set0(block->mb_vbalance, principal);
  set0(block->mb_vperforming_bal, principal);
  set0(block->mb_vprincipal, 0.0);
  set0(block->mb_vunrealized_writedownaccum, 0.0);
  set0(block->mb_vpikcurbal, 0.0);
  bool io = false;
  if (pip->pi_cmop) io = start_child_pool(pip, block, balance);
  const cmpiserv *s = pip->pi_cmpiservp;
  start_pik_balance(pip, block);
  if (pip->pi_pct < 1e-10) io = true;
  pip->pi_io = io ? 1 : 0;
  if (io) {
    set0(notional_vector(deal, block), balance * pip->pi_int_pct * 0.01);
  } else if (g->gp_pure_io != kNotIo && pip->pi_category != kCategoryNoPosting &&
             pip->pi_category != CMO_POOL_CAT_CASH) {
    report_not_io(deal, pip, g);
  }
  if (s && s->cmpiserv_pistlp) cm_set_init_pool_info_stl(deal, pip, block);
}

void cm_set_init_group_info(cmop deal) {
  if (deal->parent) return;
  mb *block = cm_thread_get_pool_mbp(deal);
  reset_groups(deal);
  reinvestment_pools(deal, block);
  if (block) cmo_release(deal, block->mb_vnotional);
  coupon_check check;
  if (block)
    for (pool *p = deal->run.pools; p; p = p->pi_next) post_pool(deal, p, block, check);
  else if (deal->run.pools)
    cm_cluster_unbuilt(deal, "Run-start information without a pool memory block");
  if (block) post_pnote_groups(deal, block);
  cm_validate_group_tree(deal);
  cm_refresh_group_tree(deal, 0, 0, nullptr, &pureio_group_reset_fcn, &pureio_group_collect_fcn);
  if (group *g0 = cm_resolve_groupno(deal, 0)) deal->clus.cmo_pure_io = g0->gp_pure_io;
  cm_refresh_group_tree(deal, 0, 0, nullptr, nullptr, nullptr);
  subset_marks_and_levels(deal);
}
