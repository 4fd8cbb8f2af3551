// The COLL() evaluator: lag and group arguments, the checks of each group, the payment-to-
// payment worker's redirection to the deal record it works for, and the value of each item.
#include "symbols/collateral/coll_values.h"

#include <cmath>
#include <vector>

#include "clock/deal_clock.h"
#include "deal/errors/entity_errors.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/items/lookups.h"
#include "deal/items/symvar_table.h"
#include "deal/threads/thread_access.h"
#include "parser/front/arg_types.h"
#include "parser/front/expr_eval.h"
#include "symbols/collateral/coll_slots.h"
#include "util/calendar.h"
#include "util/thlock.h"

// The extern declarations in the header give these constants external linkage; a namespace-scope
// const would otherwise be local to this file.
const char CMO_MSG_COLL_NOT_SUPPORTED[] = "COLL(\"%s\"): %s is not supported yet";
const char CMO_MSG_COLL_CANT_ASSIGN[] = "CMOSYMBL: fcn COLL(\"%s\") can not be assigned";
const char CMO_MSG_COLL_BAD_ITEM[] = "Bad COLL() argument: %d ";

namespace {

constexpr char kPnoteNamed[] = "PNOTE group #%d(%s) is not allowed in COLL() function";
constexpr char kPnote[] = "PNOTE group #%d is not allowed in COLL() function";
constexpr char kInCollatSum[] = "Function COLL(\"%s\") is used within COLLAT SUM variable %s";
constexpr char kWalReremic[] =
    "For deal %.200s, COLL(\"WAL_PRINC\") is not valid for re-remic deal ";
constexpr char kWalNotReferenced[] =
    "For deal %.200s, COLL(\"WAL_PRINC\") could be called only if referenced in the deal model or "
    "set by SET_EXPR_PREPARSE";
constexpr char kMonthlyOnly[] = "COLL(\"%s\") only for monthly payrule deal without LAGMON";
constexpr char kNotUsed[] = "Deal %.200s does not use COLL(\"%s\") - value is not available";
constexpr char kGroup0Only[] = "COLL(\"%s\") can only be used on group 0";

// The band encodes lags 0 to 513: 9001 is LAGMON 0 and 9003 is LAGMON 2. Only the first argument
// is tested against it.
constexpr int32_t kLagLow = 9001, kLagHigh = 9514;
constexpr int32_t kMaxPrevPayLag = 16;
// Used when the deal sets no positive tolerance of its own.
constexpr double kNearZero = 0.0005;

// Position is the item code, shared with cm_coll_symname and with the literal numbers in
// coll_usage.cpp. The run FORB_AMT to ADVANCED_PRINC must also stay contiguous, because the
// assignment code indexes by it.
enum : int32_t {
  SERVFEE, PREV_BV, BV, PRINC, INT, CF, CURBAL, P_SCHED, P_PREPAY, PREV_BAL, WAL_PRINC,
  P_PART_TO_DD, P_PART_FROM_DD, PPEN_POINTS, PPEN_YM, PPEN, YM, INTSHORT_FULL, INTSHORT_PART,
  CURBAL_PCT, CURBAL_FRAC, DELINQ_LIQUIDATE, DELINQ_NET_LOSS, DELINQ_RECOVER, ADDL_DELINQ,
  GROSS_CF, PERFBAL, DEFBAL, PERFBAL_NOPIK, DEFBAL_NOPIK, FACTOR_PAYDATE, PAYDATE,
  INTSHORT_SSRA, INTSHORT_LOSS, PPEN_STATUS, NS_FULL, NS_PART, NS_SSRA, NS_TOTAL, NEW_DEF_AMT,
  NEGAM, LIQUIDATE_ACCUM, DEFAULT_ACCUM, INT_REDUCTION, CASH_REDUCTION, PURE_IO, PIKBAL, PIKAMT,
  PIKPMT, PREV_PIKBAL, PMT_DELINQ_BAL, PMT_DELINQ_INT_REC, PMT_DELINQ_PRINC_REC, PMT_DELINQ_INT,
  PMT_DELINQ_PRINC, UNREALIZED_WD, IMPLIED_WD, SALE_GAINS, XRS_IO_RATE, END_XRS_IO_RATE,
  FORB_AMT, FORB_RECOV, FORB_ACCUM, UNADVANCED_INTLOSS, ADVANCED_PRINC, PREV_PERFBAL,
  COUPONCAPSHORT, REPAY_COUPONCAPSHORT, RPL_OTHERS, PRINC_DUE_CURPAID, PRINC_DUE_UNPAID,
  ASSET_REINV, PREV_DEFBAL, FORB_NEW_DEF_AMT, DEFERINT, ACCUM_DEFERINT, N_UNITS,
};
// This catches a missing or extra code, but not two codes that have traded places.
static_assert(N_UNITS + 1 == CMO_COLL_N_ITEMS, "one code per item name");

// One COLL() call: its item, raw lag L (-1: none) and the assignment still to be consumed.
struct coll_call {
  cmop deal;
  int32_t item;
  int32_t lag;
  // Cleared by the first group that takes the value, so one call assigns to one group at most. If
  // it is still set at the end, the item could not be assigned.
  bool assign;
  double value;
  const cmo_coll_slots &slots;
};

const char *item_name(int32_t item) { return cm_coll_symname(item); }

// Returns 0.0 so that, should the error call return, the group adds nothing to the sum.
double refuse(const coll_call &c, const char *query) {
  cm_errdief(c.deal, CMO_ERRCHK_FATAL, CMO_MSG_COLL_NOT_SUPPORTED, item_name(c.item), query);
  return 0.0;
}

// A slot's function, or the refusal naming it when the slot is empty.
#define COLL_SLOT(c, name, ...) \
  ((c).slots.name ? (c).slots.name((c).deal, __VA_ARGS__) : refuse((c), #name))

int32_t curper(const coll_call &c) { return c.deal->clock.collatper; }
mb *block_of(group *g) { return &g->run.gp_mb; }

// The cell of a vector at the current collateral period; 0 when the vector is absent.
double current_cell(const coll_call &c, const double *v) {
  // The period is tested as well as the pointer, because a negative period would index before the
  // vector.
  const int32_t p = curper(c);
  return v && p >= 0 ? v[p] : 0.0;
}

// A vector by the lag rule of the group queries (query lag -L, +1 without a lag code).
double by_lag(const coll_call &c, const double *v, int32_t query_lag) {
  // An absent vector answers 0 before the slot is looked at, so an empty slot is refused only when
  // there is something to read.
  if (!v) return 0.0;
  return COLL_SLOT(c, cm_coll_vectval, v, curper(c), query_lag);
}
// LAGMON 2 becomes query lag -2 and LAGMON 0 becomes 0, while a call without a lag passes +1,
// which keeps "no lag" distinct from "lag 0" for flows.
double flow(const coll_call &c, const double *v) { return by_lag(c, v, -c.lag); }
// Balances do not make that distinction: without a lag code they are read as with LAGMON 0.
int32_t balance_lag(const coll_call &c) { return c.lag < 0 ? 0 : c.lag; }
double balance(const coll_call &c, const double *v) { return by_lag(c, v, -balance_lag(c)); }

double p_misc(const coll_call &c, group *g, int32_t code) {
  return COLL_SLOT(c, cm_coll_p_misc_mb, code, g->gp_no, -c.lag, block_of(g));
}
double i_misc(const coll_call &c, group *g, int32_t code) {
  return COLL_SLOT(c, cm_coll_i_misc_mb, code, g->gp_no, -c.lag, block_of(g));
}
double group_value(const coll_call &c, group *g, int32_t what) {
  return COLL_SLOT(c, cm_coll_group_value, g, what);
}
double *group_vect(const coll_call &c, group *g, int32_t what) {
  // Written out instead of using COLL_SLOT because the macro's refusal is a double, which cannot
  // share a conditional expression with a pointer. Callers get null after a refusal and treat it
  // as an absent vector.
  if (c.slots.cm_coll_group_vect) return c.slots.cm_coll_group_vect(c.deal, g, what);
  refuse(c, "cm_coll_group_vect");
  return nullptr;
}

bool is_pnote(const group *g) {
  return g->gp_kind == CMO_GROUP_PNOTE || g->gp_kind == CMO_GROUP_PNOTE_MAIN ||
         g->gp_kind == CMO_GROUP_PNOTE_TRUST;
}

// The lag of the previous payment period: back from the lag given (one period without one) to
// the latest payment-rule period, 17 at most.
int32_t prev_payment_lag(const coll_call &c) {
  // The search starts one period before the period asked for, so the result is at least 1.
  int32_t lag = c.lag >= 0 ? c.lag + 1 : 1;
  const cmop deal = c.deal;
  for (; lag <= kMaxPrevPayLag; ++lag) {
    // Converts the collateral period to a deal period. With startper 1, current period 9 and
    // payment periods 3, 6 and 9, lags 1 and 2 give 8 and 7, which are passed over, and lag 3
    // gives 6, so 3 is returned. Reaching period 0 or below also ends the search.
    const int32_t d = curper(c) - lag + deal->clock.startper - 1;
    if (d <= 0 || cm_is_payrule_per(deal, d, nullptr)) return lag;
  }
  return kMaxPrevPayLag + 1;
}

// Performing and defaulted balances, L periods back (items 26 to 29, 65, 72).
double perf_def_balance(const coll_call &c0, group *g) {
  coll_call c = c0;
  // Works on a copy so the caller keeps its raw lag. With the lag no longer -1, the flow() calls
  // below read the payment-in-kind vectors at the same period as the balance instead of passing
  // +1.
  c.lag = balance_lag(c);
  mb *b = block_of(g);
  const double bal = COLL_SLOT(c, cm_coll_bal_lagmon, g->gp_no, c.lag);
  // Without a performing vector, or before period 0, the whole balance counts as performing and
  // the defaulted part comes out as 0.
  const double perf = b->mb_vperforming_bal && curper(c) - c.lag >= 0
                          ? b->mb_vperforming_bal[curper(c) - c.lag] : bal;
  const bool performing = c.item == PERFBAL || c.item == PREV_PERFBAL || c.item == PERFBAL_NOPIK;
  // With balance 100 and performing 92, the defaulted part is 8. If the payment-in-kind balance is
  // 5, of which 2 is defaulted, the NOPIK items give 92 - 5 + 2 = 89 and 8 - 2 = 6, which together
  // are 100 - 5. A pure IO group has no defaulted balance.
  double v = performing ? perf : (g->gp_pure_io ? 0.0 : bal - perf);
  if (c.item == PERFBAL_NOPIK) v += -flow(c, b->mb_vpikcurbal) + flow(c, b->mb_vpikdefbal);
  if (c.item == DEFBAL_NOPIK) v -= flow(c, b->mb_vpikdefbal);
  return v;
}

void monthly_check(const coll_call &c) {
  // An explicit LAGMON 0 passes, as does no lag; only a positive lag is reported.
  if (c.deal->clock.clock_months != 1 || c.lag > 0)
    cm_graded_errdief(c.deal, CMO_ERRCHK_MODERATE, kMonthlyOnly, item_name(c.item));
}

double paydate(const coll_call &c) {
  const int32_t p = curper(c);
  const int32_t factor = c.deal->clock.coll_base_paydate;
  std::vector<int32_t> &cache = c.deal->clock.coll_paydates;
  // Periods outside the cache are computed on each call and not stored, so the vector is never
  // grown here.
  if (p < 0 || static_cast<size_t>(p) >= cache.size()) return addmo_yyyymmdd(factor, p);
  // An entry of 0 or less means not computed yet. The cache belongs to the deal's clock, so this
  // read can write to the deal.
  if (cache[p] <= 0) cache[p] = addmo_yyyymmdd(factor, p);
  return cache[p];
}

double ppen_status(const coll_call &c, group *g) {
  const int32_t p = curper(c);
  // The two modes count the end differently. In settings mode an end of 13 gives 1 through period
  // 12; otherwise an end of 12 gives 1 through period 12, and an end of 0 gives 0 in every period.
  if (c.deal->syms.settings_mode) return group_value(c, g, CMO_CGV_PPEN_END2) - 1 >= p ? 1 : 0;
  const double end1 = group_value(c, g, CMO_CGV_PPEN_END1);
  return end1 > 0 && end1 >= p ? 1 : 0;
}

// Items whose value needs a usage mark that the parse left clear are refused.
bool used(const coll_call &c, bool mark) {
  // The mark is returned so that callers also skip the read if the error call comes back.
  if (!mark)
    cm_errdief(c.deal, CMO_ERRCHK_FATAL, kNotUsed, c.deal->deal_name.c_str(), item_name(c.item));
  return mark;
}

double group0_only(const coll_call &c, group *g, double v) {
  // These amounts are single values of the deal, not kept by group, so only group 0 may return
  // them.
  if (g->gp_no == 0) return v;
  cm_errdief(c.deal, CMO_ERRCHK_FATAL, kGroup0Only, item_name(c.item));
  return 0.0;
}

// The assignment of items 4, 5 and 60 to 64: the current cell takes the value.
void assign_item(coll_call &c, group *g) {
  // Cleared before the write, which tells the outer call that the assignment was taken and keeps
  // later groups of the same call from being written. The write goes to the current period
  // whatever lag was given.
  c.assign = false;
  mb *b = block_of(g);
  if (c.item == INT) {
    // Code 0 is the same interest code that reading INT uses, so the read that follows asks for
    // the item just set.
    COLL_SLOT(c, cm_set_coll_i_misc_mb, 0, g->gp_no, c.value, b);
  } else if (c.item == CF) {
    if (c.slots.cm_set_coll_cf) c.slots.cm_set_coll_cf(c.deal, g->gp_no, c.value);
    else refuse(c, "cm_set_coll_cf");
  } else {
    // The order must match the enum from FORB_AMT on: item 62 (FORB_ACCUM) gives index 2,
    // mb_vforb_accum.
    double *mb::*const vecs[] = {&mb::mb_vforb_amt, &mb::mb_vforb_recov, &mb::mb_vforb_accum,
                                 &mb::mb_vunadvanced_intloss, &mb::mb_vadvanced_princ};
    double *v = b->*vecs[c.item - FORB_AMT];
    if (v && curper(c) >= 0) v[curper(c)] = c.value;
  }
}

bool assignable(int32_t item) { return item == INT || item == CF || (item >= FORB_AMT && item <= ADVANCED_PRINC); }

// The items that do not mark the collateral cash flows as used.
bool leaves_cf_mark(int32_t item) {
  // An item missing from this list sets coll_cf_used on the deal, so a new item has to be placed
  // deliberately.
  switch (item) {
  case SERVFEE: case PREV_BV: case BV: case PREV_BAL: case WAL_PRINC: case P_PART_TO_DD:
  case P_PART_FROM_DD: case INTSHORT_FULL: case INTSHORT_PART: case DELINQ_LIQUIDATE:
  case DELINQ_NET_LOSS: case DELINQ_RECOVER: case ADDL_DELINQ: case FACTOR_PAYDATE: case PAYDATE:
  case INTSHORT_SSRA: case INTSHORT_LOSS: case PPEN_STATUS: case LIQUIDATE_ACCUM:
  case DEFAULT_ACCUM: case PURE_IO: case RPL_OTHERS: case PRINC_DUE_CURPAID:
  case PRINC_DUE_UNPAID: case ASSET_REINV: case N_UNITS:
    return true;
  default: return false;
  }
}

double wal_princ(const coll_call &c, group *g) {
  // The re-remic test comes first, so such a deal gets that message even when the usage bit is
  // clear as well. Either refusal leaves 0.
  if (c.deal->run.cmo_coll_has_cmo)
    cm_errdief(c.deal, CMO_ERRCHK_FATAL, kWalReremic, c.deal->deal_name.c_str());
  else if (!(c.deal->items.coll_need_flags & CMO_COLL_SYM_WAL_PRINC))
    cm_errdief(c.deal, CMO_ERRCHK_FATAL, kWalNotReferenced, c.deal->deal_name.c_str());
  else
    return COLL_SLOT(c, cm_coll_wal_princ, g->gp_no);
  return 0.0;
}

double prev_bal(const coll_call &c, group *g) {
  // A PNOTE group has its initial balance as previous balance through period 1, and later too
  // while it has no association. The order of the tests keeps the group-record query from being
  // asked for other groups.
  if (is_pnote(g) && (curper(c) <= 1 || group_value(c, g, CMO_CGV_PNOTE_ASSOC) <= 0))
    return group_value(c, g, CMO_CGV_INIT_BAL);
  return p_misc(c, g, 6);
}

double curbal_pct(const coll_call &c, group *g, double sum) {
  const double base = group_value(c, g, CMO_CGV_CURBAL_BASE);
  // A base this small adds nothing, which also avoids dividing by zero. Otherwise a balance of 80
  // on a base of 100 adds 0.8; several groups give the sum of their ratios, not the ratio of their
  // sums. Any lag is ignored.
  if (base <= 0.01) return sum;
  return sum + COLL_SLOT(c, cm_coll_bal_lagmon, g->gp_no, 0) / base;
}

double n_units(const coll_call &c0, group *g) {
  coll_call c = c0;
  if (!used(c, c.deal->items.coll_need_flags & CMO_COLL_SYM_N_UNITS)) return 0.0;
  // No lag, or one reaching period 0 or earlier, reads the current period. In period 5, LAGMON 4
  // reads cell 1, while LAGMON 5 reads cell 5.
  if (c.lag < 0 || curper(c) - c.lag <= 0) c.lag = 0;
  const double *v = group_vect(c, g, CMO_CGV_N_UNITS);
  return v ? v[curper(c) - c.lag] : 0.0;
}

// The value of the item for one group added to (or, for the replacing items, put in place of)
// the running sum.
double item_value(coll_call &c, group *g, double sum) {
  mb *b = block_of(g);
  const cmop deal = c.deal;
  switch (c.item) {
  case SERVFEE: return sum + COLL_SLOT(c, cm_coll_serv_fee, g->gp_no, 1, -c.lag);
  // One period further back than the lag: -1 without a lag code, -3 with LAGMON 2.
  case PREV_BV: return sum + by_lag(c, g->run.GP_vbondvals, -(balance_lag(c) + 1));
  case BV: return sum + current_cell(c, g->run.GP_vbondvals);
  case PRINC: return sum + p_misc(c, g, 2);
  case INT: return sum + i_misc(c, g, 0);
  case CF: return sum + COLL_SLOT(c, cm_coll_cf, g->gp_no, -c.lag);
  case CURBAL: return sum + COLL_SLOT(c, cm_coll_bal_lagmon, g->gp_no, balance_lag(c));
  case P_SCHED: return sum + p_misc(c, g, 0);
  case P_PREPAY: return sum + p_misc(c, g, 1);
  case PREV_BAL: return sum + prev_bal(c, g);
  case WAL_PRINC: return sum + wal_princ(c, g);
  case P_PART_TO_DD:
  case P_PART_FROM_DD:
    monthly_check(c);
    return sum + COLL_SLOT(c, cm_coll_part_prepay_lagmon, g->gp_no, c.item == P_PART_TO_DD, 0);
  case PPEN_POINTS: return sum + i_misc(c, g, 3);
  case PPEN_YM: return sum + i_misc(c, g, 4);
  case PPEN: case YM: return sum + i_misc(c, g, 5);
  case INTSHORT_FULL: return sum + current_cell(c, group_vect(c, g, CMO_CGV_INTSHORT_FULL));
  case INTSHORT_PART: return sum + current_cell(c, group_vect(c, g, CMO_CGV_INTSHORT_PART));
  case CURBAL_PCT: case CURBAL_FRAC: return curbal_pct(c, g, sum);
  case DELINQ_LIQUIDATE: return sum + p_misc(c, g, 3);
  case DELINQ_NET_LOSS: return sum + p_misc(c, g, 5);
  case DELINQ_RECOVER: return sum + p_misc(c, g, 4);
  case ADDL_DELINQ: return sum + p_misc(c, g, 16);
  case GROSS_CF:
    // Gross cash flow is the sum of what CF and SERVFEE return for the same lag.
    return sum + COLL_SLOT(c, cm_coll_cf, g->gp_no, -c.lag) +
           COLL_SLOT(c, cm_coll_serv_fee, g->gp_no, 1, -c.lag);
  case PERFBAL: case DEFBAL: case PERFBAL_NOPIK: case DEFBAL_NOPIK:
    return sum + perf_def_balance(c, g);
  case PREV_PERFBAL: case PREV_DEFBAL: case PREV_PIKBAL: {
    coll_call prev = c;
    // The found lag is counted from the current period and already includes the caller's lag, so
    // it replaces that lag rather than adding to it.
    prev.lag = prev_payment_lag(c);
    if (c.item == PREV_PIKBAL) return sum + balance(prev, b->mb_vpikcurbal);
    prev.item = c.item == PREV_PERFBAL ? PERFBAL : DEFBAL;
    return sum + perf_def_balance(prev, g);
  }
  // The date items drop the running sum, since adding dates over groups would be meaningless; the
  // same holds for the penalty status and the rate items below.
  case FACTOR_PAYDATE: return deal->clock.coll_base_paydate;
  case PAYDATE: return paydate(c);
  case INTSHORT_SSRA: return sum + current_cell(c, group_vect(c, g, CMO_CGV_INTSHORT_SSRA));
  case INTSHORT_LOSS: return sum + current_cell(c, group_vect(c, g, CMO_CGV_INTSHORT_LOSS));
  case PPEN_STATUS: return ppen_status(c, g);
  case NS_FULL: case NS_PART: case NS_SSRA: {
    monthly_check(c);
    const int32_t what = c.item == NS_FULL ? CMO_CGV_NS_INTSHORT_FULL
                         : c.item == NS_PART ? CMO_CGV_NS_INTSHORT_PART : CMO_CGV_NS_INTSHORT_SSRA;
    return sum + group_value(c, g, what);
  }
  case NS_TOTAL: monthly_check(c); return sum + COLL_SLOT(c, cm_nsints_total, g->gp_no);
  case NEW_DEF_AMT:
    return used(c, deal->syms.uses_new_def_amt) ? sum + flow(c, b->mb_vdefaultamt) : sum;
  case NEGAM: return sum + i_misc(c, g, 7);
  case LIQUIDATE_ACCUM: return sum + COLL_SLOT(c, cm_coll_liquidate_accum, g->gp_no);
  case DEFAULT_ACCUM: return sum + COLL_SLOT(c, cm_coll_default_accum, g->gp_no);
  case INT_REDUCTION: return sum + current_cell(c, g->run.GP_vint_reduction);
  case CASH_REDUCTION: return sum + current_cell(c, g->run.GP_vcash_reduction);
  // A pure IO group sets the running value to 1 and any other group leaves it as it was, so this
  // is a flag and not a count.
  case PURE_IO: return g->gp_pure_io ? 1.0 : sum;
  case PIKBAL: return sum + balance(c, b->mb_vpikcurbal);
  case PIKAMT: return sum + flow(c, b->mb_vpikcuramt);
  case PIKPMT: return sum + flow(c, b->mb_vpikcurpmt);
  case PMT_DELINQ_BAL: return sum + balance(c, group_vect(c, g, CMO_CGV_PMT_DELINQ_BAL));
  case PMT_DELINQ_INT_REC: return sum + flow(c, group_vect(c, g, CMO_CGV_PMT_DELINQ_INT_REC));
  case PMT_DELINQ_PRINC_REC:
    return sum + flow(c, group_vect(c, g, CMO_CGV_PMT_DELINQ_PRINC_REC));
  case PMT_DELINQ_INT: return sum + flow(c, group_vect(c, g, CMO_CGV_PMT_DELINQ_INT));
  case PMT_DELINQ_PRINC: return sum + flow(c, group_vect(c, g, CMO_CGV_PMT_DELINQ_PRINC));
  case UNREALIZED_WD: return sum + balance(c, b->mb_vunrealized_writedownaccum);
  case IMPLIED_WD: return sum + flow(c, b->mb_vimplied_writedown);
  case SALE_GAINS: return sum + current_cell(c, g->run.GP_vsale_gains);
  // The two rate items ask the same query and differ only in its last argument, the lag.
  case XRS_IO_RATE: return COLL_SLOT(c, cm_coll_rate_misc_lagmon, g->gp_no, 0, 5, 0);
  case END_XRS_IO_RATE: return COLL_SLOT(c, cm_coll_rate_misc_lagmon, g->gp_no, 0, 5, -1);
  case FORB_AMT: return sum + flow(c, b->mb_vforb_amt);
  case FORB_RECOV: return sum + flow(c, b->mb_vforb_recov);
  case FORB_ACCUM: return sum + flow(c, b->mb_vforb_accum);
  case UNADVANCED_INTLOSS: return sum + flow(c, b->mb_vunadvanced_intloss);
  case ADVANCED_PRINC: return sum + flow(c, b->mb_vadvanced_princ);
  case COUPONCAPSHORT:
  case REPAY_COUPONCAPSHORT: {
    // Unlike the items guarded by used(), a clear bit here adds nothing and reports nothing.
    if (!(deal->items.coll_need_flags & CMO_COLL_SYM_COUPON_CAP_SHORT)) return sum;
    return sum + flow(c, c.item == COUPONCAPSHORT ? b->mb_vcouponcapshort : b->mb_vpaybackcpcapshort);
  }
  case RPL_OTHERS:
    // The RPL-method record is read only under the settings mode among the switches known here.
    return deal->syms.settings_mode ? refuse(c, "the RPL-method record") : sum;
  case PRINC_DUE_CURPAID: return group0_only(c, g, deal->syms.princ_due_curpaid);
  case PRINC_DUE_UNPAID: return group0_only(c, g, deal->syms.princ_due_unpaid);
  case ASSET_REINV: return group0_only(c, g, deal->syms.asset_reinv);
  case FORB_NEW_DEF_AMT:
    if (!used(c, deal->syms.uses_forb_new_def_amt)) return sum;
    return sum + current_cell(c, group_vect(c, g, CMO_CGV_FORB_NEW_DEF_AMT));
  case DEFERINT: return sum + i_misc(c, g, 8);
  case ACCUM_DEFERINT: return sum + i_misc(c, g, 9);
  // The range check in eval_coll and the cases above leave N_UNITS as the only code that arrives
  // here.
  default: return sum + n_units(c, g); // N_UNITS
  }
}

double near_zero_reset(cmop deal, double sum) {
  const double tol = deal->syms.near_zero_tol;
  // The comparison is strict: with the default tolerance 0.0004 becomes 0 and 0.0005 is kept.
  return std::fabs(sum) < (tol > 0 ? tol : kNearZero) ? 0.0 : sum;
}

// The checks of one group at MODERATE: PNOTE groups and COLLAT SUM variables.
void group_checks(const coll_call &c, group *g) {
  const cmop deal = c.deal;
  // Leaving early also spares the group-record queries below, which would be refused on an empty
  // slot.
  if (!cm_errchk_applies(deal, CMO_ERRCHK_MODERATE)) return;
  const bool parsing = (deal->parse_status != CMO_PARSED && deal->cur_filename) ||
                       deal->parse_status == CMO_PARSE_INTERFACE_EXPR;
  // While parsing, the association count is not asked for; PREV_BAL is then let through for any
  // PNOTE group.
  const bool skip_pnote = c.item == PREV_BAL &&
                          (parsing || group_value(c, g, CMO_CGV_PNOTE_ASSOC) > 0);
  if (is_pnote(g) && !skip_pnote &&
      !(deal->syms.pnote_cf_updated && group_value(c, g, CMO_CGV_PNOTE_ASSOC) > 0)) {
    if (g->gp_name.text[0])
      cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, kPnoteNamed, g->gp_no, cm_longname(&g->gp_name));
    else
      cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, kPnote, g->gp_no);
  }
  // collat_accum_var holds the slot of the COLLAT variable whose formula is being evaluated;
  // collat_definevar_accum.cpp sets it around that evaluation and restores it afterwards. The two
  // date items are exempt.
  if (deal->syms.collat_accum_var != 0 && c.item != FACTOR_PAYDATE && c.item != PAYDATE)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, kInCollatSum, item_name(c.item),
                      cm_show_varname(deal, deal->syms.collat_accum_var));
}

