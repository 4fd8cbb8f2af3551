// The pool and loan requests of the additional-info service (family CM_ADDLINFO_POOL_REQUESTS).
#include "api/addlinfo/pool_requests.h"

#include <algorithm>

#include "api/addlinfo/addl_info_results.h"
#include "api/addlinfo/pool_changes.h"
#include "api/addlinfo/pool_input.h"
#include "collateral/groups/pool_periods.h"
#include "deal/items/pool_child_deal.h"
#include "deal/items/pool_side_records.h"
#include "deal/items/definevar.h"
#include "deal/items/reverse_mortgage.h"
#include "deal/items/symvar_table.h"
#include "deal/threads/thread_access.h"
#include "parser/lexer/keywords.h"
#include "parser/features/loan_dates.h"
#include "parser/features/prefunding.h"
#include "util/deal_daycount.h"

namespace {

constexpr int32_t kVectorDaycount = 7; // VECTOR: a method per period
constexpr int32_t kNamedDaycounts = 8; // the codes blk_daycount_list names
constexpr uint8_t kPrefunded = 4;      // the prefunding mark of PREFUND and XPREFUND
// Codes of cmo_category_list and cmo_assetkey_list.
constexpr uint8_t kCategoryAgencyCredit = 8;
constexpr int32_t kAssetWholeLoan = 0;
constexpr int32_t kAssetHomeEquity = 3;

// The day-count method a servicing record gives for the period.
int32_t daycount_at(const cmpiserv *s, int32_t period) {
  const daycount *dc = s ? s->cmpiserv_daycount.get() : nullptr;
  if (!dc) return 0;
  if (dc->method != kVectorDaycount) return dc->method;
  if (period < 0 || dc->vector.empty()) return 0;
  const auto at = static_cast<size_t>(std::min(period, dc->last));
  return at < dc->vector.size() ? dc->vector[at] : dc->vector.back();
}

int loan_daycount(cmop deal, OCMO_ADDL_INFO *info, pool *pip, int32_t no) {
  const int32_t date = info->inpval_date;
  if (date == 0 && no == 0)
    return cm_addlinfo_fail(deal, info,
                            " LOAN_DAYCOUNT requires ocmo_addl_infop->inpval_date or "
                            "period(last parameter) != %d)",
                            no);
  int32_t code = pip->pi_daycount;
  if (code == kVectorDaycount) {
    int32_t period = no;
    if (date != 0)
      period =
          std::max(0, cm_loan_date_convert(deal, pip, 0, date, 1, 1, 1, CMO_LOAN_DATE_RUN_TIME));
    const cmpiserv *s = pip->pi_cmpiservp;
    code = daycount_at(s, period);
    if (cm_pi_conventions_by_stage(pip))
      if (const cmpiserv *stage = cmo_current_pi_stage_cmpiservp(deal, pip, period))
        code = daycount_at(stage, period);
  }
  info->retval_int = code;
  if (code >= 0 && code < kNamedDaycounts) cm_addlinfo_text(deal, info, blk_daycount_list[code]);
  return 0;
}

int reverse_mortgage(cmop deal, OCMO_ADDL_INFO *info, pool *pip, int32_t no) {
  info->retval_ptr2 = nullptr;
  const cmpiserv *s = pip->pi_cmpiservp;
  if (pirml *r = s ? s->cmpiserv_pirmlp : nullptr) {
    info->retval_ptr2 = r;
    if (no == OCMOADDLINFO_INPVAL_REVERSE_MORTGAGE_EXT && r->pirml_initp)
      info->retval_ptr2 = r->pirml_initp;
    return 0;
  }
  if (no == 0) return 0;
  if (!cm_addlinfo_feature_piserv(deal, pip)) return 0;
  info->retval_ptr2 = cm_malloc_pirmlp(deal, pip, no == OCMOADDLINFO_INPVAL_REVERSE_MORTGAGE_EXT);
  return 0;
}

// Codes 36 to 38: the partial-period fractions need the loan's accrual up to the date.
int fraction_to_date(cmop deal, OCMO_ADDL_INFO *info, int32_t type) {
  if (info->inpval_date == 0) return cm_addlinfo_fail(deal, info, CM_ADDLINFO_MSG_NEEDS_DATE, type);
  return cm_addlinfo_not_supported(deal, info, "Partial-period fractions of a loan",
                                   "cm_calc_gross_serv_fracpers");
}

// Code 70: the kind of a loan-value variable (1 STATIC LOANVAL, 2 COLLAT LOANVAL, 0 any other)
// and, with a pool, its value for the pool. The number is checked before the pool.
int symvar_value(OCMO *ocmop, cmop deal, OCMO_ADDL_INFO *info, int32_t no) {
  info->retval_int = 0;
  info->retval_dbl = OCMOADDLINFO_RETVAL_DBL_NA;
  if (no < 0 || no >= deal->symtab.n_symvars)
    return cm_addlinfo_fail(deal, info, "Invalid symvar num passed - %d", no);
  const symvar *sv = cm_symvar_entry(deal, no);
  const definevar *dv = sv ? sv->sv_definevar : nullptr;
  pool *pip = nullptr;
  if (info->inpval_pip) {
    int result = 0;
    pip = cm_addlinfo_request_pool(ocmop, deal, info, OCMOADDLINFO_PI_SYMVAR_VALUE, no, result);
    if (!pip) return result;
  }
  if (!dv) return 0;
  if (dv->subkind == CMO_STATIC_LOANVAL) {
    info->retval_int = 1;
    if (pip)
      return cm_addlinfo_not_supported(deal, info, "Loan values of STATIC LOANVAL variables",
                                       "cm_get_static_loanval_definevar");
  } else if (dv->kind == CMO_DEFVAR_COLLAT && dv->subkind == CMO_COLLAT_LOANVAL) {
    info->retval_int = 2;
    if (pip)
      return cm_addlinfo_not_supported(deal, info, "Loan values of COLLAT LOANVAL variables",
                                       "cm_access_pip_collat_loanval_definevar");
  }
  return 0;
}

// Code 132 serves whole-loan and home-equity deals, agency credit deals and deals without a
// country, for loans rather than structured collateral.
int product_type(cmop deal, OCMO_ADDL_INFO *info, pool *pip) {
  const std::vector<int32_t> &assets = deal->hdr.asset_types;
  const int32_t asset = assets.empty() ? -1 : assets.front();
  const uint8_t category = deal->run.deal_category;
  const bool served_deal =
      deal->cmo_country_code[0] == '\0' || category == kCategoryAgencyCredit ||
      (category == CMO_CATEGORY_WL && (asset == kAssetWholeLoan || asset == kAssetHomeEquity));
  if (cm_pi_parsed_child(pip))
    return cm_addlinfo_fail_text(deal, info, "not supported for structured collateral");
  if (!served_deal)
    return cm_addlinfo_fail_text(deal, info, "only WL and HE and AGENCY_CREDIT deals supported");
  return cm_addlinfo_not_supported(deal, info, "Loan product types", "cm_calc_loan_product_type");
}

// Code 152 is refused while the top deal is still being opened (inside a parsing callback).
bool opening(cmop deal) {
  const OCMO *top = cm_thread_get_matriarch_cmop(deal)->ocmop;
  return !top || top->ocmo_run_stage < 1;
}

// Code 152: flag 0 asks how the loan takes override-asset cash flows, which needs the override-
// asset marks of the top deal and the permission of structured collateral, not held yet; any
// other flag answers 0.
int ovrd_asset_cf_info(cmop deal, OCMO_ADDL_INFO *info, int32_t no) {
  info->retval_int = 0;
  if (no != 0) return 0;
  return cm_addlinfo_not_supported(deal, info, "Override-asset cash-flow information",
                                   "cm_get_pi_ovrd_asset_cf_info");
}

} // namespace

