// The conversion of a bond-data pool's bond block into the bond calculator record: which dates
// of the bond data can be trusted, the face, coupon and frequency, the market convention from
// the bond's country and letters, the pay-in-kind and step-coupon rows, a bill's discount at
// issue and the sinking-fund schedule.
// The deal headers come first: a business-day enum among them has a member named like the
// bond calculator's BD_NONE macro.
#include "deal/errors/error_checking.h"
#include "deal/errors/graded_errors.h"
#include "deal/threads/thread_access.h"

#include "analytics/bondpools/pibond_convert.h"

#include <vector>

#include "analytics/bond/bond_date.h"
#include "analytics/bond/bond_record.h"
#include "util/date_layouts.h"
#include "util/serial_days.h"

namespace {

constexpr const char *kSettledBeforeIssue =
    "The bond settled before it's issue date reported by IDC Bond data as %ld. Please review the "
    "settlement date.";
// Pay-in-kind rates apply only up to an end date after this one.
constexpr int32_t kPikEndFloor = 19000101;

bool valid(int32_t yyyymmdd) {
  return orvex_vaiddat(yyyymmdd / 100 % 100, yyyymmdd % 100, yyyymmdd / 10000) == 1;
}

void set_date(bd_date_ref ref, int32_t yyyymmdd) {
  ref.set({yyyymmdd / 100 % 100, yyyymmdd % 100, yyyymmdd / 10000});
}

// The serial day of the date moved two years back: the start of the first pay-in-kind row,
// safely before any coupon the bond pays.
int32_t two_years_back(int32_t yyyymmdd) {
  return orvex_mdy2jul(yyyymmdd / 100 % 100, yyyymmdd % 100, yyyymmdd / 10000 - 2);
}

// The dates of the bond block that hold together, as yyyymmdd, 0 when cleared.
struct bond_dates {
  int32_t maturity, dated, first, last;
};

bond_dates trusted_dates(const pibond &p, const pibond_flags &f, int32_t settle) {
  bond_dates d{p.pib_maturity, p.pib_dated, p.pib_first_coupon, p.pib_last_regular};
  if (f.at_maturity || f.bill) d.first = d.last = 0;
  if (f.us_municipal) d.last = 0;
  if (!valid(d.maturity)) d.maturity = 0;
  if (!valid(d.last) || d.last >= d.maturity) d.last = 0;
  const bool first_ok = valid(d.first) && d.first <= d.maturity && d.first <= settle &&
                        d.first > d.dated;
  if (!first_ok) d.first = 0;
  return d;
}

// The bond data says the bond was issued after the deal settles. Reported as a check so that
// a deal whose errors are skipped still converts the bond; a negative error-checking level
// mutes it.
void report_settled_before_issue(cmop deal, const pibond &p) {
  if (!deal || cm_thread_get_cmoerrp(deal)->errchk_level < 0) return;
  cmo_error_checking_scope checking(deal);
  cm_errdief(deal, 1, kSettledBeforeIssue, static_cast<long>(p.pib_dated));
}

void clear_dated_if_unusable(bond_dates &d, const pibond_flags &f) {
  if (!valid(d.dated) || d.dated >= d.maturity || (!f.at_maturity && valid(d.first) && d.dated >= d.first))
    d.dated = 0;
}

void write_dates(bd *b, const bond_dates &d) {
  set_date(bd_maturity(b), d.maturity);
  set_date(bd_dated(b), d.dated);
  set_date(bd_first_coupon(b), d.first);
  set_date(bd_last_regular(b), d.last);
}

// Appends one pay-in-kind row (start serial, cash coupon, capitalised rate) while the record's
// vectors have room; rows beyond the capacity are not kept.
void add_pik_row(bd *b, int32_t serial, double coupon, double pik_rate) {
  if (!b->bd_pik_dates || !b->bd_pik_coupons || !b->bd_pik_rates || !bd_fits(b, b->bd_n_pik + 1))
    return;
  b->bd_pik_dates[b->bd_n_pik] = serial;
  b->bd_pik_coupons[b->bd_n_pik] = coupon;
  b->bd_pik_rates[b->bd_n_pik] = pik_rate;
  ++b->bd_n_pik;
}

// A step bond: a row from long before the dated date at the current coupon, then one row per
// step with a valid date. Pay-in-kind applies to rows on or before the end of pay-in-kind.
void step_rows(bd *b, const pibond &p, const pibond_flags &f, int32_t dated) {
  const bool pik = f.pay_in_kind && p.pib_pik_end > kPikEndFloor;
  add_pik_row(b, two_years_back(dated), b->bd_coupons[0], pik ? p.pib_pik_rate : 0.0);
  for (int32_t i = 0; i < p.pib_n_steps && p.pib_step_dates && p.pib_step_coupons; ++i) {
    const int32_t date = p.pib_step_dates[i];
    if (!valid(date)) continue;
    const bool in_kind = f.pay_in_kind && date <= p.pib_pik_end;
    add_pik_row(b, conv_yyyymmdd_to_julian(date), p.pib_step_coupons[i],
                in_kind ? p.pib_pik_rate : 0.0);
  }
}

// The bill's discount at issue, or the coupon rows of a step or pay-in-kind bond.
void schedules(bd *b, pibond &p, const pibond_flags &f, int32_t dated) {
  if (f.bill && valid(dated) && p.pib_issue_price > 0.1) {
    bd_restore_date keep_settle(bd_settle(b));
    set_date(bd_settle(b), dated);
    p.pib_issue_discount = bill__discount(b, p.pib_issue_price / 100.0 * b->bd_face);
  } else if (f.step) {
    step_rows(b, p, f, dated);
  } else if (f.pay_in_kind && p.pib_pik_end > kPikEndFloor) {
    add_pik_row(b, two_years_back(dated), 0.0, p.pib_pik_rate);
    add_pik_row(b, conv_yyyymmdd_to_julian(p.pib_pik_end), p.pib_pik_rate, 0.0);
  }
}

// The sinking fund, else (when switched on) the optional sinking fund, on serial days.
void sinking_fund(bd *b, const pibond &p, int32_t optsink) {
  int32_t n = 0;
  const int32_t *dates = nullptr;
  const double *amounts = nullptr;
  if (p.pib_n_sink >= 1) {
    n = p.pib_n_sink, dates = p.pib_sink_dates, amounts = p.pib_sink_amounts;
  } else if (optsink && p.pib_n_optsink >= 1) {
    n = p.pib_n_optsink, dates = p.pib_optsink_dates, amounts = p.pib_optsink_amounts;
  }
  if (n < 1 || !dates) return;
  std::vector<int32_t> serials(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) serials[i] = conv_yyyymmdd_to_julian(dates[i]);
  b->bd_n_sink = bond__sink_sched(b, n, serials.data(), amounts);
}

} // namespace

