// The tranche utility memory block of the statistics: the request's period window, the holding's
// fraction, the checks of where the run kept its records, and the per-period read, scale and
// strip of the stored records into the block's vectors.
#include "payment/interest/tranche_utilmb.h"

#include <algorithm>
#include <cstdio>

#include "clock/deal_clock.h"
#include "clock/origbal_schedule.h"
#include "clock/tranche_balances.h"
#include "clock/tranche_dates.h"
#include "deal/errors/errdie.h"
#include "deal/errors/not_supported.h"
#include "deal/items/lookups.h"
#include "deal/items/tranche_id_records.h"
#include "deal/runstate/forex.h"
#include "deal/runstate/period_run_fields.h"
#include "deal/threads/thread_access.h"
#include "payment/interest/combo_record.h"
#include "payment/interest/face_fraction.h"
#include "payment/interest/payment_detail.h"
#include "payment/interest/record_strip.h"
#include "payment/interest/store_formats.h"
#include "payment/interest/tranche_factors.h"
#include "payment/interest/tranche_py_basis.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"
#include "payment/period/known_cashflows.h"
#include "payment/period/period_loop.h"

const char CMO_MSG_UTILMB_ONLYCOLLAT[] = "OCMO_STAT for tranche %s  when OCMOCFS_ONLYCOLLAT mode";
const char CMO_MSG_UTILMB_BEFORE_USERVECT[] = "trp->t_entitled_per-1 < INIT_START_USERVECT_PER";
const char CMO_MSG_UTILMB_NOWHERE[] =
    "OCMO_STATS: not allowed if ocmo_cashflows run with OCMOCFS_NOWHERE ";
const char CMO_MSG_UTILMB_OTHER_TRANCHE[] =
    "OCMO_STAT for tranche %s (#%d) when OCMO_CASHFLOWS for scenario %d done for tranche %s "
    "(#%d)";
const char CMO_MSG_UTILMB_WHERE[] = "MAKE_TRANCHE_UTILMB: where";
const char CMO_MSG_UTILMB_TOO_LONG[] =
    "MAKE_TRANCHE_UTILMB: more periods than the utility block holds";

