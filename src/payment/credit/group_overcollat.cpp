// Group overcollateralisation (see payment/credit/group_overcollat.h).
#include "payment/credit/group_overcollat.h"

#include <cmath>

#include "clock/origbal_schedule.h"
#include "collateral/conversion/deal_balance_blocks.h"
#include "collateral/groups/coll_balances.h"
#include "deal/errors/not_supported.h"
#include "deal/items/credit_support.h"
#include "deal/items/group_balances.h"
#include "deal/items/lookups.h"
#include "deal/items/support_groups.h"
#include "parser/front/expr_eval.h"
#include "payment/credit/basis_amounts.h"
#include "payment/credit/credit_basis.h"
#include "payment/credit/credsupp_state.h"

namespace {

// Sums block balances per collateral group and takes them off the group's collateral, which leaves
// its overcollateralisation (OC), except where group 0 takes a formula value. Block sums are
// cleared, then filled tranche by tranche, and only then does a pass over the groups load
// collateral and deduct the group's own and contained blocks. The sums build up in the shared
// cm_group_oc records, so this order matters. Collateral of 1,000 with own blocks of 300 and a
// contained group's 600 leaves 100.
constexpr double kMinAmount = 0.0005;
constexpr uint16_t kCreatedAfterIssue = 0x0080;
constexpr uint8_t kEarnIntAsBalance = 4;
constexpr uint8_t kContained = 0x3;

bool pnote_group(const group *g) {
  return g->gp_kind >= CMO_GROUP_PNOTE && g->gp_kind <= CMO_GROUP_PNOTE_TRUST;
}

// The block's PIK amount: its accumulated interest shortfall (before the first period of the
// run still its start-of-run value).
double pik_amount(const block *b) { return b->blk_accum_shortfall[CMO_SHORTFALL_INTEREST]; }

// The block counts toward its basis group's balances.
bool block_counts(cmop deal, const block *b, const group *basis) {
  if (basis->gp_kind == 0 && !cm_blk_contribute_to_dealbal(deal, b, 0)) return false;
  return !pnote_group(basis) || cm_blk_contribute_to_pnote_bal(deal, basis, b);
}

struct block_amounts {
  int32_t credited;  // the group credited: the class's attached group, else the block's own
  int32_t basis;     // the block's basis group
  bool subordinate;  // the block's class is subordinate
  bool pbg;          // the block's class lies under a PRORATA_BY_GROUP tree
  bool cross_tagged; // also counts in its basis group
};

block_amounts classify(cmop deal, const block *b) {
  block_amounts a{};
  const cmo_class *c = b->blk_classp;
  a.credited = c ? c->class_groupno : b->blk_groupno;
  a.basis = b->blk_support_basis_group;
  a.subordinate = c && c->class_is_subordinate;
  a.pbg = c && cm_class_belongs_prorata_by_group(deal, const_cast<classp>(c));
  // The last test leaves out a block whose own group already lies in the basis group:
  // take_contained brings that group's balance in, and tagging the block too would count it twice.
  a.cross_tagged = c && (c->class_flags & CMO_CLF_BASIS_GROUP) && a.basis != b->blk_groupno &&
                   !cm_group_is_in_groupX(deal, b->blk_groupno, a.basis, 0);
  return a;
}

void add_orig(cmop deal, const block *b, const trblk *node, const block_amounts &a) {
  // Only this tranche's part of the block is added: a block of 1,000 with a prin_share of 0.25
  // gives 250.
  const double amount =
      cmo_get_blk_orig_bal(deal, const_cast<blkp>(b), 1, 0, deal->clock.base_cdu_date) *
      node->prin_share;
  cm_group_oc &g = cm_group_cs(deal, a.credited);
  g.grp_blockbal_orig += amount;
  if (a.subordinate) {
    g.grp_subord_bal_orig += amount;
    if (a.pbg) g.grp_pbg_subord_bal_orig += amount;
  }
  if (a.cross_tagged) cm_group_cs(deal, a.basis).grp_blockbal_orig += amount;
}

void add_cur(cmop deal, const block *b, const trblk *node, const block_amounts &a) {
  double amount = b->blk_curbal * node->prin_share;
  const cmo_class *c = b->blk_classp;
  // Interest carried as balance is taken off by the tranche's interest share, which can differ
  // from its principal share. A balance of 1,000 with PIK 100 and both shares 0.5 gives 500 - 50 =
  // 450; the floor at 0 covers a tranche whose interest part is the larger.
  if (c && c->class_shortfalls_earn_int[CMO_SHORTFALL_INTEREST] == kEarnIntAsBalance)
    amount = std::fmax(0.0, amount - pik_amount(b) * node->int_share);
  auto credit = [&](cm_group_oc &g) {
    g.grp_blockbal_cur += amount;
    if (!a.subordinate) return;
    g.grp_subord_bal_cur += amount;
    if (a.pbg) g.grp_pbg_subord_bal_cur += amount;
  };
  credit(cm_group_cs(deal, a.credited));
  if (a.cross_tagged) credit(cm_group_cs(deal, a.basis));
}

// The blocks' balances by group.
void block_balances(cmop deal, int32_t mode) {
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) {
    if (t->t_kind != CMO_TK_ORDINARY && t->t_kind != CMO_TK_EXCHANGE) continue;
    for (const trblk *node = t->t_blocks; node; node = node->next) {
      const blkp b = cm_trblk_block(deal, node);
      if (!b || !cm_cs_supported_block(b)) continue;
      const group *basis = cm_resolve_groupno(deal, b->blk_support_basis_group);
      if (!basis || !block_counts(deal, b, basis)) continue;
      const block_amounts a = classify(deal, b);
      // A block whose credited group can't be found enters no sum, not even that of its basis
      // group.
      if (!cm_group_at(deal, a.credited)) {
        cm_resolve_groupno(deal, a.credited);
        continue;
      }
      // Blocks created after issue stay out of the original sums but still count in the current
      // ones below.
      if (cm_cs_orig_mode(mode) && !(b->blk_flags & kCreatedAfterIssue)) add_orig(deal, b, node, a);
      if (b->blk_curbal >= kMinAmount) add_cur(deal, b, node, a);
    }
  }
}

