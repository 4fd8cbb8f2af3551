// Period clean-up of memory blocks and groups (see collateral/groups/period_cleanup.h).
#include "collateral/groups/period_cleanup.h"

#include <algorithm>

#include "collateral/groups/run_reinv_state.h"
#include "deal/errors/entity_errors.h"
#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/items/lookups.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/memory_blocks.h"

namespace {

// Empties per-period cells of groups and memory blocks so that later postings add onto clean
// values. A reset goes through cm_reset_group_option, which clears either a range of periods with
// cm_cleanup_grp or one period with cm_cleanup_grp_1per; the range form calls the single-period
// form for each period. That one works through the rate amounts, run values, collateral sets, rate
// bands, shortfalls and the group's own block. Group vectors are bounded by the deal's vector
// size, block vectors by the block's last index.
constexpr int32_t kBalanceItem = 6; // the balance item's band vector

// Cells of a group vector: the deal's vector size plus the tail.
bool group_cell(cmop deal, int32_t p) { return p >= 0 && p < deal->vect_len + CMO_VECT_TAIL; }

// Both the pointer and the cell are checked here, so callers may pass optional vectors, or p + 1
// at the end of a vector, without testing first.
void clear(cmop deal, double *v, int32_t p, double value = 0.0) {
  if (v && group_cell(deal, p)) v[p] = value;
}

// The bound is inclusive and comes from the block: mb_lastidx is itself a valid cell, unlike the
// exclusive limit for group vectors.
void clear_block_cell(double *v, const mb *block, int32_t p) {
  if (v && p >= 0 && p <= block->hd.mb_lastidx) v[p] = 0.0;
}

// The rate amounts, with cell p + 1 of those the END rate items read.
void clear_rate_amounts(cmop deal, group_run &r, int32_t p, int32_t last) {
  const uint32_t flags = deal->items.coll_need_flags;
  clear(deal, r.GP_vexcessintcash, p);
  clear(deal, r.GP_vservcash, p);
  clear(deal, r.GP_vnetrate_amt, p);
  // When a range is cleared in rising order, the next period's turn empties p + 1, so only the
  // last period has to reach ahead.
  if (last) clear(deal, r.GP_vnetrate_amt, p + 1);
  if (deal->front.uses_coll_netrate_mtgdue) clear(deal, r.GP_vnetrate_mtgdue_amt, p);
  if (flags & CMO_COLL_SYM_UNMODIFIED) {
    clear(deal, r.GP_vunmod_netrate_amt, p);
    clear(deal, r.GP_vcoupon, p);
  }
  if (flags & CMO_COLL_SYM_XRS_IO_RATE) {
    const bool unmod = flags & CMO_COLL_SYM_UNMODIFIED;
    clear(deal, r.GP_vxrs_io_amt, p);
    if (unmod) clear(deal, r.GP_vunmod_xrs_io_amt, p);
    if (last) {
      clear(deal, r.GP_vxrs_io_amt, p + 1);
      if (unmod) clear(deal, r.GP_vunmod_xrs_io_amt, p + 1);
    }
  }
}

// Bond values, WAL and due-basis vectors, additional bond values, negative
// amortisation, draws and loan-callback values, reinvestment, life cap and remaining term.
void clear_run_values(cmop deal, group_run &r, int32_t p) {
  const uint32_t flags = deal->items.coll_need_flags;
  clear(deal, r.GP_vnetrate_due_amt, p);
  clear(deal, r.GP_vbondvals, p);
  if (flags & CMO_COLL_SYM_WAL_PRINC) {
    clear(deal, r.GP_vwal_princ_a, p);
    clear(deal, r.GP_vwal_princ_b, p);
  }
  if (deal->has_arm_loans) {
    clear(deal, r.GP_vbal_due, p);
    clear(deal, r.GP_vservcash_due, p);
  }
  // The loop stops at the smaller of the deal's definition count and the group's vector count: 5
  // definitions against a gp_nbvdefs of 3 clear 3 vectors.
  const int32_t nbv = static_cast<int32_t>(deal->bv.bvdef_list.size());
  if (nbv >= 1 && r.GP_vbvdefs)
    for (int32_t k = 0; k < std::min(nbv, r.gp_nbvdefs); ++k) clear(deal, r.GP_vbvdefs[k], p);
  if (deal->uses_group_negam) clear(deal, r.GP_vnegam, p);
  clear(deal, r.GP_vdraws, p);
  clear(deal, r.GP_vdelinq, p);
  if (r.GP_vdelinqmon)
    for (int32_t k = 0; k < 3; ++k) clear(deal, r.GP_vdelinqmon[k], p);
  if (cm_run_reinvests_by_pool_days(deal)) clear(deal, r.GP_vreinv, p);
  if (flags & CMO_COLL_SYM_NET_LIFECAP) clear(deal, r.GP_vnetlifecap_amt, p);
  if (flags & CMO_COLL_SYM_REMTERM) clear(deal, r.GP_vremterm_amt, p);
}

// Reductions and gains, the cash pool's vector, forbearance and units, the
// student-loan and reverse-mortgage sets, the loan callbacks, delinquencies, defeasance.
void clear_collateral_sets(cmop deal, group *g, int32_t p) {
  group_run &r = g->run;
  clear(deal, r.GP_vcash_reduction, p);
  clear(deal, r.GP_vint_reduction, p);
  clear(deal, r.GP_vsale_gains, p);
  clear(deal, r.GP_vblnext_fee, p);
  if (g->gp_cash_pip) clear(deal, g->gp_cash_pip->v, p);
  if (deal->uses_forb_new_def_amt) clear(deal, r.GP_vforb_new_def_amt, p);
  if (deal->items.coll_need_flags & CMO_COLL_SYM_N_UNITS) clear(deal, r.GP_vn_units, p);
  if (deal->has_student_loans) {
    for (double *v : r.GP_vstl) clear(deal, v, p);
    for (double **pair : r.GP_vstl_pairs)
      if (pair)
        for (int32_t k = 0; k < 2; ++k) clear(deal, pair[k], p);
  }
  if (deal->pseudo.cmo_has_reverse_mortgage)
    for (double *v : r.GP_vrml) clear(deal, v, p);
  for (double *v : g->GP_vloancb) clear(deal, v, p);
  // The first vector stands for the whole set: when it is null, none of the others is visited.
  if (r.GP_vpmt_delinq[0])
    for (double *v : r.GP_vpmt_delinq) clear(deal, v, p);
  clear(deal, r.GP_vdefeasedbal, p);
}

} // namespace

