// The period record of a combination (COMBO pseudo) tranche rebuilt from its components: each
// component's stored record stripped to the combination's shares of it, the records summed, and
// the rate and day fields averaged by the components' balances and notional balances. While the
// deal's per-tranche factors are switched on, each component counts at its tranche's factor.
#pragma once

#include <cstdint>
#include <vector>

#include "deal/record/deal.h"

// Builds into `rec` (CMO_DSKIO_NFLDS fields) the record of combination tranche `t` for `period`,
// every stored record read at `scale`. `position` is the caller's index of the period in its
// output, -1 for a read of one period on its own.
//
// The weights of a period are the components' (stripped) balances and notional balances of the
// period before, kept per component in `bal_vect` and `notional_vect` (grown to one cell per
// component when shorter), with their totals in `prev_bal` and `prev_notional`: a caller that
// walks periods in order (positions 0, 1, ...) keeps the four between calls and every call leaves
// them at this period's values; a read of one period (position -1) takes them from the
// components' records of the period before. At position 0 and at period 0 the period's own
// balances are the weights. With the factor switch set, every field of a component's stripped
// record but its rates, percentages, accrual days and entitled flag, and its weights, are
// multiplied by its tranche's factor.
void cmo_recalc_combo_tranche(cmop deal, const tranche *t, int32_t period, int32_t position,
                              double scale, double *prev_bal, double *prev_notional,
                              std::vector<double> &bal_vect, std::vector<double> &notional_vect,
                              double *rec);
