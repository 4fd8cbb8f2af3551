// The conversion of one bond's records into the master pool list record and its
// bond-information block: the record fields copied, the sizes, payments per year, retirement,
// coupon dates and terms derived, and the lists made the block's own vectors.
#include <cstring>

#include "deal/items/pibond_vects.h"
#include "pooldata/bonds/bond_info_block.h"
#include "util/calendar.h"

namespace {

// Sizes stand in for a bond whose data give none.
constexpr double kAssumedSize = 1000000000.0;
constexpr double kMinSize = 0.01;
// Factor of a retired bond: present but nothing left.
constexpr double kRetiredFactor = 1e-20;
constexpr double kParCall = 100.0;
constexpr double kParCallLimit = 100.000001;
constexpr int32_t kMaxTerm = 1200;
// A bond paying 24 times a year has a step of no whole month; its coupon dates move on by half
// months.
constexpr int32_t kHalfMonthDays = 15;

bool domestic_country(const char *code) {
  return std::strcmp(code, "USA") == 0 || std::strcmp(code, "CAN") == 0 ||
         std::strcmp(code, "OUT") == 0 || code[0] == '7';
}

// Payments per year from the payment frequency code: the first character of a domestic bond's
// code, the second of any other bond's.
int32_t payments_per_year(const char *code, bool domestic) {
  if (domestic) {
    switch (code[0]) {
    case '1': case '5': case '9': case 'D': return 1;
    case '2': case '6': case 'A': case 'B': case 'C': return 2;
    case '3': case '7': return 4;
    case 'E': return 24;
    default: return 12;
    }
  }
  switch (code[0] ? code[1] : '\0') {
  case '1': case '7': return 1;
  case '2': return 2;
  case '4': return 4;
  case '5': return 6;
  default: return 12;
  }
}

int32_t payment_type(char code) {
  switch (code) {
  case '1': return 0;
  case '3': return 1;
  case '4': return 4;
  case '5': return 2;
  default: return 3;
  }
}

// An escrowed bond is retired unless it still lives at the deal date: with no valid redemption
// date before its maturity, or before a later redemption of kind 'A'.
bool retired(const pibond &f, int32_t deal_date) {
  if (f.pib_escrow_code != 'E') return false;
  if (!bdc_valid_date(f.pib_early_date)) return !(deal_date < f.pib_maturity);
  return !(deal_date < f.pib_early_date && f.pib_early_kind == 'A');
}

// The coupon date k steps after `from`: k steps of whole months, or for a step of 0 (24
// payments a year) k half months, every other date 15 days after the day of `from`.
int32_t coupon_after(int32_t from, int32_t step, int32_t k) {
  if (step > 0) return addmo_yyyymmdd(from, k * step);
  const int32_t date = addmo_yyyymmdd(from, k / 2);
  return k % 2 ? add_yyyymmdd_cal(date, kHalfMonthDays) : date;
}

void coupon_dates(mpl *m, pibond &b, int32_t step) {
  int32_t prev = b.pib_dated, next = b.pib_first_coupon;
  if (m->mpl_deal_date >= b.pib_maturity || b.pib_retired) {
    prev = next = 0;
    m->mpl_curwam = 0;
  } else if (m->mpl_asof_date >= prev && bdc_valid_date(prev)) {
    const int32_t first = next;
    int32_t k = 1;
    prev = first;
    next = coupon_after(first, step, k);
    while (m->mpl_asof_date >= next) {
      prev = next;
      next = coupon_after(first, step, ++k);
    }
    if (next >= b.pib_maturity) next = b.pib_maturity;
  }
  b.pib_prev_coupon = prev;
  b.pib_perp_maturity = next;
}

template <class T> T *vector_of(size_t n) {
  return static_cast<T *>(cm_pibond_calloc(n, sizeof(T)));
}

// The entries' texts side by side, each of its full width.
template <class Entry, size_t N>
char *joined(const std::vector<Entry> &list, char (Entry::*text)[N]) {
  constexpr size_t width = N - 1;
  char *out = vector_of<char>(list.size() * (width + 1) + 2);
  for (size_t i = 0; i < list.size(); ++i) std::memcpy(out + i * width, list[i].*text, width);
  return out;
}

void step_schedule(const mpl *m, pibond &b, const std::vector<bdc_step> &list) {
  b.pib_n_steps = static_cast<int32_t>(list.size());
  if (list.empty()) return;
  b.pib_step_dates = vector_of<int32_t>(list.size());
  b.pib_step_coupons = vector_of<double>(list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    b.pib_step_dates[i] = list[i].date;
    b.pib_step_coupons[i] =
        list[i].kind == 'A' ? list[i].value / m->mpl_origbal * 100.0 : list[i].value;
  }
}

// A single call at par or below whose call type code holds '0' (other than "10") stands for
// monthly par calls up to the month before maturity.
int32_t expanded_calls(const pibond &f, const std::vector<bdc_option> &calls) {
  if (!bdc_par_call_code(f.pib_call_code) || calls.size() != 1 || calls[0].price > kParCallLimit) return 0;
  const int32_t t = modiff_yyyymmdd(f.pib_maturity, calls[0].date) - 1;
  return t < 1 ? 0 : t;
}

// An option list's dates and prices in vectors with room for `room` entries; the bond then has
// an option.
void option_vectors(pibond &b, const std::vector<bdc_option> &list, size_t room, int32_t *&dates,
                    double *&prices) {
  dates = vector_of<int32_t>(room);
  prices = vector_of<double>(room);
  for (size_t i = 0; i < list.size(); ++i) {
    dates[i] = list[i].date;
    prices[i] = list[i].price;
  }
  b.pib_no_option = 0;
}

void call_schedule(pibond &b, const std::vector<bdc_option> &list) {
  b.pib_n_calls = static_cast<int32_t>(list.size());
  if (list.empty()) return;
  const int32_t extra = expanded_calls(b, list);
  b.pib_n_calls += extra;
  option_vectors(b, list, static_cast<size_t>(b.pib_n_calls), b.pib_call_dates, b.pib_call_prices);
  for (int32_t k = 1; k <= extra; ++k) {
    b.pib_call_dates[k] = addmo_yyyymmdd(list[0].date, k);
    b.pib_call_prices[k] = kParCall;
  }
}

void put_schedule(pibond &b, const std::vector<bdc_option> &list) {
  b.pib_n_puts = static_cast<int32_t>(list.size());
  if (!list.empty()) option_vectors(b, list, list.size(), b.pib_put_dates, b.pib_put_prices);
}

// Sink amounts of kind 'S' are in thousands, of kind 'P' percent of the original balance.
void sink_schedule(const mpl *m, const std::vector<bdc_sink> &list, int32_t &n, int32_t *&dates,
           double *&prices, double *&amounts) {
  n = static_cast<int32_t>(list.size());
  if (list.empty()) return;
  dates = vector_of<int32_t>(list.size());
  prices = vector_of<double>(list.size());
  amounts = vector_of<double>(list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    const bdc_sink &s = list[i];
    dates[i] = s.date;
    prices[i] = s.price;
    amounts[i] = s.kind == 'S'   ? s.amount * 1000.0
                 : s.kind == 'P' ? s.amount / 100.0 * m->mpl_origbal
                                 : s.amount;
  }
}

void other_lists(pibond &b, const bond_data_record &r) {
  if ((b.pib_n_c4 = static_cast<int32_t>(r.c4.size())) > 0) {
    b.pib_c4_codes = joined(r.c4, &bdc_c4_entry::code);
    b.pib_c4_dates = vector_of<int32_t>(r.c4.size());
    b.pib_c4_rates = vector_of<double>(r.c4.size());
    for (size_t i = 0; i < r.c4.size(); ++i) {
      b.pib_c4_dates[i] = r.c4[i].date;
      b.pib_c4_rates[i] = r.c4[i].rate;
    }
  }
  if ((b.pib_n_b4 = static_cast<int32_t>(r.b4_dates.size())) > 0) {
    b.pib_b4_dates = vector_of<int32_t>(r.b4_dates.size());
    std::memcpy(b.pib_b4_dates, r.b4_dates.data(), r.b4_dates.size() * sizeof(int32_t));
  }
  if ((b.pib_n_ratings = static_cast<int32_t>(r.ratings.size())) > 0) {
    b.pib_rating_codes_a = joined(r.ratings, &bdc_rating::code_a);
    b.pib_rating_codes_b = joined(r.ratings, &bdc_rating::code_b);
    b.pib_rating_dates = vector_of<int32_t>(r.ratings.size());
    for (size_t i = 0; i < r.ratings.size(); ++i) b.pib_rating_dates[i] = r.ratings[i].date;
    b.pib_ratings = joined(r.ratings, &bdc_rating::rating);
  }
  b.pib_n_g3 = static_cast<int32_t>(r.g3.size());
  if (!r.g3.empty()) b.pib_g3_ids = joined(r.g3, &bdc_ident::id);
  b.pib_n_g4 = static_cast<int32_t>(r.g4.size());
  if (!r.g4.empty()) b.pib_g4_ids = joined(r.g4, &bdc_ident::id);
}

void terms(mpl *m, const pibond &b, int32_t freq) {
  if (!bdc_valid_date(b.pib_dated) || !bdc_valid_date(b.pib_maturity)) m->mpl_origwam = kMaxTerm;
  else if (freq > 12) m->mpl_origwam = (m->mpl_matur_month - m->mpl_issue_month) * freq / 12;
  else m->mpl_origwam = m->mpl_matur_month - m->mpl_issue_month;
  if (bdc_valid_date(b.pib_maturity)) m->mpl_curwam = m->mpl_matur_month - m->mpl_asof_month;
  const int32_t next = b.pib_perp_maturity;
  if (modiff_yyyymmdd(next, m->mpl_asof_date) == 0 && next > m->mpl_asof_date) {
    ++m->mpl_origwam;
    ++m->mpl_curwam;
  }
  if (m->mpl_origwam < 1 || m->mpl_origwam > kMaxTerm) m->mpl_origwam = kMaxTerm;
  if (m->mpl_curwam < 1) m->mpl_curwam = 1;
  if (m->mpl_curwam > m->mpl_origwam) m->mpl_curwam = m->mpl_origwam;
  m->mpl_origterm = m->mpl_origwam;
  m->mpl_curwala = bdc_valid_date(b.pib_dated) ? m->mpl_origwam - m->mpl_curwam : 0;
  if (m->mpl_curwala > m->mpl_origterm) m->mpl_curwala = m->mpl_origterm;
}

// The block of the connection, emptied: a new one, or the present one with what it owns freed.
pibond &fresh_block(mpl *m) {
  if (!m->mpl_pibond) m->mpl_pibond = cm_new_pibond();
  cm_free_pibond_vects(m->mpl_pibond);
  *m->mpl_pibond = pibond{};
  return *m->mpl_pibond;
}

} // namespace