// The group's own collateral, before the blocks of its contained groups come off.
void collateral(cmop deal, const group *g, int32_t mode, cm_group_oc &oc) {
  const uint16_t code = deal->credit_model.cmo_credit_support_basis;
  // Here the formula gives the OC itself, so no blocks may come off it. The caller skips
  // take_contained on the same condition, and the two tests must stay in step.
  if (g->gp_no == 0 && code == (CMO_CSB_FORMULA | CMO_CSB_WITH_OC)) {
    if (cm_cs_orig_mode(mode)) oc.grp_oc_orig = deal->credit_model.cmo_csb_orig;
    // Current mode is asked for whatever the caller's mode, so the formula is evaluated now and
    // the stored latest value is not read.
    oc.grp_oc_cur = cm_formula_basis(deal, CMO_CS_MODE_CURRENT);
    return;
  }
  if (deal->settings.exclude_nonperf_from_support_basis ||
      deal->settings.include_notional_in_support_basis)
    cm_not_supported(deal, "Group OC on performing or notional collateral",
                     "cm_calc_group_overcollat");
  if (cm_cs_orig_mode(mode)) oc.grp_oc_orig = cm_coll_orig_bal(deal, g->gp_no);
  // Before the first period the group's balance is that of its collateral section.
  oc.grp_oc_cur = cm_coll_bal_lagmon(deal, g->gp_no, 0);
  if (g->gp_no != 0) return;
  // The original bit is masked out because an original-mode run also computes the current OC,
  // which needs the account's current balance.
  oc.grp_oc_cur += cm_get_principal_collection_account_balance(deal, mode & ~CMO_CS_MODE_ORIG, 0);
  if (cm_cs_orig_mode(mode))
    oc.grp_oc_orig += cm_get_principal_collection_account_balance(deal, CMO_CS_MODE_ORIG, 0);
}

