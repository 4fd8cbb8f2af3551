// The ARM step sums of the pool cluster accumulator: one step accumulator per ARM step number
// (the head for step 1, further steps in ascending number), the balances of the members with and
// without a first-step rate schedule, and that schedule summed by month counted from each
// member's age. The weighted averaging turns them into the representative's ARM steps.
//
// The step fields summed are those of the stage record (deal/items/pools.h): reset counters and
// frequencies, index multiplier, margin, caps and floors, maximum negative amortisation, payment
// cap (the first rate sum), next rate (the second), original gross rate, initial periodic cap,
// first reset period, recast period and first recast month (the three integer sums), payment
// floor, minimum payment percentage and first index value (the three plain double sums). The
// first member to reach a step gives its index, index name, look-back, index kind and negam
// limit action (the two one-byte attributes), its convertible mark (the attribute cleared when a
// later member differs) and its rounding rules (the rate-limit list: a rule some later member
// does not carry equally is disabled). The teaser mark is the step's flag word. A first step's
// rate schedule is its step-up schedule (months, coupon increments, servicing increments).
#pragma once

#include <cstdint>
#include <vector>

#include "deal/items/pools.h"
#include "deal/record/deal.h"

constexpr int32_t CMO_PCL_SCHED_LEN = 480; // months of the summed first-step rate schedule

// A rate-limit entry copied from the first member: a value and its two codes.
struct pcl_arm_limit {
  double value = 0.0;
  uint8_t code1 = 0;
  uint8_t code2 = 0;
  bool enabled = true; // cleared when a later member does not carry the entry equally
};

struct pcl_arm_step {
  // From the first member that reaches the step.
  int32_t pclas_index = 0;
  char pclas_index_name[30] = {};
  double pclas_lookback = 0.0;
  uint8_t pclas_b1 = 0;  // index kind
  uint8_t pclas_b2 = 0;  // negam limit action
  std::vector<pcl_arm_limit> pclas_limits;
  uint8_t pclas_used = 0;   // members that filled the fields above; 0: the step is still empty
  int32_t pclas_stepno = 1;
  uint8_t pclas_attr = 0;   // convertible mark, cleared when a later member's differs
  int32_t pclas_n = 0;      // members in the step
  int32_t pclas_nflag = 0;  // members whose flag (teaser mark) is set
  uint8_t pclas_negam = 0;        // a member's step can amortise negatively
  uint8_t pclas_negam_not100 = 0; // a contributed maximum negam is not 100
  // Members that contributed to the conditional sums.
  int32_t pclas_n_lifecap = 0;
  int32_t pclas_n_resetcap = 0;
  int32_t pclas_n_resetfloor = 0;
  int32_t pclas_n_maxnegam = 0;
  int32_t pclas_n_rate3 = 0;
  int32_t pclas_n_rate4 = 0;
  // Sums x w.
  double pclas_sum_ntillreset = 0.0;
  double pclas_sum_resetper = 0.0;
  double pclas_sum_paym_ntillreset = 0.0;
  double pclas_sum_paym_resetper = 0.0;
  double pclas_sum_index_mult = 0.0;
  double pclas_sum_margin = 0.0;
  double pclas_sum_int1 = 0.0;
  double pclas_sum_int2 = 0.0;
  double pclas_sum_int3 = 0.0;
  double pclas_sum_resetcap = 0.0;
  double pclas_sum_lifecap = 0.0;
  double pclas_sum_resetfloor = 0.0;
  double pclas_sum_lifefloor = 0.0;
  double pclas_sum_maxnegam = 0.0;
  double pclas_sum_rate3 = 0.0;
  double pclas_sum_rate4 = 0.0;
  double pclas_sum_grossrate = 0.0;
  double pclas_sum_dbl1 = 0.0;
  double pclas_sum_dbl2 = 0.0;
  double pclas_sum_dbl3 = 0.0;
  double pclas_sum_init_percap = 0.0;
};

// The ARM part of an accumulator.
struct pcl_arm_sums {
  double pcl_bal_arm = 0.0;      // w of members whose first step has no rate schedule
  double pcl_bal_armsched = 0.0; // w of members whose first step has one
  double pcl_bal_noindex = 0.0;  // w of members with a DUMMY first index during the wa-pool build
  pcl_arm_step pcl_arm;          // step 1
  std::vector<pcl_arm_step> pcl_arm_more; // steps 2, 3, ... in ascending number
  int32_t pcl_arm_nextra = 0;    // steps in pcl_arm_more
  double pcl_sched_rate[CMO_PCL_SCHED_LEN] = {};
  double pcl_sched_rate2[CMO_PCL_SCHED_LEN] = {};
  int32_t pcl_sched_len = 0;     // one more than the highest month written
};

// Adds the ARM steps of a member with weight w (nothing for a pool without ARM steps). h, the
// member's HMBS servicing fee (0 outside an HMBS group), comes off its margin, life cap and next
// rate.
void cm_cluster_accum_arm(cmop deal, const pool *pip, double w, double h, pcl_arm_sums &acc);

// Gives the representative its ARM steps from the sums, W being the cluster's balance weight:
// the steps when step 1 was reached and the no-schedule balance is not 0, then the first-step
// rate schedule when one was summed and the schedule balance is not 0.
void cm_cluster_waccum_arm(cmop deal, const pcl_arm_sums &acc, double W, pool *rep);
