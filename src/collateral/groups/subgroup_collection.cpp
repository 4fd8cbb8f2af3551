// The group-tree refresh's default reset and collect (see collateral/groups/subgroup_collection.h).
#include "collateral/groups/subgroup_collection.h"

#include <algorithm>

#include "collateral/groups/period_cleanup.h"
#include "collateral/groups/run_reinv_state.h"
#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/items/pools.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/forex.h"
#include "deal/runstate/memory_blocks.h"

namespace {

constexpr uint32_t kSwapPair = 4; // gp_flags: the group collects the swap-asset pair
constexpr int32_t kRecPrevloss = 0;

// Length of each vector that add makes, including the tail cells past the run, which leave room
// for the END cell.
int32_t cells(cmop deal) { return deal->vect_len + CMO_VECT_TAIL; }
// Period vect_len + 1 still counts as inside: with vect_len 360 the accepted periods are 0 to 361.
bool in_run(cmop deal, int32_t q) { return q >= 0 && q <= deal->vect_len + 1; }

// parent[q] += sub[q] x f, the parent's vector made when the subgroup has one.
void add(cmop deal, double *&parent, const double *sub, int32_t q, double f) {
  // Leaving before the allocation keeps a parent without the vector as long as none of its
  // subgroups has one.
  if (!sub) return;
  // The parent pointer is passed by reference, so the new vector lands in the parent's own field
  // and later periods and subgroups add to it.
  if (!parent) parent = cmo_alloc_vector<double>(deal, cells(deal));
  // There is no range check on q here; callers must keep it below cells(deal). A subgroup cell of
  // 200 at factor 1.25 adds 250.
  if (parent) parent[q] += sub[q] * f;
}

// The embedded memory blocks.
void collect_mb(cmop deal, group *parent, const group *sub, int32_t q, double f) {
  // The steps below run from vectors that any deal may have to those of whole-loan deals, and
  // optional vectors are touched just when a deal flag asks for them.
  mb &p = parent->run.gp_mb;
  const mb &s = sub->run.gp_mb;
  for (double *mb::*v : {&mb::mb_vprincipal, &mb::mb_vinterest, &mb::mb_vcashflow, &mb::mb_vbalance,
                         &mb::mb_vnotional, &mb::mb_vschedprincipal})
    add(deal, p.*v, s.*v, q, f);
  // Testing the cell first means the parent gets a balloon vector just when a balloon amount
  // really occurs.
  if (s.mb_vballoon && s.mb_vballoon[q] != 0.0) add(deal, p.mb_vballoon, s.mb_vballoon, q, f);
  add(deal, p.mb_voptimalinterest, s.mb_voptimalinterest, q, f);
  add(deal, p.mb_vservfeeamt, s.mb_vservfeeamt, q, f);
  if (deal->coll.has_prepay_penalties) {
    add(deal, p.mb_vprepaypenalty, s.mb_vprepaypenalty, q, f);
    add(deal, p.mb_vprepaypenalty_points, s.mb_vprepaypenalty_points, q, f);
  }
  const uint32_t flags = deal->items.coll_need_flags;
  if (flags & CMO_COLL_SYM_UNMODIFIED) add(deal, p.mb_voptimalinterest_premod, s.mb_voptimalinterest_premod, q, f);
  if (!deal->items.cmo_whole_loan) {
    // Without whole-loan data the performing balance is the parent's balance itself. It is
    // assigned, not added, and must follow the loop above that raises mb_vbalance: subgroups of
    // 100 and 50 leave 100 and then 150 in both cells. A parent without the vector is not given
    // one.
    if (p.mb_vperforming_bal) p.mb_vperforming_bal[q] = p.mb_vbalance ? p.mb_vbalance[q] : 0.0;
    return;
  }
  for (double *mb::*v : {&mb::mb_vlossprincipal, &mb::mb_vrecovprincipal, &mb::mb_vlossinterest,
                         &mb::mb_vintrecov, &mb::mb_vdraws})
    add(deal, p.*v, s.*v, q, f);
  if (deal->syms.uses_new_def_amt) add(deal, p.mb_vdefaultamt, s.mb_vdefaultamt, q, f);
  for (double *mb::*v : {&mb::mb_vdeferint, &mb::mb_vdefintbal, &mb::mb_vperforming_bal,
                         &mb::mb_vaccrued_unpaid_int, &mb::mb_vpikcurbal, &mb::mb_vpikdefbal,
                         &mb::mb_vpikcurpmt, &mb::mb_vpikcuramt})
    add(deal, p.*v, s.*v, q, f);
  if (flags & CMO_COLL_SYM_WRITEDOWNS) {
    add(deal, p.mb_vunrealized_writedownaccum, s.mb_vunrealized_writedownaccum, q, f);
    add(deal, p.mb_vimplied_writedown, s.mb_vimplied_writedown, q, f);
  }
  // The parent's own flag decides here, not a deal-wide one, so the same subgroup can feed the
  // pair into one parent and not into another.
  if (parent->gp_flags & kSwapPair) {
    add(deal, p.mb_vcds_notional_bal, s.mb_vcds_notional_bal, q, f);
    add(deal, p.mb_vcds_notional_amort, s.mb_vcds_notional_amort, q, f);
  }
  if (flags & CMO_COLL_SYM_COUPON_CAP_SHORT) {
    add(deal, p.mb_vcouponcapshort, s.mb_vcouponcapshort, q, f);
    add(deal, p.mb_vpaybackcpcapshort, s.mb_vpaybackcpcapshort, q, f);
  }
  // The additional vectors the parent's block carries (the outputs the deal asks for).
  for (int32_t k = 0; k < CMO_MB_NADDLVECTS; ++k)
    if (p.mb_addlvect_mask & (1u << k)) add(deal, p.mb_vaddl[k], s.mb_vaddl[k], q, f);
}

// The rate bands of an ordinary parent, band by band; a subgroup with fewer bands adds nothing
// to the bands it lacks.
void collect_bands(cmop deal, group *parent, const group *sub, int32_t q, double f) {
  // The parent's bands must exist already; this function makes vectors inside a band but no band
  // records.
  if (parent->gp_kind != CMO_GROUP_ORDINARY || !parent->gp_vxrs) return;
  const int32_t nsub = sub->gp_vxrs ? cm_group_nbands(sub) : 0;
  // Bands are paired by index and their rates are not compared, so parent and subgroup must list
  // the same bands in the same order.
  for (int32_t b = 0; b < cm_group_nbands(parent) && b < nsub; ++b) {
    xrs_band *pb = parent->gp_vxrs[b];
    const xrs_band *sb = sub->gp_vxrs[b];
    if (!pb || !sb) continue;
    for (int32_t j = 0; j < CMO_XRS_NVECTS; ++j) add(deal, pb->xrs_v[j], sb->xrs_v[j], q, f);
    // Unlike the vectors above, xrs_vextra is not made for the parent. If either side lacks it,
    // the triple below is skipped as well.
    if (!pb->xrs_vextra || !sb->xrs_vextra) continue;
    pb->xrs_vextra[q] += sb->xrs_vextra[q] * f;
    if (!sb->xrs_vtriple) continue;
    // The array of three pointers comes first; add then makes each vector whose pointer is still
    // null.
    if (!pb->xrs_vtriple) pb->xrs_vtriple = cmo_alloc_vector<double *>(deal, 3);
    if (!pb->xrs_vtriple) continue;
    for (int32_t k = 0; k < 3; ++k) add(deal, pb->xrs_vtriple[k], sb->xrs_vtriple[k], q, f);
  }
}

// Shortfall records: period q >= 0, or the totals for q < 0; a kind missing in either group
// adds nothing to its record.
void collect_intshort(cmop deal, group *parent, const group *sub, int32_t q, double f) {
  for (int32_t k = 0; k < CMO_GP_NINTSHORT; ++k) {
    cmo_intshort_rec *pr = parent->run.gp_intshort[k];
    const cmo_intshort_rec *sr = sub->run.gp_intshort[k];
    // A period call touches the dated vectors alone. Totals move in the separate call with q = -1,
    // so walking many periods does not add them repeatedly.
    if (q >= 0) {
      if (pr && sr) add(deal, pr->is_v, sr->is_v, q, f);
      continue;
    }
    if (pr && sr)
      for (int32_t t = 0; t < 2; ++t) pr->is_total[t] += sr->is_total[t] * f;
    // This per-kind figure sits on the group and not in the record, so it is added even when one
    // of the records is missing.
    parent->gp_ns_intshort[k] += sub->gp_ns_intshort[k] * f;
  }
  if (q < 0) parent->gp_intshort_total += sub->gp_intshort_total * f;
}

// REC_PREVLOSS of a forbearance deal: unset cells count as 0 in both groups.
void collect_prev_loss(cmop deal, group *parent, group *sub, int32_t q, double f) {
  // The subgroup is taken as non-const because its unset cell is rewritten below.
  double *s = sub->GP_vp_misc[kRecPrevloss];
  if (!deal->coll.has_forbearance || !s) return;
  double *&p = parent->GP_vp_misc[kRecPrevloss];
  // The marker must go before the sum: marker plus amount would be neither a real loss nor
  // recognisable as unset.
  if (p && p[q] == CMO_NO_OVERRIDE) p[q] = 0.0;
  // This also changes the subgroup for good: after the collect its cell reads 0 and no longer
  // counts as unset.
  if (s[q] == CMO_NO_OVERRIDE) s[q] = 0.0;
  add(deal, p, s, q, f);
}

// The group vectors a parent collects from one subgroup.
void collect_group_vectors(cmop deal, group *parent, const group *sub, int32_t q, double f) {
  // Rates are collected as amounts, which can be summed across subgroups and scaled by the
  // exchange factor, as a rate itself could not.
  group_run &p = parent->run;
  const group_run &s = sub->run;
  const uint32_t flags = deal->items.coll_need_flags;
  add(deal, p.GP_vexcessintcash, s.GP_vexcessintcash, q, f);
  add(deal, p.GP_vservcash, s.GP_vservcash, q, f);
  add(deal, p.GP_vnetrate_amt, s.GP_vnetrate_amt, q, f);
  if (flags & CMO_COLL_SYM_UNMODIFIED) add(deal, p.GP_vunmod_netrate_amt, s.GP_vunmod_netrate_amt, q, f);
  if (deal->front.uses_coll_netrate_mtgdue) add(deal, p.GP_vnetrate_mtgdue_amt, s.GP_vnetrate_mtgdue_amt, q, f);
  add(deal, p.GP_vnetrate_due_amt, s.GP_vnetrate_due_amt, q, f);
  add(deal, p.GP_vbondvals, s.GP_vbondvals, q, f);
  if (parent->gp_cash_pip && sub->gp_cash_pip) parent->gp_cash_pip->amount += sub->gp_cash_pip->amount * f;
  if (deal->has_arm_loans) {
    add(deal, p.GP_vbal_due, s.GP_vbal_due, q, f);
    add(deal, p.GP_vservcash_due, s.GP_vservcash_due, q, f);
  }
  const int32_t ndefs = static_cast<int32_t>(deal->bv.bvdef_list.size());
  // The shortest of the three counts bounds the loop, so a group whose arrays were sized for fewer
  // definitions is not read past its end. The parent's pointer array is not made here; without it
  // nothing is collected.
  for (int32_t i = 0; p.GP_vbvdefs && s.GP_vbvdefs && i < ndefs && i < p.gp_nbvdefs && i < s.gp_nbvdefs; ++i)
    add(deal, p.GP_vbvdefs[i], s.GP_vbvdefs[i], q, f);
  if (deal->uses_group_negam) add(deal, p.GP_vnegam, s.GP_vnegam, q, f);
  add(deal, p.GP_vdraws, s.GP_vdraws, q, f);
  // The parent's reinvestment vector is fed just in runs whose reinvestment state is 6 or higher.
  if (cm_run_reinvests_by_pool_days(deal)) add(deal, p.GP_vreinv, s.GP_vreinv, q, f);
  if (flags & CMO_COLL_SYM_NET_LIFECAP) add(deal, p.GP_vnetlifecap_amt, s.GP_vnetlifecap_amt, q, f);
  if (flags & CMO_COLL_SYM_REMTERM) add(deal, p.GP_vremterm_amt, s.GP_vremterm_amt, q, f);
  if (flags & CMO_COLL_SYM_WAL_PRINC) {
    add(deal, p.GP_vwal_princ_a, s.GP_vwal_princ_a, q, f);
    add(deal, p.GP_vwal_princ_b, s.GP_vwal_princ_b, q, f);
  }
  add(deal, p.GP_vcash_reduction, s.GP_vcash_reduction, q, f);
  add(deal, p.GP_vint_reduction, s.GP_vint_reduction, q, f);
  add(deal, p.GP_vblnext_fee, s.GP_vblnext_fee, q, f);
  if (deal->uses_forb_new_def_amt) add(deal, p.GP_vforb_new_def_amt, s.GP_vforb_new_def_amt, q, f);
  if (flags & CMO_COLL_SYM_N_UNITS) add(deal, p.GP_vn_units, s.GP_vn_units, q, f);
  if (deal->has_student_loans)
    for (int32_t k = 0; k < CMO_GP_NSTL; ++k) add(deal, p.GP_vstl[k], s.GP_vstl[k], q, f);
  if (deal->pseudo.cmo_has_reverse_mortgage)
    for (int32_t k = 0; k < CMO_GP_NRML; ++k) add(deal, p.GP_vrml[k], s.GP_vrml[k], q, f);
  for (int32_t k = 0; k < CMO_GP_NLOANCB; ++k) add(deal, parent->GP_vloancb[k], sub->GP_vloancb[k], q, f);
  if (flags & CMO_COLL_SYM_DEFEASED) add(deal, p.GP_vdefeasedbal, s.GP_vdefeasedbal, q, f);
  if (flags & CMO_COLL_SYM_XRS_IO_RATE) {
    add(deal, p.GP_vxrs_io_amt, s.GP_vxrs_io_amt, q, f);
    if (flags & CMO_COLL_SYM_UNMODIFIED) add(deal, p.GP_vunmod_xrs_io_amt, s.GP_vunmod_xrs_io_amt, q, f);
  }
  add(deal, p.GP_vcoupon, s.GP_vcoupon, q, f);
  add(deal, p.GP_vdelinq, s.GP_vdelinq, q, f);
  if (s.GP_vdelinqmon) {
    // The outer array has to exist before add can be handed references to its three entries; if
    // the allocation yields null, the loop is skipped.
    if (!p.GP_vdelinqmon) p.GP_vdelinqmon = cmo_alloc_vector<double *>(deal, 3);
    for (int32_t k = 0; p.GP_vdelinqmon && k < 3; ++k) add(deal, p.GP_vdelinqmon[k], s.GP_vdelinqmon[k], q, f);
  }
  for (int32_t k = 0; k < CMO_GP_NPMT_DELINQ; ++k) add(deal, p.GP_vpmt_delinq[k], s.GP_vpmt_delinq[k], q, f);
}

// The cells after the last period that the END rate items read.
void collect_end_cells(cmop deal, group *parent, const group *sub, int32_t q, double f) {
  // The q received here is already the cell after the last period, and the caller has checked that
  // it lies inside the vectors.
  const uint32_t flags = deal->items.coll_need_flags;
  group_run &p = parent->run;
  const group_run &s = sub->run;
  add(deal, p.GP_vnetrate_amt, s.GP_vnetrate_amt, q, f);
  if (!(flags & CMO_COLL_SYM_XRS_IO_RATE)) return;
  add(deal, p.GP_vxrs_io_amt, s.GP_vxrs_io_amt, q, f);
  if (flags & CMO_COLL_SYM_UNMODIFIED) add(deal, p.GP_vunmod_xrs_io_amt, s.GP_vunmod_xrs_io_amt, q, f);
}

// The exchange factor of collateral period q: the FAST form never converts.
struct factor_source {
  bool convert;
  double at(cmop deal, const group *parent, const group *sub, int32_t q) const {
    // The factor turns the subgroup's currency into the parent's, in that order; swapping the two
    // group numbers would invert the conversion.
    return convert ? cm_group_currency_convert_frac_collatper(deal, sub->gp_no, parent->gp_no, q) : 1.0;
  }
};

// Scalars are added first, then the period vectors through cm_collect_group_1per. Everything is
// summed into, or maximised with, what the parent already holds, so the parent must be reset
// before its first subgroup, and each subgroup collected once per reset.
void collect(cmop deal, group *parent, group *sub, int32_t all, int32_t period, int32_t balances,
             factor_source fs) {
  // Period 0's factor applies to the two gp_bal amounts; the factor is replaced further down for
  // the remaining scalars.
  double f = fs.at(deal, parent, sub, 0);
  if (balances) {
    parent->gp_bal_b += sub->gp_bal_b * f;
    parent->gp_bal_a += sub->gp_bal_a * f;
    parent->gp_bal_flags |= sub->gp_bal_flags;
  }
  parent->gp_delinq_on_default_used |= sub->gp_delinq_on_default_used;
  // A period of 0 or less, or beyond vect_len + 1, keeps the period 0 factor for the running
  // balance and the accumulated losses.
  if (period >= 1 && in_run(deal, period)) f = fs.at(deal, parent, sub, period);
  parent->run.gp_mb.hd.mb_balance += sub->run.gp_mb.hd.mb_balance * f;
  // Flags and period numbers are combined by maximum and take no exchange factor. Subgroups whose
  // cash flows end in periods 120 and 300 give the parent 300.
  parent->gp_max_flag = std::max(parent->gp_max_flag, sub->gp_max_flag);
  parent->gp_last_cf_per = std::max(parent->gp_last_cf_per, sub->gp_last_cf_per);
  parent->gp_paiddown_per = std::max(parent->gp_paiddown_per, sub->gp_paiddown_per);
  parent->gp_stl_per = std::max(parent->gp_stl_per, sub->gp_stl_per);
  if (deal->items.cmo_whole_loan) {
    // The accumulators follow the balances switch, so a caller passing 0 can collect period
    // vectors without adding these sums again.
    if (balances) {
      parent->gp_loss_accum += sub->gp_loss_accum * f;
      parent->gp_hazard_loss_accum += sub->gp_hazard_loss_accum * f;
      parent->gp_bankrupt_loss_accum += sub->gp_bankrupt_loss_accum * f;
      parent->gp_fraud_loss_accum += sub->gp_fraud_loss_accum * f;
      parent->gp_liquidate_accum += sub->gp_liquidate_accum * f;
      parent->gp_default_accum += sub->gp_default_accum * f;
    }
    // The -1 asks for the shortfall totals; the dated cells follow from cm_collect_group_1per.
    if (deal->intshort_mode && !parent->gp_no_intshort_collect) collect_intshort(deal, parent, sub, -1, f);
  }
  if (all) {
    int32_t last = std::min(period, deal->vect_len + 1);
    // The subgroup's last cash-flow period replaces the requested one even when it is later. With
    // vect_len 360 and period 12, a last cash flow in 300 walks 0 to 300, while a subgroup without
    // one walks 0 to 12.
    if (sub->gp_last_cf_per > 0) last = std::min(sub->gp_last_cf_per, deal->vect_len + 1);
    for (int32_t q = 0; q <= last; ++q)
      cm_collect_group_1per(deal, parent, sub, q, q == last, fs.at(deal, parent, sub, q));
  } else if (in_run(deal, period) && !(sub->gp_last_cf_per != 0 && period > sub->gp_last_cf_per)) {
    // A single period is passed as the last one, so the END cell at period + 1 is added too.
    // Because that is also an addition, the cell must be reset before the next period is collected
    // into it.
    cm_collect_group_1per(deal, parent, sub, period, 1, fs.at(deal, parent, sub, period));
  }
}

} // namespace

