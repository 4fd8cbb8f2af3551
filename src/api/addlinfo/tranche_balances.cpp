// The tranche balance requests (see api/addlinfo/tranche_balances.h).
#include "api/addlinfo/tranche_balances.h"

#include <cmath>

#include "api/addlinfo/addl_info.h"
#include "api/addlinfo/addl_info_results.h"
#include "api/addlinfo/tranche_input.h"
#include "clock/origbal_schedule.h"
#include "clock/tranche_balances.h"
#include "deal/items/expenses.h"
#include "deal/items/record_vectors.h"
#include "deal/items/tranche_notional_types.h"
#include "payment/interest/tranche_py_basis.h"
#include "payment/rules/nsint_totals.h"

namespace {

constexpr double kFactorBasisMin = 5e-5;  // a smaller factor basis leaves the balance fields
constexpr double kPrincipalShareMin = 1e-5; // a link at or below carries no principal
constexpr int32_t kAsofBase = 2;          // OCMO_ASOF_BASE_CDU
constexpr int32_t kAsofLatest = 4;        // OCMO_ASOF_LATEST_CDU
constexpr int32_t kAsofPeriod = 16;       // OCMO_ASOF_PERIOD: the running value, as 0

const char kInpvalFmt[] = "Invalid inpval_int value passed - %d";
constexpr int32_t kStatisticsComputed = 5; // ocmo_run_stage once ocmo_stats has run

// What the handle-reading requests work from.
struct request_args {
  OCMO *ocmop;
  cmop deal;
  OCMO_ADDL_INFO *info;
  trp t;
};

// Whether the block's balances come from its factor basis: a basis of 5e-5 or more, or one
// that is not a number (the test is written so that NaN passes).
bool factor_based(const block &b) { return !(b.blk_factor_basis < kFactorBasisMin); }

// The block's balance now (`current`) or at issue: its balance field, or its factor basis times
// its current factor or its factor as the deal file states it.
double block_balance(const block &b, bool current) {
  if (factor_based(b)) return b.blk_factor_basis * (current ? b.blk_factor : b.blk_cdi_factor);
  return current ? b.blk_curbal : b.blk_origbal;
}

// Codes 16 and 17: over the links, the block's balance times the principal share; a wholly
// notional tranche and one whose links carry no principal have none, and the notional blocks
// of a tranche of principal and notional blocks are left out (those of a tranche of type 0 are
// counted).
int principal_balance(cmop deal, OCMO_ADDL_INFO *info, trp t, bool current) {
  double sum = 0.0;
  if (t->t_notional_type != CMO_TR_NOTIONAL_WHOLE && !t->t_no_principal) {
    for (trblk *l = t->t_blocks; l; l = l->next) {
      const blkp b = cmo_link_blockp(deal, l);
      if (!b) return 1;
      if (b->blk_notional && t->t_notional_type == CMO_TR_NOTIONAL_PART) continue;
      sum += block_balance(*b, current) * l->prin_share;
    }
  }
  info->retval_dbl = sum;
  return 0;
}

// Codes 18 and 19: over the links of notional blocks and of links without a principal share,
// the block's whole balance; a tranche without notional blocks whose links carry principal has
// none.
int notional_balance(cmop deal, OCMO_ADDL_INFO *info, trp t, bool current) {
  double sum = 0.0;
  if (t->t_notional_type != CMO_TR_NOTIONAL_NONE || t->t_no_principal) {
    for (trblk *l = t->t_blocks; l; l = l->next) {
      const blkp b = cmo_link_blockp(deal, l);
      if (!b) return 1;
      if (b->blk_notional || l->prin_share < kPrincipalShareMin) sum += block_balance(*b, current);
    }
  }
  info->retval_dbl = sum;
  return 0;
}

// The block's accumulated shortfalls by as-of: the running ones, or those the latest update
// left. The base update's are known only while it is the latest update; NULL after the seam.
const double *shortfalls_asof(cmop deal, OCMO_ADDL_INFO *info, const block &b, int32_t asof) {
  if (asof == kAsofLatest) return b.blk_latest_shortfall;
  if (asof != kAsofBase) return b.blk_accum_shortfall;
  if (deal->clock.base_cdu_date != deal->clock.latest_cdu_date) {
    cm_addlinfo_not_supported(deal, info, "Accumulated shortfalls",
                              "of a base update before the latest update");
    return nullptr;
  }
  return b.blk_latest_shortfall;
}

// An expense pseudo tranche's unpaid interest: running, or as the latest update gave it (which
// is the base update's while the base update is the latest).
int expense_unpaid(cmop deal, OCMO_ADDL_INFO *info, const cmo_expense &e, int32_t asof) {
  if (asof == kAsofBase && deal->clock.has_cdu_files &&
      deal->clock.base_cdu_date != deal->clock.latest_cdu_date)
    return cm_addlinfo_not_supported(deal, info, "Unpaid expense interest",
                                     "of a base update before the latest update");
  const bool given = asof == kAsofBase || asof == kAsofLatest;
  info->retval_dbl = given ? e.exp_unpaid_amt_given : e.exp_unpaid;
  return 0;
}

// Codes 59, 97 and 134: the principal loss (weighted by principal shares), the interest
// shortfall or the coupon-cap shortfall (by interest shares) of the blocks, by as-of. A deal
// without update files has no base update: 0 as of it.
int accumulated_shortfall(cmop deal, OCMO_ADDL_INFO *info, int32_t type, trp t) {
  const int32_t asof = info->inpval_int;
  if (asof != 0 && asof != kAsofBase && asof != kAsofLatest && asof != kAsofPeriod)
    return cm_addlinfo_fail(deal, info, kInpvalFmt, asof);
  info->retval_dbl = 0.0;
  if (type == OCMOADDLINFO_TR_ACCUM_INTSHORT && t->t_kind == CMO_TK_EXPENSE && t->t_expp)
    return expense_unpaid(deal, info, *t->t_expp, asof);
  if (asof == kAsofBase && !deal->clock.has_cdu_files) return 0;
  const int32_t kind = type == OCMOADDLINFO_TR_ACCUM_PRINC_LOSS ? CMO_SHORTFALL_PRINCIPAL_LOSS
                       : type == OCMOADDLINFO_TR_ACCUM_INTSHORT ? CMO_SHORTFALL_INTEREST
                                                                : CMO_SHORTFALL_COUPONCAP;
  double sum = 0.0;
  for (trblk *l = t->t_blocks; l; l = l->next) {
    const blkp b = cmo_link_blockp(deal, l);
    if (!b) return 1;
    const double *amounts = shortfalls_asof(deal, info, *b, asof);
    if (!amounts) return 1;
    const double share = kind == CMO_SHORTFALL_PRINCIPAL_LOSS ? l->prin_share : l->int_share;
    sum += share * amounts[kind];
  }
  info->retval_dbl = sum;
  return 0;
}

// Codes 106 and 118: over the links, unweighted, the block's total accumulated non-supported
// interest shortfall or its NSINT_SSRA entry.
int nonsupported_interest(cmop deal, OCMO_ADDL_INFO *info, int32_t type, trp t) {
  double sum = 0.0;
  for (trblk *l = t->t_blocks; l; l = l->next) {
    const blkp b = cmo_link_blockp(deal, l);
    if (!b) return 1;
    sum += type == OCMOADDLINFO_TR_ACCUM_NSINT_SHORT
               ? cm_blk_nsints_accum_total(deal, b->blk_accum_shortfall)
               : b->blk_accum_shortfall[CMO_SHORTFALL_NSINT_SSRA];
  }
  info->retval_dbl = sum;
  return 0;
}

// Code 166: the original balance; as of the date asked only for a tranche with ORIGBAL_REDUCED_TO
// schedules in a run that makes update files.
int origbal_asof(cmop deal, OCMO_ADDL_INFO *info, trp t) {
  const int32_t date = t->t_pbbr_kind != 0 && info->inpval_date > 0 && deal->run.makecdu_mode
                           ? info->inpval_date
                           : 0;
  info->retval_dbl = cm_get_tr_orig_bal(deal, t, 1, date, deal->clock.cur_cdu_date, nullptr);
  return 0;
}

// A price/yield basis of a formula that names a tranche (TRANCHE_BAL) or a group (GROUP_BAL).
constexpr int8_t kPySourceGroup = 3;
constexpr int8_t kPySourceTranche = 4;
constexpr double kOrigPyBalMin = 1e-8;

// The handle's entry of a tranche in a per-tranche array; 0 when the handle holds none.
double published(const OCMO &h, double *const OCMO::*column, int32_t no) {
  const double *v = h.*column;
  return v && no >= 0 && no <= h.ocmo_max_trancheno ? v[no] : 0.0;
}

// The tranche's balances saved at the latest update: balance, notional balance, price/yield
// basis balance. A tranche whose history holds no entry for it reads the zeros an unsaved
// entry holds.
struct latest_entry {
  double bal = 0.0, notional = 0.0, py = 0.0;
};

latest_entry latest_saved(cmop deal, const tranche &t) {
  const int32_t e = cm_addlinfo_history_entry(deal->clock, deal->clock.latest_cdu_date);
  if (e < 0 || e >= t.t_nhist_entries || !t.t_hist_bals) return {};
  const double *v = t.t_hist_bals + 3 * e;
  return {v[0], v[1], v[2]};
}

// The current amount of a formula basis: the current face of the tranche it names, or the
// basis amount; the group a GROUP_BAL basis names has no balance in the handle yet.
bool formula_basis_now(const request_args &a, double *out) {
  const tranche &t = *a.t;
  if (t.t_py_basis_source == kPySourceGroup) {
    cm_addlinfo_not_supported(a.deal, a.info, "Price/yield basis",
                              "GROUP_BAL of a group's balance");
    return false;
  }
  *out = t.t_py_basis_source == kPySourceTranche
             ? published(*a.ocmop, &OCMO::ocmo_tr_cur_bal, t.t_py_basis_ref)
             : t.t_py_basis;
  return true;
}

// Code 187, one of the tranche's balances as of the latest update: 1 its balance, 2 its
// price/yield basis balance, 3 its original balance, 4 its original price/yield basis.
int latest_update_balance(const request_args &a) {
  cmop deal = a.deal;
  const tranche &t = *a.t;
  const int32_t which = a.info->inpval_int;
  const latest_entry r = latest_saved(deal, t);
  const bool formula = t.t_py_formula != nullptr;
  const bool notional_basis = t.t_py_basis_kind == CMO_PY_BASIS_NOTIONAL_BAL;
  const int32_t latest = deal->clock.latest_cdu_date;
  double v = 0.0;
  switch (which) {
  case 1: v = r.bal; break;
  case 2: v = formula ? r.py : notional_basis ? r.notional : r.bal; break;
  case 3: v = cm_get_tr_orig_bal(deal, a.t, 0, latest, latest, nullptr); break;
  case 4:
    if (formula) {
      if (!formula_basis_now(a, &v)) return 1;
    } else if (notional_basis) {
      // The blocks' original notional amounts are not kept.
      return cm_addlinfo_not_supported(deal, a.info, "Request OCMOADDLINFO_TR_LATEST_CDU_BAL",
                                       "4 of a NOTIONAL_BAL basis");
    } else {
      v = cm_get_tr_orig_bal(deal, a.t, 0, latest, latest, nullptr);
    }
    break;
  default: return cm_addlinfo_fail(deal, a.info, "bad inpval_int %d", which);
  }
  // A symbol-variable tranche has no blocks: the handle's faces stand for it.
  if (t.t_kind == CMO_TK_SYMVAR && which != 3)
    v = published(*a.ocmop, which == 4 ? &OCMO::ocmo_tr_cur_bal : &OCMO::ocmo_tr_orig_face,
                  t.t_trno);
  if (t.t_pbbr_kind != 0 && cm_tr_reduced_to_zero_start(deal, a.t)) v = 0.0;
  a.info->retval_dbl = v;
  return 0;
}

// The original basis of code 123 for a NOTIONAL_BAL basis: the statistics' notional vector
// once they ran for this tranche, else the tranche's original notional balance.
bool original_notional_basis(const request_args &a, double *out) {
  const OCMO &h = *a.ocmop;
  if (h.ocmo_run_stage >= kStatisticsComputed && h.ocmot_trancheno == a.t->t_trno &&
      h.ocmot_vnotional_bal) {
    // Whether the deal forces a price/yield period is not kept.
    cm_addlinfo_not_supported(a.deal, a.info, "Price/yield basis",
                              "NOTIONAL_BAL from the statistics' notional vector");
    return false;
  }
  *out = published(h, &OCMO::ocmo_tr_orig_notional, a.t->t_trno);
  return true;
}

// Code 123: the price/yield basis balance, original (0) or current (1); CAB_BASIS wins.
int py_basis_balance(const request_args &a) {
  const tranche &t = *a.t;
  const OCMO &h = *a.ocmop;
  const int32_t which = a.info->inpval_int;
  double v = 0.0;
  if (t.t_cab_basis > 0.0) {
    v = t.t_cab_basis;
  } else if (which == 0) {
    if (t.t_py_basis_kind == CMO_PY_BASIS_NOTIONAL_BAL) {
      if (!original_notional_basis(a, &v)) return 1;
    } else if (t.t_py_basis_kind == CMO_PY_BASIS_FORMULA && t.t_orig_py_bal >= kOrigPyBalMin) {
      v = t.t_orig_py_bal;
    } else if (t.t_py_basis_kind == CMO_PY_BASIS_FORMULA) {
      return cm_addlinfo_not_supported(a.deal, a.info, "Price/yield basis",
                                       "of the second original basis");
    } else {
      v = published(h, &OCMO::ocmo_tr_orig_face, t.t_trno);
    }
  } else if (which == 1) {
    if (t.t_py_basis_kind == CMO_PY_BASIS_NOTIONAL_BAL)
      return cm_addlinfo_not_supported(a.deal, a.info, "Price/yield basis",
                                       "NOTIONAL_BAL of the current notional balance");
    if (t.t_py_basis_kind == CMO_PY_BASIS_FORMULA) {
      if (!formula_basis_now(a, &v)) return 1;
    } else {
      v = published(h, &OCMO::ocmo_tr_cur_bal, t.t_trno);
    }
  } else {
    return cm_addlinfo_fail(a.deal, a.info, kInpvalFmt, which);
  }
  a.info->retval_dbl = v;
  return 0;
}

} // namespace

