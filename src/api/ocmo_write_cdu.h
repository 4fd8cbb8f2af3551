/* The update-file writers: an opened deal's state, as of its current update month, written as
 * an update file (CDU) in the deal-description language, which the deal parser reads back like
 * any other update file; and the writers of its single records. */
#ifndef OCMO_WRITE_CDU_H
#define OCMO_WRITE_CDU_H

#include <stdint.h>
#include <stdio.h>

#include "ocmo.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The caller hook of the writers: called with a tag text, a pointer and a third value (the pool
 * record for the collateral line's tags, else 0). Its result is ignored; it acts only through the
 * object that the pointer designates, which the writer reads back after the call. */
typedef int (*ocmo_cdu_hook_fcn)(char *tag, void *pointer, void *third);

/* The capture callback of ocmo_write_cdu: the handle, the address of the head of the captured
 * tranche-update list and the update month (yymm). */
typedef void (*ocmo_cdu_update_fcn)(OCMO *handle, void **itrup_list, int32_t yymm);

/* The writer's block record: one block record of an update file, filled by the caller. */
typedef struct OCMO_WCDUBLK {
  int32_t wcdublk_blockno;         /* the block's number in the deal */
  char wcdublk_name[52];           /* as the reader expects it, in double quotes */
  double wcdublk_cur_value;        /* factor; in amount mode the balance itself */
  double wcdublk_prev_value;       /* the same for the previous update */
  int32_t wcdublk_first;           /* 1 only for the first block record of a file */
  double wcdublk_accrete_rate;     /* percent per year; 0 none */
  double wcdublk_accreted_value;   /* current value times (1 + rate/100 x months/12) */
  char wcdublk_extra[500];         /* keyword text appended as it stands */
  int32_t wcdublk_next_deal_paydate;  /* yyyymmdd */
  int32_t wcdublk_next_block_paydate; /* yyyymmdd; 0 or 99999999 none */
  uint8_t wcdublk_amount_mode;     /* the block has no original balance: values are amounts */
  double wcdublk_coupon;           /* negative: not written */
  double wcdublk_couponcap_rate;   /* negative: not written */
  int32_t wcdublk_trancheno;       /* the block's tranche, for the hook's tags */
  int32_t wcdublk_last_intpay_date; /* yyyymmdd; 0 none */
  void *wcdublk_stage;             /* the stage to describe, or NULL */
  char *wcdublk_triggered_stages;  /* quoted stage names joined by ", ", or NULL */
  double wcdublk_accum_int_on_balred; /* written when positive */
  uint8_t wcdublk_startbal_expr;   /* the starting balance comes from an expression */
  double wcdublk_origbal;          /* for the hook; not written */
} OCMO_WCDUBLK;

/* The writer's credit-enhancement record: one credit-enhancement record of an update file,
 * filled by the caller. */
typedef struct OCMO_WCDUCRED {
  int32_t wcducred_kind;              /* 0 RESERVE_FUND, 1 LETTER_OF_CREDIT, 2 FINANCIAL_GUARANTY */
  const char *wcducred_name;          /* the enhancement's (long) name */
  double wcducred_starting_balance;   /* the balance as of the update month */
  double wcducred_total_payout_accum; /* the total paid out so far */
  void *wcducred_claim_buckets;       /* the enhancement's first claim bucket, or NULL */
} OCMO_WCDUCRED;

/* The writer's distribution row: one row of a distribution table of an update file, filled by
 * the caller. The kind picks the table and the row's columns: 0-3, 9 and 15 tranche rows, 4
 * collateral rows, 5-7 credit rows, 10 expense rows, 12 and 13 hedge rows; other kinds have no
 * row. The meaning of a value slot depends on the kind (cdu_dist_rows.h lists the columns). */
#define OCMO_WCDUDST_NVALUES 24
typedef struct OCMO_WCDUDST {
  int32_t wcdudst_kind;
  const char *wcdudst_name;
  double wcdudst_values[OCMO_WCDUDST_NVALUES];
} OCMO_WCDUDST;

/* The writer's misc-variables record: the MISCVARS section of an update file, filled by the
 * caller. Group vectors are indexed by group number (1 to the handle's group count; the
 * student-loan vectors from 0 to the deal's highest group number); a NULL vector is skipped.
 * Class lists hold class numbers. */
