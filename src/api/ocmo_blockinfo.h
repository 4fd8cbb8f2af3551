/* Block information records: what ocmo_tranche_blocks (ocmo_dates.h) returns for a tranche.
 *
 * One `blockinfo` record per block of the tranche, chained through bi_next in the tranche's
 * block order. Each record is a flat copy of the block at the moment of the call: balances and
 * factors, clock dates, the coupon terms in force (index, multiplier, margin, caps and floors),
 * day-count and business-day rules, notional links, XRS links and the block's stage
 * transitions. The handle owns the list: the next ocmo_tranche_blocks call and ocmo_free
 * release it, so a caller must not keep a record past either.
 *
 * Pointers marked "engine record" point at the deal's own records (their layout is the
 * engine's): a caller may test them for NULL and pass them back, not read through them. They
 * live as long as the deal.
 *
 * Fields the deal model keeps no value for carry their "none" value, as noted beside each. */
#ifndef OCMO_BLOCKINFO_H
#define OCMO_BLOCKINFO_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct blockinfo_stage;

/* Margins and index ceilings above this are schedule numbers plus this value. */
#define OCMO_BLOCKINFO_SCHEDULE_CODE 1e7
/* bi_index_floor when the stage has no index floor. */
#define OCMO_BLOCKINFO_NO_INDEX_FLOOR 8888888.0
/* bi_index of a coupon linear in a group's collateral net rate. */
#define OCMO_BLOCKINFO_LINEAR_COLLAT_INDEX 9991

typedef struct blockinfo {
  struct blockinfo *bi_next; /* next record of the list; NULL ends it */
  int32_t bi_blockno;
  int32_t bi_groupno;        /* the block's collateral group */
  int32_t bi_xrs_ordinal;    /* XRS band ordinal, -999 none; set only in deals with XRS bands */
  const void *bi_link;       /* link record: none in the deal model, always NULL */
  double bi_origbal;         /* 0 when its ORIGBAL_REDUCED_TO balance in force is 0 or less */
  double bi_factor;
  double bi_factor2;
  double bi_settle_factor;   /* the factor as of the latest update file */
  int32_t bi_notional_kind;  /* 1 DEAL, 2 TRANCHE, 3 BLOCK, 4 RULES, 5 FORMULA, 6 SCHEDULE,
                                7 GROUP; 0 not notional */
  int32_t bi_notional_n;     /* entries of bi_notional_list */
  const int32_t *bi_notional_list; /* tranche, block, schedule or group numbers (engine's) */
  const void *bi_notional_begin;   /* engine record: the beginning-of-period formula, or NULL */
  const void *bi_notional_end;     /* engine record: the end-of-period formula, or NULL */
  double bi_notional_ratio;  /* original balance over the notional source's balance; 1.0 */
  int32_t bi_notional_sched_when; /* with a notional schedule: 1 BEGIN, else 2; otherwise 0 */
  int32_t bi_notional_sched; /* notional schedule number; 0 none */
  int32_t bi_accrues;        /* accrual flag: none in the deal model, always 0 */
  int32_t bi_pay_per_year;   /* 12 / months per period of the current stage; 0 unknown */
  int32_t bi_pay_per_year2;  /* the same */
  int32_t bi_first_accrual_per; /* first pay period minus the base stage's months per period */
  int32_t bi_reset_per_year; /* coupon resets a year */
  int32_t bi_first_reset_per; /* first reset period: none in the deal model, always 0 */
  double bi_prin_share;      /* the tranche's share of the block's principal */
  double bi_int_share;       /* and of its interest */
  int32_t bi_delay;          /* delay in days (the tranche's when the block gives none) */
  int32_t bi_surplus_flags[3]; /* 1: the deal's SURPLUS block; the other two always 0 */
  int32_t bi_daycount;       /* day-count code in force (OCMO_DAYCOUNT_*) */
  /* Business day in force: convention code (OCMO_BUSINESSDAY_*), its count n, and the
     business-centre number (0 none). */
  int32_t bi_businessday[3];
  int32_t bi_business_center; /* the business-centre number in the environment's table */
  int32_t bi_flags;          /* bit 0: the block is notional */
  int32_t bi_coupon_kind;    /* coupon set-up kind: none in the deal model, always 0 */
  double bi_coupon;          /* coupon as declared (AT) */
  double bi_couponcap_rate;  /* COUPONCAPRATE of the latest update file */
  int32_t bi_pays_first;     /* its next pay date is the deal's first after settlement */
  int32_t bi_is_floater;
  int32_t bi_index;          /* coupon index; -1 none; 9991 linear in a collateral rate */
  int32_t bi_index_lag;      /* index lag in months as reported */
  char *bi_index_name;       /* the index name, "NONAME" without an index */
  double bi_value;           /* none in the deal model, always 0 */
  double bi_multiplier;      /* 0 without an index */
  double bi_margin;          /* 0 when the margin is a schedule */
  double bi_index_ceiling;   /* 0 when it is a schedule */
  double bi_index_floor;     /* OCMO_BLOCKINFO_NO_INDEX_FLOOR when the stage has none */
  int32_t bi_margin_sched;   /* the margin's schedule; 0 a rate */
  int32_t bi_index_ceiling_sched; /* the index ceiling's schedule; 0 a rate */
  const char *bi_cap_formula;     /* the model keeps no formula texts: always NULL */
  const char *bi_coupon_formula;  /* always NULL, as bi_cap_formula */
  double bi_floor;           /* effective floor; -1.0 taken from the previous coupon */
  double bi_cap;             /* effective cap; -1.0 taken from the previous coupon */
  int32_t bi_accrued_days;   /* days accrued at settlement */
  int32_t bi_days_to_next_pay; /* days from settlement to the next pay date */
  int32_t bi_capped_floored[2]; /* none in the deal model, always 0 */
  int32_t bi_dated;          /* yyyymmdd */
  int32_t bi_first_paydate;  /* yyyymmdd */
  int32_t bi_accrual_start;  /* none in the deal model, always 0 */
  int32_t bi_next_paydate;   /* the pay date of the settlement period, yyyymmdd */
  const void *bi_clock_vector; /* none in the deal model, always NULL */
  int32_t bi_settle;         /* the block's settlement date, else the deal's */
  int32_t bi_creation;       /* CREATION, yyyymmdd; 0 none */
  int32_t bi_capfloor_n;     /* entries of bi_capfloor */
  const void *bi_capfloor;   /* engine record: the block's cap/floor schedule, or NULL */
  const void *bi_couponcap;  /* engine record: the COUPONCAP formula, or NULL */
  int32_t bi_couponcap_daycount;   /* its day-count code; 0 none */
  int32_t bi_couponcap_businessday; /* its business-day code; 0 none */
  int32_t bi_link_kind;      /* 0 to 3; always 0 (no link record) */
  int32_t bi_center_code;    /* 0 NYC, 1 LON, 2 TKB, 3 another or none */
  int32_t bi_support_group;  /* credit-support basis group */
  int32_t bi_support_group2; /* second credit-support group of the class credit model */
  int32_t bi_flag_b;         /* none in the deal model, always 0 */
  int32_t bi_nxrs;           /* entries of bi_vxrs */
  const void **bi_vxrs;      /* engine records: the XRS bands that feed the block */
  int32_t bi_nstages;        /* stage transitions */
  struct blockinfo_stage **bi_vstages; /* bi_nstages + 1 entries, the last NULL */
} blockinfo;