int32_t round_group(double v) {
  // Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3. The sign is split because the
  // cast truncates toward zero, so adding 0.5 to -2.0 would yield -1.
  return v > 0 ? static_cast<int32_t>(v + 0.5) : -static_cast<int32_t>(-v + 0.5);
}

// The owner's loan context and lock, taken for one redirected evaluation and put back on every
// way out.
struct worker_redirect {
  cmop owner;
  pool *pip;
  mb *block;
  mb_work *workp;
  worker_redirect(cmop worker, cmop o) : owner(o) {
    // The lock is taken before the owner's context is read, so what gets saved is not another
    // worker's temporary setting under the same lock.
    cm_thread_get_thlock(&owner->th.deal_lock, 1, orvexsys_thread_self());
    pip = owner->front.cur_pip;
    block = owner->front.cur_loan_mbp;
    workp = owner->front.cur_loan_workp;
    // The owner evaluates with the worker's current loan, as the expression belongs to the loan
    // the worker is on.
    owner->front.cur_pip = worker->front.cur_pip;
    owner->front.cur_loan_mbp = worker->front.cur_loan_mbp;
    owner->front.cur_loan_workp = worker->front.cur_loan_workp;
  }
  ~worker_redirect() {
    // Restored while the lock is still held; releasing first would let the next holder save this
    // worker's pointers as the owner's.
    owner->front.cur_pip = pip;
    owner->front.cur_loan_mbp = block;
    owner->front.cur_loan_workp = workp;
    cm_thread_release_thlock(&owner->th.deal_lock);
  }
  // A copy would restore the context and release the lock a second time.
  worker_redirect(const worker_redirect &) = delete;
  worker_redirect &operator=(const worker_redirect &) = delete;
};

