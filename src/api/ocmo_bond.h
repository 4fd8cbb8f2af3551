/* The bond calculator: one record `bd` holds a single bond's terms, its market convention, its
 * dates, its per-period input vectors and the cash flows the calculator builds from them; every
 * calculator function takes the record first. It prices coupon bonds, discount bills and
 * interest-at-maturity instruments under the conventions of many national markets.
 *
 * Dates in the record are month, day, year triples (0 means not given); lists of dates are
 * serial day numbers with 1 for 1 January 1900. Rates, yields and coupons are percent per year,
 * the withholding tax a fraction; amounts are in units of bd_face (100 = par). 9999999.0 means
 * none or failed throughout. The calculator raises no errors: builders return 1 on failure and
 * 0 on success, valuations return 9999999.0. A build refused because the bond needs a feature
 * the calculator does not have yet leaves its "... is not supported yet" message for
 * bd_last_message.
 *
 * The vectors are the caller's: each must hold bd_capacity entries (the deal's period capacity
 * plus 21 for a deal's own record). bd_balance is optional and may stay NULL. */
#ifndef OCMO_BOND_H
#define OCMO_BOND_H

#include <stdint.h>

#include "ocmo.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The marker of bd_redemption and bd_sink_amounts for "what is outstanding". */
#define BD_ALL_OUTSTANDING (-999999.0)
/* The failure value and the "none" marker of the calculator. */
#define BD_NONE 9999999.0

/* Instrument kinds of bd_calc_type. */
#define BD_COUPON_BOND 0
#define BD_DISCOUNT_BILL 1
#define BD_INTEREST_AT_MATURITY 2

