// The issuer collateral lines of the PHM and NMB shelves: the two layouts, the choice of the
// requesting deal's line and one loan's factor for the whole-loan history.
#include "pooldata/onx/issuer_collateral.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "deal/record/environment.h"
#include "pooldata/fixes/pool_fixes.h"
#include "pooldata/history/found_records.h"
#include "pooldata/masterlist/connection_life.h"
#include "pooldata/masterlist/pool_types.h"
#include "pooldata/search/record_search.h"
#include "util/calendar.h"

namespace {

// Parses a fixed-column collateral line into a phm_coll_rec and spreads it over the pool record's
// rates, attributes, ARM terms, loan status and amounts. pool_get_phm_raw allocates the raw record
// and runs the search, which uses phm_loan_choice to pick the line for the deal name;
// pool_get_phm_hist then derives just a factor, while pool_get_phmcoll fills the whole record. The
// pool's as-of month must be set beforehand, since it selects the layout and is the base of the
// month counts. The constant below is the floor that keeps a paid-off loan's factor above zero.
constexpr double kLeastFactor = 1e-20;
// Inclusive: an as-of month of June 1996 still reads the first layout, July 1996 the second.
constexpr int32_t kLastLayoutAYymm = 9606;

enum coll_kind : uint8_t { TEXT, NUM, INT };

// A field of both layouts: its first and last column and its member.
struct coll_field {
  // Zero-based and inclusive, so 24 to 29 is six characters starting at line + 24.
  int16_t first, last;
  coll_kind kind;
  // Byte offset into phm_coll_rec. The kind must agree with the member's real type, because
  // read_field casts without a check: double for NUM, int32_t for INT, and for TEXT a char array
  // with room for the width plus a terminator.
  size_t member;
};

#define PHM(first, last, kind, m) {first, last, kind, offsetof(phm_coll_rec, m)}

constexpr coll_field kFields[] = {
    PHM(13, 14, TEXT, prefix),          PHM(15, 15, TEXT, occupancy),
    PHM(18, 19, TEXT, purpose),         PHM(21, 22, TEXT, loantype),
    PHM(24, 29, NUM, cur_rate),         PHM(31, 32, TEXT, code2),
    PHM(34, 44, NUM, origbal),          PHM(45, 55, NUM, curbal),
    PHM(66, 69, INT, first_pay_date),   PHM(70, 73, INT, maturity_date),
    PHM(74, 81, NUM, curpmt),           PHM(82, 86, NUM, serv_rate),
    PHM(87, 89, INT, origterm),         PHM(91, 92, TEXT, status),
    PHM(94, 98, NUM, orig_ltv),         PHM(100, 101, TEXT, state),
    PHM(111, 116, INT, paid_through),   PHM(126, 128, TEXT, code3),
    PHM(132, 142, NUM, property_value), PHM(144, 153, NUM, amount2),
    PHM(159, 160, INT, count1),         PHM(178, 185, NUM, amount3),
    PHM(191, 191, INT, digit1),         PHM(193, 193, INT, digit2),
    PHM(200, 205, NUM, orig_rate),      PHM(207, 208, TEXT, code4),
    PHM(209, 214, NUM, margin),         PHM(216, 219, INT, first_rate_change),
    PHM(221, 224, INT, first_pmt_change), PHM(229, 230, INT, pay_reset_per),
    PHM(232, 236, NUM, periodic_cap),   PHM(238, 243, NUM, pmt_cap),
    PHM(245, 250, NUM, life_cap),       PHM(252, 257, NUM, life_floor),
    PHM(259, 266, NUM, amount4),        PHM(268, 273, NUM, amount5),
    PHM(275, 279, NUM, max_negam),      PHM(289, 294, NUM, next_rate),
    PHM(371, 375, TEXT, zip),           PHM(389, 390, TEXT, insurance),
    PHM(392, 397, INT, number1),        PHM(411, 421, NUM, amount6),
    PHM(423, 424, TEXT, doc),           PHM(438, 441, INT, deal_year),
    PHM(443, 445, TEXT, deal_series),   PHM(447, 457, NUM, liq_loss),
    PHM(459, 469, NUM, actbal),         PHM(471, 481, NUM, prepay_a),
    PHM(483, 493, NUM, prepay_b),       PHM(495, 500, INT, payoff_date),
};

#undef PHM

// The columns first .. first + width - 1 of the line (those the line has).
std::string columns(const char *line, size_t len, int32_t first, int32_t width) {
  // A line that ends before the field yields an empty string, which later reads as zero or empty
  // text instead of running past the end.
  if (static_cast<size_t>(first) >= len) return std::string();
  return std::string(line + first, std::min(static_cast<size_t>(width), len - first));
}

int32_t to_int(const std::string &text) {
  // Base 10 is explicit so that a zero-padded "08" reads as 8 and not as octal. Blank text gives
  // 0.
  return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

void read_field(char *member, coll_kind kind, const std::string &text, int32_t width) {
  switch (kind) {
  case TEXT: std::snprintf(member, static_cast<size_t>(width) + 1, "%s", text.c_str()); break;
  case NUM: *reinterpret_cast<double *>(member) = std::strtod(text.c_str(), nullptr); break;
  case INT: *reinterpret_cast<int32_t *>(member) = to_int(text); break;
  }
}

bool column_is(const std::string &text, char c) { return !text.empty() && text[0] == c; }

// Before September 1997 the paid-through month counts one month more of delinquency.
constexpr int32_t kLastExtraDelinquentYymm = 9709;
constexpr int32_t kArmLookback = 45;

void copy_text(char *to, size_t room, const char *from) {
  if (to) std::snprintf(to, room, "%s", from);
}

void take_rates_and_terms(mpl *m, const phm_coll_rec &R) {
  m->mpl_cusip[0] = '\0';
  copy_text(m->mpl_prefix, sizeof m->mpl_prefix, R.prefix);
  m->mpl_origbal = R.origbal;
  // Without an original balance the ratio is 0, which the next line raises to the floor, as it
  // does for a zero current balance.
  const double f = R.origbal > 0.0 ? R.curbal / R.origbal : 0.0;
  m->mpl_factors[0] = f < kLeastFactor ? kLeastFactor : f;
  // A loan with no current rate would give a negative net, so the original rate stands in: current
  // 0, original 8.0 and servicing 0.25 give -0.25, then 7.75. A result still below zero becomes 0.
  double net = R.cur_rate - R.serv_rate;
  if (net <= 0.0) net = R.orig_rate - R.serv_rate;
  m->mpl_curnet = net < 0.0 ? 0.0 : net;
  m->mpl_origwac = R.orig_rate;
  m->mpl_curwac = R.curbal == 0.0 && R.cur_rate == 0.0 ? m->mpl_origwac : R.cur_rate;
  // The issue month is the month before the first payment: a first payment in March 1996 gives
  // February 1996.
  m->mpl_issue_month = month_calc(R.first_pay_date) - 1;
  m->mpl_matur_month = month_calc(R.maturity_date);
  m->mpl_origwam = R.origterm;
  m->mpl_curpmt = R.curpmt;
  pool_wlutil_set_update_wam_etc(m, R.balloon_flag);
}

void take_attributes(mpl *m, const phm_coll_rec &R) {
  copy_text(m->mpl_state, 6, R.state);
  copy_text(m->mpl_zip, 11, R.zip);
  copy_text(m->mpl_property, sizeof m->mpl_property, R.prefix);
  copy_text(m->mpl_occupancy, sizeof m->mpl_occupancy, R.occupancy);
  copy_text(m->mpl_loantype, sizeof m->mpl_loantype, R.loantype);
  copy_text(m->mpl_purpose, sizeof m->mpl_purpose, R.purpose);
  copy_text(m->mpl_doc, sizeof m->mpl_doc, R.doc);
  copy_text(m->mpl_insurcode, sizeof m->mpl_insurcode, R.insurance);
  // The first layout has no feature column read, so this stays empty there, thanks to the
  // zero-filled raw record.
  copy_text(m->mpl_feature, sizeof m->mpl_feature, R.feature);
  m->mpl_actfactor = R.origbal > 0.0 ? R.actbal / R.origbal : 0.0;
}

// The loan's ARM terms, gross rates indexed to the one-year CMT.
void take_arm(mpl *m, const phm_coll_rec &R) {
  m->mpl_arm_state = 1;
  mpl_arm_entry *e = pool_mpl_armp(m);
  e->GROSSUSED = 1;
  e->arm_index_code = pool_type_position(index_list, "CMT_1YR");
  e->MARGIN = R.margin;
  // The rate reset counts one month more than the payment reset below: if both first changes fall
  // three months after the as-of month, this gives 4 and MONTHTOPAYMRESET gives 3.
  e->MONTHTORESET = month_calc(R.first_rate_change) - m->mpl_asof_month + 1;
  e->RESETPER = R.reset_per;
  e->MONTHTOPAYMRESET = month_calc(R.first_pmt_change) - m->mpl_asof_month;
  e->PAYMRESETPER = R.pay_reset_per;
  e->RESETCAP = e->RESETFLR = R.periodic_cap;
  e->LIFECAP = R.life_cap;
  e->LIFEFLR = R.life_floor;
  e->PAYMRESETCAP = R.pmt_cap;
  e->MAXNEGAM = R.max_negam;
  e->NEXTWAC = R.next_rate;
  e->arm_negam_flag = R.negam_flag;
  e->CONVERTABLE = R.convertible;
  e->INTEASER = 0;
  e->LOOKBACK = kArmLookback;
  e->ROUNDINGMETH = 0;
  e->ARMORIGRATE = R.orig_rate;
  if (e->MONTHTORESET <= 0) e->MONTHTORESET += e->RESETPER;
  if (e->MONTHTOPAYMRESET <= 0) e->MONTHTOPAYMRESET += e->PAYMRESETPER;
}

// Months from the month of an MMYYDD date to the as-of month; -1 without a date.
int32_t months_since(const mpl *m, int32_t mmyydd) {
  // Dividing by 100 drops the day: 039615 is read as 39615 and leaves 396, March 1996.
  return mmyydd ? m->mpl_asof_month - month_calc(mmyydd / 100) : -1;
}

void take_loan_status(mpl *m, const phm_coll_rec &R) {
  int32_t a = months_since(m, R.paid_through);
  if (R.paid_through) {
    // With an as-of month of July 1996 and a loan paid through May 1996, the count of 2 becomes 1.
    // September 1997 itself is not reduced. A loan without a paid-through date keeps -1.
    if (m->mpl_asof_month < month_calc_yymm(kLastExtraDelinquentYymm)) --a;
    if (a < 0) a = 0;
  }
  const int32_t b = months_since(m, R.payoff_date);
  mpl_wl_status *w = wl_status(m);
  w->wl_present = 1;
  w->wl_mos_delinq = a;
  w->wl_balance = R.actbal;
  int32_t state = 0;
  if (R.actbal <= 0.0) {
    w->wl_mos_since_payoff = b;
    // A loss marks the closed loan as state 7, and the balance field then carries the loss.
    // Otherwise a - b is the span from paid-through to payoff: with a = 5 and b = 1 the test gives
    // 5 > 3, hence state 6. A shorter span leaves state 0.
    if (R.liq_loss != 0.0) {
      state = 7;
      w->wl_balance = R.liq_loss;
    } else if (a >= 0 && b >= 0 && a - b + 1 > 3) {
      state = 6;
    }
  } else if (std::strcmp(R.status, "RE") == 0) {
    state = 5;
  } else if (std::strcmp(R.status, "FF") == 0) {
    state = 4;
  } else if (std::strcmp(R.status, "BB") == 0) {
    state = 9;
  } else if (a >= 1) {
    // The status codes tested above take precedence over the month count, which is capped at 3. A
    // count of 0 or -1 leaves state 0.
    state = a >= 3 ? 3 : a;
  }
  // State 0 means there is nothing to report, so the status filled above is released again.
  if (state) w->wl_loan_state = state;
  else free_wl_status(m);
}

void take_amounts(mpl *m, const phm_coll_rec &R) {
  m->mpl_n_factors = 1;
  const bool base = R.origbal > 0.0;
  m->mpl_prepamt = base ? (R.prepay_a + R.prepay_b) / R.origbal : 0.0;
  m->mpl_netloss = base ? R.liq_loss / R.origbal : 0.0;
  m->mpl_orig_ltv = R.orig_ltv;
  // Without a property value the earlier mpl_cur_ltv is left as it was.
  if (R.property_value > 0.0) m->mpl_cur_ltv = R.curbal / R.property_value * 100.0;
  // One month's interest at an annual percentage, hence 1200. It needs mpl_curnet, so
  // take_rates_and_terms must run first. Unless the loan paid off last month, it is then scaled by
  // a month's interest on the original balance: 50000 at 7.5 gives 312.5, and over 1250 for a
  // 200000 loan that is 0.25.
  m->mpl_intshort_rate = R.prepay_a * m->mpl_curnet / 1200.0;
  const bool paid_off_last_month = R.payoff_date &&
                                   month_calc(R.payoff_date / 100) == m->mpl_asof_month - 1 &&
                                   R.curbal == 0.0;
  if (paid_off_last_month) pool_calc_fullprep_intshort(m, R.payoff_date % 100);
  else if (m->mpl_intshort_rate != 0.0)
    m->mpl_intshort_rate = base ? m->mpl_intshort_rate / (R.origbal * m->mpl_curnet / 1200.0) : 0.0;
  m->mpl_wam_pi = 0;
  m->mpl_wala_pi2 = 0;
}

} // namespace

// Fills the record in place without clearing it, so members that the first layout does not read
// keep their old contents; callers should pass a zero-filled record. A null m selects the second
// layout.
int32_t phm_read_coll_record(phm_coll_rec *rec, const mpl *m, const char *line) {
  const size_t len = std::strlen(line);
  const bool layout_a = m && m->mpl_asof_month <= month_calc_yymm(kLastLayoutAYymm);
  const auto text = [&](int32_t first, int32_t width) { return columns(line, len, first, width); };
  std::snprintf(rec->loan_key, sizeof rec->loan_key, "%s", text(layout_a ? 0 : 4, 8).c_str());
  for (const coll_field &f : kFields) {
    const int32_t width = f.last - f.first + 1;
    read_field(reinterpret_cast<char *>(rec) + f.member, f.kind, text(f.first, width), width);
  }
  if (rec->count1 == 0) rec->count1 = 1;
  // The first layout tests one column, while the second accepts an A anywhere in columns 118 to
  // 121.
  rec->arm_flag = layout_a ? column_is(text(118, 1), 'A')
                           : text(118, 4).find('A') != std::string::npos;
  rec->balloon_flag = column_is(text(130, 1), 'B');
  rec->negam_flag = column_is(text(282, 1), '1');
  rec->convertible = column_is(text(299, 1), '1');
  rec->reset_per = layout_a ? to_int(text(226, 2)) : to_int(text(225, 4));
  if (layout_a) return 0;
  std::snprintf(rec->feature, sizeof rec->feature, "%s", text(129, 1).c_str());
  std::snprintf(rec->text1, sizeof rec->text1, "%s", text(502, 8).c_str());
  std::snprintf(rec->text2, sizeof rec->text2, "%s", text(511, 6).c_str());
  // Six five-character amounts, each followed by a skipped column: they start at 518, 524 and so
  // on up to 548.
  for (int32_t i = 0; i < 6; ++i)
    rec->amounts7_12[i] = std::strtod(text(518 + 6 * i, 5).c_str(), nullptr);
  return 0;
}

// Search callback: 1 takes the line, 0 passes it over. m->mpl_wl_raw must already point to a
// record, because lines are parsed into it. With no deal name, or one containing FUR, the line is
// taken before any parsing.
int32_t phm_loan_choice(mpl *m, mplfile *, const char *line, int32_t ordinal) {
  const char *deal = m->mpl_deal_name;
  if (!deal || std::strstr(deal, "FUR")) return 1;
  auto *rec = static_cast<phm_coll_rec *>(m->mpl_wl_raw);
  phm_read_coll_record(rec, m, line);
  // "#99" takes a line with a positive current balance, whereas "#3" takes the line whose ordinal
  // is 3.
  if (std::strcmp(deal, "#99") == 0) return rec->curbal > 0.0 ? 1 : 0;
  if (deal[0] == '#') return ordinal == std::atoi(deal + 1) ? 1 : 0;
  const int32_t y = rec->deal_year % 100;
  char name[32];
  if (std::strstr(deal, "NMB"))
    std::snprintf(name, sizeof name, "NMB%2.2d%3.3d", y, std::atoi(rec->deal_series));
  else if (std::strstr(deal, "FU") && std::isalpha(static_cast<unsigned char>(rec->deal_series[0])))
    std::snprintf(name, sizeof name, "FUR%4.4d%1.1s", y * 100, rec->deal_series);
  else
    std::snprintf(name, sizeof name, "PHM%2.2d%3.3d", y, std::atoi(rec->deal_series));
  // The whole name must match: year 1996 and series "12" build PHM96012, the series being padded
  // to three digits.
  return std::strcmp(name, deal) == 0 ? 1 : 0;
}

int32_t pool_get_phm_raw(mpl *m, mplfile *slot) {
  // Pointers to the previous raw record become invalid here. The new one is attached before the
  // search because the chooser writes into it, and it stays attached, even when no line is found
  // and 2 is returned.
  std::free(m->mpl_wl_raw);
  auto *rec = static_cast<phm_coll_rec *>(std::calloc(1, sizeof(phm_coll_rec)));
  if (!rec) std::abort();
  m->mpl_wl_raw = rec;
  found_record line(pool_ffsearch_mplfile_choice(m, slot, phm_loan_choice));
  if (!line) return 2;
  // The chooser leaves the last line it looked at in the record, which is not the line
  // returned when it took none: the returned line is parsed again.
  phm_read_coll_record(rec, m, line.get());
  return 0;
}

int32_t pool_get_phm_hist(mpl *m, mplfile *slot, double *factor) {
  // A factor of exactly 0 goes with a failed search; a loan that was found but is paid off gives
  // 1e-20.
  if (const int32_t r = pool_get_phm_raw(m, slot)) {
    *factor = 0.0;
    return r;
  }
  const auto *rec = static_cast<const phm_coll_rec *>(m->mpl_wl_raw);
  const double f = rec->origbal > 0.0 ? rec->curbal / rec->origbal : 0.0;
  *factor = f < kLeastFactor ? kLeastFactor : f;
  return 0;
}

int32_t pool_get_phmcoll(mpl *m, mplfile *slot) {
  if (const int32_t r = pool_get_phm_raw(m, slot)) return r;
  const phm_coll_rec &R = *static_cast<const phm_coll_rec *>(m->mpl_wl_raw);
  // This step comes first because take_amounts uses the net rate it sets. If the search fails,
  // none of these steps runs.
  take_rates_and_terms(m, R);
  take_attributes(m, R);
  if (R.arm_flag) take_arm(m, R);
  take_loan_status(m, R);
  take_amounts(m, R);
  return 0;
}
