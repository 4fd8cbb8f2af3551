/* The records the ESPIEL prepayment library is handed for one pool: the loan input record with
 * its ARM, credit and penalty records, in the field order the library reads them. Every record
 * is zero-filled by the caller before it is filled; pointers are native. Plain C, so that a
 * library of our own (the test stand-in) reads the same layout. */
#ifndef OCMO_ESPIEL_RECORDS_H
#define OCMO_ESPIEL_RECORDS_H

#include <stdint.h>

/* Size of the library's fine-tune record, which only the library fills and reads. */
#define ESPIEL_FINETUNE_SIZE 280
/* Size of the message buffer EsPModel writes an error text into. */
#define ESPIEL_MESSAGE_SIZE 400

typedef struct espiel_arm {
  int32_t index_code;   /* the pool's loan type less 100 */
  double orig_rate;     /* the first ARM step's original rate */
  double *coupon_path;  /* the pool's ARM coupon vector (gross coupon by month) */
  double life_cap;      /* of the current step */
  double gross_margin;  /* the current step's margin plus the servicing rate */
  int32_t lookback;     /* months */
  int32_t first_reset;  /* months to the first reset, counted from origination */
  int32_t reset_period; /* months between resets */
  double periodic_cap;
} espiel_arm;

typedef struct espiel_credit {
  double balance; /* thousands */
  double ltv;     /* fraction */
  double unit1, unit2, unit3; /* 1.0 each */
  double zero;
} espiel_credit;

typedef struct espiel_penalty {
  double *path;   /* penalty percent by month, month 1 first */
  int32_t length; /* the pool's original term, at most 499 */
  double length1, length2;
} espiel_penalty;

typedef struct espiel_loan {
  int32_t loan_class;
  int32_t zero;
  int32_t term;        /* age plus the months projected */
  double gross_coupon; /* percent */
  double age;          /* months; negative when not given */
  espiel_arm *arm;     /* NULL for a fixed-rate loan */
  const double *mtg_rate4, *mtg_rate3, *mtg_rate2, *mtg_rate1; /* mortgage-rate paths, or NULL */
  const double *cmt10, *cmt5, *cmt3; /* Treasury paths, or NULL */
  int32_t start_month;  /* yyyymm */
  int32_t start_month2; /* the same */
  const char *dirpath;  /* the model data directory */
  espiel_credit *credit;
  void *finetune;
  espiel_penalty *penalty;
} espiel_loan;

#endif /* OCMO_ESPIEL_RECORDS_H */