typedef struct bd {
  double bd_redemption;  /* repaid at maturity; BD_ALL_OUTSTANDING: the face outstanding */
  double bd_face;        /* face on which coupons and accrued interest are computed */
  int32_t bd_freq;       /* coupons per year: 1, 2, 3, 4, 6, 12; 24, 52, 365 */
  int32_t bd_market;     /* market convention code */
  int32_t bd_settle_month, bd_settle_day, bd_settle_year;
  int32_t bd_maturity_month, bd_maturity_day, bd_maturity_year;
  int32_t bd_n_coupons;  /* entries in use in bd_coupons; the last applies to later periods */
  double *bd_coupons;    /* coupon rate of each period; entry 0 is the current coupon */
  int32_t bd_basis;      /* day-count basis of accrual and coupon periods */
  int32_t bd_yield_basis; /* basis of flow times and discounting; negative: bd_basis */
  int32_t bd_calc_type;  /* BD_COUPON_BOND, BD_DISCOUNT_BILL, BD_INTEREST_AT_MATURITY */
  double bd_tax_rate;    /* withholding tax on interest, a fraction */
  int32_t bd_recalc;     /* 0 flows current; 1 rebuild; 2 keep times; 3 keep amounts; 4 keep accrued */
  int32_t bd_clean;      /* 1 clean prices, 0 full prices */
  int32_t bd_discounting; /* 0 compounding; 1 simple per flow; 3 simple first flow */
  int32_t bd_first_frac_by_days;
  int32_t bd_time_by_days;
  int32_t bd_risk_on_clean;
  int32_t bd_keep_day;   /* 1: coupon dates keep their day; 0: month ends roll to month ends */
  int32_t bd_exdiv_mode;
  int32_t bd_exdiv_month, bd_exdiv_day, bd_exdiv_year;
  int32_t bd_accrued_round; /* 2 or 3 decimals; other values: no rounding */
  int32_t bd_n_reinvest;
  double *bd_reinvest_rates;
  int32_t bd_horizon_month, bd_horizon_day, bd_horizon_year;
  int32_t bd_dated_month, bd_dated_day, bd_dated_year;
  int32_t bd_first_coupon_month, bd_first_coupon_day, bd_first_coupon_year;
  int32_t bd_last_regular_month, bd_last_regular_day, bd_last_regular_year;
  int32_t bd_odd_method; /* 1 quasi-coupon with a quoting accrual; 2 from accrual start; 3 standard */
  int32_t bd_n_pik;
  int32_t *bd_pik_dates;
  double *bd_pik_coupons;
  double *bd_pik_rates;
  int32_t bd_n_cap_rates;
  double *bd_cap_rates;
  int32_t bd_n_partpaid;
  int32_t *bd_partpaid_dates;
  double *bd_partpaid_amounts;
  double bd_issue_price;
  double bd_refund_pct;
  int32_t bd_refund_delay;
  double bd_refund_reinvest;
  int32_t bd_n_sink;
  double *bd_sink_amounts;
  int32_t bd_sink_start_month, bd_sink_start_year, bd_sink_start_day;
  int32_t bd_sink_end_month, bd_sink_end_year, bd_sink_end_day;
  double bd_sink_end_pct;
  int32_t bd_sink_freq;
  int32_t bd_accrual_start_month, bd_accrual_start_day, bd_accrual_start_year;
  int32_t bd_tax_by_holder;
  int32_t bd_tax_holder;
  int32_t bd_pay_bday;
  int32_t bd_n_holidays;
  int32_t *bd_holidays;
  int32_t bd_n_index;
  double *bd_index;
  int32_t bd_next_reset_month, bd_next_reset_day, bd_next_reset_year;
  int32_t bd_reset_freq;
  int32_t bd_n_margins;
  double *bd_margins;
  double bd_max_reset_rise;
  double bd_cap;
  double bd_floor;
  double bd_index_mult;
  double bd_base_index;
  int32_t bd_second_coupon_month, bd_second_coupon_day, bd_second_coupon_year;
  double bd_accrued;       /* result: accrued interest (given in mode 4) */
  int32_t bd_accrued_days; /* result: days of accrued interest, negative when ex-dividend */
  int32_t bd_n_flows;      /* result: number of flows */
  double *bd_times;        /* result: time of each flow in coupon periods from settlement */
  double *bd_flows;        /* result: total cash of each flow */
  double *bd_principal;
  double *bd_interest;
  double *bd_balance;      /* optional: face outstanding before each flow */
  int32_t *bd_pay_dates;   /* result: serial pay date of each flow */
  double bd_accrued_alt;   /* result: second (quoting) accrued amount, BD_NONE when none */
  double bd_first_frac;    /* result: fraction of a period from settlement to the first flow */
  double bd_refund_coupon;
  int32_t bd_days_to_next; /* result: days from settlement to the next coupon */
  int32_t bd_exdiv_applied;
  int32_t bd_multi_reset;
  double bd_solve_target;
  double bd_result;        /* working result of bills and interest-at-maturity instruments */
  double bd_accrual_coupon; /* coupon of the accrued interest; BD_NONE: entry 0 of bd_coupons */
  double bd_orig_face;
  int32_t bd_capacity;     /* entries every vector holds; counts above it are refused */
} bd;

/* Sets every field to its default; keeps the vector pointers, bd_capacity and the working
 * results bd_accrued_days, bd_first_frac, bd_days_to_next, bd_solve_target and bd_result. */
OCMO_API void bd__init(bd *b);
/* The "... is not supported yet" message of the last build this thread refused for a missing
 * feature, or "" when there was none. */
OCMO_API const char *bd_last_message(void);

/* Coupon dates and odd periods. */
OCMO_API int32_t next_coupdate(bd *b, int32_t *month, int32_t *day, int32_t *year);
OCMO_API int32_t prev_coupdate(bd *b, int32_t month, int32_t day, int32_t year, int32_t *out_month,
                               int32_t *out_day, int32_t *out_year);
