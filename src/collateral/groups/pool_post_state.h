// The working record of one pool period's posting (collateral/groups/pool_posting.h): the
// pool's balances and weight, the period's rate amounts, and the target list of the groups that
// receive the period. One record lives on the stack of each call; nothing is allocated.
#pragma once

#include <cstdint>

#include "collateral/groups/pool_post_record.h"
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
  cmop deal = nullptr;
  int32_t p = 0;
  pool *pip = nullptr;
  mb *block = nullptr;
  mb *rate_block = nullptr;
  group *own = nullptr;
  int32_t subset = 0, end_rate = 0, pass = 0;
  bool pseudo = false;
  // Balances and monthly factor.
  const double *balv = nullptr; // the balance vector: notional or balance
  double start_bal = 0.0;
  double monthly = 0.0; // start balance / 1200, rescaled by the pool's percentages
  double end_bal = 0.0, bv_bal = 0.0;
  double base_weight = 0.0;
  // Rate amounts of the period.
  double coupon = 0.0, serv_rate = 0.0, int_amt = 0.0, serv_amt = 0.0, remterm_amt = 0.0;
  double wal_amt = 0.0, wal_bal = 0.0;
  double margin_amt = 0.0, lifecap_amt = 0.0, optint_amt = 0.0, premod_rate = 0.0, premod_amt = 0.0;
  double xrs_io_amt = 0.0, premod_xrs_io_amt = 0.0, reinv_amt = 0.0;
  int32_t reinv_type = 0;
  int32_t ym_expire = 0;
  double strip = 0.0; // the own group's strip rate; a WAC IO entry replaces it with its own
  // Rate-band fractions of the call: the vector in use (the pool's, or one recomputed for a
  // modified coupon), whether its fractions hold as stated, the pre-modification coupon and the
  // fraction sequential bands have taken so far.
  double *xrs_frac = nullptr;
  bool plain_fracs = false;
  double xrs_premod_coupon = 0.0;
  double xrs_taken = 0.0;
  const pi_arm *arm_step = nullptr; // the ARM step in force, or NULL
  bool arm_indexed = false; // that step follows an index
  // Where the changes to the groups go: NULL to the groups, else to a record applied later.
  cmo_post_record *record = nullptr;
  int32_t ntargets = 0;
  // Only the entries below ntargets are set: the array stays unfilled, so that no pool period
  // clears its 384 entries.
  cmo_post_target targets[CMO_GROUP_LIMIT];
};

// Adds `amount` to cell p of a group vector (nothing when the vector is missing), or records
// the addition.
inline void cm_post_add(const cmo_pool_post &st, double *v, int32_t p, double amount) {
  if (!v) return;
  if (st.record)
    st.record->add(v + p, amount);
  else
    v[p] += amount;
}

// Appends a group to the target list with a membership code; false (after the error) when the
// list is full.
bool cm_post_add_target(cmo_pool_post &st, group *g, int8_t member);
// Rate amounts of the period: rates, premodification amounts, penalty expiry, servicing.
void cm_post_rate_amounts(cmo_pool_post &st);
// The reinvestment amount by a cash-flow reinvestment type.
double cm_post_reinv_amount(const cmo_pool_post &st, int32_t type);
// The XRS IO amounts from the own group's strip rate.
void cm_post_xrs_io_amounts(cmo_pool_post &st);
// The rate accumulators, next-period amounts and yield-maintenance expiry of one entry with
// weight w.
void cm_post_accumulate(cmo_pool_post &st, const cmo_post_target &t, double w);
// The shortfalls, mortgage-due amounts and strip penalties of the period, handed to
// each entry's group, then the release of the period's band fractions.
void cm_post_period_end(cmo_pool_post &st);
