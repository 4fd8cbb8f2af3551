// OCMOADDLINFO_GET_PI_INFO: one attribute of one pool or loan, chosen by addl_info_no. Each
// attribute reads the pool record and its side records; those whose data the engine does not
// hold yet (currencies, identifiers, child-deal facts, student loans, whole-business copies,
// up-front fees) raise a "not supported yet" error naming the attribute.
#include "api/addlinfo/pool_attributes.h"

#include <algorithm>
#include <iterator>

#include "api/addlinfo/addl_info.h"
#include "api/addlinfo/addl_info_results.h"
#include "api/addlinfo/pool_input.h"
#include "api/ocmo_dates.h"
#include "collateral/groups/pool_accrued_interest.h"
#include "deal/errors/not_supported.h"
#include "deal/items/amort_info.h"
#include "deal/items/loanstat_buckets.h"
#include "deal/items/pool_child_deal.h"
#include "deal/runstate/collat_run_fields.h"
#include "parser/collateral/pool_cash_services.h"
#include "parser/features/daycount_rates.h"

const char OCMO_MSG_ACCRUEDINT_OUTSIDE_POOL_CF[] =
    "OCMOADDLINFO_GET_PI_INFO,GET_PI_ACCRUEDINT can only be called within a pool_cf callback "
    "function used by ocmo_get_collat_cf()";

