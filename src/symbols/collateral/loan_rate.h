// A loan's coupon rate for the current period, net or gross and with or without its
// modification, inside a loan's run (from the rates the engine set up for the period) or outside
// one (from the pool record, evaluating its rate formulas once); the optimal interest of a loan
// period; the pre-modification rates of a modified adjustable loan; and the pool-symbol codes
// that need the scheduled-amortisation run.
#pragma once

#include <cstdint>

#include "deal/items/pools.h"
#include "deal/record/deal.h"
#include "deal/runstate/memory_blocks.h"

// The pool's net coupon and servicing rate. A field still unset (-1e20) is filled once: with
// the value of the servicing record's formula (the field holds 0 while the formula runs, so that
// a formula reading its own loan's rate reads 0), or with 0 without a formula.
double cm_pool_net_coupon(cmop deal, pool *pip);
double cm_pool_serv_rate(cmop deal, pool *pip);

// Gross flag 1: the gross coupon, else the net coupon (gross less servicing). Pre-modification
// flag 1: the rate before the loan's modification. With a work record the gross rate is floored
// at 0 (the net rate may be negative); without one there is no floor.
double cm_eval_pool_rate(cmop deal, pool *pip, mb *block, mb_work *workp, int32_t gross,
                         int32_t premod);
// The net rate of a pool that weighs its share of a WACIO strip: outside the loan's run, before
// its modification when the deal sets USE_UNMODIFIED_NETRATE_FOR_XRS_WAC_IO.
double cm_xrs_io_pool_rate(cmop deal, pool *pip);
// The contractual interest of period `per` before losses, penalties and formula payments.
double cmsymbl_loan_optint(cmop deal, mb *block, mb_work *workp, int32_t per, int32_t premod);
// For ARM_PREMOD_GROSSRATE (176) and ARM_PREMOD_NETRATE (177): 1 with the value in `out` when
// the loan's pre-modification rates are in force, else 0 (the caller falls back on the rate).
int32_t cm_eval_loan_arm_premod(cmop deal, pool *pip, mb_work *workp, int32_t code, double *out);
// 1 for the pool-symbol codes that depend on the scheduled-amortisation run, else 0.
int32_t cm_loansym_scham_type(int32_t code);
