// The deal setting requests (see api/addlinfo/deal_settings.h).
#include "api/addlinfo/deal_settings.h"

#include <string>

#include "api/addlinfo/addl_info_results.h"
#include "clock/clock_setup.h"
#include "deal/items/hedges.h"
#include "deal/items/optredeem.h"
#include "deal/runstate/period_run_fields.h"
#include "payment/forecasts/drs_forecast_query.h"
#include "payment/forecasts/drs_forecast_setup.h"
#include "payment/forecasts/ledger_transfer.h"
#include "payment/holdbacks/ccp_holdback.h"
#include "payment/holdbacks/holdback_setup.h"

namespace {

// Masks of input_must_be_zero.
enum : int32_t {
  kInt = 1,
  kPtr = 2,
  kStr = 4,
  kDate = 8,
  kDbl = 16,
  kPip = 32,
  kAll = 63,
};

constexpr int32_t kAccountKinds[] = {1, 2}; // OCMO_ACCOUNT_xxx
constexpr int32_t kForbTreatmentMax = 2;
const char kNoMustBe0[] = "addl_info_no must be 0";
const char kNoMustBe01[] = "addl_info_no must be 0 or 1";
const char kNoMustBe01Val[] = "addl_info_no must be 0 or 1 - (%d)";
const char kBadOptrNo[] = "inpval_int must be valid optr_optrno";
const char kUnknownInpval[] = "unknown OCMOADDLINFO_INPVAL_xxx value";
const char kSetTerminateInfo[] = "OCMOADDLINFO_SET_DEAL_TERMINATE_INFO";

// A request whose service is not built yet: its inputs passed their checks.
int pending(cmop deal, OCMO_ADDL_INFO *info, const char *what, const char *name) {
  return cm_addlinfo_not_supported(deal, info, what, name);
}

bool valid_date(int32_t date) {
  const int32_t day = date % 100, month = date / 100 % 100, year = date / 10000;
  return day >= 1 && day <= 31 && month >= 1 && month <= 12 && year >= 1970 && year <= 2199;
}

bool is_zero(double v) { return v == 0.0; } // a NaN is not

// The leg, when `p` is a termination leg of one of the deal's hedges.
hleg *termination_leg(cmop deal, void *p) {
  for (hedge *h = deal->items.records.hedges; h; h = h->hg_next)
    for (hleg *l = h->hg_legs; l; l = l->hl_next)
      if (l == p) return l->hl_role == CMO_HLEG_TERMINATION ? l : nullptr;
  return nullptr;
}

// Code 199: the caller's termination payment of a termination leg, or none with 0.
int hedge_term_pmt(cmop deal, OCMO_ADDL_INFO *info, int32_t no) {
  if (no != 0 && no != 1) return cm_addlinfo_fail_text(deal, info, kNoMustBe01);
  if (info->inpval_int != 1)
    return cm_addlinfo_fail_text(deal, info, "inpval_int must be OCMOADDLINFO_INPVAL_xxx");
  hleg *leg = termination_leg(deal, info->inpval_ptr);
  if (!leg)
    return cm_addlinfo_fail_text(deal, info, "inpval_ptr must be HEDGELEG for a TERMINATION leg");
  if (info->inpval_date != 0) return cm_addlinfo_fail_text(deal, info, "inpval_date must be 0");
  leg->hleg_term_override = no == 1 ? info->inpval_dbl : CMO_HLEG_NO_OVERRIDE;
  return 0;
}

// Code 223.
int reinv_end_date(cmop deal, OCMO_ADDL_INFO *info, int32_t no) {
  if (no != 0)
    return cm_addlinfo_fail_text(deal, info, "Third argument to ocmo_addl_info must be 0.");
  if (cm_addlinfo_inputs_zero(deal, info, kInt | kStr | kDbl | kPip)) return 1;
  const int32_t date = info->inpval_date;
  if (!valid_date(date))
    return cm_addlinfo_fail(deal, info,
                            "OCMOADDLINFO_SET_REINV_END_DATE: Incorrect setting REINV_END_DATE "
                            "to invalid date %ld ",
                            static_cast<long>(date));
  cm_set_deal_reinv_end_date(deal, date);
  return 0;
}

// The redemption the caller's optional-redemption callback is deciding now, or NULL.
const cmo_optredeem *deciding_optr(cmop deal) { return cm_period_run(deal).optr.cur_optredeem; }

// Codes 99 and 235: sets the terminate date. Inside the optional-redemption callback only a
// redemption that terminates the deal in any month may set it, within the month being paid.
int set_terminate_date(cmop deal, OCMO_ADDL_INFO *info, int32_t date) {
  const cmo_optredeem *o = deciding_optr(deal);
  if (!o) {
    cm_set_deal_terminate_date(deal, date, 0);
    return 0;
  }
  if (o->paymonth_only)
    return cm_addlinfo_fail_text(deal, info,
                                 "OCMOADDLINFO_SET_DEAL_TERMINATE_INFO: within optredeem_fcn "
                                 "don't allowed for OPTIONAL REDEMPTION with PAYMONTH_ONLY");
  if (o->target_type != CMO_OPTR_TARGET_DEAL || !o->as_termination)
    return cm_addlinfo_fail_text(deal, info,
                                 "OCMOADDLINFO_SET_DEAL_TERMINATE_INFO: within optredeem_fcn "
                                 "allowed only for OPTIONAL REDEMPTION with TARGET DEAL "
                                 "AS_TERMINATION");
  return pending(deal, info, "The terminate-date window of the optional-redemption callback",
                 "cm_block_adj_paydate_in_month");
}

// Code 235.
int terminate_info(cmop deal, OCMO_ADDL_INFO *info, int32_t no) {
  if (no == 1) {
    if (cm_addlinfo_inputs_zero(deal, info, kAll)) return 1;
    return pending(deal, info, "Resetting the deal terminate date",
                   "cm_reset_deal_terminate_date");
  }
  if (no != 0)
    return cm_addlinfo_fail(deal, info,
                            "addl_info_no must be 0 (to set) or 1 (to reset) - (%d)", no);
  if (cm_addlinfo_inputs_zero(deal, info, kInt | kDate | kDbl | kPip)) return 1;
  if (const auto *rec = static_cast<const OCMO_DEAL_TERMINATE_INFO *>(info->inpval_ptr)) {
    if (rec->ocmodti_terminate_date != OCMOADDLINFO_RETVAL_LONG_NA &&
        set_terminate_date(deal, info, rec->ocmodti_terminate_date))
      return 1;
    const int32_t flag = rec->ocmodti_redeem_with_accruedint;
    if (flag != OCMOADDLINFO_RETVAL_INT_NA && flag != 0 && flag != 1)
      return cm_addlinfo_fail_text(deal, info,
                                   "OCMOADDLINFO_SET_DEAL_TERMINATE_INFO: ocmodti_redeem_with_"
                                   "accruedint must be TRUE, FALSE, or OCMOADDLINFO_RETVAL_INT_NA");
    if (flag != OCMOADDLINFO_RETVAL_INT_NA) deal->clock.ocmodti_redeem_with_accruedint = flag;
  }
  const char *keyword = info->inpval_str;
  if (!keyword) return 0;
  const std::string k = keyword;
  if (k == "BEGINBAL" || k == "ENDBAL") deal->clock.terminate_bal_flag = k == "BEGINBAL";
  if (k == "EXTEND_BEYOND_OPTR_TRUE" || k == "EXTEND_BEYOND_OPTR_FALSE")
    return pending(deal, info, "The extend-beyond-optional-redemption option of",
                   kSetTerminateInfo);
  return 0;
}

// Code 99: code 235's setting of a date. Its range query ("GET_TERMINATE_DATE_RANGE") is asked
// inside the callback only, where the window stops as not built; outside it is ignored.
int terminate_date(cmop deal, OCMO_ADDL_INFO *info) {
  return set_terminate_date(deal, info, info->inpval_date);
}

bool optr_exists(cmop deal, int32_t number) { return cm_optrno_to_optrp(deal, number) != nullptr; }

// Code 237 reports its own failures through retval_int and returns 0, except a bad mode: item 0
// hands out the forecast's copy for the caller to fill, 1 sets the forecast up from the caller's
// record, 2 takes the caller's target of the current period, 3 clears the forecast.
int ledger_xfer_fcast(cmop deal, OCMO_ADDL_INFO *info, int32_t no) {
  info->retval_int = 1;
  info->retval_ptr2 = nullptr;
  if (no < 0 || no > 3) return cm_addlinfo_fail_text(deal, info, "unknown addl_info_no");
  if (no == 1 && cm_period_run(deal).info_1period_phase != 0)
    return cm_addlinfo_fail_text(deal, info, "could not be called within ocmo_info_1period_fcn");
  const int32_t mask = no == 0 || no == 3 ? kAll : kInt | kStr | kDate | kDbl | kPip;
  if (cm_addlinfo_inputs_zero(deal, info, mask)) return 1;
  std::string pending_text;
  const auto *rec = static_cast<const ocmolxf *>(info->inpval_ptr);
  if (no == 0) {
    cmo_ledger_xferp &r = cm_create_cmo_ledger_xferp(deal);
    if (r.lxf_copy) {
      *r.lxf_copy = *r.lxf_settings;
      info->retval_ptr2 = r.lxf_copy.get();
    }
  } else if (no == 3) {
    info->retval_int = cm_ledger_xfer_fcast_setup(deal, nullptr, pending_text);
  } else if (no == 2 && (!deal->cmo_ledger_xfer || !deal->cmo_ledger_xfer->lxf_settings)) {
    info->retval_int = 0;
    pending_text = "LEDGER_XFER_FCAST not initailized";
  } else if (!rec) {
    info->retval_int = 0;
    pending_text = "inpval_ptr can't be NULL";
  } else if (no == 1) {
    info->retval_int = cm_ledger_xfer_fcast_setup(deal, rec, pending_text);
  } else {
    deal->cmo_ledger_xfer->lxf_settings->ocmolxf_cur_target = rec->ocmolxf_cur_target;
  }
  if (info->retval_int == 0 && !pending_text.empty()) {
    cm_addlinfo_fail_text(deal, info, pending_text.c_str());
    info->retval_int = 0;
  }
  return 0;
}

// Code 230: item 0 sets up a reset forecast from the record, or without one asks which items
// may be modified (integer input the type, date input the item number); item 1 removes them all.
// A refusal or an empty answer comes back with retval_int 0 and the message.
int drs_fcast(cmop deal, OCMO_ADDL_INFO *info, int32_t no) {
  if (no != 0 && no != 1) return cm_addlinfo_fail(deal, info, kNoMustBe01Val, no);
  int32_t mask = kAll;
  if (no == 0) mask = info->inpval_ptr ? kInt | kStr | kDate | kDbl | kPip : kStr | kDbl | kPip;
  if (cm_addlinfo_inputs_zero(deal, info, mask)) return 1;
  if (no == 1) {
    cm_remove_drs_fcast(deal);
    return 0;
  }
  std::string message;
  if (info->inpval_ptr) {
    info->retval_int =
        cm_setup_drs_fcast(deal, static_cast<const ocmodrf *>(info->inpval_ptr), message);
  } else {
    ocmodrf_mod **items = nullptr;
    info->retval_int =
        cm_query_drs_fcast(deal, info->inpval_int, info->inpval_date, &items, message);
    if (items) info->retval_vptr = reinterpret_cast<void **>(items);
  }
  if (info->retval_int == 0 && !message.empty()) {
    cm_addlinfo_fail_text(deal, info, message.c_str());
    info->retval_int = 0;
  }
  return 0;
}

// Code 231.
int drs_fcast_active(cmop deal, OCMO_ADDL_INFO *info, int32_t no) {
  if (no != 0) return cm_addlinfo_fail(deal, info, CM_ADDLINFO_MSG_NO_ZERO, no);
  if (cm_addlinfo_inputs_zero(deal, info, kAll)) return 1;
  info->retval_int = cm_drs_fcast_in_progress(deal);
  return 0;
}

// Code 183: the item number names the group, the integer input the account kind.
int account_holdback(cmop deal, OCMO_ADDL_INFO *info, int32_t no) {
  if (!is_zero(info->inpval_dbl)) return cm_addlinfo_fail_text(deal, info, "inpval_dbl must be 0.");
  if (info->inpval_str) return cm_addlinfo_fail_text(deal, info, "inpval_str must be null");
  const int32_t kind = info->inpval_int;
  if (kind != kAccountKinds[0] && kind != kAccountKinds[1])
    return cm_addlinfo_fail_text(deal, info, "inpval_int must be OCMO_ACCOUNT_xxx");
  cm_setup_account_holdback(deal, no, kind, static_cast<const ocmoahb *>(info->inpval_ptr));
  return 0;
}

// Code 227: item 0 and no input but the record (NULL removes the holdback); the answer tells
// whether some optional redemption of the deal can carry it.
int ccp_holdback(cmop deal, OCMO_ADDL_INFO *info, int32_t no) {
  if (no != 0) return cm_addlinfo_fail(deal, info, CM_ADDLINFO_MSG_NO_ZERO, no);
  if (cm_addlinfo_inputs_zero(deal, info, kInt | kStr | kDate | kDbl | kPip)) return 1;
  info->retval_int = cm_setup_ccp_holdback(deal, static_cast<const ocmoccphb *>(info->inpval_ptr));
  return 0;
}

// Checks of the settings whose services are not built yet; 1 when a check failed.
int check_pending_setting(cmop deal, OCMO_ADDL_INFO *info, int32_t type, int32_t no) {
  switch (type) {
  case OCMOADDLINFO_SET_FORB_TREATMENT:
  case OCMOADDLINFO_CREATE_DEALTREE_PARTITIONS:
    if (no != 0) return cm_addlinfo_fail_text(deal, info, kNoMustBe0);
    return cm_addlinfo_inputs_zero(deal, info, kStr | kDbl);
  case OCMOADDLINFO_SET_REPAYMDR_BASIS:
    if (no != 0) return cm_addlinfo_fail_text(deal, info, kNoMustBe0);
    if (cm_addlinfo_inputs_zero(deal, info, kPip)) return 1;
    if (info->inpval_int != OCMO_REPAYMDR_BASIS_ORIGBAL &&
        info->inpval_int != OCMO_REPAYMDR_BASIS_STARTBAL)
      return cm_addlinfo_fail_text(deal, info,
                                   "inpval_int must be OCMO_REPAYMDR_BASIS_ORIGBAL or "
                                   "OCMO_REPAYMDR_BASIS_STARTBAL");
    return 0;
  case OCMOADDLINFO_OPTR_INFO:
    if (!optr_exists(deal, info->inpval_int)) return cm_addlinfo_fail_text(deal, info, kBadOptrNo);
    if (no != 1 && no != 2) return cm_addlinfo_fail_text(deal, info, kUnknownInpval);
    return 0;
  case OCMOADDLINFO_SET_OPTR_TODO_DATE:
    if (!optr_exists(deal, info->inpval_int)) return cm_addlinfo_fail_text(deal, info, kBadOptrNo);
    if (no != 1) return cm_addlinfo_fail_text(deal, info, kUnknownInpval);
    return 0;
  default: // OCMOADDLINFO_STANDARDIZE_TEXT
    if (cm_addlinfo_inputs_zero(deal, info, kInt | kPtr | kDate | kDbl | kPip)) return 1;
    if (no != 0 && no != 1) return cm_addlinfo_fail_text(deal, info, kNoMustBe01);
    return 0;
  }
}

const char *pending_service(int32_t type) {
  switch (type) {
  case OCMOADDLINFO_SET_FORB_TREATMENT: return "OCMOADDLINFO_SET_FORB_TREATMENT";
  case OCMOADDLINFO_CREATE_DEALTREE_PARTITIONS: return "OCMOADDLINFO_CREATE_DEALTREE_PARTITIONS";
  case OCMOADDLINFO_SET_REPAYMDR_BASIS: return "OCMOADDLINFO_SET_REPAYMDR_BASIS";
  case OCMOADDLINFO_OPTR_INFO: return "OCMOADDLINFO_OPTR_INFO";
  case OCMOADDLINFO_SET_OPTR_TODO_DATE: return "OCMOADDLINFO_SET_OPTR_TODO_DATE";
  default: return "OCMOADDLINFO_STANDARDIZE_TEXT";
  }
}

} // namespace