namespace {

constexpr const char *kRequest = "OCMOADDLINFO_GET_PI_INFO";
constexpr int32_t kDealModeMega = 4; // the deal mode in which pools report their mega kind

struct attribute_call {
  OCMO *ocmop;
  cmop deal;
  OCMO_ADDL_INFO *info;
  pool *pip;
  const cmpiserv *serv; // the pool's servicing record, or NULL
};

int not_supported(const attribute_call &c, const char *attribute) {
  return cm_addlinfo_not_supported(c.deal, c.info, kRequest, attribute);
}

// A copy of a formula's text in the deal's text buffer, when there is a formula.
void copy_formula(const attribute_call &c, exprp formula) {
  if (formula) cm_addlinfo_text(c.deal, c.info, formula);
}

int currency(const attribute_call &c) { return not_supported(c, "GET_PI_CURRENCY"); }
int cusip(const attribute_call &c) { return not_supported(c, "GET_PI_CUSIP"); }
int bbgid(const attribute_call &c) { return not_supported(c, "GET_PI_BBGID"); }

int is_paid_down(const attribute_call &c) {
  if (cm_pi_parsed_child(c.pip)) return not_supported(c, "GET_PI_IS_PAIDDOWN");
  c.info->retval_int = c.pip->pi_factor < 1e-10 ? 1 : 0;
  return 0;
}

int next_paydate(const attribute_call &c) {
  c.info->retval_long = cm_get_pip_next_paydate(c.ocmop, c.pip);
  return 0;
}

// A pool that stands for no child deal has neither an asset-backed type nor a category.
int assetback_type(const attribute_call &c) {
  if (c.pip->pi_ocmop_child) return not_supported(c, "GET_PI_ASSETBACK_TYPE");
  return cm_addlinfo_fail_text(c.deal, c.info,
                               "OCMOADDLINFO_GET_PI_INFO: GET_PI_ASSETBACK_TYPE could be called "
                               "only for re-remic POOL_INFO with "
                               "REREMIC_CATEGORY=OCMODEALCAT_WHOLE_LOAN");
}
int reremic_category(const attribute_call &c) {
  if (c.pip->pi_ocmop_child) return not_supported(c, "GET_PI_REREMIC_CATEGORY");
  return cm_addlinfo_fail_text(
      c.deal, c.info,
      "OCMOADDLINFO_GET_PI_INFO: GET_PI_REREMIC_CATEGORY could be called only for re-remic "
      "POOL_INFO ");
}
int stated_maturity(const attribute_call &c) {
  if (cm_pi_parsed_child(c.pip)) return not_supported(c, "GET_PI_STATED_MATURITY");
  c.info->retval_long = 0;
  return 0;
}

// The gross rate of a pool record: its net rate plus its servicing fee, each when set; unset
// without a net rate. The formula's text comes with it.
void gross_rate_of(const attribute_call &c, const pool *pip) {
  if (pip->pi_wac != CMO_PI_UNSET_DBL) {
    c.info->retval_dbl = pip->pi_wac;
    if (pip->pi_servfee != CMO_PI_UNSET_DBL) c.info->retval_dbl += pip->pi_servfee;
  }
  if (pip->pi_cmpiservp) copy_formula(c, pip->pi_cmpiservp->cmpiserv_expr_grossrate);
}
int gross_rate(const attribute_call &c) {
  gross_rate_of(c, c.pip);
  return 0;
}
int premod_gross_rate(const attribute_call &c) {
  if (c.serv && c.serv->serv_unmodified_pip) gross_rate_of(c, c.serv->serv_unmodified_pip);
  return 0;
}

int loanstat_90_180(const attribute_call &c) {
  c.info->retval_int = (c.deal->coll.loanstat_forms & CMO_LSTAT_FORM_PLAIN) ? 1 : 0;
  return 0;
}

int forbearance_amount(const attribute_call &c) {
  double *amounts = cm_addlinfo_vdbl(c.deal, c.info, 3);
  if (!amounts) return 1;
  std::fill(amounts, amounts + 3, 0.0);
  c.info->retval_dbl = 0.0;
  if (!c.serv) return 0;
  const double f = c.serv->serv_forb_factor;
  amounts[0] = c.serv->serv_forb_amount * f;
  amounts[1] = c.serv->serv_forb_loss * f;
  amounts[2] = c.serv->serv_forb_nonpbal * f;
  c.info->retval_dbl = amounts[0];
  return 0;
}

int forbearance_method(const attribute_call &c) {
  const int32_t own = c.serv ? c.serv->serv_forb_treatment : 0;
  c.info->retval_int = own ? own : c.deal->coll.forb_default_treatment;
  return 0;
}

int servfee(const attribute_call &c) {
  c.info->retval_dbl = c.pip->pi_servfee - cm_addl_serv_fee(c.deal, c.pip);
  if (c.serv) copy_formula(c, c.serv->cmpiserv_expr_servfee);
  return 0;
}

int special_servfee(const attribute_call &c) {
  const intrate *rate = c.serv ? c.serv->cmpiserv_special_servfee.get() : nullptr;
  c.info->retval_dbl = rate ? rate->value.value : 0.0;
  if (rate) copy_formula(c, rate->value.expr);
  return 0;
}

// The first ARM step; the step in effect along a dated chain is not worked out yet.
int arm(const attribute_call &c) {
  const pi_arm *first = c.pip->pi_armp;
  if (first && first->piarm_next) return not_supported(c, "GET_PI_ARM of a dated ARM chain");
  c.info->retval_ptr2 = const_cast<pi_arm *>(first);
  return 0;
}

int wala_seasoned(const attribute_call &c) {
  c.info->retval_int = c.serv && (c.serv->cmpiserv_flags & CMO_SERV_SEASONED) ? 1 : 0;
  return 0;
}

int loss_amount(const attribute_call &c) {
  c.info->retval_dbl = c.pip->pi_loanstatp ? c.pip->pi_loanstatp->loss_amount : 0.0;
  return 0;
}

// Without an underlying deal the weighted-average pool behind the pool is the pool itself.
int origterm(const attribute_call &c) {
  if (cm_pi_parsed_child(c.pip))
    return not_supported(c, "GET_PI_ORIGTERM of a re-remic pool");
  c.info->retval_int = c.pip->pi_origterm;
  return 0;
}

int tba(const attribute_call &c) {
  const loanattr *la = c.pip->pi_loanattrp;
  if (!la || la->la_tba == 0) c.info->retval_int = 0;
  else c.info->retval_int = c.serv && (c.serv->cmpiserv_flags & CMO_SERV_MATURITY_DATE) ? 2 : 1;
  return 0;
}

int stl_nmon_to_status(const attribute_call &c) {
  if (!c.serv || !c.serv->cmpiserv_pistlp)
    return cm_addlinfo_fail_text(c.deal, c.info,
                                 "OCMOADDLINFO_GET_PI_INFO: GET_PI_STL_NMON_TO_STATUS can only "
                                 "be called on student loan asset");
  return not_supported(c, "GET_PI_STL_NMON_TO_STATUS");
}

const amort_info *amort_record(const attribute_call &c) {
  return c.serv ? c.serv->cmpiserv_amortp : nullptr;
}

int amort_pct(const attribute_call &c) {
  if (const amort_info *a = amort_record(c)) c.info->retval_dbl = a->io_pct;
  return 0;
}

int remterm(const attribute_call &c) {
  c.info->retval_int = c.pip->pi_remterm;
  const amort_info *a = amort_record(c);
  if (c.pip->pi_amort_type == CMO_AMORT_CONSTANT_PMT && a) {
    c.info->retval_int = a->constant_pmt_remterm;
    c.info->retval_dbl = a->constant_pmt;
  }
  return 0;
}

// In a deal opened in mode 4 or a mega-pool deal: 1 for a mega pool on a child deal; else 2, 3
// or 4 by the mega kind bits of the servicing record, 99 when none is set.
int mega_kind(const attribute_call &c) {
  c.info->retval_int = 0;
  const bool mega_deal = c.deal->open_mode == kDealModeMega || c.deal->clus.mega_pool_deal == 1;
  if (!mega_deal || c.pip->pi_mega != 1) return 0;
  if (c.pip->pi_ocmop_child) {
    c.info->retval_int = 1;
    return 0;
  }
  c.info->retval_int = 99;
  if (!c.serv) return 0;
  const uint32_t bits = c.serv->cmpiserv_flags2;
  if (bits & 16) c.info->retval_int = 2;
  else if (bits & 32) c.info->retval_int = 3;
  else if (bits & 64) c.info->retval_int = 4;
  return 0;
}

int benefit_program(const attribute_call &c) {
  c.info->retval_ptr2 = nullptr;
  c.info->retval_int = 0;
  if (!c.serv || (!c.serv->cmpiserv_pistlp && !c.serv->cmpiserv_bpp)) return 0;
  return not_supported(c, "GET_PI_BENEFIT_PROGRAM");
}

// Whether the caller's pool cash-flow callback of ocmo_get_collat_cf is running for a pool of
// the deal asked, or of the deal the pool belongs to.
bool in_pool_callback(const attribute_call &c) {
  const cmop owner = c.pip->pi_ocmop ? c.pip->pi_ocmop->ocmo_cmop : nullptr;
  return cm_collat_run(c.deal).ovrd.in_pool_cf || (owner && cm_collat_run(owner).ovrd.in_pool_cf);
}

// Only inside the pool callback: the accrued interest of a pool is that of the period the pool
// run has just handed over. An answer that is not available leaves the value unset.
int accrued_interest(const attribute_call &c) {
  if (!in_pool_callback(c))
    return cm_addlinfo_fail_text(c.deal, c.info, OCMO_MSG_ACCRUEDINT_OUTSIDE_POOL_CF);
  const double accrued = cm_get_pip_accruedint(c.deal, c.pip);
  if (accrued != CMO_PIP_ACCRUEDINT_NA) c.info->retval_dbl = accrued;
  return 0;
}

int wb_info(const attribute_call &c) {
  if (cm_addlinfo_inputs_zero(c.deal, c.info, CM_INPVAL_INT | CM_INPVAL_PTR | CM_INPVAL_STR))
    return 1;
  c.info->retval_ptr2 = nullptr;
  if (!c.serv || !c.serv->cmpiserv_piwbp) return 0;
  return not_supported(c, "GET_PI_WB_INFO");
}

int wb_info_lease(const attribute_call &c) {
  if (cm_addlinfo_inputs_zero(c.deal, c.info, CM_INPVAL_INT | CM_INPVAL_STR)) return 1;
  if (!c.serv || !c.serv->cmpiserv_piwbp)
    return cm_addlinfo_fail_text(
        c.deal, c.info,
        "OCMOADDLINFO_GET_PI_INFO: GET_PI_WB_INFO_LEASE can only be used on WB asset");
  return not_supported(c, "GET_PI_WB_INFO_LEASE");
}

// A loan whose coupon is an up-front fee holds a fee record that the engine does not keep yet.
int upfront_fee(const attribute_call &c) {
  if (c.pip->pi_coupon_type == 3) return not_supported(c, "GET_PI_UPFRONT_FEE");
  c.info->retval_int = 0;
  c.info->retval_dbl = 0.0;
  return 0;
}

// The amortisation stages of a MIXED loan, else the loan's type from month 1 and, after an
// interest-only start, REGULAR amortisation from the month after it.
int amort_schedule(const attribute_call &c) {
  const amort_info *a = amort_record(c);
  const cm_amort_stage *stages = a ? a->stages : nullptr;
  int32_t n = 0;
  for (const cm_amort_stage *s = stages; s; s = s->next) ++n;
  OCMO_INT_PAIR **pairs = cm_addlinfo_pairs(c.deal, c.info, n > 0 ? n : 2);
  if (!pairs) return 1;
  int32_t filled = 0;
  if (stages) {
    for (const cm_amort_stage *s = stages; s; s = s->next, ++filled)
      *pairs[filled] = OCMO_INT_PAIR{s->start, s->type};
  } else {
    *pairs[filled++] = OCMO_INT_PAIR{1, c.pip->pi_amort_type};
    if (c.pip->pi_amort_type == CMO_AMORT_NONE && c.pip->pi_noamort_mos > 0)
      *pairs[filled++] = OCMO_INT_PAIR{c.pip->pi_noamort_mos + 1, CMO_AMORT_REGULAR};
  }
  c.info->retval_int = filled;
  return 0;
}

int arm_premod_wac(const attribute_call &c) {
  if (c.serv && c.serv->cmpiserv_arm_premod_wac != 0.0)
    c.info->retval_dbl = c.serv->cmpiserv_arm_premod_wac;
  return 0;
}
int arm_premod_servfee(const attribute_call &c) {
  if (c.serv && c.serv->cmpiserv_arm_premod_servfee != 0.0)
    c.info->retval_dbl = c.serv->cmpiserv_arm_premod_servfee;
  return 0;
}

using attribute_fcn = int (*)(const attribute_call &);

// Attributes 0 to 28 by code.
constexpr attribute_fcn kAttributes[] = {
    currency,        cusip,          is_paid_down,       next_paydate,       assetback_type,
    reremic_category, stated_maturity, gross_rate,        loanstat_90_180,    forbearance_amount,
    forbearance_method, servfee,      special_servfee,    arm,                wala_seasoned,
    loss_amount,     origterm,       tba,                stl_nmon_to_status, amort_pct,
    remterm,         mega_kind,      bbgid,              benefit_program,    accrued_interest,
    wb_info,         wb_info_lease,  upfront_fee,        amort_schedule,
};
static_assert(std::size(kAttributes) == GET_PI_AMORT_SCHEDULE + 1);

attribute_fcn attribute_of(int32_t code) {
  if (code >= 0 && code <= GET_PI_AMORT_SCHEDULE) return kAttributes[code];
  switch (code) {
  case GET_PI_PREMOD_GROSSRATE: return premod_gross_rate;
  case GET_PI_ARM_PREMOD_WAC: return arm_premod_wac;
  case GET_PI_ARM_PREMOD_SERVFEE: return arm_premod_servfee;
  default: return nullptr;
  }
}

} // namespace

