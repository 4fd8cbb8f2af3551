/* The bond-information block of a bond-data pool (`pibond`): a bond's terms, codes, flags and
 * texts as its bond data records give them, the values the bond data reader derives from them
 * (payments per year, coupon dates, floater, retired, domestic and no-option flags), the
 * bond's schedules, the reader's validation findings and the yields to the option dates; and
 * the conversion of such a block into the bond calculator record (ocmo_bond.h).
 *
 * Dates are yyyymmdd (0: not given); rates and prices are percent. A text field holds the
 * record's columns as read, trailing blanks included, and a terminating zero. The block owns
 * its vectors, joined texts, messages, schedule record and option-yield record, all from the C
 * heap: cm_free_pibond_vects releases them. A vector or joined text is present only while its
 * count is above 0, with count entries. A joined text holds the entries' texts side by side,
 * each of its full width, without separators, in count x (width + 1) + 2 bytes. */
#ifndef OCMO_PIBOND_H
#define OCMO_PIBOND_H

#include <stdint.h>

#include "ocmo.h"
#include "ocmo_bond.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Capacity of each vector of the option-yield record: yields to at most this many option
 * dates are kept per side. */
#define PIBOND_OPT_CAPACITY 1200

/* Two groups of five vectors of n doubles each, owned by the block; nothing fills it yet. */
typedef struct pibond_sched {
  int32_t psch_n_first;
  double *psch_first[5];
  int32_t psch_n_second;
  double *psch_second[5];
} pibond_sched;

/* The yields to the call and put dates (cmo__bond_yield_to_opt), with the modified duration,
 * convexity, average life and interest paid to each date. Each vector holds
 * PIBOND_OPT_CAPACITY entries, made when first needed and kept with the block. */
typedef struct pibond_opt {
  int32_t opt_n_call;
  double *opt_call_yields;
  double *opt_call_durations;
  double *opt_call_convexities;
  double *opt_call_lives;
  double *opt_call_interest;
  int32_t opt_n_put;
  double *opt_put_yields;
  double *opt_put_durations;
  double *opt_put_convexities;
  double *opt_put_lives;
  double *opt_put_interest;
} pibond_opt;