// Declared ahead because redirected() and eval_coll() call each other.
double eval_coll(cmop deal, int32_t item, const double *args, int32_t nargs, bool *assign,
                 double value);

// One group of a worker copy, evaluated on the deal record the worker works for.
double redirected(coll_call &c, int32_t groupno) {
  double args[2];
  int32_t n = 0;
  // Rebuilds the argument list for one group, at most a lag code and a number: lag 2 goes back to
  // 9003. The group number is already worked out, so a group expression is not evaluated again on
  // the owner.
  if (c.lag >= 0) args[n++] = kLagLow + c.lag;
  args[n++] = groupno;
  const worker_redirect redirect(c.deal, c.deal->syms.pmt2pmt_owner);
  // Passing the address of c.assign lets the owner's evaluation clear it, so the worker sees the
  // assignment as taken. The lock is held until the value has been computed.
  return eval_coll(redirect.owner, c.item, args, n, &c.assign, c.value);
}

double eval_coll(cmop deal, int32_t item, const double *args, int32_t nargs, bool *assign,
                 double value) {
  if (item < 0 || item >= CMO_COLL_N_ITEMS) {
    // A negative checking level turns the message off, and the call quietly gives 0.
    if (cm_thread_get_cmoerrp(deal)->errchk_level >= 0)
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_COLL_BAD_ITEM, item);
    return 0.0;
  }
  coll_call c{deal, item, -1, *assign, value, cm_coll_slots(deal)};
  int32_t i = 0;
  if (nargs > 0 && args[0] >= kLagLow && args[0] <= kLagHigh)
    c.lag = static_cast<int32_t>(args[i++]) - kLagLow;
  // Only raises the mark to 1; a higher value already there is kept.
  if (!leaves_cf_mark(item) && deal->syms.coll_cf_used < 1) deal->syms.coll_cf_used = 1;
  double sum = 0.0;
  // The body runs once even without group arguments, which is how group 0 becomes the default. A
  // continue goes to the loop test, and the argument index has already moved on by then.
  do {
    int32_t no = 0;
    if (i < nargs) {
      // The marker takes two arguments. For 9003, 1, 9632, 4 the lag is 2 and the groups are 1 and
      // the rounded result of expression 4. A marker in last place is read as a plain number.
      if (args[i] == CMO_COLL_GROUP_EXPR && i + 1 < nargs) {
        const int32_t expr_no = static_cast<int32_t>(args[i + 1]);
        no = round_group(cm_eval_expr(deal, deal->items.arg_expr_tab[expr_no]));
        i += 2;
      } else {
        no = static_cast<int32_t>(args[i++]);
      }
    }
    group *g = cm_resolve_groupno(deal, no);
    if (!g) continue;
    group_checks(c, g);
    // Checks run on the worker's record first; the value then comes from the owner and is added,
    // for replacing items too.
    if (deal->syms.pmt2pmt_owner) {
      sum += redirected(c, no);
      continue;
    }
    // Assigning before reading means an unlagged or zero-lag read can return the new value in the
    // same call.
    if (c.assign && assignable(item)) assign_item(c, g);
    sum = item_value(c, g, sum);
    // Applied to the running sum after each group, so balances that nearly cancel out leave
    // exactly 0.
    if (item == CURBAL || item == PREV_BAL) sum = near_zero_reset(deal, sum);
  } while (i < nargs);
  *assign = c.assign;
  return sum;
}

} // namespace

double cmo_eval_coll_symnames(cmop deal, int32_t item, const double *args, int32_t nargs,
                              int32_t assign, double value) {
  // Stays true unless some group takes the value, which covers items that cannot be assigned as
  // well as calls where no group was found. A bad item code is left out of the message below
  // because eval_coll has dealt with it.
  bool pending = assign != 0;
  const double sum = eval_coll(deal, item, args, nargs, &pending, value);
  if (pending && cm_thread_get_cmoerrp(deal)->errchk_level >= 0 && item >= 0 &&
      item < CMO_COLL_N_ITEMS)
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_COLL_CANT_ASSIGN, item_name(item));
  return sum;
}
