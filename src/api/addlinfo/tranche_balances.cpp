// The tranche balance requests (see api/addlinfo/tranche_balances.h).
#include "api/addlinfo/tranche_balances.h"

#include <cmath>

#include "api/addlinfo/addl_info.h"
#include "api/addlinfo/addl_info_results.h"
#include "api/addlinfo/tranche_input.h"
#include "clock/tranche_balances.h"
#include "deal/items/expenses.h"
#include "deal/items/record_vectors.h"
#include "deal/items/tranche_notional_types.h"
#include "payment/rules/nsint_totals.h"

namespace {

constexpr double kFactorBasisMin = 5e-5;  // a smaller factor basis leaves the balance fields
constexpr double kPrincipalShareMin = 1e-5; // a link at or below carries no principal
constexpr int32_t kAsofBase = 2;          // OCMO_ASOF_BASE_CDU
constexpr int32_t kAsofLatest = 4;        // OCMO_ASOF_LATEST_CDU
constexpr int32_t kAsofPeriod = 16;       // OCMO_ASOF_PERIOD: the running value, as 0

const char kInpvalFmt[] = "Invalid inpval_int value passed - %d";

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
  info->retval_dbl = asof == kAsofBase || asof == kAsofLatest ? e.exp_unpaid_amt_given : e.exp_unpaid;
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

} // namespace

int cm_addlinfo_tranche_balances(OCMO *, cmop deal, OCMO_ADDL_INFO *info, int32_t type,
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
  default:
    return cm_addlinfo_fail(deal, info, "OCMOADDLINFO type %d is not supported yet", type);
  }
}
