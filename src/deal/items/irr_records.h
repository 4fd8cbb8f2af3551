// The deal's IRR records: internal-rate-of-return accruals that IRR records of the deal file
// declare and that formulas name by their own names or numbers, with the balance schedule by
// update date that an IRR may carry. The records are the deal's (list `items.irrs`, in order of
// creation) and the deal teardown releases them with their schedules.
#pragma once

#include <cstdint>

#include "deal/items/blocks.h"
#include "deal/items/item_name.h"

struct cmo;

// One entry of an IRR's balance schedule: the balance as of an update date (the first day of a
// month), with the date it takes effect (0 none). The list runs in increasing date order.
struct cmo_irr_bal {
  cmo_irr_bal *ib_next = nullptr;
  double ib_balance = 0.0;
  int32_t ib_date = 0;        // yyyymm01
  int32_t ib_effect_date = 0; // yyyymmdd; 0 none
};

// The most blocks an IRR accrues over.
constexpr int32_t CMO_IRR_MAX_BLOCKS = 30;

struct cmo_irr {
  cmo_irr *irr_next = nullptr;
  cmo_itemname irr_name;
  int32_t irr_no = 0;                  // 1 for the first IRR, then the last number plus 1
  int32_t irr_nblocks = 0;             // associated blocks
  int32_t irr_compound = 0;            // 1 by default, 2 ANNUM, COMPOUND's TRUE 1 / FALSE 0
  int32_t irr_freq = 0;                // the IRR's own FREQ when its block has stages; 0 none
  int32_t irr_rate_var = 0;            // symbol-variable slot of the rate; 0 a fixed rate
  blkp irr_blocks[CMO_IRR_MAX_BLOCKS] = {}; // the associated blocks, in the order named
  block irr_blk;                       // the IRR's own block (its parts owned)
  double irr_rate = 0.0;               // the fixed rate after AT
  double irr_balance = 0.0;            // the IRR balance
  double irr_cur_balance = 0.0;        // the balance as of the update being parsed
  double irr_accrual_basis = 0.0;      // the current balance unless ACCRUAL_BASIS gives it
  // Component principal the period's first booking counted (an optional redemption's), so that
  // the period's final booking counts only what came after it.
  double irr_prin_carry = 0.0;
  cmo_irr_bal *irr_addl_bals = nullptr; // the balance schedule, owned; NULL none
  char *irr_full_name = nullptr;       // FULL_NAME, owned
};
using irrp = cmo_irr *;

// The IRR of the name (names over 20 characters by their full text). None and `create` set:
// outside an update file a new record takes the name and the next number, joins the end of the
// list and *created (when given) becomes 1; in an update file nothing is made and, at
// error-check level 20 or more, "IRR tranche %s had not been found in the cdi file" is
// reported. NULL when there is none.
cmo_irr *cm_name_irrp(cmo *deal, const char *name, int create, int *created);
// The IRR of the number, or NULL; with `must` a missing one is the fatal "bad IRR no: %d".
cmo_irr *cm_irrno_irrp(cmo *deal, int32_t no, int must);
// The schedule entry dated exactly `date`, its balance copied to *balance; NULL when there is
// none (the search stops at the first entry dated later; *balance is then left alone).
cmo_irr_bal *cm_get_irrbal_from_addl_bal_list(cmo *deal, cmo_irr *irr, int32_t date,
                                              double *balance);
// Frees the IRR's balance schedule and clears its head.
void cm_free_irr_addl_bal_list(cmo *deal, cmo_irr *irr);
// Frees every IRR record of the deal with its name, schedule, full name and the parts of its
// block, and clears the list.
void cm_free_irrs(cmo *deal);