typedef struct pibond {
  /* B0 record */
  double pib_coupon;
  char pib_daycount;          /* B0 code 1: day-count letter "1" to "5" (first choice) */
  char pib_pay_type_code;     /* gives pib_pay_type */
  char pib_daycount_alt;      /* B0 code 2: second day-count letter (digits or "A" to "D") */
  int32_t pib_maturity, pib_dated, pib_first_coupon, pib_last_regular;
  char pib_option_code[13];   /* "A" callable, "B" sinking, "C" optional sinking, "P" putable */
  /* B2 record */
  char pib_coupon_type;       /* bond type code: 'C' pay-in-kind, 'D' step, 'F', 'M' bill ... */
  char pib_maturity_kind;     /* maturity code; 'D': no stated maturity */
  char pib_muni_type;         /* B2 flag 3: feature letter of municipal bonds */
  char pib_b2_flag4;
  char pib_rate_type;         /* B0 rate type code; 'F', 'I' and 'Z' mark a floater */
  char pib_b2_flag7, pib_b2_flag8;
  int32_t pib_b2_date1;
  char pib_b2_flag9;
  int32_t pib_b2_date2;
  char pib_b1_code4[4];
  /* C0 record */
  int32_t pib_c0_date1;
  double pib_c0_rate1;
  int32_t pib_c0_date2;
  double pib_c0_rate2;
  int32_t pib_c0_date3;
  double pib_c0_rate3;
  int32_t pib_c0_date4;
  char pib_call_code[3];      /* call type code: decides the par calls after the last call */
  char pib_c0_code2[4];
  char pib_c0_flag;
  char pib_exdiv_flag;        /* D2 flag 2: 'Y' or 'N' */
  /* C3 record (the last one read) */
  char pib_c3_code1[5];
  char pib_c3_id[13];
  char pib_c3_flag1;
  char pib_c3_code2[4];
  double pib_c3_rate1, pib_c3_rate2, pib_c3_rate3;
  int32_t pib_c3_date;
  char pib_c3_flag2, pib_c3_flag3;
  /* D3 record */
  char pib_d3_flag;
  int32_t pib_redeem_date;    /* D3 date: redemption date of a retired bond */
  char pib_description[63];   /* D0 record */
  /* D1 record */
  char pib_type[4];           /* D1 code 2: bond type letters ("MB...": municipal) */
  char pib_class[3];          /* D1 code 3: class letter */
  char pib_d1_code5[3];
  char pib_freq_code[3];      /* payment frequency code */
  char pib_d1_flag7;
  /* D2 record */
  int32_t pib_d2_date;
  double pib_issue_size;      /* divided by 100 for a domestic bond */
  double pib_issue_price;     /* D2 rate: issue price of a bill, percent */
  char pib_d2_flag1;
  char pib_escrow_code;       /* 'E': escrowed */
  double pib_amt_out;         /* D3 outstanding amount, divided by 100 for a domestic bond */
  /* P0, P2 and S0 records */
  int32_t pib_p0_date1;
  double pib_p0_rate;
  char pib_p0_flag2;
  char pib_p2_code[9];
  int32_t pib_s0_date2;
  double pib_s0_rate2;
  double pib_s0_amount;
  /* F4 record */
  int32_t pib_pik_end;        /* last date of pay-in-kind interest; cleared when invalid */
  double pib_pik_rate;
  /* D1 record, further codes */
  char pib_d1_code9[3];
  char pib_d1_flag2;
  char pib_d1_code12[3];
  char pib_d1_code13[3];
  char pib_d1_flag5, pib_d1_flag6, pib_d1_flag8, pib_d1_flag9;
  /* D5 record */
  char pib_d5_flag3;
  int32_t pib_d5_date1, pib_d5_date2;
  char pib_d5_flag4, pib_d5_flag5;
  char pib_d5_code[5];
  /* D6 record */
  char pib_d6_flag;
  int32_t pib_d6_date1;
  double pib_d6_amount;
  char pib_d6_code1[3], pib_d6_code2[3];
  int32_t pib_d6_date2, pib_d6_date3;
  /* DB and DC records */
  char pib_db_text1[21];
  char pib_db_text2[31];
  char pib_dc_text[63];
  /* G0 and G2 records */
  char pib_g0_flag;
  char pib_g0_code1[6];
  char pib_g0_code2[3];
  char pib_g0_code3[3];
  char pib_g0_text[51];
  char pib_g2_flag;
  char pib_g2_text[41];
  double pib_g2_rate;
  char pib_g2_code[3];
  char pib_g2_id[13];
  /* G5 to G8 records */
  char pib_g5_ids[6][9];
  char pib_g5_flag1, pib_g5_flag2, pib_g5_flag3;
  char pib_g6_code[4];
  int32_t pib_g6_date;
  char pib_g6_text[52];
  char pib_g7_text[57];
  char pib_g8_text[61];
  /* J1 and P8 records */
  char pib_j1_flag;
  int32_t pib_j1_date;
  char pib_j1_code1[3], pib_j1_code2[3];
  int32_t pib_p8_date1;
  double pib_p8_rate;
  char pib_p8_flag1, pib_p8_flag2, pib_p8_flag3;
  int32_t pib_p8_date2;
  /* C1 record */
  char pib_c1_id[17];
  char pib_c1_flag1, pib_c1_flag3;
  /* C5 record */
  int32_t pib_early_date;     /* redemption date: early redemption of a retired bond */
  double pib_c5_rate;
  double pib_c5_amount;
  char pib_early_kind;        /* redemption kind; 'A' */
  char pib_c5_flag2, pib_c5_flag3, pib_c5_flag4;
  int32_t pib_c5_date2;
  /* Derived by the reader and the bond calculations of the pool */
  double pib_issue_discount;  /* discount rate of a bill at issue (written by the conversion) */
  uint8_t pib_floater;
  uint8_t pib_retired;        /* 1: the bond no longer exists at the deal's settlement */
  uint8_t pib_no_option;      /* 1: the bond has no calls and no puts: no option yields */
  int32_t pib_freq;           /* payments per year */
  int32_t pib_data_date;      /* the data's as-of date: last fallback date of a retired bond */
  int32_t pib_prev_coupon;    /* coupon date on or before the as-of date */
  int32_t pib_perp_maturity;  /* next coupon date, the maturity of a bond without stated one */
  int32_t pib_pay_type;
  uint8_t pib_domestic;       /* 1: country "USA", "CAN", "OUT" or a code beginning with '7' */
  char pib_country[4];
  /* Schedules */
  int32_t pib_n_calls;
  int32_t *pib_call_dates;    /* ascending */
  double *pib_call_prices;
  int32_t pib_n_puts;
  int32_t *pib_put_dates;
  double *pib_put_prices;
  int32_t pib_n_sink;
  int32_t *pib_sink_dates;
  double *pib_sink_prices;
  double *pib_sink_amounts;
  int32_t pib_n_optsink;
  int32_t *pib_optsink_dates;
  double *pib_optsink_prices;
  double *pib_optsink_amounts;
  int32_t pib_n_c4;
  char *pib_c4_codes;         /* joined, 4 characters each */
  int32_t *pib_c4_dates;
  double *pib_c4_rates;
  int32_t pib_n_b4;
  int32_t *pib_b4_dates;
  int32_t pib_n_steps;
  int32_t *pib_step_dates;
  double *pib_step_coupons;
  int32_t pib_n_ratings;
  char *pib_rating_codes_a;   /* joined, 2 characters each */
  char *pib_rating_codes_b;   /* joined, 2 characters each */
  int32_t *pib_rating_dates;
  char *pib_ratings;          /* joined, 5 characters each */
  int32_t pib_n_g3;
  char *pib_g3_ids;           /* joined, 12 characters each */
  int32_t pib_n_g4;
  char *pib_g4_ids;
  pibond_sched *pib_sched;
  /* Validation findings: severity 0 (none) to 4 (gravest), messages NULL without findings */
  int32_t pib_severity;
  char *pib_messages;
  pibond_opt *pib_opt;        /* yields to the option dates, made on first use */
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