int cm_addlinfo_deal_settings(OCMO *, cmop deal, OCMO_ADDL_INFO *info, int32_t type,
                              int32_t no) {
  switch (type) {
  case OCMOADDLINFO_SET_DEAL_TERMINATE_DATE: return terminate_date(deal, info);
  case OCMOADDLINFO_SET_DEAL_TERMINATE_INFO: return terminate_info(deal, info, no);
  case OCMOADDLINFO_SET_HEDGE_TERM_PMT: return hedge_term_pmt(deal, info, no);
  case OCMOADDLINFO_SET_REINV_END_DATE: return reinv_end_date(deal, info, no);
  case OCMOADDLINFO_SET_ACCOUNT_HOLDBACK: return account_holdback(deal, info, no);
  case OCMOADDLINFO_DRS_FCAST: return drs_fcast(deal, info, no);
  case OCMOADDLINFO_DRS_FCAST_ACTIVE: return drs_fcast_active(deal, info, no);
  case OCMOADDLINFO_LEDGER_XFER_FCAST: return ledger_xfer_fcast(deal, info, no);
  case OCMOADDLINFO_SET_CCP_HOLDBACK: return ccp_holdback(deal, info, no);
  default:
    if (check_pending_setting(deal, info, type, no)) return 1;
    return pending(deal, info, "Request", pending_service(type));
  }
}