OCMO_API int32_t n_coups(bd *b);
OCMO_API int32_t days_from_prevcoup(bd *b);
OCMO_API int32_t days_till_nextcoup(bd *b);
OCMO_API double days_in_curcoup(bd *b, int32_t *days_from_prev, int32_t *days_to_next);
OCMO_API int32_t bd_fill_vpaydates(bd *b, int32_t *dates);
OCMO_API double bond__life(bd *b);
OCMO_API int32_t valid_odd_last(bd *b);
OCMO_API int32_t valid_odd_first(bd *b);
OCMO_API int32_t valid_odd_second(bd *b);
OCMO_API int32_t next_coupdate_oddlast(bd *b, int32_t *month, int32_t *day, int32_t *year);
OCMO_API int32_t bd_odd_first_date(bd *b);
OCMO_API int32_t bd_odd_last_date(bd *b);
OCMO_API int32_t is_date_a_paydate(bd *b, int32_t month, int32_t day, int32_t year);
OCMO_API void bd_time_next(int32_t *month, int32_t *day, int32_t *year, int32_t per_year);
OCMO_API void bd_time_prev(int32_t *month, int32_t *day, int32_t *year, int32_t per_year);
OCMO_API double bd__lin_delta(int32_t start_month, int32_t start_day, int32_t start_year,
                              int32_t end_month, int32_t end_day, int32_t end_year,
                              double start_value, double end_value, int32_t per_year);

/* Market conventions and settlement. */
OCMO_API void get__calender__basis(bd *b);
OCMO_API int32_t get_settlement_date(int32_t market, int32_t trade_date, int32_t maturity_date,
                                     int32_t holiday_count, const int32_t *holidays);

/* Adjustments of built flows and tax refunds. */
OCMO_API void bond__timewt(bd *b);
OCMO_API void bd_adjust_cf_for_odd_second(bd *b);
OCMO_API void bond_partly_paid(bd *b);
OCMO_API void bd_cf_index_adjust(bd *b);
OCMO_API double bd_refund_cash(bd *b, int32_t flow, double yield);

/* Discount bills. */
OCMO_API int32_t bill__cashflows(bd *b);
OCMO_API double bill__price(bd *b, double rate);
OCMO_API double bill__yield(bd *b, double price);
OCMO_API double bill__discount(bd *b, double price);
OCMO_API double bill__bey(bd *b, double discount);
OCMO_API double bill__fbey(bd *b, double discount);
OCMO_API double bill__b2discount(bd *b, double bey);
OCMO_API double bill__holdyld(bd *b, double buy, double sell);

/* Market rules: ex-dividend, Japanese simple yields, withholding tax, rounding, rate history. */
OCMO_API int32_t handle_exdividend(bd *b, int32_t days, double period);
OCMO_API double japan__price(bd *b, double yield);
OCMO_API double japan__yield(bd *b, double price);
OCMO_API void get__withholding__tax(bd *b);
OCMO_API double bd_round_fract(double value, int32_t decimals);
OCMO_API double bond__hist_accrued(int32_t start_month, int32_t start_day, int32_t start_year,
                                   int32_t end_month, int32_t end_day, int32_t end_year,
                                   int32_t basis, double face, int32_t n, const double *rates,
                                   const int32_t *dates);

/* Interest-at-maturity instruments. */
OCMO_API double biam__price(bd *b, double yield);
OCMO_API double biam__yield(bd *b, double price);
OCMO_API double biam__soldy(bd *b, double yield, int32_t by_difference);

/* Index forecast and sinking funds. */
OCMO_API int32_t bond__index_forecast(bd *b, double current, double base, int32_t months,
                                      double growth);
OCMO_API int32_t bond__sink_sched(bd *b, int32_t n, const int32_t *dates, const double *amounts);
OCMO_API int32_t bond_sink(bd *b);

/* Cash flows, price, yield and risk. */
OCMO_API int32_t bond__calcflows(bd *b);
/* The flows of a pay-in-kind bond: its schedule rows become per-period cash and capitalised
 * rates, then bond__calcflows builds. */
OCMO_API int32_t bpik__calcflows(bd *b);
OCMO_API double bond__pvcalc(bd *b, double yield);
OCMO_API double bond__price(bd *b, double yield);
OCMO_API double bond__yield(bd *b, double price);
OCMO_API double bond__durn(bd *b, int32_t modified, double yield);
OCMO_API double bond__convx(bd *b, int32_t by_days, int32_t next_time_weight, double yield);
OCMO_API double bond__accrued(bd *b);
OCMO_API double bond__dydp(bd *b, double yield);
OCMO_API int32_t bond__pit(bd *b, double *principal, double *interest, double *total);
OCMO_API double bond__wal(bd *b);
/* Price and yield of a pay-in-kind bond on the flows of bpik__calcflows. */
OCMO_API double bpik__price(bd *b, double yield);
OCMO_API double bpik__yield(bd *b, double price);