#define OCMO_WCDUMISC_MAX_SCHEDS 16
#define OCMO_WCDUMISC_MAX_CLASSES 200
typedef struct OCMO_WCDUMISC {
  double wcdumisc_accounts[3];        /* TOTAL, INTEREST, PRINCIPAL; a negative PRINCIPAL is due */
  double *wcdumisc_group_accounts[3]; /* the same per group; the TOTAL vector is not written */
  double wcdumisc_deal_amounts[3];    /* amounts 2, 3 and 4 of the deal line, after TOTAL */
  char **wcdumisc_names;              /* the deal's DEFINE variables; an empty name is skipped */
  double *wcdumisc_values;            /* one value per name */
  int32_t wcdumisc_n_values;
  double *wcdumisc_py_basis;          /* price/yield basis per tranche number, or NULL */
  double *wcdumisc_prev_py_basis;     /* the previous period's, or NULL */
  int32_t wcdumisc_n_index_triggers;
  int32_t *wcdumisc_index_triggers;   /* index numbers whose initial trigger is set */
  int32_t wcdumisc_n_scheds;          /* at most OCMO_WCDUMISC_MAX_SCHEDS */
  int32_t wcdumisc_sched_triggered[OCMO_WCDUMISC_MAX_SCHEDS];
  double wcdumisc_sched_shortfalls[OCMO_WCDUMISC_MAX_SCHEDS];
  int32_t wcdumisc_sched_numbers[OCMO_WCDUMISC_MAX_SCHEDS];
  int32_t wcdumisc_n_alloc_classes;   /* classes with an allocation shortfall */
  int32_t wcdumisc_alloc_classes[OCMO_WCDUMISC_MAX_CLASSES];
  int32_t wcdumisc_n_wdbalint_classes; /* classes with a write-down balance interest shortfall */
  int32_t wcdumisc_wdbalint_classes[OCMO_WCDUMISC_MAX_CLASSES];
  double *wcdumisc_stl_accounts[2];   /* "ISP" and "SAP" per group */
  int32_t wcdumisc_interest_written;  /* output: the INTEREST account line carried group 0's */
  int32_t wcdumisc_total_written;     /* output: the same for TOTAL */
} OCMO_WCDUMISC;

/* Writes the deal's update file of its current update month: to `fp` when given (the writer
 * neither opens nor closes it), else to <cdu_dir or the deal's update directory>/<yymm>/<deal>.CDU,
 * which is written under a temporary name and put in place only once complete. `legend` selects
 * writer options; `update_fcn` asks for the captured tranche updates; `hook` is the caller hook.
 * Returns 0 when the file was written, else the error's jump value. */
OCMO_API int32_t ocmo_write_cdu(OCMO *ocmop, FILE *fp, const char *cdu_dir, const char *legend,
                                ocmo_cdu_update_fcn update_fcn, ocmo_cdu_hook_fcn hook);

/* Writes one block record to the stream (may be NULL) and, when `mem` is given, at that position.
 * The two trailing arguments are passed as 0 and not used. */
OCMO_API void ocmo_write_cdu_1block(OCMO *ocmop, FILE *fp, char *mem, OCMO_WCDUBLK *blk,
                                    int32_t zero1, int32_t zero2);

/* Writes one credit-enhancement record to the stream (may be NULL) and, when `mem` is given, at
 * that position. The two trailing arguments are passed as 0 and not used. */
OCMO_API void ocmo_write_cdu_1credit(OCMO *ocmop, FILE *fp, char *mem, OCMO_WCDUCRED *cred,
                                     int32_t zero1, int32_t zero2);

/* Writes one distribution row to the stream (may be NULL) and, when `mem` is given, at that
 * position. The row's columns follow the deal category of the handle (the full set for WL,
 * AGENCY_CREDIT, AGENCY_CREDIT_INSURANCE and AGENCY_REPERFORMING deals); tranche rows of a deal
 * with a COUPONCAP block get the three coupon-cap columns when `cdu_version` is above 3. Runs
 * without the entry protocol: the handle is not checked. */
OCMO_API void ocmo_write_cdu_1dst(OCMO *ocmop, FILE *fp, char *mem, OCMO_WCDUDST *dst,
                                  int32_t cdu_version);

/* Writes the MISCVARS section from the record to the stream (may be NULL) and, when `mem` is
 * given, at that position. The record's two output flags are set; the two trailing arguments
 * are not used. A count outside its array raises an error and writes nothing. */
OCMO_API void ocmo_write_cdu_miscvars(OCMO *ocmop, FILE *fp, char *mem, OCMO_WCDUMISC *miscp,
                                      int32_t cda_file, int32_t zero);

/* Writes one collateral record (a pool or loan line) of an update file. `pip` is the pool record,
 * `arm` the first adjustable-rate record to write or NULL, `status_text` a text written near the
 * end of the line or NULL, `no_check` non-zero writes NO_CHECK, `flags` bit 1 plain forms and
 * bit 2 no line break before the line. The line states the pool's coupon and terms as its
 * collateral line gave them (its add-on fee back on the coupon, a prefunded loan's shift taken
 * off); the pool record is converted for the write and back after it. Returns 0. */
OCMO_API int32_t ocmo_write_cdu_1pool(OCMO *ocmop, FILE *fp, char *mem, void *pip, void *arm,
                                      const char *status_text, int32_t no_check, int32_t flags,
                                      ocmo_cdu_hook_fcn hook);

#ifdef __cplusplus
}
#endif

#endif
