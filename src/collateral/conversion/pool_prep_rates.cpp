// Solving prepayment speeds from pool balances on a scratch calculator block.
#include "collateral/conversion/pool_prep_rates.h"

#include <algorithm>

#include "collateral/calculator/balance_solve.h"
#include "collateral/calculator/calcflows.h"
#include "collateral/calculator/root_solver.h"
#include "collateral/conversion/temp_block.h"
#include "deal/errors/errdie.h"
#include "deal/items/amort_info.h"
#include "deal/items/tolerances.h"
#include "deal/runstate/prepay_curves.h"
#include "parser/front/tolerance_values.h"

const char CMO_MSG_POOLS_PREP_ENDPER[] = "CM_CALC_POOLS_PREP_RATE:  endper <= startper";
const char CMO_MSG_POOLS_PREP_UNITS[] =
    "CM_CALC_POOLS_PREP_RATE:  only SMM/CPR/PSA prepay speeds are supported";

namespace {

enum : int32_t { kSmm = 1, kCpr = 2, kPsa = 3, kAbs = 4, kMhp = 5, kHep = 6, kPpc = 7 };
// Stored in a 16-bit age field, so it has to fit int16_t.
constexpr int16_t kNeverAmortises = 9999;

double pools_balance(void *ctx, double speed) {
  return cm__do_pools_prep_rate(static_cast<pools_prep_ctx *>(ctx), speed);
}

// The deal's PREPAY_SPEED tolerance: its record's value, else the deal's default.
double prepay_speed_tolerance(cmop deal) {
  const cmo_tolerance *tol = deal->tol.cmo_tolerances[CMO_TOL_PREPAY_SPEED];
  return tol ? cm_tolerance_val(deal, tol) : deal->tol.cmo_tolerance_defaults[CMO_TOL_PREPAY_SPEED];
}

} // namespace

bool cm_pools_prep_search(cmop deal, int32_t units, pools_prep_search &search) {
  switch (units) {
  case kSmm:
  case kCpr:
  case kAbs:
  case kHep: search = {-100.0, 100.0, 0.001}; break;
  case kPsa:
  case kMhp:
  case kPpc: search = {-50000.0, 50000.0, 0.1}; break;
  default: return false;
  }
  const double tol = prepay_speed_tolerance(deal);
  // The solver works ten times finer than the deal's tolerance: 0.01 gives 0.001. A zero or
  // negative tolerance leaves the unit's own default.
  if (tol > 0.0) search.tol = tol / 10.0;
  return true;
}

// Sets the fields that do not depend on the pool, so one call serves a scratch block that
// cm_pip2pcpmbp then refills for each pool.
void cm_initpcpmbp(cmop, mb *block) {
  mb_head &h = block->hd;
  h.mb_pay_freq = 12;
  h.mb_ready = 1;
  h.mb_user_1per_fcn = nullptr;
  h.mb_user_cmop = nullptr;
  h.mb_user_pip = nullptr;
  h.mb_deal_opt1 = h.mb_deal_opt2 = h.mb_deal_opt3 = 0;
}

void cm_pip2pcpmbp(cmop deal, mb *block, pool *pip, int32_t shift) {
  mb_head &h = block->hd;
  h.mb_coupon = pip->pi_wac;
  h.mb_serv_rate = pip->pi_servfee;
  h.mb_balance = pip->pi_curbal;
  h.mb_orig_bal = pip->pi_origbal;
  h.mb_pmt = pip->pi_curpmt;
  h.mb_balloon_age = static_cast<int16_t>(pip->pi_balloon);
  h.mb_amort_type = 1;
  // The start age is one past the months without amortisation: 24 such months give 25. That count
  // takes precedence over the amortisation type.
  h.mb_amort_start_age = pip->pi_noamort_mos >= 1 ? static_cast<int16_t>(pip->pi_noamort_mos + 1)
                         : pip->pi_amort_type == CMO_AMORT_NONE ? kNeverAmortises
                                                                : 0;
  int32_t orig_term = pip->pi_origterm;
  int32_t age = pip->pi_origterm - pip->pi_remterm + shift;
  const int32_t seasoning = std::max(pip->pi_pars_wala, pip->pi_wala) + shift;
  h.mb_loan_age = static_cast<int16_t>(seasoning);
  h.mb_prp_age = static_cast<int16_t>(pip->pi_pars_wala + shift);
  if (seasoning >= 1) {
    // Age and original term move together, so the remaining term is kept. With terms 360 and 300,
    // no shift and a seasoning of 62, age 60 becomes 62 and the term 362.
    orig_term += seasoning - age;
    age = seasoning;
  } else if (age < 0) {
    // The same balance for a shift to before issue: age -3 with term 360 becomes age 0 with term
    // 363.
    orig_term -= age;
    age = 0;
  }
  h.mb_orig_term = static_cast<int16_t>(orig_term);
  h.mb_age = static_cast<int16_t>(std::max(age, 0));
  uint8_t type = h.mb_prp_type;
  double rate = h.mb_prp_rate;
  // Type and rate are passed as local copies, so whatever the call writes to them does not reach
  // the block's head.
  block->mb_ppcp = cmo_ppc_to_mbppc(deal, pip, block->mb_ppcp, &type, &rate, nullptr);
}

