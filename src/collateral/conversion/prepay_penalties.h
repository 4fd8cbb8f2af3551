// Prepayment penalties of a pool in a run: the lock-out and penalty codes, points and the
// yield-maintenance record handed to the calculator block by the run's penalty switch, the
// rule-of-78 fraction, and the deal's default balloon schedule.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct mb;
struct pool;

extern const char CMO_MSG_YM_NFLAGS[]; // "CM_PI_TO_MBS_YM: internal error ym_nflags vs ym_vflags"

// After cm_pi_to_mbs: hands the pool's prepayment restrictions to `block` by the run's
// prepayment-penalty switch (the assumptions' cfa_include_prepaypenalty: 2 turns penalties off;
// bit 2 ignores lock-outs; bit 4 charges points; bits 0x108 charge yield maintenance through the
// callback; 0x10 and 0x20 refine the codes). Nothing happens for a pool without restrictions.
void cm_pi_to_mbs_ym(cmop deal, pool *pip, mb *block);

// The rule-of-78 fraction of the finance charge earned with k of n payments left:
// k (k + 1) / (n (n + 1)), 1 from k = n on, 0 for k <= 0 or n <= 0.
double Rule78_X(int32_t n, int32_t k);

// The rule-of-78 penalty of the pool prepaid after period p, as a fraction of its current
// balance: the interest still scheduled on one unit of balance less the rule-of-78 share of the
// loan's whole finance charge restated on that unit. 0 in the last payment period or without a
// term.
double cm_eval_ym_rule78(cmop deal, const pool *pip, int32_t p);

// The deal's DEFAULT_BALLOON_SCHED code (balloonsched_list).
int32_t cm_default_balloon_sched(cmop deal);
