// Pools the rules buy during a run: the start balance of a newly bought pool, and its joining of
// the deal's pool list. A bought pool is appended to the list (the collateral-run record marks
// where the bought pools begin, so that the next collateral run starts from the deal's own
// pools again) and projected at once as the collateral run projects every pool; its periods after
// the current collateral period are posted into its groups, so the rules of the later periods
// see its cash flows, while the purchase itself reaches the current period through the
// collateral change record.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct pool;

// Dating modes of cmo_trade_pip.
enum : int32_t {
  CMO_TRADE_DATED_AT_ISSUE = 0, // terms as of the deal's issue, aged to the latest update
  CMO_TRADE_DATED_NOW = 2,      // terms current
};

// Makes `balance` the pool's start balance: its interest-only portion follows a percentage of
// the new original balance, and a current deferred-interest amount scales with the balance.
// With `convert` its factor becomes 1 and its amortisation-fraction schedule turns into amounts
// of the new balance.
void cm_set_pi_start_bal(cmop deal, pool *pip, double balance, int32_t convert);
// Multiplies entries `first` .. last of the pool's amortisation-fraction schedule by `factor`;
// nothing without a servicing record or schedule.
void cm_conv_pip_amort_frac_sched(cmop deal, pool *pip, double factor, int32_t first);
// Multiplies the interest-only amount of the pool's amortisation terms by `factor`.
void cm_scale_pip_amort_io_amt(cmop deal, pool *pip, double factor);
// Recomputes the interest-only amount of the pool's amortisation terms from their formula.
void cm_recalc_aminf_io_amt(cmop deal, pool *pip);
// Names a pool bought in this month: `base` (which may be the pool's own identifier) followed by
// the current date as yymm in brackets, as "%s[%04d]".
void cm_trade_name_for_month(cmop deal, pool *pip, const char *base);
// Ages a pool whose terms are as of the deal's issue to the latest update file: by the months
// from the issue update to the latest, its ages (pi_wala and the bond-value age) grow and its
// remaining terms shrink, and the reset counters of its adjustable-rate step in force roll down.
// Nothing changes while the latest update is the issue update.
void cm_trade_age_to_latest_update(cmop deal, pool *pip);
// Brings the bought pool into the deal's collateral at the current collateral period; `cash` is
// what the deal paid for it.
void cmo_trade_pip(cmop deal, pool *pip, int32_t dating, double cash);