double cm__do_pools_prep_rate(pools_prep_ctx *ctx, double speed) {
  // The pool is aged by startper but starts from its current balance, which therefore stands for
  // the balance at startper. From 12 to 24 the run takes 12 periods and reads entry 12.
  const int32_t n = ctx->endper - ctx->startper;
  double total = 0.0;
  for (pool **p = ctx->pools; p && *p; ++p) {
    mb *block = ctx->block;
    cm_pip2pcpmbp(ctx->deal, block, *p, ctx->startper);
    // Set again for each pool, after the refill, because the one scratch block is shared by all
    // runs.
    block->hd.mb_prp_rate = speed;
    block->hd.mb_ready = 1;
    const int32_t got = cmbs__calcflows_limited(block, n, n);
    // A run that stops before period n counts as a zero balance, and its entry n is not read.
    const double balance = got < n ? 0.0 : block->mb_vbalance[n];
    total += balance;
    if (ctx->write_back)
      (*p)->pi_proj_factor = (*p)->pi_origbal > 0.0 ? balance / (*p)->pi_origbal : 0.0;
  }
  return total;
}

double cm_calc_pools_prep_rate(cmop deal, pool **pools, int32_t startper, int32_t endper,
                               double target, int32_t units) {
  // Guarantees that the trial runs cover at least one period.
  if (endper <= startper) {
    cm_errdie(deal, 0, nullptr, CMO_MSG_POOLS_PREP_ENDPER, "", "");
    return MBS_NEWTON_FAIL;
  }
  pools_prep_search search{};
  if (!cm_pools_prep_search(deal, units, search)) {
    cm_errdieno(deal, CMO_MSG_POOLS_PREP_UNITS, units);
    return MBS_NEWTON_FAIL;
  }
  temp_block scratch(deal);
  cm_initpcpmbp(deal, scratch.block);
  scratch.block->hd.mb_prp_type = static_cast<uint8_t>(units);
  pools_prep_ctx ctx{deal, scratch.block, startper, endper, 0, pools};
  const double speed = mbs__newton(&ctx, pools_balance, 0.0, target, search.lo, search.hi,
                                   search.tol, 0.0);
  // Trial runs leave the pools untouched. One more run at the returned speed stores the projected
  // factors, since the search's last trial need not have used that speed.
  ctx.write_back = 1;
  cm__do_pools_prep_rate(&ctx, speed);
  return speed;
}

double cm_calc_prep_rate(cmop deal, pool *pip, int32_t n, double earlier_balance, int32_t units) {
  temp_block scratch(deal);
  mb *block = scratch.block;
  cm_initpcpmbp(deal, block);
  // The shift of -n takes the pool back n months, so mb_age + n below is its present age: 60 with
  // n = 12 starts at 48 and solves for the balance at 60.
  cm_pip2pcpmbp(deal, block, pip, -n);
  // Must follow cm_pip2pcpmbp, which puts the current balance in this field.
  block->hd.mb_balance = earlier_balance;
  const double speed = cmbs__balprepay(block, block->hd.mb_age + n, pip->pi_curbal, units);
  // A failed solve comes back as speed 0, whereas cm_calc_pools_prep_rate hands on the solver's
  // failure value.
  return speed == MBS_NEWTON_FAIL ? 0.0 : speed;
}
