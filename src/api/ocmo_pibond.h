/* The bond block of a bond-data pool (`pibond`): a bond's terms, codes and schedules as bond
 * data records give them, and the conversion of such a block into the bond calculator record
 * (ocmo_bond.h). Dates are yyyymmdd (0: not given); rates and prices are percent. The schedule
 * vectors are the caller's: the block only refers to them. */
#ifndef OCMO_PIBOND_H
#define OCMO_PIBOND_H

#include <stdint.h>

#include "ocmo.h"
#include "ocmo_bond.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct pibond {
  double pib_coupon;          /* current coupon rate, percent */
  char pib_daycount;          /* day-count letter "1" to "5" (first choice) */
  char pib_daycount_alt;      /* second day-count letter (digits or "A" to "D") */
  int32_t pib_maturity, pib_dated, pib_first_coupon, pib_last_regular; /* yyyymmdd */
  char pib_coupon_type;       /* coupon-type letter of bonds with extended codes */
  char pib_maturity_kind;     /* 'D': no stated maturity; pib_perp_maturity stands in */
  char pib_muni_type;         /* feature letter of municipal bonds */
  char pib_call_code[8];      /* decides a par call once the call schedule has run out */
  char pib_exdiv_flag;        /* 'Y' or 'N' */
  int32_t pib_redeem_date;    /* redemption date of a retired bond */
  char pib_type[8];           /* bond type letters ("MB...": municipal) */
  char pib_class[4];          /* class letter */
  char pib_freq_code[4];      /* payment-frequency code; "9": interest paid at maturity */
  double pib_issue_size;
  double pib_issue_price;     /* issue price of a bill, percent */
  double pib_amt_out;
  int32_t pib_pik_end;        /* last date of pay-in-kind interest; cleared when invalid */
  double pib_pik_rate;        /* percent */
  int32_t pib_early_date;     /* early redemption of a retired bond */
  char pib_early_kind;        /* 'A' */
  double pib_issue_discount;  /* discount rate of a bill at issue (written by the conversion) */
  uint8_t pib_retired;        /* 1: the bond no longer exists at the deal's settlement */
  int32_t pib_freq;           /* coupons per year */
  int32_t pib_data_date;      /* last fallback date of a retired bond */
  int32_t pib_perp_maturity;  /* maturity of a bond without stated maturity */
  uint8_t pib_domestic;       /* 1: the bond carries the extended codes */
  char pib_country[8];
  int32_t pib_n_calls;
  const int32_t *pib_call_dates; /* yyyymmdd, ascending */
  const double *pib_call_prices; /* percent */
  int32_t pib_n_sink;
  const int32_t *pib_sink_dates;
  const double *pib_sink_amounts;
  int32_t pib_n_optsink;
  const int32_t *pib_optsink_dates;
  const double *pib_optsink_amounts;
  int32_t pib_n_steps;
  const int32_t *pib_step_dates;
  const double *pib_step_coupons; /* percent */
} pibond;

/* Converts the bond block into `b` with the settlement date `settle` (yyyymmdd), the handle's
 * ocmo_do_optsink deciding whether an optional sinking fund applies. The caller sets `b` to its
 * defaults (bd__init) first. Returns 0 on success; 1 when the bond cannot be used (no valid
 * maturity, a sinking fund larger than the face), when the block or record is missing, or after
 * an error when the handle's ocmo_return_if_error is set. Writes pib_pik_end (cleared when not
 * a date) and pib_issue_discount back into the block. */
OCMO_API int32_t ocmobd_pibond_to_bd(OCMO *ocmop, int32_t settle, pibond *block, bd *b);

#ifdef __cplusplus
}
#endif

#endif
