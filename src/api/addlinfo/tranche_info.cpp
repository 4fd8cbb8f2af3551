// The tranche information requests. Each reads a field of the tranche record (or of the deal's
// update state); the requests whose data the engine does not keep yet (ratings by the deal's
// agency list, the second reported-values array, tax records, the update-history marks and a
// few deal-wide figures) raise a "not supported yet" error naming the request.
#include "api/addlinfo/tranche_info.h"

#include "api/addlinfo/addl_info.h"
#include "api/addlinfo/addl_info_results.h"
#include "api/addlinfo/tranche_input.h"
#include "clock/tranche_dates.h"
#include "deal/runstate/currencies.h"

namespace {

constexpr double kNotReported = 8888888.0;

using tranche_call = cm_addlinfo_request;

int not_supported(const tranche_call &c, const char *request) {
  return cm_addlinfo_not_supported(c.deal, c.info, "Tranche request", request);
}

// The update files' values of the tranche by slot: interest and principal paid, writedown,
// interest shortfall, coupon-cap shortfall, then the payment date (kept as 0 when none was
// reported, which reads as not reported).
double reported_value(const tranche &t, int32_t slot) {
  if (slot < 5) return t.t_reported[slot];
  return t.t_pmt_date > 0.0 ? t.t_pmt_date : kNotReported;
}

int reported_values(const tranche_call &c, const tranche &t) {
  const int32_t slot = c.info->inpval_int;
  if (slot < 0 || slot > 6) return cm_addlinfo_fail_text(c.deal, c.info, "bad inpval_int value");
  if (slot < 6) {
    c.info->retval_dbl = reported_value(t, slot);
    return 0;
  }
  double *values = cm_addlinfo_vdbl(c.deal, c.info, 6);
  if (!values) return 1;
  for (int32_t k = 0; k < 6; ++k) values[k] = reported_value(t, k);
  c.info->retval_int = 6;
  return 0;
}

int distribution_reported(const tranche_call &c, const tranche &t) {
  c.info->retval_int = cm_addlinfo_cdu_dist_mark(c.deal, t);
  return 0;
}

int currency(const tranche_call &c, const tranche &t) {
  currency_rec *cur = t.t_currency;
  if (!cur && c.deal->currency && !c.deal->currency->code.empty())
    return not_supported(c, "OCMOADDLINFO_TR_CURRENCY of the deal's currency");
  c.info->retval_ptr2 = cur;
  if (!cur) return 0;
  if (cur->name) cm_addlinfo_text(c.deal, c.info, cur->name);
  c.info->retval_int = cur->number;
  return 0;
}

bool ordinary_kind(int32_t kind) {
  return kind == 0 || kind == 1 || kind == 2 || kind == 9 || kind == 15;
}

bool collateral_kind(int32_t kind) { return kind == 4 || kind == 14 || kind >= 100; }

// The legal maturity and where it came from: 0 the tranche's own, 1 the deal's terminate date
// or the date of the tranche's identifier record, -1 none.
int legal_maturity(const tranche_call &c, const tranche &t) {
  c.info->retval_int = -1;
  c.info->retval_long = t.t_legal_maturity;
  if (t.t_legal_maturity != 0) {
    c.info->retval_int = 0;
    return 0;
  }
  if (!ordinary_kind(t.t_kind)) return 0;
  const int32_t terminate = c.deal->clock.terminate_date;
  c.info->retval_long = terminate ? terminate : t.t_factor_date;
  if (c.info->retval_long != 0) c.info->retval_int = 1;
  return 0;
}

int rate(const tranche_call &c, const tranche &t) {
  if (collateral_kind(t.t_kind))
    return not_supported(c, "OCMOADDLINFO_TR_RATE of a collateral tranche");
  c.info->retval_dbl = t.t_coupon;
  return 0;
}

// The tax settings change nothing outside a taxable run; the tranches keep no tax record yet.
int tax_setting(const tranche_call &c, const char *request) {
  if (!c.deal->altu || !c.deal->altu->altu_run_taxable_cf) return 0;
  return not_supported(c, request);
}

// Request 61: the currency of the pool, answered by the pool request; its failure stays in the
// record but the request itself succeeds.
int pool_currency(const tranche_call &c) {
  cm_get_addl_info(c.ocmop, c.deal, OCMOADDLINFO_GET_PI_INFO, GET_PI_CURRENCY);
  return 0;
}

int positive_or_unset(const tranche_call &c, double value) {
  if (value > 0.0) c.info->retval_dbl = value;
  return 0;
}

// The requests that name a tranche.
int tranche_request(const tranche_call &c, tranche &t) {
  OCMO_ADDL_INFO *info = c.info;
  switch (c.type) {
  case OCMOADDLINFO_TR_REPORTED_INTPMT: info->retval_dbl = t.t_reported[0]; return 0;
  case OCMOADDLINFO_TR_REPORTED_PRINPMT: info->retval_dbl = t.t_reported[1]; return 0;
  case OCMOADDLINFO_TR_REPORTED_VALUES: return reported_values(c, t);
  case OCMOADDLINFO_TR_REPORTED_VALUES2:
    return not_supported(c, "OCMOADDLINFO_TR_REPORTED_VALUES2");
  case OCMOADDLINFO_TR_CDU_DIST_REPORTED: return distribution_reported(c, t);
  case OCMOADDLINFO_TR_PAID_DOWN_WITH_BAL_REPORT:
    return not_supported(c, "OCMOADDLINFO_TR_PAID_DOWN_WITH_BAL_REPORT");
  case OCMOADDLINFO_TR_RATING_MD: case OCMOADDLINFO_TR_RATING_SP:
  case OCMOADDLINFO_TR_RATING_DP: case OCMOADDLINFO_TR_RATING_FT:
  case OCMOADDLINFO_TR_CUR_RATING_MD: case OCMOADDLINFO_TR_CUR_RATING_SP:
  case OCMOADDLINFO_TR_CUR_RATING_DP: case OCMOADDLINFO_TR_CUR_RATING_FT:
  case OCMOADDLINFO_TR_RATINGS: case OCMOADDLINFO_TR_CUR_RATINGS:
    // Ratings are reported by the deal's own list of rating agencies, which is not kept yet.
    return not_supported(c, "Ratings by the deal's rating-agency list");
  case OCMOADDLINFO_TR_RATING_WATCH: info->retval_ptr2 = t.t_rating_watches; return 0;
  case OCMOADDLINFO_TR_ALT_CUSIPS:
    return cm_addlinfo_identifier_list(c.deal, info, t.t_alt_cusips, t.t_nalt_cusips);
  case OCMOADDLINFO_TR_ISINS:
    return cm_addlinfo_identifier_list(c.deal, info, t.t_isins, t.t_nisins);
  case OCMOADDLINFO_TR_CINS:
    return cm_addlinfo_identifier_list(c.deal, info, t.t_cinss, t.t_ncinss);
  case OCMOADDLINFO_TR_COMMENT:
    if (t.t_comment) cm_addlinfo_text(c.deal, info, t.t_comment);
    return 0;
  case OCMOADDLINFO_TR_CURRENCY: return currency(c, t);
  case OCMOADDLINFO_TR_LEGAL_MATURITY: return legal_maturity(c, t);
  case OCMOADDLINFO_TR_COUPON_DATE:
    info->retval_long = cm_tr_coupdate(c.deal, c.no, info->inpval_int, 1);
    return 0;
  case OCMOADDLINFO_TR_CAB_BASIS: return positive_or_unset(c, t.t_cab_basis);
  case OCMOADDLINFO_TR_STATED_AMOUNT: return positive_or_unset(c, t.t_rep_balance);
  case OCMOADDLINFO_TR_PY_FACTOR_LATEST_CDU:
    return not_supported(c, "OCMOADDLINFO_TR_PY_FACTOR_LATEST_CDU");
  case OCMOADDLINFO_TR_RATE: return rate(c, t);
  case OCMOADDLINFO_TR_DEAL_END_REACHED:
    return not_supported(c, "OCMOADDLINFO_TR_DEAL_END_REACHED");
  case OCMOADDLINFO_TR_BLOCKS_REFERENCED:
    return not_supported(c, "OCMOADDLINFO_TR_BLOCKS_REFERENCED");
  case OCMOADDLINFO_SET_TR_TAX_ISSUE_PRICE100:
    return tax_setting(c, "OCMOADDLINFO_SET_TR_TAX_ISSUE_PRICE100");
  case OCMOADDLINFO_SET_TR_TAX_ISSUE_YIELD:
    return tax_setting(c, "OCMOADDLINFO_SET_TR_TAX_ISSUE_YIELD");
  default:
    return cm_addlinfo_fail(c.deal, info, "OCMOADDLINFO type %d is not supported yet", c.type);
  }
}

} // namespace

