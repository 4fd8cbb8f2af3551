// Stripping, accumulating and averaging tranche period records: a record scaled to a share of
// its tranche (a holding, a component of a combination), and the fields of component records
// summed into a combined record, with the rate and day fields weighted and averaged.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Multiplies the record's fields in place by the principal, interest, balance or notional
// fraction, the choice by field and by the tranche's kind (regular, collateral, credit,
// expense). Fields a kind does not list stay as they are; a symbol-variable tranche (kind 8) is
// left whole.
void cmo_strip_dskiot_cf(cmop deal, const tranche *t, double *rec, double prin_frac,
                         double int_frac, double bal_frac, double notional_frac);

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
