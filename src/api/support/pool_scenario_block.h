// The pool block's share of a run's scenario settings: what the loan calculator reads of the
// assumptions' servicer advancing, total repayment, balloon and maturity losses, loss pipeline,
// severity method, monthly prepayments and defaults, penalty haircuts, prepayment method, loss
// curves and delinquencies.
#pragma once

#include "deal/record/deal.h"

struct cfassum;
struct mb;
struct pool;

// The block's switches and scalars: loss type, recovery lag, servicer-advance mode and the
// unadvanced principal and interest fractions (1 - the advanced ones), total-repayment mode and
// cap on defaults, balloon and maturity loss bytes, the loss pipeline already there (initial
// defaults and severities), severity method (with 0x20 when the deal treats excess loss as a
// negative recovery and 0x200 when it takes interest loss after principal from the gross
// recovery), monthly prepayment and default switches, penalty haircut count, and the prepayment
// method (the reverse-mortgage method + 100 for a revolving pool).
void cm_scenario_block_settings(cmop deal, const pool *pip, mb &block, const cfassum &a);

// The block's loss and delinquency curves: the interest severities, delayed recoveries,
// delinquency recoveries and rates, recovery lags, partial liquidations, servicer-advance
// fractions and penalty haircuts (the assumptions' own vectors).
void cm_scenario_block_vectors(mb &block, const cfassum &a);

// The block's counts. With a loss type: the interest-severity and recovery-lag counts, the
// delayed-recovery months and the partial-liquidation months (the recovery lag when the
// assumptions give partial liquidations); with none at deal level (`pool_level` 0) these are
// cleared. Then the servicer-advance count and the delinquency type, rate count and recovery
// months. The block's work record resizes its loss-status buffers to the new months.
void cm_scenario_block_counts(cmop deal, mb &block, const cfassum &a, int pool_level);
