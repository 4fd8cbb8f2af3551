// The deal-side work of the calls of a run paid month by month (see one_period_support.h).
#include "api/support/one_period_support.h"

#include <cctype>

#include "collateral/groups/coll_queries.h"
#include "deal/errors/entity_errors.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/input/own_record.h"
#include "deal/items/group_record.h"
#include "deal/runstate/forex.h"
#include "deal/runstate/period_run_fields.h"
#include "parser/front/expr_wrappers.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"
#include "payment/period/period_steps.h"
#include "payment/period/pmt_to_pmt_switch.h"
#include "payment/trading/buy_lists.h"
#include "payment/trading/collat_change.h"
#include "payment/trading/trading_actions.h"

// The arguments go in as the tranche asked for, then the tranche the store was set for; swapping
// them would still compile and would mislead the user.
const char CMO_MSG_PMT2PMT_SINGLE_MISMATCH[] =
    "OCMO_PAY_1PERIOD: Run single tranche %d but was set for tranche %d in "
    "ocmo_set_pmt_to_pmt_mode() ";
const char CMO_MSG_PERIOD_INFO_NULL[] =
    "Incorrect second parameter (NULL) passed to ocmo_pay_1period_info()";
// This text and the next take the name of the interface call being checked, so purchases and sales
// share them.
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

// The highest fund-from type accepted. It sizes kFundFromCategory and bounds the check in
// cmoi_buy_collat, so a new type needs both this number and a table entry.
constexpr int32_t kLastFundFromType = 3;

// The tranche numbers the month's results cover; false when the store keeps no records.
bool selected_range(cmop deal, int32_t trno, int32_t &first, int32_t &last) {
  const cmo_store_fields &s = deal->store;
  // A store of a single tranche is read under number 0, whatever that tranche's number in the
  // deal; trno serves only for the check.
  if (s.pay_tranches_where == CMO_PAY_TRANCHES_SINGLE) {
    if (trno != s.single_trno)
      cm_errdief(deal, 0, CMO_MSG_PMT2PMT_SINGLE_MISMATCH, trno, s.single_trno);
    first = last = 0;
    return true;
  }
  if (s.pay_tranches_where != CMO_PAY_TRANCHES_MEMORY) return false;
  // A negative trno asks for the whole range, 0 to cmo_ntranches inclusive, which makes
  // cmo_ntranches + 1 results.
  first = trno >= 0 ? trno : 0;
  last = trno >= 0 ? trno : deal->items.cmo_ntranches;
  return true;
}

// The principal category a purchase is taken from, by the caller's fund-from type
// (PRINC_TOT, SCHEDULED, PREPAID, RECOVERED).
constexpr int32_t kFundFromCategory[kLastFundFromType + 1] = {
    CMO_COLL_P_PRINC_TOT, CMO_COLL_P_SCHEDULED, CMO_COLL_P_PREPAID, CMO_COLL_P_RECOVERED};

// The sale kinds of the trade list, by the caller's sell type.
int32_t sale_mode(int32_t sell_collat_type) { return sell_collat_type == SELLTO_COLL ? 1 : 2; }

// An empty list also counts as all held, so the caller tests for a list before asking.
bool all_held(const RBC_INFO *list) {
  for (const RBC_INFO *e = list; e; e = e->rbc_next)
    if (e->rbc_pip_type != RBC_HOLD) return false;
  return true;
}

} // namespace