int cm_addlinfo_tranche_info(OCMO *ocmop, cmop deal, OCMO_ADDL_INFO *info, int32_t type,
                             int32_t no) {
  const tranche_call c{ocmop, deal, info, type, no};
  switch (type) {
  case OCMOADDLINFO_PARTIAL_CDU:
    info->retval_int = deal->clock.latest_cdu_partial ? 1 : 0;
    return 0;
  case OCMOADDLINFO_GNMA_TAPE: info->retval_int = deal->coll.gnma_tape_id; return 0;
  case OCMOADDLINFO_HOMOGENEITY_SKIP:
    info->retval_int = deal->clus.skip_homogeneity_check;
    return 0;
  case OCMOADDLINFO_COLLAT_OVER: return not_supported(c, "OCMOADDLINFO_COLLAT_OVER");
  case OCMOADDLINFO_SURPLUS_AMOUNT: return not_supported(c, "OCMOADDLINFO_SURPLUS_AMOUNT");
  case OCMOADDLINFO_PREVIOUS_MANAGERS: return not_supported(c, "OCMOADDLINFO_PREVIOUS_MANAGERS");
  case OCMOADDLINFO_PI_CURRENCY: return pool_currency(c);
  default: break;
  }
  trp t = cm_addlinfo_tranche(deal, info, no);
  return t ? tranche_request(c, *t) : 1;
}