double pibond_face(const pibond &p) {
  return p.pib_issue_size > 0.01 ? p.pib_issue_size : p.pib_amt_out;
}

int32_t pibond_convert_to_bd(cmop deal, int32_t settle, pibond *p, bd *b, int32_t optsink) {
  const pibond_flags f = pibond_classify(*p);
  set_date(bd_settle(b), settle);
  bond_dates d = trusted_dates(*p, f, settle);
  if (p->pib_dated > settle) report_settled_before_issue(deal, *p);
  clear_dated_if_unusable(d, f);
  write_dates(b, d);

  b->bd_freq = p->pib_freq;
  b->bd_face = b->bd_orig_face = pibond_face(*p);
  if (b->bd_coupons) b->bd_coupons[0] = p->pib_coupon;
  const int32_t maturity = pibond_market_code(*p, f, b);
  if (maturity != p->pib_maturity) set_date(bd_maturity(b), d.maturity = valid(maturity) ? maturity : 0);
  get__calender__basis(b);
  pibond_daycount_basis(*p, b);

  if (p->pib_exdiv_flag == 'Y') b->bd_exdiv_mode = 4;
  else if (p->pib_exdiv_flag == 'N') b->bd_exdiv_mode = 3;
  b->bd_redemption = b->bd_face;
  if (!valid(p->pib_pik_end)) p->pib_pik_end = 0;
  schedules(b, *p, f, d.dated);

  const double coupon = b->bd_coupons ? b->bd_coupons[0] : p->pib_coupon;
  if (b->bd_market == 21 && coupon < 0.001 && b->bd_n_pik < 2) {
    // A zero-coupon municipal: priced semi-annually from settlement to maturity.
    b->bd_freq = 2;
    set_date(bd_first_coupon(b), 0);
    set_date(bd_last_regular(b), 0);
    set_date(bd_dated(b), 0);
  }
  sinking_fund(b, *p, optsink);
  return b->bd_n_sink < 0 || !valid(d.maturity) ? 1 : 0;
}
