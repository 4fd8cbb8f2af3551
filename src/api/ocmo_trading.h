/* Collateral purchases a caller steers: the replacement records RBC_INFO that the caller's
 * callback ocmo_replace_buy_collat_fcn returns when a BUY_COLLAT rule buys a TBA loan. Each
 * record names what to buy instead, in proportion to its amount; make the records with
 * ocmo_make_struct(handle, OCMO_STRUCT_RBC_INFO, NULL, &msg). A list handed back is consumed:
 * the library frees every record of it. */
#ifndef OCMO_TRADING_H
#define OCMO_TRADING_H

#include <stdint.h>

#include "ocmo.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The kind code of ocmo_make_struct and ocmo_free_struct for one RBC_INFO record. */
#define OCMO_STRUCT_RBC_INFO 4

/* Entry modes (rbc_pip_type). */
#define RBC_PIP_SAME 0        /* buy the new pool the callback was given, at most once a list */
#define RBC_PIP_NEW 1         /* buy a pool the caller made */
#define RBC_PIP_FROM_COLLAT 2 /* buy more of a pool of the deal's collateral */
#define RBC_RECOLLAT_GROUP 3  /* re-collateralise group rbc_groupno pro rata */
#define RBC_HOLD 4            /* keep the cash as held cash */

typedef struct RBC_INFO {
  struct RBC_INFO *rbc_next; /* next entry; NULL ends the list */
  void *rbc_pip;             /* the pool concerned (may be NULL for modes 3 and 4) */
  int32_t rbc_pip_type;      /* RBC_* above */
  double rbc_amt;            /* par amount: the entry's weight for the cash split */
  int32_t rbc_groupno;       /* group of modes 3 and 4 without a pool */
  struct RBC_INFO *rbc_self; /* the record itself, set by ocmo_make_struct */
} RBC_INFO;

/* The callback in ocmo_replace_buy_collat_fcn: (handle, the new pool made from the TBA
 * template, current date yyyymmdd, cash in the loan group's currency, 0). NULL is an error; the
 * callback may leave its reason with the deal's error text. */
typedef RBC_INFO *(*ocmo_replace_buy_collat_fcn_t)(OCMO *handle, void *reinv_collat_pip,
                                                   long curdate, double cash, int32_t zero);

#ifdef __cplusplus
}
#endif

#endif
