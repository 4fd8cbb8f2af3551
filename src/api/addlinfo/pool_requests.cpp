// The pool and loan requests of the additional-info service (family CM_ADDLINFO_POOL_REQUESTS).
#include "api/addlinfo/pool_requests.h"

#include <algorithm>

#include "api/addlinfo/addl_info_results.h"
#include "api/addlinfo/pool_input.h"
#include "collateral/groups/pool_periods.h"
#include "deal/items/pool_side_records.h"
#include "deal/items/reverse_mortgage.h"
#include "parser/features/loan_dates.h"
#include "parser/features/prefunding.h"
#include "util/deal_daycount.h"

namespace {

constexpr int32_t kVectorDaycount = 7; // VECTOR: a method per period
constexpr int32_t kNamedDaycounts = 8; // the codes blk_daycount_list names
constexpr uint8_t kPrefunded = 4;      // the prefunding mark of PREFUND and XPREFUND

// The servicing record made for a loan feature: made when missing, marked as needing the loan
// callback.
cmpiserv *feature_piserv(cmop deal, pool *pip) {
  cmpiserv *s = cm_get_piserv(deal, pip);
  if (s) s->cmpiserv_flags |= CMO_SERV_INFO;
  return s;
}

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
  if (!feature_piserv(deal, pip)) return 0;
  info->retval_ptr2 = cm_malloc_pirmlp(deal, pip, no == OCMOADDLINFO_INPVAL_REVERSE_MORTGAGE_EXT);
  return 0;
}

const char *request_name(int32_t type) {
  switch (type) {
  case OCMOADDLINFO_LOAN_GROSSINT_FRACPER: return "OCMOADDLINFO_LOAN_GROSSINT_FRACPER";
  case OCMOADDLINFO_LOAN_SERVFEE_FRACPER: return "OCMOADDLINFO_LOAN_SERVFEE_FRACPER";
  case OCMOADDLINFO_LOAN_ADDL_SERVFEE_FRACPER: return "OCMOADDLINFO_LOAN_ADDL_SERVFEE_FRACPER";
  case OCMOADDLINFO_SET_PIARR_INFO: return "OCMOADDLINFO_SET_PIARR_INFO";
  case OCMOADDLINFO_PI_SYMVAR_VALUE: return "OCMOADDLINFO_PI_SYMVAR_VALUE";
  case OCMOADDLINFO_ASSET_PIK_INFO: return "OCMOADDLINFO_ASSET_PIK_INFO";
  case OCMOADDLINFO_LOAN_PRODUCT_TYPE: return "OCMOADDLINFO_LOAN_PRODUCT_TYPE";
  case OCMOADDLINFO_OVRD_ASSET_CF_INFO: return "OCMOADDLINFO_OVRD_ASSET_CF_INFO";
  case OCMOADDLINFO_SPLIT_PI: return "OCMOADDLINFO_SPLIT_PI";
  default: return "OCMOADDLINFO_PI_STDVAR_VECT";
  }
}

} // namespace

pistl *cm_get_studentloan_info(cmop deal, pool *pip, int32_t make) {
  const cmpiserv *s = pip->pi_cmpiservp;
  if (s && s->cmpiserv_pistlp) return s->cmpiserv_pistlp;
  if (!make || !feature_piserv(deal, pip)) return nullptr;
  return cm_malloc_pistlp(deal, pip);
}

int cm_addlinfo_pool_requests(OCMO *ocmop, cmop deal, OCMO_ADDL_INFO *info, int32_t type,
                              int32_t no) {
  switch (type) {
  case OCMOADDLINFO_LOAN_DAYCOUNT:
  case OCMOADDLINFO_GET_PIARR_INFO:
  case OCMOADDLINFO_STUDENTLOAN_INFO:
  case OCMOADDLINFO_ADJUST_PI_FOR_PREFUND:
  case OCMOADDLINFO_POOL_PER_TO_COLL_PER:
  case OCMOADDLINFO_PI_PLACEHOLDER:
  case OCMOADDLINFO_REVERSE_MORTGAGE_INFO: break;
  default: return cm_addlinfo_not_supported(deal, info, "Request", request_name(type));
  }
  int result = 0;
  pool *pip = cm_addlinfo_request_pool(ocmop, deal, info, type, no, result);
  if (!pip) return result;
  switch (type) {
  case OCMOADDLINFO_LOAN_DAYCOUNT: return loan_daycount(deal, info, pip, no);
  case OCMOADDLINFO_GET_PIARR_INFO:
    info->retval_ptr2 = pip->pi_cmpiservp ? pip->pi_cmpiservp->cmpiserv_arrearagep : nullptr;
    return 0;
  case OCMOADDLINFO_STUDENTLOAN_INFO:
    info->retval_ptr2 = cm_get_studentloan_info(deal, pip, no);
    return 0;
  case OCMOADDLINFO_ADJUST_PI_FOR_PREFUND:
    if (pip->pi_gtpm_kind == kPrefunded) cm_adjust_pi_for_prefund(deal, pip, no);
    return 0;
  case OCMOADDLINFO_POOL_PER_TO_COLL_PER:
    info->retval_int = cm_pool_per_to_coll_per(deal, pip, no, nullptr, 0);
    return 0;
  case OCMOADDLINFO_PI_PLACEHOLDER: info->retval_int = 0; return 0;
  default: return reverse_mortgage(deal, info, pip, no);
  }
}
