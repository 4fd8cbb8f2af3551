// The deal-side work of the calls of a run paid month by month (see one_period_support.h).
#include "api/support/one_period_support.h"

#include <cctype>

#include "deal/errors/entity_errors.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/input/own_record.h"
#include "deal/items/group_record.h"
#include "deal/runstate/period_run_fields.h"
#include "parser/front/expr_wrappers.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"
#include "payment/period/pmt_to_pmt_switch.h"

const char CMO_MSG_PMT2PMT_SINGLE_MISMATCH[] =
    "OCMO_PAY_1PERIOD: Run single tranche %d but was set for tranche %d in "
    "ocmo_set_pmt_to_pmt_mode() ";
const char CMO_MSG_PERIOD_INFO_NULL[] =
    "Incorrect second parameter (NULL) passed to ocmo_pay_1period_info()";
const char CMO_MSG_TRADE_OUTSIDE_INFO[] = "%s could be called only within ocmo_info_1period_fcn() ";
const char CMO_MSG_TRADE_NOT_PMT2PMT[] =
    "%s could be called only in pmt-to-pmt mode. For timeseries mode set "
    "ocmo_cashflows_force_conv2pmt flag ";
const char CMO_MSG_BUY_AFTER_END[] =
    "OCMO_BUY_COLLAT should not be called after ocmo_buy_collat_end_date %ld";
const char CMO_MSG_BUY_NOT_GROUND[] =
    "OCMO_BUY_COLLAT fund_from_groupno %d is not a ground group  ";
const char CMO_MSG_BUY_FUND_TYPE[] = "OCMO_BUY_COLLAT incorrect fund_from_type %d";
const char CMO_MSG_BUY_ALL_HOLD[] =
    "OCMO_BUY_COLLAT with all RBC_HOLD: buy_collat_amt (%f) should be 0";
const char CMO_MSG_SELL_TYPE[] =
    "OCMO_SELL_COLLAT supports only SELLTO_COLL and SELLTO_COLL_PRINC_AMT sell_collat_type ";

namespace {

constexpr int32_t kLastFundFromType = 3;

// The tranche numbers the month's results cover; false when the store keeps no records.
bool selected_range(cmop deal, int32_t trno, int32_t &first, int32_t &last) {
  const cmo_store_fields &s = deal->store;
  if (s.pay_tranches_where == CMO_PAY_TRANCHES_SINGLE) {
    if (trno != s.single_trno)
      cm_errdief(deal, 0, CMO_MSG_PMT2PMT_SINGLE_MISMATCH, trno, s.single_trno);
    first = last = 0;
    return true;
  }
  if (s.pay_tranches_where != CMO_PAY_TRANCHES_MEMORY) return false;
  first = trno >= 0 ? trno : 0;
  last = trno >= 0 ? trno : deal->items.cmo_ntranches;
  return true;
}

bool all_held(const RBC_INFO *list) {
  for (const RBC_INFO *e = list; e; e = e->rbc_next)
    if (e->rbc_pip_type != RBC_HOLD) return false;
  return true;
}

} // namespace

void cmo_iget_tranche_cf(cmop deal, int32_t month, int32_t trno, double *vprinc, double *vint,
                         double *vcf, double *vbal) {
  int32_t first = 0;
  int32_t last = 0;
  if (!selected_range(deal, trno, first, last)) {
    vprinc[0] = vint[0] = vcf[0] = vbal[0] = 0.0;
    return;
  }
  const int32_t period = month + deal->pmt2pmt_month_offset;
  const double *rec = deal->store.dskio_rec;
  for (int32_t t = first, k = 0; t <= last; ++t, ++k) {
    if (month < 0) {
      vprinc[k] = vint[k] = vcf[k] = vbal[k] = 0.0;
      continue;
    }
    cm_read_tranche_extended(deal, t, period, 1.0, 0);
    vprinc[k] = rec[DSKIOFLD_PRINCIPAL];
    vint[k] = rec[DSKIOFLD_INTEREST];
    vcf[k] = rec[DSKIOFLD_CASHFLOW];
    vbal[k] = rec[DSKIOFLD_BALANCE];
  }
}

double cmoi_pay_1period_info(cmop deal, const char *expr) {
  if (!expr) {
    cm_errdie(deal, 0, nullptr, CMO_MSG_PERIOD_INFO_NULL, "", "");
    return 0.0;
  }
  if (expr[0] == '@') {
    cm_not_supported(deal, "Parsed expressions of ocmo_pay_1period_info", "cm_eval_expr");
    return 0.0;
  }
  cm_own_record record(deal);
  record.set(expr);
  for (char *c = deal->rec_cursor; *c; ++c)
    *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  return cm_pars_eval_free_expr(deal);
}

void cmoi_check_buy_sell_collat(cmop deal, const char *caller) {
  if (cm_period_run(deal).info_1period_date != deal->curdate) {
    cm_errdief(deal, 0, CMO_MSG_TRADE_OUTSIDE_INFO, caller);
    return;
  }
  if (!cm_pmt_prepay_fcn(deal)) cm_errdief(deal, 0, CMO_MSG_TRADE_NOT_PMT2PMT, caller);
}

void cmoi_buy_collat(cmop deal, RBC_INFO *list, int32_t fund_from_type, int32_t fund_from_groupno,
                     double amount) {
  cmoi_check_buy_sell_collat(deal, "OCMO_BUY_COLLAT");
  const long end_date = deal->ocmop ? deal->ocmop->ocmo_buy_collat_end_date : 0;
  if (deal->curdate > end_date) cm_errdief(deal, 0, CMO_MSG_BUY_AFTER_END, end_date);
  group *g = fund_from_groupno >= 0 && fund_from_groupno <= deal->top_groupno
                 ? deal->v_groups[fund_from_groupno]
                 : nullptr;
  if (!g) {
    cm_group_errdieno(deal, fund_from_groupno);
    return;
  }
  if (!cm_group_is_ground(g)) cm_errdief(deal, 0, CMO_MSG_BUY_NOT_GROUND, fund_from_groupno);
  if (fund_from_type < 0 || fund_from_type > kLastFundFromType)
    cm_errdief(deal, 0, CMO_MSG_BUY_FUND_TYPE, fund_from_type);
  if (list && all_held(list) && amount > 0.0) cm_errdief(deal, 0, CMO_MSG_BUY_ALL_HOLD, amount);
  cm_not_supported(deal, "Collateral purchase from the period callback", "cmo_buy_collat_rbc_list");
}

void cmoi_sell_collat(cmop deal, RBC_INFO *, int32_t sell_collat_type, double, double) {
  cmoi_check_buy_sell_collat(deal, "OCMO_SELL_COLLAT");
  if (sell_collat_type != SELLTO_COLL && sell_collat_type != SELLTO_COLL_PRINC_AMT)
    cm_errdie(deal, 0, nullptr, CMO_MSG_SELL_TYPE, "", "");
  cm_not_supported(deal, "Collateral sale from the period callback", "cmo_sell_collat_rbc_list");
}