// Must run before the collects of the same walk, since they add to whatever the cells hold.
void cm_resetg_default(cmop deal, group *g, int32_t all, int32_t period) {
  cm_reset_group(deal, g->gp_no, all, period);
}

// Passes balances as 1, so the opening balances and loss accumulators are included.
void cm_collect_from_subgroup(cmop deal, group *parent, group *sub, int32_t all, int32_t period) {
  cm_collect_from_subgroup_option(deal, parent, sub, all, period, 1);
}

// The choice is made once per parent and subgroup pair, so groups sharing a currency record avoid
// an exchange-rate lookup for each period.
void cm_collect_from_subgroup_option(cmop deal, group *parent, group *sub, int32_t all,
                                     int32_t period, int32_t balances) {
  if (parent->run.gp_currency == sub->run.gp_currency)
    cm_collect_from_subgroup_FAST(deal, parent, sub, all, period, balances);
  else
    cm_collect_from_subgroup_FULL(deal, parent, sub, all, period, balances);
}

// Looks the factor up without comparing the currencies first.
void cm_collect_from_subgroup_FULL(cmop deal, group *parent, group *sub, int32_t all,
                                   int32_t period, int32_t balances) {
  collect(deal, parent, sub, all, period, balances, factor_source{true});
}

// A direct caller must know that both groups share a currency, because amounts are added at factor
// 1 without a check.
void cm_collect_from_subgroup_FAST(cmop deal, group *parent, group *sub, int32_t all,
                                   int32_t period, int32_t balances) {
  collect(deal, parent, sub, all, period, balances, factor_source{false});
}