int32_t cm_pip_next_pay_month(const pool *pip) {
  const cmpiserv *s = pip->pi_cmpiservp;
  if (!s) return 1;
  if (s->cmpiserv_nextpay_mos >= 1) return s->cmpiserv_nextpay_mos;
  const int32_t step = s->cmpiserv_pmts_per_year > 0 ? 12 / s->cmpiserv_pmts_per_year : 1;
  const int32_t prefund = s->cmpiserv_prefund_nmos;
  const int32_t rest = (pip->pi_remterm - prefund) % step;
  const int32_t p = prefund + (rest < 0 ? rest + step : rest);
  return p == prefund ? p + step : p;
}

int32_t cm_get_pip_next_paydate(OCMO *ocmop, pool *pip) {
  if (pip->pi_factor == 0.0) return 0;
  cmop deal = ocmop->ocmo_cmop;
  if (pip->pi_ocmop_child) {
    cm_not_supported(deal, kRequest, "GET_PI_NEXT_PAYDATE of a re-remic pool");
    return 0;
  }
  OCMO *handle = pip->pi_ocmop ? pip->pi_ocmop : ocmop;
  int32_t date =
      ocmo_date_convert(handle, OCMODATE_MONTHS_TO_MATURITY, cm_pip_next_pay_month(pip), nullptr,
                        pip);
  const loanattr *la = pip->pi_loanattrp;
  if (!la || la->la_payday <= 0 || date % 100 == la->la_payday) return date;
  const int32_t maturity =
      ocmo_date_convert(handle, OCMODATE_MONTHS_TO_MATURITY, pip->pi_remterm, nullptr, pip);
  if (date / 100 != maturity / 100) date = date / 100 * 100 + la->la_payday;
  return date;
}

int cm_addlinfo_get_pi_info(OCMO *ocmop, cmop deal, OCMO_ADDL_INFO *info, int32_t type,
                            int32_t no) {
  int result = 0;
  pool *pip = cm_addlinfo_request_pool(ocmop, deal, info, type, no, result);
  if (!pip) return result;
  const attribute_fcn fcn = attribute_of(no);
  if (!fcn) return 0;
  return fcn(attribute_call{ocmop, deal, info, pip, pip->pi_cmpiservp});
}