/* Stage items of bis_flags, entries 1 to 11. */
enum {
  OCMO_BIS_DAYCOUNT = 1,
  OCMO_BIS_BUSINESS_DAY = 2,
  OCMO_BIS_FREQ = 3,
  OCMO_BIS_COUPON_FORMULA = 4,
  OCMO_BIS_COUPON_INDEX = 5,
  OCMO_BIS_COUPON_MULTIPLIER = 6,
  OCMO_BIS_COUPON_MARGIN = 7,
  OCMO_BIS_COUPON_CEILING = 8,
  OCMO_BIS_COUPON_FLOOR = 9,
  OCMO_BIS_COUPON_INDEX_CEILING = 10,
  OCMO_BIS_COUPON_INDEX_FLOOR = 11
};
/* Bits of a bis_flags entry. */
enum {
  OCMO_BIS_CHANGES = 1,  /* the item changes at the stage */
  OCMO_BIS_IN_INFO = 2,  /* its new value is in bis_info */
  OCMO_BIS_FORMULA = 4   /* its new value is a formula or schedule */
};

/* One stage transition of a block: a NEXTSTAGE stage and what changes at it. */
typedef struct blockinfo_stage {
  const char *bis_name;   /* the stage's name, or NULL */
  int32_t bis_date;       /* the stage's date as declared */
  const void *bis_trigger; /* engine record: the WHEN condition, NULL for a dated stage */
  uint8_t bis_triggered;  /* 1 once the stage has been entered by its trigger */
  uint8_t bis_flags[12];  /* by stage item (entries 1 to 11): OCMO_BIS_* bits */
  blockinfo *bis_info;    /* the changed items; the rest zero */
} blockinfo_stage;

#ifdef __cplusplus
}
#endif

#endif
