// The measure steps of ocmo_stats: the average lives, the price/yield pair of the mode and the
// risk measures, each written into the handle's ocmot_* fields.
#include <algorithm>
#include <cstdio>

#include "analytics/pricing/tranche_measures.h"
#include "analytics/stats/aux_vects.h"
#include "analytics/stats/statsparam_fill.h"
#include "api/handle/stats_call.h"
#include "api/ocmo_disc_margin.h"
#include "api/ocmo_stats.h"
#include "clock/tranche_dates.h"
#include "deal/errors/errdie.h"
#include "deal/errors/not_supported.h"
#include "deal/items/blocks.h"
#include "deal/items/lookups.h"
#include "deal/threads/thread_access.h"

namespace {

const char kNotPaidDown[] = "OCMO_STATS: tranche \"%s\" not paid down (%.2f)";

constexpr double NC = CMO_STATS_NOT_COMPUTABLE;

void percent_forms(ocmo_stats_call &c) {
  if (c.basis < 0.0005) return;
  c.h->ocmot_price = c.h->ocmot_price_amount * 100.0 / c.basis;
  c.h->ocmot_full_price = c.h->ocmot_full_amount * 100.0 / c.basis;
}

void yield_from_price(ocmo_stats_call &c) {
  OCMO *h = c.h;
  h->ocmot_yield = cmo__price(c.deal, c.trno, 0, 0, h->ocmot_full_amount, h->ocmot_accrued,
                              c.basis, c.current);
}

// The price of the yield (modes 5 and 11): the full amount from the yield, then the other forms.
void price_from_yield(ocmo_stats_call &c, double yield, int32_t flag) {
  OCMO *h = c.h;
  if (h->ocmo_stats_keep_py_aux) h->ocmot_py_aux = cm_setup_stats_calc_aux_vects(c.deal, 0, 1);
  h->ocmot_full_amount = cmo__price(c.deal, c.trno, 1, flag, yield, h->ocmot_accrued, c.basis,
                                    c.current);
  cm_setup_stats_calc_aux_vects(c.deal, 0, 0);
  if (h->ocmot_full_amount == NC) {
    h->ocmot_full_price = h->ocmot_price = h->ocmot_price_amount = NC;
    h->ocmot_yield = flag == 0 ? yield : NC;
    h->ocmot_py_aux = nullptr;
    return;
  }
  h->ocmot_price_amount = h->ocmot_full_amount - h->ocmot_accrued;
  percent_forms(c);
  if (flag == 0) h->ocmot_yield = yield;
  else yield_from_price(c);
}

void price_amount_mode(ocmo_stats_call &c, bool full) {
  OCMO *h = c.h;
  h->ocmot_full_amount = full ? c.py_val : c.py_val + h->ocmot_accrued;
  h->ocmot_price_amount = full ? c.py_val - h->ocmot_accrued : c.py_val;
  percent_forms(c);
  yield_from_price(c);
}

void price_percent_mode(ocmo_stats_call &c, bool full) {
  OCMO *h = c.h;
  if (full) {
    h->ocmot_full_price = c.py_val;
    h->ocmot_price = c.py_val - h->ocmot_accrued_pct;
    h->ocmot_full_amount = c.py_val * c.basis * 0.01;
  } else {
    h->ocmot_price = c.py_val;
    h->ocmot_full_price = c.py_val + h->ocmot_accrued_pct;
  }
  h->ocmot_price_amount = h->ocmot_price * c.basis * 0.01;
  if (!full) h->ocmot_full_amount = h->ocmot_price_amount + h->ocmot_accrued;
  yield_from_price(c);
}

void unsupported(ocmo_stats_call &c, const char *what, const char *name) {
  cm_not_supported(c.deal, what, name);
  c.done = true;
}

// Mode 10: the deal's parameter record, filled for the position's block, becomes the handle's
// record, with the position's basis, accrued interest, tranche kind and the index its discount
// margin is measured over. No price or yield follows.
void fill_statsparam(ocmo_stats_call &c) {
  OCMO *h = c.h;
  c.done = true;
  ocmot_statsparam *rec = cm_fill_statsparam(c.deal, c.block, 0);
  h->ocmo_statsparamp = rec;
  rec->sp_pybasis = c.basis;
  rec->sp_accruedint = h->ocmot_accrued;
  rec->sp_pseudotype = h->ocmo_tr_kind && c.trno >= 0 && c.trno <= h->ocmo_max_trancheno
                           ? h->ocmo_tr_kind[c.trno]
                           : 0;
  const int32_t calc = h->ocmo_calc_disc_margin;
  h->ocmo_calc_disc_margin = 1;
  rec->sp_dm_indextype = ocmo_disc_margin_over_which_index(h, c.trno);
  h->ocmo_calc_disc_margin = calc;
  // The days around the record's date that business-day adjust onto it need the adjustment of
  // a date by the tranche's blocks.
  const trp t = c.trno >= 0 && c.trno <= c.deal->items.cmo_ntranches ? cm_tr_lookup(c.deal, c.trno)
                                                                      : nullptr;
  if (t && t->t_blocks)
    cm_not_supported(c.deal, "Business-day spread of the statistics reference date",
                     "cmo_horizon_YyyyMmDd_bd_adj");
}

// The balance a tranche may keep at its end and count as paid down: 0.01 for a deal of the
// newer generation (no control number and settled after 19980430, after 20000430 for a deal file
// of colon records, or a control record dated after 19990630), else 100.0; the handle's and then
// the tranche's own tolerance when larger.
double paydown_tolerance(const ocmo_stats_call &c, const tranche *t) {
  const cmop deal = c.deal;
  const int32_t newer_from = deal->hdr.cmo_colon_deal_file ? 20000430 : 19980430;
  const bool newer = deal->ctrlno == 0 ? deal->settle_date > newer_from
                                       : deal->ctrlno_date > 19990630;
  double tolerance = newer ? 0.01 : 100.0;
  tolerance = std::max(tolerance, c.h->ocmo_paydown_tolerance);
  return std::max(tolerance, t->t_paydown_tolerance);
}

// Kinds whose balance must be gone at the end: ordinary, class, collateral and exchange
// tranches and the kind-2 pseudo tranches.
bool checked_kind(int32_t kind) {
  return kind == CMO_TK_ORDINARY || kind == 2 || kind == CMO_TK_CLASS ||
         kind == CMO_TK_COLLATERAL || kind == CMO_TK_EXCHANGE;
}

} // namespace

