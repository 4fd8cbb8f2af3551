/* Deals described through callbacks instead of files: the records that the caller's INSTRUCT
 * callbacks of the settings record (ocmomisc_instruct_*_fcn) hand back. The library writes each
 * chain as deal-language or update-file text in memory and reads that text as it reads files.
 *
 * Ownership: every record of a chain, and every text a record points to, passes to the library
 * when the callback returns; the library releases them with free(), whether the deal opens or
 * not. Allocate them with malloc() (or calloc()).
 *
 * Dates are YYYYMMDD, months YYMM. */
#ifndef OCMO_INSTRUCT_H
#define OCMO_INSTRUCT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct OCMO;

/* The deal body: one record. */
typedef struct INSTRUCT_BODY_INFO {
  int32_t ibd_reserved;          /* not used */
  char *ibd_dealer;              /* dealer name */
  double ibd_deal_size;          /* deal size in currency units */
  int32_t ibd_issue_date;
  int32_t ibd_settle_date;
  char *ibd_business_center;     /* the deal's business centre, or NULL */
  double ibd_pricing_speed;
  int32_t ibd_pricing_speed_unit; /* low byte: 11 SMM, 12 CPR, 14 ABS, 15 MHP; others no word */
  int32_t ibd_use_bv_for_0psa;   /* low byte non-zero: use the BV for 0% PSA */
  char *ibd_optredeem;           /* optional-redemption text, written verbatim */
  int32_t ibd_record_delay;      /* record date delay in days */
  char *ibd_payrules;            /* the whole payment-rules text, written verbatim */
  char *ibd_comment;             /* released with the record; not written */
  int32_t ibd_agency;            /* low byte: collateral agency code 0-99 */
  int32_t ibd_factor_date;       /* collateral factor date */
  int32_t ibd_delay;             /* collateral payment delay in days */
} INSTRUCT_BODY_INFO;

/* One cap/floor row of a floating block. */
typedef struct INSTRUCT_CAPFLR_INFO {
  int32_t icf_date;     /* date from which the row applies */
  double icf_floor;
  char icf_floor_prev;  /* non-zero: floor relative to the previous coupon */
  double icf_floor_step;
  double icf_cap;
  char icf_cap_prev;    /* non-zero: cap relative to the previous coupon */
  double icf_cap_step;
  double icf_reset;     /* optional third number of the row; 0: none */
} INSTRUCT_CAPFLR_INFO;

#define INSTRUCT_MAX_CAPFLRS 5

/* One block of a tranche, chained from itr_blkp. */
typedef struct INSTRUCT_BLK_INFO {
  struct INSTRUCT_BLK_INFO *iblk_next;
  int32_t iblk_pay_per_year;   /* 0 means 12 */
  int32_t iblk_delay;          /* payment delay in days */
  int32_t iblk_index;          /* index number of a floater; 9999 is written as index 0 */
  double iblk_balance;
  double iblk_coupon;
  double iblk_index_mult;
  double iblk_index_margin;    /* above 1e7: none */
  int32_t iblk_n_capflrs;      /* rows used, at most INSTRUCT_MAX_CAPFLRS */
  INSTRUCT_CAPFLR_INFO iblk_capflrs[INSTRUCT_MAX_CAPFLRS];
  int32_t iblk_dated_date;
  int32_t iblk_next_date;
  char iblk_float;             /* non-zero: floating-rate block */
  char *iblk_formula;          /* coupon formula, or NULL; replaces multiplier, index, margin */
  char iblk_notional;          /* non-zero: notional block */
  char *iblk_notional_text;    /* notional clause written instead of the bare keyword, or NULL */
  char iblk_surplus;
  char iblk_collection;
  char iblk_fungible;
  int32_t iblk_reset_per_year; /* cap/floor resets per year; 0 means 12 */
  int32_t iblk_reserved;       /* not used */
  int32_t iblk_group;          /* collateral group number; 0 or less: none */
  int32_t iblk_use_pct;        /* non-zero: a USE PCT block */
  int32_t iblk_daycount;       /* 0 30360, 1 ACTUAL360, 2 ACTUAL365, 3 ACTUALACTUAL, 4 30365,
                                  5 ACTUALCY360, 6 ACTUALCY365 */
  int32_t iblk_bd_method;      /* business-day method 1-13; 0 or less: none */
  int32_t iblk_bd_offset;      /* business-day offset in days */
  char *iblk_bd_center;        /* business centre of the block, or NULL */
  double iblk_use_pct1;
  double iblk_use_pct2;
  char *iblk_use_pct_of;       /* tranche named by the USE PCT clause, or NULL */
} INSTRUCT_BLK_INFO;

/* One tranche, chained. */
typedef struct INSTRUCT_TRBLK_INFO {
  struct INSTRUCT_TRBLK_INFO *itr_next;
  char itr_name[20];
  char itr_cusip[12];          /* empty: "000000000" */
  char *itr_type;              /* type words such as "SEQ_FIX", or NULL */
  int32_t itr_pseudo;          /* 0 regular, 1 pseudo, 2 pseudo component */
  int32_t itr_date;            /* 0 or less: none */
  double itr_cab_basis;        /* written as a comment when positive */
  INSTRUCT_BLK_INFO *itr_blkp; /* at least one */
} INSTRUCT_TRBLK_INFO;

