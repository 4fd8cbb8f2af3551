// The measure steps of ocmo_stats: the average lives, the price/yield pair of the mode and the
// risk measures, each written into the handle's ocmot_* fields.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "analytics/pricing/tranche_measures.h"
#include "analytics/stats/aux_vects.h"
#include "analytics/stats/bond_option_yields.h"
#include "analytics/stats/disc_margin.h"
#include "analytics/stats/statsparam_fill.h"
#include "api/handle/stats_call.h"
#include "api/handle/stats_spread.h"
#include "api/ocmo_disc_margin.h"
#include "api/ocmo_stats.h"
#include "analytics/stats/yield_curve.h"
#include "clock/tranche_dates.h"
#include "deal/errors/errdie.h"
#include "deal/errors/not_supported.h"
#include "deal/items/blocks.h"
#include "api/horizon/horizon_bd_adj.h"
#include "api/ocmo_dates.h"
#include "deal/items/lookups.h"
#include "deal/items/pools.h"
#include "deal/threads/thread_access.h"
#include "payment/interest/tranche_py_basis.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"
#include "util/restore_on_exit.h"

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

// From the full amount on: the price amount, the percent forms and the yield.
void full_amount_continuation(ocmo_stats_call &c) {
  OCMO *h = c.h;
  h->ocmot_price_amount = h->ocmot_full_amount - h->ocmot_accrued;
  percent_forms(c);
  yield_from_price(c);
}