void cm_stats_paid_down_check(ocmo_stats_call &c) {
  OCMO *h = c.h;
  if (c.trno < 0 || !c.block || !h->ocmot_vbalance) return;
  if (cm_thread_get_cmoerrp(c.deal)->errchk_level < 20) return;
  const trp t = cm_tr_lookup(c.deal, c.trno);
  if (!t || !checked_kind(t->t_kind)) return;
  const double left = h->ocmot_vbalance[h->ocmot_matures];
  if (left <= paydown_tolerance(c, t)) return;
  cmoerrp e = cm_thread_get_cmoerrp(c.deal);
  const char *name = cm_longname(&t->t_name);
  std::snprintf(e->msgbuf, CMO_MSGBUF_SIZE, kNotPaidDown, name ? name : "", left);
  cm_errdie(c.deal, 20, nullptr, e->msgbuf, "", "");
}

void cm_stats_average_lives(ocmo_stats_call &c) {
  if (c.trno == OCMO_TRANCHE_STATSPARAM) return;
  OCMO *h = c.h;
  h->ocmot_wal = cmo__wal(h, c.block, 0.0, &h->ocmot_wal_2, &h->ocmot_wal_3);
}

void cm_stats_price_yield(ocmo_stats_call &c) {
  switch (c.mode) {
  case OCMOPY_PRICE_AMOUNT: price_amount_mode(c, false); break;
  case OCMOPY_FULL_AMOUNT: price_amount_mode(c, true); break;
  case OCMOPY_PRICE: price_percent_mode(c, false); break;
  case OCMOPY_FULL_PRICE: price_percent_mode(c, true); break;
  case OCMOPY_YIELD: price_from_yield(c, c.py_val, 0); break;
  case OCMOPY_CALC_PRICE_OPTINT: price_from_yield(c, c.py_val, 11); break;
  case OCMOPY_DISC_MARGIN:
  case OCMOPY_DISC_MARGIN_SEMIANNUAL:
    unsupported(c, "Price from a discount margin", "cm__disc_margin");
    break;
  case OCMOPY_YLDCRV_SPREAD:
    unsupported(c, "Price from a spread over the yield curve", "cmo_yldcrv_yield_at_maturity");
    break;
  case OCMOPY_FILL_STATSPARAM: fill_statsparam(c); break;
  default: // a mode outside the table that the handle lets through computes nothing
    c.done = true;
    break;
  }
}

void cm_stats_risk_measures(ocmo_stats_call &c) {
  OCMO *h = c.h;
  const double full = h->ocmot_price_amount == NC ? NC : h->ocmot_price_amount + h->ocmot_accrued;
  h->ocmot_mod_duration = cmo__moddurn(c.deal, c.block, full, h->ocmot_yield);
  h->ocmot_convexity = cmo__convexity(c.deal, c.block, full, h->ocmot_yield);
  if (c.mode != OCMOPY_YLDCRV_SPREAD) {
    if (h->ocmot_yield == NC || !h->ocmo_yldcrv_nodes || !h->ocmo_yldcrv_vals) {
      h->ocmot_yldcrv_maturity = h->ocmot_yldcrv_spread = NC;
    } else {
      cm_not_supported(c.deal, "Spread over the yield curve", "cmo_yldcrv_yield_at_maturity");
      return;
    }
  }
  if (h->ocmo_calc_disc_margin != 0 && c.dm_index != -1) {
    cm_not_supported(c.deal, "Discount margin", "cm__disc_margin");
    return;
  }
  if (c.trno < 0) return;
  const double price = h->ocmot_balance >= 0.0005 ? h->ocmot_price * c.basis / h->ocmot_balance : 0.0;
  double current = 0.0;
  cmo__netmoney(c.deal, c.trno, h->ocmot_orig_face, price, &current, &h->ocmot_netmoney_principal,
                &h->ocmot_netmoney_accrued, &h->ocmot_netmoney);
}