// Results are packed from element 0 in tranche order: asking for tranche 7 alone fills element 0,
// while a negative trno on a memory store needs room for cmo_ntranches + 1 values in each array.
// When the store keeps no records, only element 0 of each array is written, as zero.
void cmo_iget_tranche_cf(cmop deal, int32_t month, int32_t trno, double *vprinc, double *vint,
                         double *vcf, double *vbal) {
  int32_t first = 0;
  int32_t last = 0;
  if (!selected_range(deal, trno, first, last)) {
    vprinc[0] = vint[0] = vcf[0] = vbal[0] = 0.0;
    return;
  }
  // The store counts periods from its own start, the caller from the month-by-month start: month 3
  // with an offset of 12 reads period 15.
  const int32_t period = month + deal->pmt2pmt_month_offset;
  // Each read in the loop refills this one record, so a tranche's four values must be taken out
  // before the next read.
  const double *rec = deal->store.dskio_rec;
  for (int32_t t = first, k = 0; t <= last; ++t, ++k) {
    // The test is on the caller's month, before the offset: month -1 with an offset of 12 gives
    // zeros, not period 11.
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
  // The evaluator takes its text from the deal's record, so this object has to stay in scope until
  // the evaluation has returned.
  cm_own_record record(deal);
  record.set(expr);
  // Upper-cases in place from the cursor, hence after the text is set and before it is parsed. The
  // cast to unsigned char keeps toupper defined for characters with a negative value.
  for (char *c = deal->rec_cursor; *c; ++c)
    *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  return cm_pars_eval_free_expr(deal);
}

void cmoi_check_buy_sell_collat(cmop deal, const char *caller) {
  // The info callback's date must equal the current date, so a date left from an earlier period
  // does not open trading.
  if (cm_period_run(deal).info_1period_date != deal->curdate) {
    cm_errdief(deal, 0, CMO_MSG_TRADE_OUTSIDE_INFO, caller);
    return;
  }
  if (!cm_pmt_prepay_fcn(deal)) cm_errdief(deal, 0, CMO_MSG_TRADE_NOT_PMT2PMT, caller);
}

void cmoi_buy_collat(cmop deal, RBC_INFO *list, int32_t fund_from_type, int32_t fund_from_groupno,
                     double amount) {
  cmoi_check_buy_sell_collat(deal, "OCMO_BUY_COLLAT");
  // Without a handle the end date is 0, which refuses every purchase at a real date. A purchase on
  // the end date itself passes. The type is long to match the %ld of the message.
  const long end_date = deal->ocmop ? deal->ocmop->ocmo_buy_collat_end_date : 0;
  if (deal->curdate > end_date) cm_errdief(deal, 0, CMO_MSG_BUY_AFTER_END, end_date);
  // A number out of range and an empty slot both end as NULL and raise the same group error.
  group *g = fund_from_groupno >= 0 && fund_from_groupno <= deal->top_groupno
                 ? deal->v_groups[fund_from_groupno]
                 : nullptr;
  if (!g) {
    cm_group_errdieno(deal, fund_from_groupno);
    return;
  }
  if (!cm_group_is_ground(g)) cm_errdief(deal, 0, CMO_MSG_BUY_NOT_GROUND, fund_from_groupno);
  // Must come before the look-up in kFundFromCategory, which has entries for 0 to 3 only.
  if (fund_from_type < 0 || fund_from_type > kLastFundFromType)
    cm_errdief(deal, 0, CMO_MSG_BUY_FUND_TYPE, fund_from_type);
  if (list && all_held(list) && amount > 0.0) cm_errdief(deal, 0, CMO_MSG_BUY_ALL_HOLD, amount);
  // The amount in the currency of group 0, the deal's cash.
  const double fx = cm_group_currency_convert_frac_collatper(deal, fund_from_groupno, 0,
                                                             deal->clock.collatper);
  // At the end of the period and after the collection, the period's cash is already in the
  // deal's collection account: the purchase spends it.
  const int32_t phase = cm_period_run(deal).info_1period_phase;
  // In other phases the deal's cash is left alone here.
  if (phase == OCMOINFO_1PER_WHEN_COLLECTED || phase == OCMOINFO_1PER_WHEN_END)
    deal->items.rules.run.cmo_deal_cash -= amount * fx;
  // The amount leaves the funding category and is set aside for the list's entries.
  cmo_collat_change chg;
  chg.chg_cash = amount;
  chg.chg_setaside = amount;
  cm_update_groups_after_recollat(deal, kFundFromCategory[fund_from_type], fund_from_groupno,
                                  nullptr, chg);
  double held = 0.0;
  cmo_buy_collat_rbc_list(deal, list, CMO_BUY_LIST_INTERFACE, nullptr, fund_from_groupno, 0.0,
                          amount, &held);
  // The group change and the buy list work in the funding group's currency, the deal's totals in
  // that of group 0: 1000 at a rate of 1.1 adds 1100 here.
  deal->items.rules.classes.coll_buy_cash += amount * fx;
}

void cmoi_sell_collat(cmop deal, RBC_INFO *list, int32_t sell_collat_type, double sell_price,
                      double sell_amt) {
  cmoi_check_buy_sell_collat(deal, "OCMO_SELL_COLLAT");
  // sale_mode turns anything but SELLTO_COLL into 2, so other types have to be refused before it
  // is called.
  if (sell_collat_type != SELLTO_COLL && sell_collat_type != SELLTO_COLL_PRINC_AMT)
    cm_errdie(deal, 0, nullptr, CMO_MSG_SELL_TYPE, "", "");
  cmo_sell_collat_rbc_list(deal, list, sale_mode(sell_collat_type), sell_price, sell_amt);
}