// The caller supplies a q inside the vectors and a matching factor. Bands, dated shortfalls and
// previous losses are collected just for whole-loan deals, while the group vectors and the memory
// block are collected for every deal.
void cm_collect_group_1per(cmop deal, group *parent, group *sub, int32_t q, int32_t last, double f) {
  collect_group_vectors(deal, parent, sub, q, f);
  if (deal->items.cmo_whole_loan) {
    collect_bands(deal, parent, sub, q, f);
    if (cm_intshort_period(deal, q)) collect_intshort(deal, parent, sub, q, f);
    collect_prev_loss(deal, parent, sub, q, f);
  }
  collect_mb(deal, parent, sub, q, f);
  parent->gp_ppen_status = std::max(parent->gp_ppen_status, sub->gp_ppen_status);
  // The bound guards the very end of the vectors, where there is no cell after q to add.
  if (last && q + 1 < cells(deal)) collect_end_cells(deal, parent, sub, q + 1, f);
}

void cm_collect_group_1per_FULL(cmop deal, group *parent, group *sub, int32_t q, int32_t last) {
  cm_collect_group_1per(deal, parent, sub, q, last, factor_source{true}.at(deal, parent, sub, q));
}

void cm_collect_group_1per_FAST(cmop deal, group *parent, group *sub, int32_t q, int32_t last) {
  cm_collect_group_1per(deal, parent, sub, q, last, 1.0);
}

// Adds the totals on each call and the dated cell just when the period lies inside the run. As
// with the full collect, calling it twice without a reset doubles the figures.
void cm_collectg_collat_intshort(cmop deal, group *parent, group *sub, int32_t period) {
  const bool same = parent->run.gp_currency == sub->run.gp_currency;
  const double f = factor_source{!same}.at(deal, parent, sub, period);
  collect_intshort(deal, parent, sub, -1, f);
  if (in_run(deal, period)) collect_intshort(deal, parent, sub, period, f);
}