namespace {

// Faces and balance products at or below this are no holding.
constexpr double kFaceFloor = 0.01;
// A start balance below this (per unit of scale) is no balance.
constexpr double kBalanceFloor = 0.0005;

// One build: the tranche, the request and the window it covers.
struct utilmb_build {
  cmop deal;
  trp t;
  int32_t flags;
  bool strip = false;
  double pf = 1.0;  // principal fraction
  double inf = 1.0; // interest fraction
  double bf = 1.0;  // balance fraction
  int32_t entitled = 1;
  int32_t first = 0, last = 0, rel = 0, offset = 0;
  double frac = 1.0;
  forex_data *forex = nullptr; // exchange into a forced currency; NULL none
  double scale = 1.0;          // the exchange scale of the period being read
  mb *m = nullptr;
  scen_dskio *scen = nullptr;
  std::vector<double> *kept[CMO_DSKIO_NFLDS] = {}; // the scenario's real per-field vectors
  // A combination's record of the period, and the weights its next period is averaged by.
  double combo_rec[CMO_DSKIO_NFLDS] = {};
  double combo_prev_bal = 0.0, combo_prev_notional = 0.0;
  std::vector<double> combo_bal{}, combo_notional{};
};

bool has(const utilmb_build &b, int32_t flag) { return (b.flags & flag) != 0; }

const char *name_of(const tranche *t) { return cm_longname(&t->t_name); }

// Raises a message naming the tranche.
void raise_for_tranche(cmop deal, const char *format, const tranche *t) {
  cmoerrp e = cm_thread_get_cmoerrp(deal);
  std::snprintf(e->msgbuf, CMO_MSGBUF_SIZE, format, name_of(t));
  cm_errdie(deal, 0, nullptr, e->msgbuf, "", "");
}

// Both percentages 100: the records as they are. Otherwise the principal and interest
// fractions, and the balances follow the principal unless it is taken whole or not at all.
void set_fractions(utilmb_build &b, double pct_princ, double pct_int) {
  if (pct_princ == 100.0 && pct_int == 100.0) return;
  b.strip = true;
  b.pf = pct_princ * 0.01;
  b.inf = pct_int * 0.01;
  b.bf = pct_princ == 100.0 || pct_princ == 0.0 ? 1.0 : b.pf;
}

// The run's period markers of the tranche, finished into their run-relative forms.
cm_tranche_period_marks &finish_marks(cmop deal, trp t) {
  cm_tranche_period_marks &m = cm_tranche_marks(deal, t);
  if (deal->store.pay_tranches_where == CMO_PAY_TRANCHES_SINGLE) cmo_payfini_one_tranche(m);
  else cm_payfini(deal);
  if (m.first_prin_relper < 1) m.first_prin_relper = 1;
  if (m.last_prin_relper < 0) m.last_prin_relper = m.first_prin_relper = 0;
  if (m.last_int_relper < 0) m.last_int_relper = 0;
  return m;
}

// The period the tranche became entitled to its cash flows. A tranche the run gave no entitled
// period counts from its first pay period, as the run's end counts its relative periods, and
// from period 1 when it has none either.
int32_t entitled_per(const tranche *t, const cm_tranche_period_marks &m) {
  if (t->t_entitled_per > 0) return t->t_entitled_per;
  return m.first_payper > 0 ? m.first_payper : 1;
}

// The last period of the request and the run-relative last period with cash flow. The
// PAID_DOWN_WHEN stop applies only to a tranche whose test became true (period above 0).
void set_last(utilmb_build &b, const cm_tranche_period_marks &m) {
  const int32_t run_last = b.deal->clock.endper;
  b.last = std::max(m.last_prin_per, m.last_int_per);
  if (b.last > run_last || b.deal->closing_sched_case == 1 || b.deal->closing_sched_case == 2)
    b.last = run_last;
  b.rel = std::max(m.last_prin_relper, m.last_int_relper);
  const int32_t pdwhen = b.t->t_pdwhen_per;
  if (has(b, CMO_UTILMB_STOP_AT_PDWHEN) && pdwhen > 0 && pdwhen < b.last) {
    b.last = pdwhen;
    b.rel = std::max(0, b.last - (b.entitled - 1));
  }
}

// The first period of the request and the offset of the vectors from the tranche's own period
// numbers; false when the window starts before the user vectors.
bool set_first(utilmb_build &b) {
  const int32_t before_run = b.deal->clock.startper - 1;
  const int32_t user_first = b.deal->store.init_start_uservect_per;
  b.first = b.entitled - 1;
  if (has(b, CMO_UTILMB_FOLD_FIRST)) {
    if (b.first > before_run) {
      b.offset = b.first - before_run;
      b.first = before_run;
    }
  } else if (has(b, CMO_UTILMB_CHILD)) {
    b.offset = b.first - user_first;
    b.first = user_first;
    b.rel += b.offset;
  }
  if (b.first < user_first && b.deal->run.class_pv_mode != CMO_UTILMB_CLASS_PV_MODE) {
    cm_errdie(b.deal, 0, nullptr, CMO_MSG_UTILMB_BEFORE_USERVECT, "", "");
    return false;
  }
  return true;
}

// The fraction of the tranche the face stands for. Without a face the whole tranche, except a
// tranche reduced to zero at the start: its last positive original balance from the first
// period on is the face.
double holding_fraction(const utilmb_build &b, double face) {
  if (has(b, CMO_UTILMB_WHOLE)) return 1.0;
  // A parent pricing the child tranche behind its pool holds a part of the original balance.
  if (face > kFaceFloor) return cmo_face_to_frac_of_tranche(b.deal, b.t, face, b.deal->stats.face_basis);
  if (b.t->t_pbbr_kind == 0 || !cm_tr_reduced_to_zero_start(b.deal, b.t)) return 1.0;
  double last_face = 0.0;
  for (int32_t k = 0; k <= b.last - b.first; ++k) {
    const int32_t date = cm_tr_coupdate(b.deal, b.t->t_trno, k, 0);
    const double bal = cm_get_tr_orig_bal(b.deal, b.t, 0, date, 0, nullptr);
    if (bal <= 0.0) break;
    last_face = bal;
  }
  return last_face > kFaceFloor ? cmo_face_to_frac_of_tranche(b.deal, b.t, last_face, 0) : 0.0;
}

// Where the run wrote its records: the memory store, or the single tranche when it is this one.
bool records_kept(const utilmb_build &b) {
  cmop deal = b.deal;
  const int32_t where = deal->store.pay_tranches_where;
  if (where == CMO_PAY_TRANCHES_MEMORY) return true;
  if (where == CMO_PAY_TRANCHES_NOWHERE) {
    cm_errdie(deal, 0, nullptr, CMO_MSG_UTILMB_NOWHERE, "", "");
    return false;
  }
  if (where != CMO_PAY_TRANCHES_SINGLE) {
    cm_errdieno(deal, CMO_MSG_UTILMB_WHERE, where);
    return false;
  }
  const int32_t single = deal->store.single_trno;
  if (b.t->t_trno == single) return true;
  const tranche *kept = cm_tr_lookup(deal, single);
  cmoerrp e = cm_thread_get_cmoerrp(deal);
  std::snprintf(e->msgbuf, CMO_MSGBUF_SIZE, CMO_MSG_UTILMB_OTHER_TRANCHE, name_of(b.t), b.t->t_trno,
                deal->store.ith_scen, kept ? name_of(kept) : "", single);
  cm_errdie(deal, 0, nullptr, e->msgbuf, "", "");
  return false;
}

// The parts of a build this engine does not carry yet; false after raising what is missing.
bool request_supported(const utilmb_build &b) {
  cmop deal = b.deal;
  const char *what = nullptr, *name = nullptr;
  if (deal->items.deal_name_kind == CMO_BOND_DATA_FAMILY) {
    what = "Statistics cash flows of a bond-data deal";
    name = "cmo_make_tranche_utilmb";
  } else if (b.t->t_py_formula && !b.kept[DSKIOFLD_PY_BASIS_BAL]) {
    // The stream's price/yield basis is the PY_BASIS amount of each period, which only a store
    // that keeps field 91 for the tranche holds.
    what = "PY_BASIS amounts of a run whose store keeps none";
    name = "has_py_basis";
  }
  if (!what) return true;
  cm_not_supported(deal, what, name);
  return false;
}

// The scenario's per-field vectors that are real (neither missing nor the shared zero vector).
void find_kept_vectors(utilmb_build &b) {
  b.scen = cm_cur_scen_dskiop(b.deal);
  if (!b.scen) return;
  for (int32_t f = 0; f < CMO_DSKIO_NFLDS; ++f) {
    std::vector<double> &own = b.scen->scen_fld_own[f];
    if (b.scen->scen_fld_vect[f] && b.scen->scen_fld_vect[f] != cZEROVECT && !own.empty() &&
        b.scen->scen_fld_vect[f] == own.data())
      b.kept[f] = &own;
  }
}

// Kinds whose cash flow is the record's own: credit enhancements, symbol variables, expenses
// and the collateral; the others pay principal plus interest.
bool own_cashflow(const tranche *t) {
  const int32_t k = t->t_kind;
  return (k >= 5 && k <= 8) || k == CMO_TK_EXPENSE || cm_is_collat_tranche(t);
}

// Kinds whose first entry takes its notional balance as the beginning notional balance.
bool begins_notional(const tranche *t) {
  const int32_t k = t->t_kind;
  return k == 0 || k == 1 || k == 2 || k == 9 || k == 15;
}

// The pay date of vector entry k: the settlement for the first entry of a plain request.
int32_t entry_paydate(const utilmb_build &b, int32_t k) {
  if (k == 0 && !has(b, CMO_UTILMB_CHILD | CMO_UTILMB_FOLD_FIRST)) {
    const int32_t settle = b.deal->stats.stats_settle_date;
    return settle ? settle : b.deal->items.settle_date_deal;
  }
  return cm_tr_coupdate(b.deal, b.t->t_trno, k, 0);
}

void write_kept(utilmb_build &b, const double *rec, int32_t k) {
  for (int32_t f = 0; f < CMO_DSKIO_NFLDS; ++f)
    if (b.kept[f] && k < static_cast<int32_t>(b.kept[f]->size())) (*b.kept[f])[k] = rec[f];
}

// Folds vector entry 2 into entry 1: the amounts are added, the balances and other state fields
// taken from entry 2 (the split of a record into amounts and state is the posting's own).
void fold_entry(utilmb_build &b) {
  mb *m = b.m;
  m->mb_vprincipal[1] += m->mb_vprincipal[2];
  m->mb_vinterest[1] += m->mb_vinterest[2];
  m->mb_vcashflow[1] += m->mb_vcashflow[2];
  m->mb_vbalance[1] = m->mb_vbalance[2];
  double state[CMO_DSKIO_NFLDS];
  std::fill(std::begin(state), std::end(state), 1.0);
  cm_cpy_action_cfs(b.deal, b.t, state, nullptr, 1);
  for (int32_t f = 0; f < CMO_DSKIO_NFLDS; ++f) {
    if (!b.kept[f] || b.kept[f]->size() < 3) continue;
    std::vector<double> &v = *b.kept[f];
    v[1] = state[f] == 0.0 ? v[2] : v[1] + v[2];
  }
}

// The scale of period p's record: the holding's fraction, times the exchange rate at the
// period's rate date with a forced currency. The rate date of the first entry of a plain request
// is the settlement; the others take the tranche's pay date, unadjusted when the statistics
// force no business-day method.
double exchange_scale(const utilmb_build &b, int32_t p, int32_t k) {
  if (!b.forex) return b.frac;
  int32_t date = 0;
  if (k == 0 && !has(b, CMO_UTILMB_CHILD | CMO_UTILMB_FOLD_FIRST)) {
    date = entry_paydate(b, 0);
  } else {
    const int32_t unadjusted = b.deal->stats.stats_force_bdmethod == -1;
    date = cm_tr_coupdate(b.deal, b.t->t_trno, p - b.first - b.offset, unadjusted);
  }
  return cm_forex_exchange_rate(b.deal, b.forex, date, 1) * b.frac;
}

// Reads period p into vector entry k of the block and of the kept per-field vectors, with the
// payment detail of a history period; false after a fatal error.
bool read_period(utilmb_build &b, int32_t p, int32_t k, bool own_cf) {
  cmop deal = b.deal;
  mb *m = b.m;
  b.scale = exchange_scale(b, p, k);
  double *rec = deal->store.dskio_rec;
  // A whole-tranche request sees history records at the balance of their own time.
  // A reduction without an EFFECT date is paid with the period's payment.
  double adjustment = 0.0;
  int32_t adjustment_date = deal->stats.stats_vpaydates[k];
  if (b.t->t_combo_comps) {
    // A combination is its components at their shares, period by period of the window.
    rec = b.combo_rec;
    cmo_recalc_combo_tranche(deal, b.t, p, k, b.scale, &b.combo_prev_bal,
                             &b.combo_prev_notional, b.combo_bal, b.combo_notional, rec);
  } else {
    cm_read_tranche_extended(deal, b.t->t_trno, p, b.scale, 0);
    if (b.t->t_pbbr_kind == 1 && has(b, CMO_UTILMB_WHOLE))
      cm_read_tr_unscale_pbbr_frac(deal, b.t, rec, p, k == 0 ? 0.0 : m->mb_vbalance[k - 1],
                                   &adjustment, &adjustment_date);
  }
  if (k == 0) cm_cpy_action_cfs(deal, b.t, rec, nullptr, 0);
  m->mb_vprincipal[k] = rec[DSKIOFLD_PRINCIPAL] * b.pf;
  m->mb_vinterest[k] = rec[DSKIOFLD_INTEREST] * b.inf;
  m->mb_vcashflow[k] = own_cf ? rec[DSKIOFLD_CASHFLOW] : m->mb_vprincipal[k] + m->mb_vinterest[k];
  m->mb_vbalance[k] = rec[DSKIOFLD_BALANCE] * b.bf;
  if (b.strip) cmo_strip_dskiot_cf(deal, b.t, rec, b.pf, b.inf, b.bf, b.bf);
  if (k == 0 && begins_notional(b.t)) rec[DSKIOFLD_BEGNOTIONAL_BAL] = rec[DSKIOFLD_NOTIONAL_BAL];
  write_kept(b, rec, k);
  return k == 0 || p >= deal->clock.startper ||
         cm_setup_util_vaddl_pmt_info(deal, b.t, k, p, rec, b.pf * b.scale, b.inf * b.scale,
                                      b.flags, adjustment * b.pf, adjustment_date);
}

// The vectors of the window, with their payment detail; false after a fatal error.
bool read_window(utilmb_build &b, int32_t room) {
  const bool own_cf = own_cashflow(b.t);
  std::vector<int32_t> &dates = b.deal->stats.stats_vpaydates;
  dates.assign(static_cast<size_t>(room) + 1, 0);
  int32_t k = 0;
  for (int32_t p = b.first; p <= b.last; ++p, ++k) {
    dates[k] = entry_paydate(b, k);
    if (!read_period(b, p, k, own_cf)) return false;
    if (has(b, CMO_UTILMB_FOLD_FIRST) && k == 2 && p - b.first - 2 < b.offset) {
      fold_entry(b);
      dates[1] = dates[2];
      --k;
    }
  }
  return true;
}

// An asset-backed deal (one that declared its asset types) reports no support percentage for
// the last period of the window: the support of the period the tranche ends in is none.
void clear_last_support_pct(utilmb_build &b, int32_t n) {
  std::vector<double> *support = b.kept[DSKIOFLD_SUPPORT_PCT];
  if (support && b.deal->hdr.asset_types_declared && n >= 0 &&
      n < static_cast<int32_t>(support->size()))
    (*support)[n] = 0.0;
}

// Entry k of a kept field vector; 0 past its end or without one.
double entry_of(const std::vector<double> *v, int32_t k) {
  return v && k < static_cast<int32_t>(v->size()) ? (*v)[k] : 0.0;
}

// The price/yield basis and notional-basis vectors. A tranche with a PY_BASIS formula keeps
// in field 91's vector the amounts its records carry (the formula's value of each period, read
// like every kept field); a tranche priced on its notional balance takes field 11's amounts,
// the others their balances.
void basis_vectors(utilmb_build &b, int32_t n) {
  mb *m = b.m;
  const std::vector<double> *notional = b.kept[DSKIOFLD_NOTIONAL_BAL];
  std::vector<double> *py = b.t->t_py_formula ? nullptr : b.kept[DSKIOFLD_PY_BASIS_BAL];
  const bool by_notional = b.t->t_py_basis_kind == CMO_PY_BASIS_NOTIONAL_BAL;
  for (int32_t k = 0; py && k <= n && k < static_cast<int32_t>(py->size()); ++k)
    (*py)[k] = by_notional ? entry_of(notional, k) : m->mb_vbalance[k];
  if (notional && m->mb_vnotional &&
      cmo_get_tranche_py_basis_type(b.deal->ocmop, b.deal, b.t, 0) == CMO_PY_BASIS_NOTIONAL_BAL)
    for (int32_t k = 0; k <= n; ++k) m->mb_vnotional[k] = entry_of(notional, k);
}

// Entry 0 carries no amounts; a start balance that is no balance at this scale is 0. The head
// of the block describes the stream.
void finish_block(utilmb_build &b) {
  mb *m = b.m;
  m->mb_vprincipal[0] = m->mb_vinterest[0] = m->mb_vcashflow[0] = 0.0;
  const double s = b.scale;
  double &start = m->mb_vbalance[0];
  if (s <= 0.0 ? start < kBalanceFloor : start / s < kBalanceFloor) start = 0.0;
  mb_head &hd = m->hd;
  hd.mb_age = 0;
  hd.mb_first_per = 0;
  hd.mb_last_per = static_cast<int16_t>(b.rel);
  hd.mb_pay_freq = 12;
  hd.mb_delay_days = static_cast<int16_t>(b.t->t_delay);
  hd.mb_balance = start;
  hd.mb_ready = 0;
  const double orig = b.t->t_origbal * b.frac * b.bf;
  hd.mb_factor = orig > kFaceFloor ? start / orig : 0.0;
}

// Clears the block's four vectors over its room: entries past the window keep no earlier build.
void clear_vectors(mb *m, int32_t room) {
  for (double *v : {m->mb_vprincipal, m->mb_vinterest, m->mb_vcashflow, m->mb_vbalance})
    std::fill(v, v + room + 1, 0.0);
}

} // namespace