void price_amount_mode(ocmo_stats_call &c, bool full) {
  OCMO *h = c.h;
  if (full) {
    h->ocmot_full_amount = c.py_val;
    full_amount_continuation(c);
    return;
  }
  h->ocmot_full_amount = c.py_val + h->ocmot_accrued;
  h->ocmot_price_amount = c.py_val;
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

// The discount margin can be measured: a margin setting, and the explicit forecast, or an index
// the caller's record names, or an index of the handle that is in use. A handle without the
// per-index use marks (one the open did not fill) refuses a margin over a deal index by name.
bool margin_usable(const ocmo_stats_call &c) {
  const OCMO *h = c.h;
  if (h->ocmo_calc_disc_margin == 0) return false;
  if (c.dm_index == CM_DM_EXPLICIT_FCAST) return true;
  if (c.dm_index < 0) return false;
  if (c.trno == OCMO_TRANCHE_STATSPARAM) return true;
  if (!h->ocmo_vindex_used) {
    cm_not_supported(c.deal, "Index use marks of the handle for the discount margin",
                     "ocmo_vindex_used");
    return false;
  }
  return c.dm_index <= h->ocmo_max_indexno && h->ocmo_vindex_used[c.dm_index];
}

// The compounding frequency of the margin: the statistics frequency, 12 when it is below 1.
int32_t margin_freq(const OCMO *h) { return h->ocmo_stats_yld_freq < 1 ? 12 : h->ocmo_stats_yld_freq; }

// Modes 6 and 8: the price at the margin `py_val` (basis points) compounded `freq` times a year,
// with the discount factors kept (and, in mode 6, the index values) when the handle asks.
void price_from_margin(ocmo_stats_call &c, int32_t freq, bool keep_index) {
  OCMO *h = c.h;
  if (h->ocmo_stats_keep_py_aux) h->ocmot_py_aux = cm_setup_stats_calc_aux_vects(c.deal, 0, 1);
  if (keep_index && h->ocmo_stats_keep_dm_aux)
    h->ocmot_dm_aux = cm_setup_stats_calc_aux_vects(c.deal, 1, 1);
  h->ocmot_full_amount = cm__disc_margin(c.deal, 1, c.py_val * 0.01, c.dm_index, freq, 0.0);
  cm_setup_stats_calc_aux_vects(c.deal, 0, 0);
  if (keep_index) cm_setup_stats_calc_aux_vects(c.deal, 1, 0);
  if (h->ocmot_full_amount == NC) {
    h->ocmot_yield = NC;
    h->ocmot_py_aux = nullptr;
    if (keep_index) h->ocmot_dm_aux = nullptr;
    c.done = true;
    return;
  }
  full_amount_continuation(c);
}

void disc_margin_mode(ocmo_stats_call &c) {
  if (!margin_usable(c)) {
    c.done = true;
    return;
  }
  c.h->ocmot_disc_margin = c.py_val;
  price_from_margin(c, margin_freq(c.h), true);
}

void semiannual_margin_mode(ocmo_stats_call &c) {
  if (!margin_usable(c) || c.trno == OCMO_TRANCHE_OVERRIDE) {
    c.done = true;
    return;
  }
  c.h->ocmot_disc_margin_semiannual = c.py_val;
  price_from_margin(c, 2, false);
}

// The maturity at which the curve is read for the handle's spread method: the modified
// duration (2, 3), one of the side lives (7 to 12, the average life when that one is not
// computable) or the average life. Methods 4 and 5 read the explicit setting instead.
double spread_maturity(const OCMO *h) {
  double m = h->ocmot_wal;
  switch (h->ocmo_yldcrv_spread_method) {
  case 2: case 3: return h->ocmot_mod_duration;
  case 7: case 8: m = h->ocmot_wal_2; break;
  case 9: case 10: m = h->ocmot_wal_3; break;
  case 11: case 12: m = h->ocmot_wal_net; break;
  default: break;
  }
  return m == NC ? h->ocmot_wal : m;
}

// The curve yield at the method's maturity; the maturity read goes to ocmot_yldcrv_maturity.
double curve_yield(ocmo_stats_call &c) {
  OCMO *h = c.h;
  const double maturity = spread_maturity(h);
  double used = maturity;
  int32_t node = 0;
  // The curve and the spread method are read from the same handle, the caller's.
  const double y = cm_yldcrv_yield_on_handle(c.deal, h, maturity, &used, &node);
  h->ocmot_yldcrv_maturity = used;
  return y;
}

constexpr int32_t kWholeCurve = 6; // spread method: the price is taken over the whole curve

// Mode 7: the yield at the spread `py_val` (basis points) over the curve, then its price.
void curve_spread_mode(ocmo_stats_call &c) {
  OCMO *h = c.h;
  h->ocmot_yldcrv_spread = c.py_val;
  const double spread = c.py_val / 100.0;
  switch (h->ocmo_yldcrv_spread_method) {
  case kWholeCurve: price_from_yield(c, spread, 1); return;
  case 2:
  case 3: {
    const double y = cmo__solve_spread_at_md(c.deal, c.trno, spread, c.basis, c.current);
    if (y != NC) price_from_yield(c, y, 0);
    return;
  }
  default: {
    const double curve = curve_yield(c);
    if (curve != NC) price_from_yield(c, spread + curve, 0);
    return;
  }
  }
}

// The spread of the yield over the curve, in basis points (outside mode 7).
void curve_spread_measure(ocmo_stats_call &c, double full) {
  OCMO *h = c.h;
  if (h->ocmot_yield == NC || !h->ocmo_yldcrv_nodes || !h->ocmo_yldcrv_vals) {
    h->ocmot_yldcrv_maturity = h->ocmot_yldcrv_spread = NC;
    return;
  }
  if (h->ocmo_yldcrv_spread_method == kWholeCurve) {
    const double s = cmo__price(c.deal, c.trno, 0, 1, full, h->ocmot_accrued, c.basis, c.current);
    h->ocmot_yldcrv_spread = s == NC ? NC : 100.0 * s;
    return;
  }
  const double curve = curve_yield(c);
  h->ocmot_yldcrv_spread = curve == NC ? NC : 100.0 * (h->ocmot_yield - curve);
}

// The discount margins at the full amount, in basis points: at the margin frequency (unless the
// mode gave it) and semi-annually (unless the mode gave that), the second starting from the
// first and the same number without a second search when the frequency is 2 already.
void margin_measures(ocmo_stats_call &c, double full) {
  OCMO *h = c.h;
  const int32_t freq = margin_freq(h);
  if (c.mode != OCMOPY_DISC_MARGIN) {
    if (h->ocmo_stats_keep_dm_aux) h->ocmot_dm_aux = cm_setup_stats_calc_aux_vects(c.deal, 1, 1);
    const double dm = cm__disc_margin(c.deal, 0, full, c.dm_index, freq, 0.0);
    cm_setup_stats_calc_aux_vects(c.deal, 1, 0);
    if (dm == NC) {
      h->ocmot_dm_aux = nullptr;
      h->ocmot_disc_margin = NC;
      return;
    }
    h->ocmot_disc_margin = dm * 100.0;
  }
  if (c.mode == OCMOPY_DISC_MARGIN_SEMIANNUAL) return;
  if (freq == 2 && c.mode != OCMOPY_DISC_MARGIN) {
    h->ocmot_disc_margin_semiannual = h->ocmot_disc_margin;
    return;
  }
  const double guess = h->ocmot_disc_margin == NC ? 0.0 : h->ocmot_disc_margin / 100.0;
  const double semi = cm__disc_margin(c.deal, 0, full, c.dm_index, 2, guess);
  h->ocmot_disc_margin_semiannual = semi == NC ? NC : 100.0 * semi;
}

// The consecutive days just before and just after the record's date whose adjustment by the
// tranche's blocks is that date. The walk ends: a date adjusts onto a later one only from the
// nominal pay date it follows, a bounded number of days back.
void count_adjusting_days(ocmo_stats_call &c, ocmot_statsparam *rec) {
  const auto *info = static_cast<const blockinfo *>(ocmo_tranche_blocks(c.h, c.trno));
  if (!info) return;
  const int32_t date = rec->sp_start_date;
  auto adjusts_onto = [&](int32_t days) {
    return cmo_horizon_YyyyMmDd_bd_adj(c.h, info, ocmo_YyyyMmDd_add(date, days, 0)) == date;
  };
  while (adjusts_onto(-(rec->sp_adj_ndays_prev + 1))) ++rec->sp_adj_ndays_prev;
  while (adjusts_onto(rec->sp_adj_ndays_next + 1)) ++rec->sp_adj_ndays_next;
}

// Mode 10: the deal's parameter record, filled for the position's block, becomes the handle's
// record, with the position's basis, accrued interest, tranche kind and the index its discount
// margin is measured over. No price or yield follows.
void fill_statsparam(ocmo_stats_call &c) {
  OCMO *h = c.h;
  c.done = true;
  ocmot_statsparam *rec = cm_fill_statsparam(c.deal, c.block, 0);
  h->ocmot_statsparam = rec;
  rec->sp_pybasis = c.basis;
  rec->sp_accruedint = h->ocmot_accrued;
  rec->sp_pseudotype = h->ocmo_tr_kind && c.trno >= 0 && c.trno <= h->ocmo_max_trancheno
                           ? h->ocmo_tr_kind[c.trno]
                           : 0;
  {
    // The margin setting is the caller's again on every way out, an error of the index choice
    // included.
    const cm_restore_on_exit<int32_t> back(h->ocmo_calc_disc_margin, 1);
    rec->sp_dm_indextype = ocmo_disc_margin_over_which_index(h, c.trno);
  }
  count_adjusting_days(c, rec);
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

// The bond block of a pool record, when it has one.
pibond *bond_block(const pool *pip) { return pip && pip->pi_bondp ? pip->pi_bondp->pib : nullptr; }

// The yields to the option dates of the first pool's bond and of the weighted-average pool's.
void option_yields(const ocmo_stats_call &c) {
  const pool *first = c.deal->run.pools;
  if (!first) return;
  cmo__bond_yield_to_opt(c.deal, bond_block(first), c.h->ocmot_full_amount, c.basis);
  if (const pool *wavg = c.deal->clus.cmo_wavg_pip)
    cmo__bond_yield_to_opt(c.deal, bond_block(wavg), c.h->ocmot_full_amount, c.basis);
}

// The balance stream of the tranche's price/yield basis when the statistics cash flows carry it
// apart from the balances, with its length: the notional balances for a notional basis, field
// 91's PY_BASIS amounts for a tranche with a PY_BASIS formula; NULL for a basis on the balances.
const double *basis_stream(const ocmo_stats_call &c, const tranche *t, int32_t type,
                           size_t *length) {
  const mb *m = c.block;
  if (type == CMO_PY_BASIS_NOTIONAL_BAL && m->mb_vnotional) {
    *length = static_cast<size_t>(std::max<int32_t>(0, m->hd.mb_last_per)) + 1;
    return m->mb_vnotional;
  }
  if (type != CMO_PY_BASIS_FORMULA || !t->t_py_formula) return nullptr;
  const scen_dskio *scen = cm_cur_scen_dskiop(c.deal);
  if (!scen) return nullptr;
  const std::vector<double> &own = scen->scen_fld_own[DSKIOFLD_PY_BASIS_BAL];
  if (own.empty() || scen->scen_fld_vect[DSKIOFLD_PY_BASIS_BAL] != own.data()) return nullptr;
  *length = own.size();
  return own.data();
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
  if (c.trno < 0) return;
  const trp t = cm_tr_lookup(c.deal, c.trno);
  if (!t) return;
  const int32_t type = cmo_get_tranche_py_basis_type(h, c.deal, t, 0);
  size_t length = 0;
  if (const double *stream = basis_stream(c, t, type, &length)) {
    // The life is that of the basis the tranche is quoted on: the stream stands in for the
    // block's balances for the one call.
    const int32_t last = std::max<int32_t>(0, c.block->hd.mb_last_per);
    std::vector<double> work(c.block->mb_vbalance, c.block->mb_vbalance + last + 1);
    std::copy_n(stream, std::min(length, work.size()), work.begin());
    const cm_restore_on_exit<double *> balances(c.block->mb_vbalance);
    c.block->mb_vbalance = work.data();
    h->ocmot_wal = cmo__wal(h, c.block, 0.0, &h->ocmot_wal_2, &h->ocmot_wal_3);
  }
  // Credit enhancements, symbol variables' and expenses' kinds have no life of a principal.
  if (t->t_kind >= CMO_TK_CREDIT && t->t_kind <= 7) h->ocmot_wal = h->ocmot_wal_3 = NC;
}

void cm_stats_price_yield(ocmo_stats_call &c) {
  switch (c.mode) {
  case OCMOPY_PRICE_AMOUNT: price_amount_mode(c, false); break;
  case OCMOPY_FULL_AMOUNT: price_amount_mode(c, true); break;
  case OCMOPY_PRICE: price_percent_mode(c, false); break;
  case OCMOPY_FULL_PRICE: price_percent_mode(c, true); break;
  case OCMOPY_YIELD: price_from_yield(c, c.py_val, 0); break;
  case OCMOPY_CALC_PRICE_OPTINT: price_from_yield(c, c.py_val, 11); break;
  case OCMOPY_DISC_MARGIN: disc_margin_mode(c); break;
  case OCMOPY_DISC_MARGIN_SEMIANNUAL: semiannual_margin_mode(c); break;
  case OCMOPY_YLDCRV_SPREAD: curve_spread_mode(c); break;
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
  option_yields(c);
  if (c.mode != OCMOPY_YLDCRV_SPREAD) curve_spread_measure(c, full);
  if (margin_usable(c)) margin_measures(c, full);
  if (c.trno < 0) return;
  const double price = h->ocmot_balance >= 0.0005 ? h->ocmot_price * c.basis / h->ocmot_balance : 0.0;
  double current = 0.0;
  cmo__netmoney(c.deal, c.trno, h->ocmot_orig_face, price, &current, &h->ocmot_netmoney_principal,
                &h->ocmot_netmoney_accrued, &h->ocmot_netmoney);
}