/* One block update, chained in the tranche's block order. */
typedef struct INSTRUCT_BLKU_INFO {
  double iblku_amt;
  double iblku_prev_amt;
  double iblku_accrete_rate;   /* percent per year; 0: none */
  double iblku_coupon;
  int32_t iblku_skip;          /* non-zero: nothing is written for this block */
  struct INSTRUCT_BLKU_INFO *iblku_next;
} INSTRUCT_BLKU_INFO;

#define INSTRUCT_MAX_MISC_VALUES 500
#define INSTRUCT_MAX_INDEX_TRIGGERS 25
#define INSTRUCT_MAX_SCHEDS 16

/* The deal's miscellaneous variables, hung on the first tranche update. */
typedef struct INSTRUCT_MISC_INFO {
  double imisc_amount1, imisc_amount2, imisc_amount3, imisc_amount4;
  char imisc_names[INSTRUCT_MAX_MISC_VALUES][21];
  double imisc_values[INSTRUCT_MAX_MISC_VALUES];
  int32_t imisc_n_values;
  int32_t imisc_index_triggers[INSTRUCT_MAX_INDEX_TRIGGERS];
  int32_t imisc_n_index_triggers;
  int32_t imisc_sched_triggered[INSTRUCT_MAX_SCHEDS];
  double imisc_sched_shortfalls[INSTRUCT_MAX_SCHEDS];
  int32_t imisc_sched_numbers[INSTRUCT_MAX_SCHEDS];
  int32_t imisc_n_scheds;
} INSTRUCT_MISC_INFO;

/* One tranche update, chained. */
typedef struct INSTRUCT_TRBLKU_INFO {
  struct INSTRUCT_TRBLKU_INFO *itru_next;
  char itru_name[20];
  int32_t itru_pseudo_type;    /* row kind: 4 collateral, 5-7 credit, others tranche rows */
  double itru_prin_paid;
  double itru_int_paid;
  double itru_bal_ntl;
  double itru_prin_accdir;
  double itru_prin_accru;
  double itru_orig_bal;
  double itru_prev_bal;
  double itru_cur_bal;
  double itru_servfee;
  double itru_start_bal;
  double itru_payout_accum;
  INSTRUCT_BLKU_INFO *itru_blkup;
  INSTRUCT_MISC_INFO *itru_miscp; /* only the first record's is used */
} INSTRUCT_TRBLKU_INFO;

/* One schedule, chained. */
typedef struct INSTRUCT_SCHED_INFO {
  struct INSTRUCT_SCHED_INFO *isa_next;
  int32_t isa_reserved;        /* not used */
  char isa_name[20];
  int32_t isa_declare;         /* low byte non-zero: DECLARE */
  int32_t isa_values_ok;       /* low byte non-zero: VALUES OK */
  int32_t isa_trigger;         /* low byte non-zero: TRIGGER */
  int32_t isa_n;               /* elements, at least 1 */
  int32_t *isa_dates;          /* isa_n dates */
  double *isa_values;          /* isa_n values */
} INSTRUCT_SCHED_INFO;

/* The two index values a loan's rate starts from (INDEXVAL); the second is 0 when only one is
 * given. */
typedef struct INSTRUCT_ARM_INDEXVAL {
  double iav_first;
  double iav_second;
} INSTRUCT_ARM_INDEXVAL;

/* An adjustable-rate record of a pool, chained by its first word: the first gives the loan's ARM
 * terms, each later one a NEXTARM stage from its start month on. It has the layout of the pool's
 * own ARM record: the chain word, the start and the index, the sub-series name, ten 32-bit
 * words, thirteen doubles of the rate terms, three integers, three doubles of the sub-pool
 * split, and the pointer to the optional index values. A field the caller leaves at 0 takes the
 * collateral line's default where the comment says so. */
