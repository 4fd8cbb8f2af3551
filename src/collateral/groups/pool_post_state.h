// The working record of one pool period's posting (collateral/groups/pool_posting.h): the
// pool's balances and weight, the period's rate amounts, and the target list of the groups that
// receive the period. One record lives on the stack of each call; nothing is allocated.
#pragma once

#include <cstdint>

#include "deal/items/group_setup.h"
#include "deal/record/deal.h"

struct group;
struct mb;
struct pool;
struct pi_arm;

// One group that receives the period: its membership code (1 in this period and the one
// before, 2 excluded now, 3 included now only), the participation factor its additions take, the
// factor its slot keeps for the period-end hand-off (a WAC IO entry's additions take a factor its
// slot does not keep), and a WAC IO entry's ratio of its notional balance.
struct cmo_post_target {
  group *g;
  int8_t member;
  double factor;
  double slot_factor;
  double io_ratio;
};

struct cmo_pool_post {
  cmop deal;
  int32_t p;
  pool *pip;
  mb *block;
  mb *rate_block;
  group *own;
  int32_t subset, end_rate, pass;
  bool pseudo;
  // Balances and monthly factor.
  const double *balv;       // the balance vector: notional or balance
  double start_bal;
  double monthly;           // start balance / 1200, rescaled by the pool's percentages
  double end_bal, bv_bal;
  double base_weight;
  // Rate amounts of the period.
  double coupon, serv_rate, int_amt, serv_amt, remterm_amt, wal_amt, wal_bal;
  double margin_amt, lifecap_amt, optint_amt, premod_rate, premod_amt;
  double xrs_io_amt, premod_xrs_io_amt, reinv_amt;
  int32_t reinv_type;
  int32_t ym_expire;
  double strip;             // the own group's strip rate; a WAC IO entry replaces it with its own
  // Rate-band fractions of the call: the vector in use (the pool's, or one recomputed for a
  // modified coupon), whether its fractions hold as stated, the pre-modification coupon and the
  // fraction sequential bands have taken so far.
  double *xrs_frac;
  bool plain_fracs;
  double xrs_premod_coupon;
  double xrs_taken;
  const pi_arm *arm_step;   // the ARM step in force, or NULL
  bool arm_indexed;         // that step follows an index
  int32_t ntargets;
  // The entries, CMO_GROUP_LIMIT of them, owned by the caller: only the first ntargets are
  // ever read, each written first, so the caller leaves them uninitialised instead of clearing
  // them for every pool and period.
  cmo_post_target *targets;
};

// Appends a group to the target list with a membership code; false (after the error) when the
// list is full.
bool cm_post_add_target(cmo_pool_post &st, group *g, int8_t member);
// Rate amounts of the period (steps 2 to 5 and 7 of the posting).
void cm_post_rate_amounts(cmo_pool_post &st);
// The reinvestment amount by a cash-flow reinvestment type.
double cm_post_reinv_amount(const cmo_pool_post &st, int32_t type);
// The XRS IO amounts from the own group's strip rate.
void cm_post_xrs_io_amounts(cmo_pool_post &st);
// The rate accumulators, next-period amounts and yield-maintenance expiry of one entry with
// weight w.
void cm_post_accumulate(cmo_pool_post &st, const cmo_post_target &t, double w);
// Step 15: the shortfalls, mortgage-due amounts and strip penalties of the period, handed to
// each entry's group, then the release of the period's band fractions.
void cm_post_period_end(cmo_pool_post &st);
