// The collateral pseudo tranches: one tranche with one block of its own for a collateral group
// (or for one view of the whole collateral), named after the group (see
// parser/tranches/pseudo_tranches.h).
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "clock/clock_setup.h"
#include "clock/settlement_info.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/block_records.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/pool_record.h"
#include "deal/items/record_vectors.h"
#include "deal/record/deal_alloc.h"
#include "parser/lexer/item_names.h"
#include "parser/tranches/block_record.h"
#include "parser/tranches/pseudo_tranches.h"
#include "util/deal_daycount.h"

const char CMO_MSG_COLLAT_NAME_TOO_LONG[] =
    "CM_MAKE_COLLAT_TRANCHE: collateral bond name, %s%s, exceeds maximum # of allowed characters "
    "(%d).  Please modify group name.";
const char CMO_MSG_COLLAT_NAME_RESERVED[] =
    "CM_MAKE_COLLAT_TRANCHE: \"%s\" already exists for some reason.  This name is reserved for "
    "Orvex use. Please modify existing bond name.";

namespace {

constexpr int32_t kNameSize = 20;
// Bit values of the settings' alto_ignore_descriptive_info word read here.
constexpr int32_t kIgnoreUnusedSubsets = 8;
constexpr int32_t kIgnoreUnusedStrips = 16;
// The dated date of a block on the deal's clock lies this many days before the first pay date,
// beyond the delay.
constexpr int32_t kDatedDaysBack = 30;

bool is_xrs_group(const group *g) {
  return g->gp_kind == CMO_GROUP_XRS || g->gp_kind == CMO_GROUP_XRS_WACIO;
}

// The group builds no collateral tranche: an unreferenced subset or band group the settings
// ignore, or a band group when band tranches are not asked for.
bool group_builds_none(cmop deal, const group *g) {
  const int32_t ignore = deal->alteropt ? deal->alteropt->alto_ignore_descriptive_info : 0;
  if (!(g->gp_referenced & 1)) {
    if (g->gp_kind == CMO_GROUP_SUBSET && (ignore & kIgnoreUnusedSubsets)) return true;
    if ((ignore & kIgnoreUnusedStrips) && is_xrs_group(g)) return true;
  }
  const int32_t xrs_wanted = deal->ocmomiscp ? deal->ocmomiscp->ocmomisc_make_xrs_tranche : 0;
  return is_xrs_group(g) && xrs_wanted == 0;
}

// The name of group 0's tranche for the view.
const char *whole_collat_name(cmop deal, int32_t kind) {
  if (!deal->collat_tranche7) return "COLLAT";
  switch (kind) {
  case CMO_TK_COLLAT_NET: return "COLLAT_NET";
  case CMO_TK_COLLAT_GROSS: return "COLLAT_GROSS";
  case CMO_TK_COLLAT_SERV: return "COLLAT_SERV";
  case CMO_TK_COLLAT_PO: return "COLLAT_PO";
  case CMO_TK_COLLAT_IO: return "COLLAT_IO";
  default: return "COLLAT";
  }
}

bool reserved_name_taken(cmop deal, const char *name) {
  if (!cm_find_tranche_named(deal, name)) return false;
  cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_COLLAT_NAME_RESERVED, name);
  return true;
}

// Group 0's tranche: its full name is the group's FULLNAME, or the name itself without one or
// when every view is made.
trp make_whole_collat_tranche(cmop deal, const group *g, int32_t kind) {
  const char *name = whole_collat_name(deal, kind);
  if (reserved_name_taken(deal, name)) return nullptr;
  const bool own = g->gp_fullname && !deal->collat_tranche7;
  return cm_make_named_pseudo_tranche(deal, name, own ? g->gp_fullname : name, kind);
}

// Another group's tranche: "XRS_" before a band group's name that does not begin with "X",
// "COLLAT_" (and the title "COLLAT: " of the full name) before another group's name without
// NO_COLLAT_PREFIX; the group's number stands for a missing name.
trp make_group_collat_tranche(cmop deal, const group *g) {
  const char *prefix = "";
  const char *title = nullptr;
  std::string part = cm_longname(&g->gp_name);
  if (part.empty()) part = std::to_string(g->gp_no);
  if (is_xrs_group(g)) {
    if (part[0] != 'X') prefix = "XRS_";
  } else if (!g->gp_no_collat_prefix) {
    prefix = "COLLAT_";
    title = "COLLAT: ";
  }
  cmo_itemname probe;
  if (cm_glue_itemname(deal, &probe, kNameSize, 1, prefix, part.c_str()) != 0) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_COLLAT_NAME_TOO_LONG, prefix, part.c_str(),
               kNameSize);
    return nullptr;
  }
  const std::string name = std::string(prefix) + part;
  trp t = reserved_name_taken(deal, name.c_str()) ? nullptr : cm_make_pseudo_tranche(deal);
  if (!t) {
    cmo_free_embed_longname(deal, &probe);
    return nullptr;
  }
  t->t_name = probe;
  if (title) {
    const std::string full = title + std::string(g->gp_fullname ? g->gp_fullname : part);
    t->t_full_name = cmo_copy_text(deal, full.c_str());
  }
  return t;
}