int cm_addlinfo_tranche_balances(OCMO *ocmop, cmop deal, OCMO_ADDL_INFO *info, int32_t type,
                                 int32_t no) {
  const trp t = cm_addlinfo_tranche(deal, info, no);
  if (!t) return 1;
  switch (type) {
  case OCMOADDLINFO_TR_CURBAL: return principal_balance(deal, info, t, true);
  case OCMOADDLINFO_TR_ORIGBAL: return principal_balance(deal, info, t, false);
  case OCMOADDLINFO_TR_NOTIONAL_CURBAL: return notional_balance(deal, info, t, true);
  case OCMOADDLINFO_TR_NOTIONAL_ORIGBAL: return notional_balance(deal, info, t, false);
  case OCMOADDLINFO_TR_ACCUM_PRINC_LOSS:
  case OCMOADDLINFO_TR_ACCUM_INTSHORT:
  case OCMOADDLINFO_TR_ACCUM_COUPONCAP_SHORT: return accumulated_shortfall(deal, info, type, t);
  case OCMOADDLINFO_TR_ACCUM_NSINT_SHORT:
  case OCMOADDLINFO_TR_ACCUM_NSINT_SSRA: return nonsupported_interest(deal, info, type, t);
  case OCMOADDLINFO_TR_ORIGBAL_ASOF: return origbal_asof(deal, info, t);
  case OCMOADDLINFO_TR_LATEST_CDU_BAL: return latest_update_balance({ocmop, deal, info, t});
  case OCMOADDLINFO_TR_PY_BASIS_BAL: return py_basis_balance({ocmop, deal, info, t});
  default:
    return cm_addlinfo_fail(deal, info, "OCMOADDLINFO type %d is not supported yet", type);
  }
}