int32_t bdc_convert_to_mpl(mpl *m, bond_data_record &record) {
  pibond &f = record.fields;
  std::strncpy(m->mpl_cusip, m->mpl_poolnum ? m->mpl_poolnum : "", sizeof m->mpl_cusip - 1);
  m->mpl_cusip[sizeof m->mpl_cusip - 1] = '\0';
  std::strcpy(m->mpl_prefix, "  ");
  pibond &b = fresh_block(m);
  b.pib_no_option = 1;
  b.pib_floater = f.pib_rate_type && std::strchr("FIZ", f.pib_rate_type) ? 1 : 0;
  m->mpl_origwac = m->mpl_curwac = m->mpl_curnet = f.pib_coupon;
  const bool domestic = domestic_country(f.pib_country);
  b.pib_domestic = domestic ? 1 : 0;
  if (domestic) {
    f.pib_issue_size /= 100.0;
    f.pib_amt_out /= 100.0;
  }
  m->mpl_origbal = f.pib_issue_size > kMinSize ? f.pib_issue_size : f.pib_amt_out;
  if (m->mpl_origbal <= 0.0) m->mpl_origbal = kAssumedSize;
  const int32_t freq = payments_per_year(f.pib_freq_code, domestic);
  b.pib_freq = freq;
  b.pib_retired = retired(f, m->mpl_deal_date) ? 1 : 0;
  m->mpl_factors[0] = b.pib_retired ? kRetiredFactor : 1.0;
  m->mpl_n_factors = 1;
  const int32_t step = 12 / freq;
  m->mpl_issue_month = yyyymmdd_calc(bdc_valid_date(f.pib_dated) ? f.pib_dated
                                                         : addmo_yyyymmdd(m->mpl_deal_date, -step));
  m->mpl_matur_month = yyyymmdd_calc(f.pib_maturity);
  bdc_copy_record_fields(f, b);
  b.pib_data_date = m->mpl_asof_date;
  b.pib_pay_type = payment_type(f.pib_pay_type_code);
  coupon_dates(m, b, step);
  step_schedule(m, b, record.steps);
  call_schedule(b, record.calls);
  put_schedule(b, record.puts);
  sink_schedule(m, record.sinks, b.pib_n_sink, b.pib_sink_dates, b.pib_sink_prices,
                b.pib_sink_amounts);
  sink_schedule(m, record.optsinks, b.pib_n_optsink, b.pib_optsink_dates, b.pib_optsink_prices,
                b.pib_optsink_amounts);
  other_lists(b, record);
  terms(m, b, freq);
  if (!b.pib_retired) bdc_error_checking(&b, record);
  if (b.pib_issue_size < kMinSize && b.pib_amt_out < kMinSize)
    b.pib_issue_size = b.pib_amt_out = kAssumedSize;
  return 0;
}