#define INSTRUCT_ARM_INDEX_NAME_SIZE 30
typedef struct INSTRUCT_ARM_INFO {
  struct INSTRUCT_ARM_INFO *iarm_next;
  int32_t iarm_stage_start;      /* later records: first month of the stage, from the issue */
  int32_t iarm_index;            /* index number */
  char iarm_index_name[INSTRUCT_ARM_INDEX_NAME_SIZE]; /* index sub-series, terminated; "" none */
  char iarm_unused[2];           /* not used */
  /* The ten 32-bit words. */
  int32_t iarm_ntill_intreset;   /* months to the next rate reset */
  int32_t iarm_intreset_freq;    /* rate reset frequency, months */
  int32_t iarm_ntill_pmtreset;   /* months to the next payment reset */
  int32_t iarm_pmtreset_freq;    /* payment reset frequency, months */
  int32_t iarm_lookback;         /* index look-back, months */
  int32_t iarm_init_resetper;    /* INIT_RESETPER; 0 none */
  int32_t iarm_round_rate;       /* ROUNDRATE; 0 none */
  int32_t iarm_recast;           /* RECAST period; 0 none */
  int32_t iarm_init_recast;      /* INIT_RECAST month; 0 none */
  int32_t iarm_negam_limit_action; /* NEGAM_LIMIT_ACTION: 0 RECAST (none written), 1 IO */
  /* The rate terms: four doubles, then nine. */
  double iarm_index_mult;        /* index multiplier; 0 means 1 */
  double iarm_margin;
  double iarm_life_cap;
  double iarm_reset_cap;         /* periodic cap */
  double iarm_life_floor;
  double iarm_reset_floor;       /* periodic floor */
  double iarm_max_negam;         /* maximum negative amortisation, percent */
  double iarm_minpmt_pct;        /* minimum payment percentage; 0 means none (100) */
  double iarm_init_percap;       /* INIT_PERCAP; 0 none */
  double iarm_next_rate;         /* NEXTRATE; 0 none */
  double iarm_orig_rate;         /* ORIGRATE; 0 none */
  double iarm_pmt_cap;           /* PMTCAP; 0 none */
  double iarm_pmt_floor;         /* PMTFLOOR; 0 none */
  /* The three integers. */
  int32_t iarm_convertible;      /* non-zero: CONV */
  int32_t iarm_teaser;           /* non-zero: TEASER */
  int32_t iarm_next_amort;       /* later records: NEXT_AMORT amortisation code 1-8; 0 none */
  /* The sub-pool split (SUBPOOL) of the first record; a fraction of 0 means none. */
  double iarm_subpool_frac;      /* fraction of the line's balances, above 0 */
  double iarm_subpool_wac;       /* the sub-pool's coupon */
  double iarm_subpool_servfee;   /* the sub-pool's servicing fee */
  INSTRUCT_ARM_INDEXVAL *iarm_indexval; /* INDEXVAL, or NULL; released with the record */
} INSTRUCT_ARM_INFO;

#define INSTRUCT_N_SERV_TEXTS 13

/* The servicing formula texts of a pool; NULL entries are absent. */
typedef struct INSTRUCT_SERV_INFO {
  char *iserv_texts[INSTRUCT_N_SERV_TEXTS];
} INSTRUCT_SERV_INFO;

/* One pool line, chained. */
typedef struct INSTRUCT_POOL_INFO {
  struct INSTRUCT_POOL_INFO *ipi_next;
  int32_t ipi_code;
  int32_t ipi_kind;            /* collateral-line kind; 32 also names the pool by its name */
  char ipi_name[21];
  char ipi_type[23];
  double ipi_factor;
  char *ipi_text;              /* released with the record; not written */
  double ipi_wac;
  double ipi_balance;
  double ipi_amount3, ipi_amount4;
  char ipi_flag1;
  int32_t ipi_orig_term;
  int32_t ipi_rem_term;
  int32_t ipi_term3;
  double ipi_pct1, ipi_pct2;
  int32_t ipi_int1;
  int32_t ipi_int2;
  char ipi_flag2;
  int32_t ipi_int3;
  double ipi_amount5, ipi_amount6;
  int32_t ipi_int4;
  int32_t ipi_wala;
  int32_t ipi_group;
  double ipi_amount7;
  char ipi_state[3];
  char ipi_zip[13];
  char ipi_block1[24];
  char ipi_block2[24];
  char *ipi_extra;             /* extra text written after the loan values, or NULL */
  double ipi_amount8;
  double ipi_reserved;         /* not used */
  INSTRUCT_ARM_INFO *ipi_armp;
  void *ipi_ref;               /* stays with the record */
  INSTRUCT_SERV_INFO *ipi_servp;
} INSTRUCT_POOL_INFO;

/* The callbacks' forms, to be cast to ocmo_callback_fcn in the settings record. Their return
 * values are ignored. The first argument is the top deal's public handle; while a child deal is
 * described its deal-name field is the child's name. */
typedef int32_t (*ocmo_instruct_body_fcn)(struct OCMO *top, INSTRUCT_BODY_INFO **out);
typedef int32_t (*ocmo_instruct_trblk_fcn)(struct OCMO *top, INSTRUCT_TRBLK_INFO **out);
typedef int32_t (*ocmo_instruct_trblk_updt_fcn)(struct OCMO *top, INSTRUCT_TRBLKU_INFO **out,
                                                int32_t yymm);
typedef int32_t (*ocmo_instruct_sched_fcn)(struct OCMO *top, INSTRUCT_SCHED_INFO **out);
typedef int32_t (*ocmo_instruct_collat_fcn)(struct OCMO *top, INSTRUCT_POOL_INFO **out,
                                            int32_t yymm, int32_t source, int32_t zero1,
                                            int32_t zero2);
/* The value of an index for a month; OCMO_INSTRUCT_NO_INDEX_VALUE hands the look-up on to the
 * deal's own fixed values and history, a negative value is refused. */
typedef double (*ocmo_instruct_index_fcn)(struct OCMO *top, int32_t index, const char *subname,
                                          int32_t yymm, int32_t zero1, int32_t zero2);
#define OCMO_INSTRUCT_NO_INDEX_VALUE 9999999.0

#ifdef __cplusplus
}
#endif

#endif /* OCMO_INSTRUCT_H */