mb *cmo_make_tranche_utilmb(cmop deal, int32_t trno, double face, double pct_princ, double pct_int,
                            int32_t flags, forex_data *forex, double *scale) {
  utilmb_build b{deal, cm_tr_lookup(deal, trno), flags};
  if (!b.t) return nullptr;
  b.forex = forex;
  deal->stats.stats_trno = trno;
  set_fractions(b, pct_princ, pct_int);
  const cm_tranche_period_marks &marks = finish_marks(deal, b.t);
  b.entitled = entitled_per(b.t, marks);
  set_last(b, marks);
  if (cm_period_run(deal).onlycollat && !cm_is_collat_tranche(b.t)) {
    raise_for_tranche(deal, CMO_MSG_UTILMB_ONLYCOLLAT, b.t);
    return nullptr;
  }
  if (!set_first(b)) return nullptr;
  // The holding is of the tranche at its per-tranche factor, when the deal's factors are on.
  b.frac = b.scale = holding_fraction(b, face) * cm_tr_factor(deal, trno);
  if (scale) *scale = b.frac;
  b.m = cm_thread_get_util_mbp(deal);
  const int32_t n = b.last - b.first;
  const int32_t room = b.m && b.m->mb_vprincipal ? b.m->hd.mb_vectsize : -1;
  if (n > room || b.rel > room) {
    cm_errdieno(deal, CMO_MSG_UTILMB_TOO_LONG, std::max(n, b.rel));
    return nullptr;
  }
  deal->stats.pmtinfo_present = 0;
  cm_free_active_ocmotpmts(deal);
  find_kept_vectors(b);
  if (!records_kept(b) || !request_supported(b)) return nullptr;
  clear_vectors(b.m, room);
  if (!read_window(b, room)) return nullptr;
  clear_last_support_pct(b, n);
  basis_vectors(b, std::max(n, 0));
  finish_block(b);
  return b.m;
}
