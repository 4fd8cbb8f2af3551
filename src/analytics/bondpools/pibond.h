// The bond block of a pool of a bond-data deal, as filled from bond data records, and the
// conventions the bond calculator takes from it.
#pragma once

#include <cstdint>

struct bd;

struct pibond {
  double pib_coupon;          // current coupon rate, percent
  char pib_daycount;          // day-count letter "1" to "5" (first choice)
  char pib_daycount_alt;      // second day-count letter (digits or "A" to "D")
  int32_t pib_maturity, pib_dated, pib_first_coupon, pib_last_regular; // yyyymmdd
  char pib_coupon_type;       // coupon-type letter of bonds with extended codes
  char pib_maturity_kind;     // 'D': no stated maturity; pib_perp_maturity stands in
  char pib_muni_type;         // feature letter of municipal bonds
  char pib_call_code[8];      // decides a par call once the call schedule has run out
  char pib_exdiv_flag;        // 'Y' or 'N'
  int32_t pib_redeem_date;    // redemption date of a retired bond
  char pib_type[8];           // bond type letters ("MB...": municipal)
  char pib_class[4];          // class letter
  char pib_freq_code[4];      // payment-frequency code; "9": interest paid at maturity
  double pib_issue_size;
  double pib_issue_price;     // issue price of a bill, percent
  double pib_amt_out;
  int32_t pib_pik_end;        // last date of pay-in-kind interest; cleared when invalid
  double pib_pik_rate;        // percent
  int32_t pib_early_date;     // early redemption of a retired bond
  char pib_early_kind;        // 'A'
  double pib_issue_discount;  // discount rate of a bill at issue (written by the conversion)
  uint8_t pib_retired;        // 1: the bond no longer exists at the deal's settlement
  int32_t pib_freq;           // coupons per year
  int32_t pib_data_date;      // last fallback date of a retired bond
  int32_t pib_perp_maturity;  // maturity of a bond without stated maturity
  uint8_t pib_domestic;       // 1: the bond carries the extended codes
  char pib_country[8];
  int32_t pib_n_calls;
  const int32_t *pib_call_dates; // yyyymmdd, ascending
  const double *pib_call_prices; // percent
  int32_t pib_n_sink;
  const int32_t *pib_sink_dates;
  const double *pib_sink_amounts;
  int32_t pib_n_optsink;
  const int32_t *pib_optsink_dates;
  const double *pib_optsink_amounts;
  int32_t pib_n_steps;
  const int32_t *pib_step_dates;
  const double *pib_step_coupons; // percent
};

// What the bond's codes say about its coupons.
struct pibond_flags {
  bool municipal = false;     // pib_type begins with "MB"
  bool us_municipal = false;  // and the country is "USA" or "OUT"
  bool step = false;
  bool feature = false;
  bool pay_in_kind = false;
  bool at_maturity = false;   // interest paid at maturity
  bool bill = false;
};

pibond_flags pibond_classify(const pibond &block);

// Sets bd_market and the settings that go with it from the country and type letters (a
// municipal bond of any country becomes code 21 with bd_odd_method 1). Returns the maturity to
// use: pib_perp_maturity for a bond without stated maturity outside the listed countries, else
// pib_maturity.
int32_t pibond_market_code(const pibond &block, const pibond_flags &flags, bd *b);

// For "USA", "OUT" and countries outside the table (code 38), sets bd_basis from the bond's
// own day-count letters, then bd_yield_basis = bd_basis. Run after get__calender__basis.
void pibond_daycount_basis(const pibond &block, bd *b);
