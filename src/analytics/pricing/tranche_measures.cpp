/*
 * Turns a tranche's stream into price, yield, risk and life figures, and a position into money.
 * Price, duration, convexity and life have a branch for bond-data deals, which uses the deal's
 * bond calculator record. The others evaluate one function, cmo_stats_docalc, whose result depends
 * on the deal's stats_method, so that field must be set before each evaluation. The yield search
 * drives the same valuation until it meets the wanted price. CMO_STATS_NOT_COMPUTABLE travels as
 * an ordinary number, so it has to be tested before any arithmetic.
 */
#include "analytics/pricing/tranche_measures.h"

#include "analytics/stats/bracket_search.h"
#include "analytics/stats/stats_core.h"
#include "analytics/stats/stats_lookup.h"
#include "clock/deal_clock.h"
#include "deal/errors/entity_errors.h"
#include "deal/threads/thread_access.h"

#include "analytics/bondpools/deal_bond_record.h"
#include "analytics/stats/bond_bridges.h"
// Last: the bond calculator header defines a macro named like a business-day enum member.
#include "api/ocmo_bond.h"

namespace {

int32_t stream_periods(const mb *block) {
  return block ? block->hd.mb_last_per - block->hd.mb_first_per : 0;
}

// Expects the caller to have set stats_method already, as the search evaluates whatever the deal
// currently asks for.
double yield_from_price(cmop deal, double price) {
  return cm_bracket_search(deal, cm_stats_docalc_fcn, price, CM_YIELD_BRACKETS);
}

// The base b = 1 + y / (100 f) of the risk measures, or false when they are 0.0 by their guards
// (*early holds the result then).
bool risk_base(cmop deal, const mb *block, double price, double yield, double *b, double *early) {
  // Written as a negation so that a NaN price is caught here too.
  if (!(price > 0.0001)) {
    *early = 0.0;
    return false;
  }
  // The marker is a large positive number and would pass the price test above.
  if (price == CMO_STATS_NOT_COMPUTABLE || yield == CMO_STATS_NOT_COMPUTABLE) {
    *early = CMO_STATS_NOT_COMPUTABLE;
    return false;
  }
  *early = 0.0;
  if (stream_periods(block) < 1) return false;
  *b = 1.0 + yield / (100.0 * cm_stats_yield_freq(deal));
  // A yield of 6 at frequency 2 gives a base of 1.03; a yield of -200 gives 0, by which
  // risk_measure would divide.
  return !(*b > -1e-9 && *b < 1e-9);
}

// Duration (the time-weighted sum over P b) or convexity (the convexity-weighted sum over
// P b^2, per 100), or the result of the guards.
double risk_measure(cmop deal, const mb *block, double price, double yield, int8_t method) {
  double b = 0.0, early = 0.0;
  if (!risk_base(deal, block, price, yield, &b, &early)) return early;
  deal->stats.stats_method = method;
  const double sum = cmo_stats_docalc(deal, yield);
  if (sum == CMO_STATS_NOT_COMPUTABLE) return sum;
  // With a price of 100 and a base of 1.03, a time sum of 450 gives a duration of about 4.37, and
  // a convexity sum of 2500 gives about 0.236.
  return method == CMO_STATS_TIME_PV ? sum / price / b : sum / price / b / b / 100.0;
}

// A bond-data deal's measures come from the deal's bond calculator record, which the collateral
// run makes and leaves with the last bond's flows. Before a run it holds no bond to measure.
double bond_durn(cmop deal, double yield) {
  bd *b = deal->cmo_bd;
  return b ? bond__durn(b, 1, yield) : CMO_STATS_NOT_COMPUTABLE;
}

double bond_convx(cmop deal, double yield) {
  bd *b = deal->cmo_bd;
  if (!b) return CMO_STATS_NOT_COMPUTABLE;
  const double c = bond__convx(b, 0, 1, yield);
  // Tested before scaling, since a failure divided by 100 would look like a real convexity.
  return c == BD_NONE ? c : c / 100.0;
}

} // namespace