// The group's own blocks and those of the groups it contains come off its OC; the contained
// groups' subordinate balances, as they stand now, are added to its own.
void take_contained(cmop deal, const group *g, int32_t mode, cm_group_oc &oc) {
  for (int32_t k = 0; k <= deal->top_groupno; ++k) {
    // The group itself passes without an association entry; a group with no g_assoc table contains
    // no others.
    if (k != g->gp_no && !(g->g_assoc && (g->g_assoc[k] & kContained))) continue;
    const group *kg = cm_group_at(deal, k);
    if (!kg || (k != g->gp_no && pnote_group(kg))) continue;
    const cm_group_oc &ko = cm_group_cs(deal, k);
    oc.grp_oc_cur -= ko.grp_blockbal_cur;
    if (cm_cs_orig_mode(mode)) oc.grp_oc_orig -= ko.grp_blockbal_orig;
    if (k == g->gp_no) continue;
    // The caller goes up by group number, so a contained group with a lower number already
    // includes its own contained groups' subordinate balances, while a higher one still holds just
    // its blocks' sums. The block balances deducted above don't change during that pass.
    oc.grp_subord_bal_cur += ko.grp_subord_bal_cur;
    oc.grp_pbg_subord_bal_cur += ko.grp_pbg_subord_bal_cur;
    if (cm_cs_orig_mode(mode)) {
      oc.grp_subord_bal_orig += ko.grp_subord_bal_orig;
      oc.grp_pbg_subord_bal_orig += ko.grp_pbg_subord_bal_orig;
    }
  }
}

double zero_small(double v) { return std::fabs(v) < kMinAmount ? 0.0 : v; }

} // namespace

void cm_calc_group_overcollat(cmop deal, int32_t mode) {
  cm_credsupp(deal);
  for (int32_t k = 0; k <= deal->top_groupno; ++k) {
    cm_group_oc &oc = cm_group_cs(deal, k);
    // The sums grow by addition, so a repeated run would double them without this reset. Original
    // sums are cleared only when this run rebuilds them; otherwise the earlier values must
    // survive.
    oc.grp_blockbal_cur = oc.grp_subord_bal_cur = oc.grp_pbg_subord_bal_cur = 0.0;
    if (cm_cs_orig_mode(mode))
      oc.grp_blockbal_orig = oc.grp_subord_bal_orig = oc.grp_pbg_subord_bal_orig = 0.0;
  }
  // Must finish for all groups before the next loop, since a group may contain one with a higher
  // number.
  block_balances(deal, mode);
  for (int32_t k = 0; k <= deal->top_groupno; ++k) {
    const group *g = cm_group_at(deal, k);
    if (!g) continue;
    cm_group_oc &oc = cm_group_cs(deal, k);
    collateral(deal, g, mode, oc);
    const bool formula_oc = k == 0 && deal->credit_model.cmo_credit_support_basis ==
                                          (CMO_CSB_FORMULA | CMO_CSB_WITH_OC);
    if (!formula_oc) take_contained(deal, g, mode, oc);
    oc.grp_oc_cur = zero_small(oc.grp_oc_cur);
    oc.grp_oc_orig = zero_small(oc.grp_oc_orig);
    // A latest-mode run computes into the current fields and copies them here, so those fields
    // keep the latest figures until the next run.
    if (cm_cs_latest_mode(mode)) {
      oc.grp_oc_latest = oc.grp_oc_cur;
      oc.grp_subord_bal_latest = oc.grp_subord_bal_cur;
      oc.grp_pbg_subord_bal_latest = oc.grp_pbg_subord_bal_cur;
    }
  }
}
