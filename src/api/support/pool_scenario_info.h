// The scenario's per-pool settings: what the run's assumptions set beyond the speeds, handed to
// the deal records of a deal tree and to the pool blocks the loan calculator works on before a
// pool run.
#pragma once

#include "deal/record/deal.h"

struct cfassum;
struct mb;
struct pool;

// Whether a run hands the scenario's per-pool settings to the deal tree: the deal declares asset
// types or links a child that does, its balloon-extension entry gives at least a month, the
// first balloon extension of the assumptions gives months (or months at maturity), the
// re-securitisation special is set or the assumptions carry draw rates.
bool cm_needs_pool_scenario_info(const cmo *deal, const cfassum &a);

// Hands the assumptions' per-pool settings over. Deal level (`block` null): every deal of the
// tree once, each with its own pool block. Pool level: the deal and the given block only. The
// deal keeps the run's balloon-extension table (count and first entry, the entry in force reset
// to the first) and its copy of the delinquency rates; the block takes the loss part (see
// cmoi_set_misc_scenario_pool_mb). The draw settings, `cfa_reremic_cfs_special` and the
// prepayment methods are read from the run's active assumptions where they are used. Returns
// false when an error came back.
bool cmoi_set_misc_scenario_info_for_poolcf(cmop deal, pool *pip, mb *block, const cfassum *a);

// The prepayment-penalty setting of the run: the deal's penalty switch becomes
// `cfa_include_prepaypenalty` (268 when the deal's settings include every penalty), at deal
// level for every deal of the tree.
void cmoi_set_misc_scenario_info_for_poolcf_prepaypenalty(cmop deal, pool *pip, mb *block,
                                                          const cfassum *a);

// The block's share of the settings: the loss type and recovery months of the deal, the block's
// recovery lag, default and severity vectors (copies when the block owns its vectors, else the
// assumptions' own) and default-type vector. At pool level the vectors are left alone when the
// assumptions are the top handle's own, and a loss type without the vectors it needs is fatal;
// the deal-level checks are cmo_iloss_assumptions'. Settings that no block field takes yet raise
// "... is not supported yet" when the assumptions set them. Returns false when an error came
// back.
bool cmoi_set_misc_scenario_pool_mb(cmop deal, pool *pip, mb *block, const cfassum &a,
                                    int pool_level);