/* Floating-rate bonds. bond__ratecalc projects bd_coupons from the index values and margins of
 * the resets and returns the resets processed (0 when there is nothing to project); several
 * resets in one coupon period set bd_multi_reset. bd_domargin is the full present value of the
 * built flows at the index of each flow's reset period plus the margin. bond__disc_margin with
 * mode 0 turns a yield into the equivalent discount margin; any other mode gives the price at
 * the margin `value`. */
OCMO_API int32_t bond__ratecalc(bd *b);
OCMO_API double bd_domargin(bd *b, double margin);
OCMO_API double bond__disc_margin(bd *b, int32_t mode, double value);

/* Money-market equivalent yields. Methods: 0 flows compounded to the last flow, 1 carried at
 * simple interest to the last flow, both then discounted at a simple rate over the days to
 * maturity; 2 carried at simple interest and discounted period by period at the simple coupon
 * rate. mmeq__pvcalc reads the method from bd_days_to_next; bond__mmeqyld leaves it there. */
OCMO_API double mmeq__pvcalc(bd *b, double yield);
OCMO_API double bond__mmeqyld(bd *b, double price, int32_t method, int32_t basis);

/* Conversions. bond_fvcalc and bond_coupcalc set the redemption value (entry 0 of bd_coupons),
 * build and value the flows at the yield in bd_solve_target; bond__fv and bond__couprate solve
 * them for a price and leave the record at the last value tried. Yields, rates and tax rates are
 * percent; the compounding conversions return BD_NONE for a frequency below 1. */
OCMO_API double bond_fvcalc(bd *b, double redemption);
OCMO_API double bond__fv(bd *b, double yield, double price);
OCMO_API double bond_coupcalc(bd *b, double coupon);
OCMO_API double bond__couprate(bd *b, double yield, double price);
OCMO_API double bond__aey(double yield, int32_t freq);
OCMO_API double bond__fey(double annual_effective, int32_t freq);
OCMO_API double bond__eqyld(double yield, int32_t freq, int32_t target_freq);
OCMO_API double bond__yldtax(bd *b, double yield, double capital_tax, double income_tax);
OCMO_API double bond__couptax(bd *b, double yield, double capital_tax, double income_tax);
OCMO_API double bond__y32(bd *b, double price);
OCMO_API double bond__p01(bd *b, double yield);

/* Horizon returns, percent a year. bond__return buys at the clean `price` on settlement and
 * sells on bd_horizon_*: h > 0 is the horizon yield, 0 the yield of the price, h < 0 the clean
 * horizon price -h; it leaves the flows cut at the horizon. bond__horizcalc reinvests the built
 * flows at bd_reinvest_rates and annualises their growth over `invested`. */
OCMO_API double bond__horizcalc(bd *b, double invested);
OCMO_API double bond__return(bd *b, double price, double h);

/* Yield (price) to each of n option dates (serial days) at its option price, with the optional
 * interest paid on the date, the highest and lowest valid values among the options and
 * maturity, and the modified duration, convexity and average life to each date. Returns the
 * yield (price) to maturity; the record's terms are as before the call. */
OCMO_API double bond__yield_to_opt(bd *b, double price, int32_t n, const int32_t *dates,
                                   const double *prices, double *interest, double *yields,
                                   double *highest, double *lowest, double *durn, double *convx,
                                   double *wal);
OCMO_API double bond__price_to_opt(bd *b, double yield, int32_t n, const int32_t *dates,
                                   const double *prices, double *interest, double *out_prices,
                                   double *highest, double *lowest, double *durn, double *convx,
                                   double *wal);

#ifdef __cplusplus
}
#endif

#endif /* OCMO_BOND_H */
