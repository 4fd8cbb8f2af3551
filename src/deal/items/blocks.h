// The stage, block and tranche records as far as the deal clock reads and sets them: a block's
// stages with their pay frequency, pay day and first pay date, the block's current-stage
// pointers, its delay and accrual convention, its pay-at-pay-rule-dates and interest-pay-when
// marks, the clock fields that the block clock set-up fills, and the tranche's block links and
// settlement clock fields. The declarations of blocks and tranches fill the rest of these records
// when they are built.
//
// Records are plain; stages after the base stage, business-day and day-count records are owned
// by the deal and released by its teardown, so the pointers here only refer.
#pragma once

#include <cstdint>

#include "util/business_days.h"
#include "util/deal_daycount.h"
#include "deal/items/item_name.h"

struct tranche;

// The index record of a coupon formula: the index it reads (-1 not yet known, -2 more than one)
// and the index's sub-name (an owned copy, released with the block).
struct cmo_coupon_formula {
  int32_t cf_indextype = -1;
  char *cf_subname = nullptr;
};

// A stage: the clock and coupon terms a block applies from a date (or a condition) on. Every
// block embeds its base stage; NEXTSTAGE stages follow it through `stage_next`.
struct stage {
  stage *stage_next = nullptr;
  int32_t stage_start_date = 0; // first of the month of stage_date: in force from that month
  int32_t stage_date = 0;       // the date written after NEXTSTAGE
  char *stage_when_expr = nullptr; // WHEN condition (expression handle); NULL for a dated stage
  daycount *stage_daycount = nullptr;
  businessday *stage_busday = nullptr;
  uint8_t stage_freq = 0;          // months per pay period (FREQ)
  int32_t stage_anchor_per = 0;    // period from which the pay frequency counts
  int32_t stage_prev_pay_per = 0;  // last pay period of the previous stage's schedule
  int32_t stage_first_pay_per = 0; // first pay period of the stage; 0 not yet set up
  int32_t stage_anchor_date = 0;   // ANCHOR of a deal file
  int32_t stage_nextpay = 0;       // NEXT pay date
  uint8_t stage_payday = 0;        // day of month of payments
  uint8_t stage_triggered = 0;     // nonzero: the stage is in force by trigger or history
};
using stagep = stage *;

// A block: the unit of a tranche that accrues interest and is paid. Only the clock's fields.
struct block {
  block *blk_next = nullptr; // next block of the deal
  int32_t blk_no = 0;        // 1-based, in declaration order
  tranche *blk_trp = nullptr;
  stage blk_base_stage;                  // terms declared with the block itself
  stage *blk_cur_stage = &blk_base_stage; // stage in force now
  businessday *blk_cur_busday = nullptr;  // business-day record of the current stage
  uint8_t blk_cur_freq = 1;    // months per pay period of the current stage
  int32_t blk_reset_freq = 0;  // months between coupon resets
  int32_t blk_reset_offset = 0; // FLOAT RESET OFFSET n
  uint8_t blk_var_freq = 0;    // the pay frequency varies
  uint8_t blk_pay_at_payrule_dates = 0; // the block pays at the deal's pay-rule dates
  int32_t blk_delay = -1;      // payment delay in days; -1 not given
  businessday *blk_accrual_busday = nullptr;     // convention written after DELAY n
  businessday *blk_accrual_busday_cur = nullptr; // working reference to the same record
  uint8_t blk_accrual_busday_given = 0;
  int32_t blk_dated_date = 0;
  int32_t blk_settle_date = 0;
  int32_t blk_creation_date = 0;
  uint8_t blk_daycount_method = 0;
  char *blk_intpay_when_expr = nullptr; // INTPAY_WHEN condition (expression handle)
  double blk_intpay_when_val = 0.0;     // its value in the current period
  uint8_t blk_pseudo = 0;

  // Read by the look-ups, the item names and the argument parser.
  uint16_t blk_flags = 0;     // bit value 1: excluded from credit support
  uint8_t blk_bond = 0;       // copied from the tranche: non-zero for an ordinary bond tranche
  int8_t blk_trkind = 0;      // copied from the tranche (9 = EXCHANGE)
  int16_t blk_groupno = 0;    // the block's collateral group
  int8_t blk_kind = 0;        // 3: notional
  int32_t blk_notional_basis = 0; // 0 when the block is not notional
  struct cmo_class *blk_class = nullptr; // the class that holds the block
  int32_t *coupon_ref_blocks = nullptr; // blocks its coupon formula references, each once
  int32_t n_coupon_ref_blocks = 0;
  cmo_coupon_formula blk_coupon_formula;   // the block's own coupon formula
  int32_t *blk_ref_indexes = nullptr;       // indexes its coupon formula references, each once
  int32_t n_blk_ref_indexes = 0;
  // Read by the class defaults and the floater clamp.
  uint8_t blk_po = 0;          // principal-only
  uint8_t blk_floating = 0;    // the coupon floats
  double blk_known_coupon = 0.0; // the coupon as known at its reset
  int8_t blk_xrs = 0;          // XRS code of the block keywords
  uint8_t blk_real_tranche = 1; // off for blocks of PSEUDO, SYMVAR, SYMVARS, EXCHANGE tranches
  int32_t blk_n_index_deps = 0; // indexes the coupon depends on

  // Set by the block clock set-up.
  int32_t b_first_paydate = 0;   // the block's first pay date
  uint8_t b_payday = 0;          // its day of month
  int32_t b_first_pay_per = 0;   // its period
  int32_t b_settle_paydate = 0;  // the block's pay date of the settlement period
  int32_t b_settle_per = 0;      // the settlement period (first period of its cash flows)
  int32_t b_days_to_next_pay = 0; // calendar days from settlement to b_settle_paydate
  int32_t b_accrual_days = 0;    // days of the accrual period that ends at b_settle_paydate
  int32_t b_days_accrued = 0;    // days of that period accrued at settlement
};
using blkp = block *;

// One block link of a tranche.
struct trblk {
  trblk *next = nullptr;
  int32_t blk_no = 0;
  blkp blk = nullptr; // may be NULL: the block is then looked up by number
  int32_t negated = 0;
  double prin_share = 1.0;
  double int_share = 1.0;
};

// A tranche: only its block links and the settlement clock fields.
struct tranche {
  tranche *t_next = nullptr;
  int32_t t_no = 0;
  cmo_itemname t_name;
  int8_t t_kind = 0;
  int16_t t_nblocks = 0;
  trblk *t_blocks = nullptr;
  int32_t t_legal_maturity = 0; // yyyymmdd; 0 none
  int32_t t_class_no = 0;       // a class pseudo tranche (kind 3): the class it stands for
  uint8_t t_real = 1;           // off for PSEUDO, SYMVAR, SYMVARS and EXCHANGE tranches
  uint8_t t_no_clamp = 0;       // NO_CLAMP
  double t_ref_bal = 0.0;       // reference balance of factor-form schedules

  // Settlement clock, set by the tranche settlement set-up.
  int16_t t_settle_per = 0;       // first period of its cash flows
  int16_t t_days_to_next_pay = 0; // days from settlement to its next payment
  int32_t t_accrual_days = 0;     // days in its accrual period
  int16_t t_days_accrued = 0;     // days accrued at settlement
  int32_t t_n_cf_pers = 0;        // cash-flow periods
  int32_t t_last_cf_per = 0;      // its last cash-flow period
  int32_t t_maturity_pers = 0;    // periods to its legal maturity (t_n_cf_pers without one)
};
using trp = tranche *;