pistl *cm_get_studentloan_info(cmop deal, pool *pip, int32_t make) {
  const cmpiserv *s = pip->pi_cmpiservp;
  if (s && s->cmpiserv_pistlp) return s->cmpiserv_pistlp;
  if (!make || !cm_addlinfo_feature_piserv(deal, pip)) return nullptr;
  return cm_malloc_pistlp(deal, pip);
}

int cm_addlinfo_pool_requests(OCMO *ocmop, cmop deal, OCMO_ADDL_INFO *info, int32_t type,
                              int32_t no) {
  // The requests that check their inputs before the pool, or take none.
  switch (type) {
  case OCMOADDLINFO_PI_SYMVAR_VALUE: return symvar_value(ocmop, deal, info, no);
  case OCMOADDLINFO_PI_STDVAR_VECT: return cm_addlinfo_pi_stdvar_vect(ocmop, deal, info, no);
  case OCMOADDLINFO_OVRD_ASSET_CF_INFO:
    if (opening(deal))
      return cm_addlinfo_fail_text(deal, info,
                                   "OCMOADDLINFO_OVRD_ASSET_CF_INFO could not be called within "
                                   "parsing callback function");
    break;
  default: break;
  }
  int result = 0;
  pool *pip = cm_addlinfo_request_pool(ocmop, deal, info, type, no, result);
  if (!pip) return result;
  switch (type) {
  case OCMOADDLINFO_LOAN_DAYCOUNT: return loan_daycount(deal, info, pip, no);
  case OCMOADDLINFO_LOAN_GROSSINT_FRACPER:
  case OCMOADDLINFO_LOAN_SERVFEE_FRACPER:
  case OCMOADDLINFO_LOAN_ADDL_SERVFEE_FRACPER: return fraction_to_date(deal, info, type);
  case OCMOADDLINFO_GET_PIARR_INFO:
    info->retval_ptr2 = pip->pi_cmpiservp ? pip->pi_cmpiservp->cmpiserv_arrearagep : nullptr;
    return 0;
  case OCMOADDLINFO_SET_PIARR_INFO: return cm_addlinfo_set_piarr_info(deal, info, pip);
  case OCMOADDLINFO_STUDENTLOAN_INFO:
    info->retval_ptr2 = cm_get_studentloan_info(deal, pip, no);
    return 0;
  case OCMOADDLINFO_ADJUST_PI_FOR_PREFUND:
    if (pip->pi_gtpm_kind == kPrefunded) cm_adjust_pi_for_prefund(deal, pip, no);
    return 0;
  case OCMOADDLINFO_ASSET_PIK_INFO:
    return cm_addlinfo_not_supported(deal, info, "Pay-in-kind information of an asset",
                                     "cm_get_pip_asset_pik_info");
  case OCMOADDLINFO_POOL_PER_TO_COLL_PER:
    info->retval_int = cm_pool_per_to_coll_per(deal, pip, no, nullptr, 0);
    return 0;
  case OCMOADDLINFO_LOAN_PRODUCT_TYPE: return product_type(deal, info, pip);
  case OCMOADDLINFO_PI_PLACEHOLDER: info->retval_int = 0; return 0;
  case OCMOADDLINFO_OVRD_ASSET_CF_INFO: return ovrd_asset_cf_info(deal, info, no);
  case OCMOADDLINFO_SPLIT_PI: return cm_addlinfo_split_pi(deal, info, pip, no);
  default: return reverse_mortgage(deal, info, pip, no);
  }
}