// The numbers of the group and of every group below it in its tree; each counted once, so a
// tree that refers back to itself ends.
std::vector<int32_t> group_tree_numbers(cmop deal, const group *g) {
  std::vector<int32_t> numbers{g->gp_no};
  for (size_t i = 0; i < numbers.size(); ++i) {
    const group *at = cm_group_at(deal, numbers[i]);
    for (int16_t k = 0; at && k < at->gp_nsubgroups; ++k) {
      const int32_t sub = at->gp_vsubgroups[k];
      if (std::find(numbers.begin(), numbers.end(), sub) == numbers.end()) numbers.push_back(sub);
    }
  }
  return numbers;
}

// The collateral of the group as the deal file gives it: the balances of the pools of the
// group's tree (every pool for group 0, the whole collateral) and their balance-weighted net
// coupon, 0 without balance.
struct collat_terms {
  double balance = 0.0;
  double coupon = 0.0;
};
collat_terms group_collat_terms(cmop deal, const group *g) {
  const std::vector<int32_t> tree = group_tree_numbers(deal, g);
  collat_terms terms;
  double weighted = 0.0;
  for (const pool *pip = deal->run.pools; pip; pip = pip->pi_next) {
    if (g->gp_no != 0 && std::find(tree.begin(), tree.end(), pip->pi_groupno) == tree.end())
      continue;
    const double balance = cm_pool_balance(pip);
    terms.balance += balance;
    weighted += balance * pip->pi_wac;
  }
  if (terms.balance > 0.0) terms.coupon = weighted / terms.balance;
  return terms;
}

// The tranche's one block at the tail of the deal's list, on the deal's clock (the group record
// names no reference block).
blkp make_collat_block(cmop deal, trp t, const group *g) {
  blkp b = cmo_append_block(deal);
  if (!b) return nullptr;
  b->blk_no = deal->items.cmo_nblocks;
  if (deal->items.cmo_blkp_list != b) copy_basic_block_info(deal, b, nullptr);
  b->blk_tr_kind = t->t_kind;
  stage &base = b->blk_base_stage;
  base.stage_freq = 1;
  cm_init_current_stagep(deal, b);
  b->blk_reset_freq = base.stage_freq;
  b->blk_index_lag = CMO_NO_INDEX_LAG;
  b->blk_first_coupon = CMO_UNSET_AMOUNT;
  b->blk_index = base.stage_index = base.stage_ref_index = CMO_INDEX_NONE;
  cmo_release(deal, base.stage_index_subname);
  base.stage_index_subname = cmo_copy_text(deal, "NONAME");
  b->blk_pseudo = 1;
  b->blk_groupno = static_cast<int16_t>(g->gp_no);
  const double factor = b->blk_origbal >= 0.0005 || b->blk_notional ? 1.0 : 0.0;
  b->blk_cdi_factor = b->blk_upd_factor = b->blk_factor = factor;
  // The deal clock has no delay of its own: the block pays on the deal's pay dates.
  b->blk_delay = 0;
  base.stage_nextpay = deal->clock.first_paydate;
  if (base.stage_nextpay > 0)
    b->blk_dated_date = add_yyyymmdd_valid(base.stage_nextpay, -(b->blk_delay + kDatedDaysBack));
  b->blk_settle_date = deal->settle_date;
  return b;
}

// The block's clocks, the tranche's settlement clock and the pay lag.
void setup_collat_clocks(cmop deal, trp t, blkp b) {
  cm_setup_block_abs_clock_info(deal, b);
  cm_setup_block_settle_clock_info(deal, b, b->blk_settle_date);
  cm_setup_tr_settle_clock_info(deal, t);
  cm_set_block_pay_lag(deal, b);
}

} // namespace

trp cm_make_collat_tranche(cmop deal, int32_t groupno, int32_t kind) {
  const group *g = cm_resolve_groupno(deal, groupno);
  if (!g || group_builds_none(deal, g)) return nullptr;
  trp t = groupno == 0 ? make_whole_collat_tranche(deal, g, kind)
                       : make_group_collat_tranche(deal, g);
  if (!t) return nullptr;
  t->t_py_basis_kind = 1;
  t->t_kind = static_cast<int8_t>(is_xrs_group(g) ? CMO_TK_XRS_GROUP : kind);
  t->t_currency = g->run.gp_currency;
  blkp b = make_collat_block(deal, t, g);
  if (!b) return t;
  cm_link_pseudo_block(deal, t, b);
  setup_collat_clocks(deal, t, b);
  return t;
}

void cmo_fill_collat_tr_block(cmop deal, trp t) {
  if (!t->t_blocks) return;
  blkp b = cmo_link_blockp(deal, t->t_blocks);
  const group *g = b ? cm_resolve_groupno(deal, b->blk_groupno) : nullptr;
  if (!g) return;
  const collat_terms terms = group_collat_terms(deal, g);
  const double balance = terms.balance;
  b->blk_origbal = b->blk_curbal = balance;
  const double factor = balance >= 0.0005 || b->blk_notional ? 1.0 : 0.0;
  b->blk_cdi_factor = b->blk_upd_factor = b->blk_factor = factor;
  b->blk_settle_bal = balance;
  // The block carries the collateral's net coupon, so that its accrued interest at settlement
  // and the tranche's coupon are those of the collateral it stands for.
  b->blk_curcpn = *b->blk_cur_cpn = terms.coupon;
  cm_calc_block_accr_int(deal, b);
  t->t_origbal = t->t_bal = t->t_bal_cdu = balance;
  cm_calc_tranche_settle_info(deal, t);
}
