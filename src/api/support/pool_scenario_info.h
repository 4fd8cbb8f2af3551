// The scenario's per-pool settings: what the run's assumptions set beyond the speeds, handed to
// the deal records of a deal tree and to the pool blocks the loan calculator works on before a
// pool run.
#pragma once

#include "deal/record/deal.h"

struct cfassum;
struct mb;
struct pool;

// The run's conversion bits (cmo_run_fields::conv_bits): the aggregate types the run was
// prepared for.
enum : int32_t {
  CMO_CONV_AGG_SPEED = 1,
  CMO_CONV_AGG_LOSS = 2,
  CMO_CONV_AGG_DELINQ = 4,
};

extern const char CMO_MSG_DELAYREC_ABOVE_INIT[];      // deal, months, the deal's maximum
extern const char CMO_MSG_DELINQ_RECOV_ABOVE_INIT[];  // deal, months, the deal's maximum
extern const char CMO_MSG_RECOV_LAG_ABOVE_INIT[];     // deal, months, the top deal's lag

// The prepayment-penalty switch: the deal's penalty terms (its own, or taken over from pool
// information it links).
bool cm_has_prepay_penalty_switch(const cmo *deal);

// Whether a run hands the scenario's per-pool settings to the deal tree: the deal declares asset
// types or links a child that does, its balloon-extension entry gives at least a month, the
// first balloon extension of the assumptions gives months (or months at maturity), the
// re-securitisation special is set or the assumptions carry draw rates.
bool cm_needs_pool_scenario_info(const cmo *deal, const cfassum &a);

// Hands the assumptions' per-pool settings over. Deal level (`block` null): every deal of the
// tree once, each with its own pool block. Pool level: the deal and the given block only. The
// deal keeps the run's balloon-extension table (count and first entry, the entry in force reset
// to the first), its copies of the delinquency rates and by-month vectors (with the switch set
// when any is given; a deal-level call clears it first) and the cure switch; the block takes the
// loss part (see cmoi_set_misc_scenario_pool_mb). The draw settings, `cfa_reremic_cfs_special`
// and the prepayment methods are read from the run's active assumptions where they are used.
// Returns false when an error came back.
bool cmoi_set_misc_scenario_info_for_poolcf(cmop deal, pool *pip, mb *block, const cfassum *a);

// The prepayment-penalty setting of the run: the deal's penalty switch becomes
// `cfa_include_prepaypenalty` (268 when the deal's settings include every penalty), at deal
// level for every deal of the tree.
void cmoi_set_misc_scenario_info_for_poolcf_prepaypenalty(cmop deal, pool *pip, mb *block,
                                                          const cfassum *a);

// The block's share of the settings, in this order. For a deal with either loss switch: at pool
// level with a pool (inside the caller's prepayment function) the delayed-recovery and
// delinquency-recovery months may not exceed the deal's delay maximum nor the recovery lag the
// top deal's run lag (fatal); any other call raises the delay maximum to them. Then the block's
// switches and scalars (api/support/pool_scenario_block.h); a pool converted under another
// cfa_force_loan_amort is converted again (yield maintenance is converted again for any pool
// that has it); the loss vectors (default and severity copied when the block owns its vectors,
// the others the assumptions' own), left alone at pool level when the assumptions are the top
// handle's own; at pool level the checks that the block has the vectors a loss type needs and
// that the run was prepared for an aggregate speed, loss or delinquency type (fatal; the
// deal-level checks are cmo_iloss_assumptions'); then the counts. Returns false when an error
// came back.
bool cmoi_set_misc_scenario_pool_mb(cmop deal, pool *pip, mb *block, const cfassum &a,
                                    int pool_level);

// Before a pool's first engine period: the deal's current assumptions reach the pool's block,
// the penalty part with the prepayment-penalty switch, the loss part with either loss switch.
void cm_set_loan_misc_scenario_info_for_poolcf(cmop deal, pool *pip, mb *block);