double cmo__price(cmop deal, int32_t trno, int32_t from_yield, int32_t py_mode, double value,
                  double, double curbal, double) {
  const int32_t n = stream_periods(cm_thread_get_util_mbp(deal));
  // A negative number is not refused here, unlike in cmo__netmoney.
  if (trno >= 0 && trno > deal->items.cmo_ntranches) {
    cm_tranche_errdieno(deal, trno);
    return CMO_STATS_NOT_COMPUTABLE;
  }
  if (cm_is_bond_data_deal(deal)) {
    bd *b = deal->cmo_bd;
    if (!b) return CMO_STATS_NOT_COMPUTABLE;
    return from_yield ? cmo_bd_price(b, value, curbal) : cmo_bd_yield(b, value, curbal);
  }
  if (n <= 0) return from_yield ? 0.0 : CMO_STATS_NOT_COMPUTABLE;
  cmo_stats_fields &s = deal->stats;
  s.stats_method = CMO_STATS_PV;
  // Only the mode is put back before returning; stats_method keeps the value set here. Outside a
  // statistics call py_mode is ignored.
  const int8_t saved_mode = s.stats_py_mode;
  if (s.in_stats_call == 1) {
    s.stats_py_mode = static_cast<int8_t>(py_mode);
    if (py_mode == 11) s.stats_method = CMO_STATS_OPTINT_PV;
  }
  const double result = from_yield ? cmo_stats_docalc(deal, value) : yield_from_price(deal, value);
  s.stats_py_mode = saved_mode;
  return result;
}

double cmo__moddurn(cmop deal, const mb *block, double price, double yield) {
  if (cm_is_bond_data_deal(deal)) return bond_durn(deal, yield);
  return risk_measure(deal, block, price, yield, CMO_STATS_TIME_PV);
}

double cmo__convexity(cmop deal, const mb *block, double price, double yield) {
  if (cm_is_bond_data_deal(deal)) return bond_convx(deal, yield);
  return risk_measure(deal, block, price, yield, CMO_STATS_CONVEX_PV);
}

double cmo__wal(OCMO *handle, const mb *, double, double *first_out, double *second_out) {
  cmop deal = handle->ocmo_cmop;
  // Without a calculator record this goes on to the stream, where cmo__price gives up instead.
  if (cm_is_bond_data_deal(deal) && deal->cmo_bd) {
    *first_out = CMO_STATS_NOT_COMPUTABLE;
    *second_out = CMO_STATS_NOT_COMPUTABLE;
    return bond__wal(deal->cmo_bd);
  }
  deal->stats.stats_method = CMO_STATS_WAL;
  const double life = cmo_stats_docalc(deal, 0.0);
  const mb *util = cm_thread_get_util_mbp(deal);
  *second_out = util ? util->hd.mb_wal_prin : CMO_STATS_NOT_COMPUTABLE;
  *first_out = util ? util->hd.mb_wal_int : CMO_STATS_NOT_COMPUTABLE;
  return life;
}

void cmo__lockout(const mb *block, int32_t *first, int32_t *second, int32_t *third) {
  *first = *second = *third = 0;
  if (!block) return;
  // The smaller of the two bounds ends the scan.
  const int32_t last = block->hd.mb_last_per < block->hd.mb_lastidx ? block->hd.mb_last_per
                                                                    : block->hd.mb_lastidx;
  // Cash flow is looked at only when no principal exceeds 0.01. Principal of 0, 0 and 50 in
  // periods 1 to 3 gives 3.
  for (const double *v : {block->mb_vprincipal, block->mb_vcashflow}) {
    if (!v) continue;
    for (int32_t p = 1; p <= last; ++p)
      if (v[p] > 0.01) {
        *first = p;
        return;
      }
  }
}

void cmo__netmoney(cmop deal, int32_t trno, double face, double price, double *curface_out,
                   double *principal_out, double *accrued_out, double *net_out) {
  trp t = trno < 0 ? nullptr : cm_stats_tranche(deal, trno);
  if (!t) {
    // A negative number never reached the lookup, so its error is raised here.
    if (trno < 0) cm_tranche_errdieno(deal, trno);
    *curface_out = *principal_out = *accrued_out = *net_out = CMO_STATS_NOT_COMPUTABLE;
    return;
  }
  // A face of 1,000,000 at factor 0.5, price 98, coupon 6 and 24 days gives 500,000 current,
  // 490,000 principal, 2,000 accrued and 492,000 net.
  const double current = face * t->t_settle_factor;
  *curface_out = current;
  *principal_out = current * price * 0.01;
  *accrued_out = current * t->t_settle_coupon * 0.01 * t->t_days_accrued / 360.0;
  *net_out = *principal_out + *accrued_out;
}