bool cm_intshort_period(const cmo *deal, int32_t p) {
  // Both ends of the mode 2 window are included, and with a mode other than 1 or 2 no period
  // qualifies.
  return deal->intshort_mode == 1 ||
         (deal->intshort_mode == 2 && deal->intshort_first_per <= p && p <= deal->intshort_last_per);
}

void cm_cleanup_mb_1per(cmop, mb *block, int32_t p) {
  for (const mb_vect_row &row : cmo_mb_vects) clear_block_cell(block->*row.field, block, p);
  for (double *v : block->v) clear_block_cell(v, block, p);
  // Bit i of the mask admits slot i, so a mask of 5 visits slots 0 and 2 and leaves the other
  // slots' pointers unread.
  for (int32_t i = 0; i < CMO_MB_NADDLVECTS; ++i)
    if (block->mb_addlvect_mask & (1u << i)) clear_block_cell(block->mb_vaddl[i], block, p);
}

void cm_cleanup_grp_xrs_1per(cmop deal, group *g, int32_t p) {
  for (int32_t b = 0; b < cm_group_nbands(g); ++b) {
    xrs_band *band = g->gp_vxrs ? g->gp_vxrs[b] : nullptr;
    if (!band) continue;
    for (double *v : band->xrs_v) clear(deal, v, p);
    // Clearing period 4 also empties balance cell 5, so this must run before period 5 is filled.
    // Period 0 is exempt and leaves cell 1 alone.
    if (deal->pmt2pmt_mode && p >= 1) clear(deal, band->xrs_v[kBalanceItem], p + 1);
    clear(deal, band->xrs_vextra, p);
    if (band->xrs_vtriple)
      for (int32_t k = 0; k < 3; ++k) clear(deal, band->xrs_vtriple[k], p);
  }
}

void cm_cleanup_grp_intshort_1per(cmop deal, group *g, int32_t p) {
  // The sign of p selects one of two separate jobs. A real period touches only the vectors and
  // returns before the totals, so a caller wanting both must call twice.
  if (p >= 0) {
    for (cmo_intshort_rec *rec : g->run.gp_intshort)
      if (rec) clear(deal, rec->is_v, p);
    return;
  }
  for (cmo_intshort_rec *rec : g->run.gp_intshort)
    if (rec) rec->is_total[0] = rec->is_total[1] = 0.0;
  std::fill(std::begin(g->gp_ns_intshort), std::end(g->gp_ns_intshort), 0.0);
  g->gp_intshort_total = 0.0;
}

void cm_cleanup_all_grp_intshort(cmop deal, int32_t p) {
  for (int32_t no = 0; no <= deal->top_groupno; ++no) {
    group *g = cm_group_at(deal, no);
    if (!g) continue;
    cm_cleanup_grp_intshort_1per(deal, g, -1);
    if (p >= 0) cm_cleanup_grp_intshort_1per(deal, g, p);
  }
}

