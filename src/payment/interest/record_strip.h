// Stripping, accumulating and averaging tranche period records: a record scaled to a share of
// its tranche (a holding, a component of a combination), a history record brought back from the
// ORIGBAL_REDUCED_TO scale it was stored at, and the fields of component records summed into a
// combined record, with the rate and day fields weighted and averaged.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Multiplies the record's fields in place by the principal, interest, balance or notional
// fraction, the choice by field and by the tranche's kind (regular, collateral, credit,
// expense). Fields a kind does not list stay as they are; a symbol-variable tranche (kind 8) is
// left whole.
void cmo_strip_dskiot_cf(cmop deal, const tranche *t, double *rec, double prin_frac,
                         double int_frac, double bal_frac, double notional_frac);

// Undoes the ORIGBAL_REDUCED_TO scaling of the history record `rec` of period `period` (read
// from the store, where it stands at the scale of the block's applied reduced original balance):
// its amounts take the ratio of the schedule entry the period's payment saw (the period's own
// entry when it takes effect before the payment, the previous period's otherwise) and its
// balances the period's own entry. When a reduction takes effect in the period, the fall of the
// balance is principal paid: it is added to the record's principal and given in `adjustment`
// (`default_adjustment` when the new balance is 0), with the reduction's EFFECT date in
// `effect_date` when it has one. Nothing happens for a period of the run, for a tranche other
// than a regular one and for a tranche without blocks.
void cm_read_tr_unscale_pbbr_frac(cmop deal, trp t, double *rec, int32_t period,
                                  double default_adjustment, double *adjustment,
                                  int32_t *effect_date);

// Adds field `field` of the component record into the combined record: summed, except the
// percentage and rate fields, which are weighted (weight 1 for field 22, and field 19 of
// collateral; weight 2 for fields 89, 90 and 92; field 86 by the component's balance), and the
// test flag 23, which takes the larger value.
void cmo_accum_comp_dskiofld(cmop deal, int32_t is_collateral, int32_t field, double weight1,
                             double weight2, double *combined, const double *component);

// Turns the weighted sums of the combined record into averages by the weight totals; days
// accrued are then rounded to whole days (half a day down).
void cmo_waccum_dskioflds(cmop deal, int32_t is_collateral, double weight1_total,
                          double weight2_total, double *combined);