void cm_cleanup_grp_1per(cmop deal, group *g, int32_t p, int32_t last) {
  clear_rate_amounts(deal, g->run, p, last);
  clear_run_values(deal, g->run, p);
  clear_collateral_sets(deal, g, p);
  if (deal->has_xrs_bands) cm_cleanup_grp_xrs_1per(deal, g, p);
  if (cm_intshort_period(deal, p)) cm_cleanup_grp_intshort_1per(deal, g, p);
  cm_cleanup_mb_1per(deal, &g->run.gp_mb, p);
  // These cells take the unset marker because a 0 would stand as an override of zero.
  for (double *v : g->GP_vp_misc) clear(deal, v, p, CMO_NO_OVERRIDE);
}

void cm_ignore_reremic_mb_1per(cmop deal, mb *block, int32_t p, int32_t keep0) {
  // The balances that stand still: balance, notional, deferred interest, PIK current and
  // deferred balances, and the unrealised write-down.
  double *mb::*const kept[] = {&mb::mb_vbalance,   &mb::mb_vnotional,   &mb::mb_vdefintbal,
                               &mb::mb_vpikcurbal, &mb::mb_vpikdefbal,
                               &mb::mb_vunrealized_writedownaccum};
  // This is the position of the write-down in the list above and must move with it if the list is
  // reordered.
  constexpr int32_t kWritedown = 5;
  // The copies below index the block's vectors directly, so the range has to be settled first.
  if (p < 0 || p > block->hd.mb_lastidx) return;
  // The balances are saved before the loop because clearing cell p would destroy them. With p = 3
  // and a balance of 500 in cell 3, cells 0 to 3 all end with 500 and the flows in them are 0.
  double saved[std::size(kept)] = {};
  for (size_t k = 0; k < std::size(kept); ++k) {
    const double *v = block->*kept[k];
    // In payment-to-payment mode the write-down is taken from cell 0 instead of cell p.
    const int32_t from = deal->pmt2pmt_mode && k == kWritedown ? 0 : p;
    saved[k] = v ? v[from] : 0.0;
  }
  for (int32_t c = 0; c <= p; ++c) {
    // With keep0 the flows of period 0 survive, but its balances are still overwritten with the
    // saved ones.
    if (!(keep0 && c == 0)) cm_cleanup_mb_1per(deal, block, c);
    for (size_t k = 0; k < std::size(kept); ++k)
      if (double *v = block->*kept[k]) v[c] = saved[k];
    // The performing balance receives the saved ordinary balance, not its own earlier value.
    if (block->mb_vperforming_bal) block->mb_vperforming_bal[c] = saved[0];
  }
}

void cm_cleanup_grp(cmop deal, group *g, int32_t last) {
  g->gp_bal_a = 0.0;
  g->gp_bal_flags = 0;
  g->gp_bal_b = 0.0;
  g->gp_last_cf_per = 0;
  g->gp_paiddown_per = 0;
  g->gp_paiddown = 0;
  g->gp_stl_per = 0;
  g->gp_ppen_status = 0;
  g->gp_delinq_on_default_used = 0;
  for (int32_t p = 0; p <= last; ++p) cm_cleanup_grp_1per(deal, g, p, p == last);
  // The shortfall vectors are released only after the loop, which still writes to them; the
  // records holding them stay.
  for (cmo_intshort_rec *rec : g->run.gp_intshort)
    if (rec) cmo_release(deal, rec->is_v);
  cmo_release(deal, g->run.GP_vpartprepay_ovrd);
  cmo_release(deal, g->run.GP_vratedue_ovrd);
  cmo_release(deal, g->run.GP_vlossaccum_ovrd);
}

void cm_reset_group_option(cmop deal, int32_t groupno, int32_t all, int32_t p, int32_t full) {
  group *g = cm_group_at(deal, groupno);
  if (!g) {
    cm_group_errdieno(deal, groupno);
    return;
  }
  if (full) {
    g->gp_bal_a = 0.0;
    g->gp_bal_flags = 0;
    g->gp_bal_b = 0.0;
    g->gp_loss_accum = g->gp_hazard_loss_accum = g->gp_bankrupt_loss_accum = 0.0;
    g->gp_fraud_loss_accum = g->gp_liquidate_accum = g->gp_default_accum = 0.0;
  }
  // The block's running balance is zeroed whether or not the reset is full.
  g->run.gp_mb.hd.mb_balance = 0.0;
  if (deal->intshort_mode && !g->gp_no_intshort_collect) cm_cleanup_grp_intshort_1per(deal, g, -1);
  // With a vect_len of 360 the top period is 361: a range reset asked for 400 stops at 361, while
  // a single-period reset for 400 clears no period.
  const int32_t top = deal->vect_len + 1;
  if (all)
    cm_cleanup_grp(deal, g, std::min(p, top));
  else if (p >= 0 && p <= top)
    cm_cleanup_grp_1per(deal, g, p, 1);
}

void cm_reset_group(cmop deal, int32_t groupno, int32_t all, int32_t p) {
  cm_reset_group_option(deal, groupno, all, p, 1);
}
