// Forecast cells of a run paid month by month, filled on demand from the caller's index
// callback: the set-up fills the first cell of every forecast, and the index look-ups and the
// adjustable-rate conversion fill each later cell when they first read it.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct cmo_index_vector;

// The index's FLOOR in the environment's index table; false (no limit) without a definition.
bool cm_index_env_floor(cmop deal, int32_t index, double &floor);

// The top deal's payment-by-payment index callback; NULL when the run has none.
ocmo_callback_fcn cm_pmt2pmt_index_callback(cmop deal);

// Asks the top deal's index callback for index `index` with `count` (0 for the first cell)
// under the callback protocol and returns the rate: the vector's proxy mark takes the low byte
// of the flag word the callback may set in the handle's index forecast record, and a rate below
// the index's FLOOR is raised to it unless the deal ignores index caps and floors.
double cm_index_callback_cell(cmop deal, int32_t index, int32_t count, cmo_index_vector *vect);

// Fills the cells after `*filled` up to `cell` of the forecast `vect` of the index through the
// callback (nothing without one); `subname` names the sub-index asked for, `fsubname` the
// forecast record that holds the vector (NULL: the index's own). The top deal's entry and its
// forecast record of that name are the ones filled; in a child deal whose own entry has
// forecast records, the cells after the old `*filled` up to `cell` are then copied from the
// top deal's vector into `vect`. `*filled` becomes `cell`.
void cm_update_vindex_cell(cmop deal, int32_t index, cmo_index_vector *vect, const char *subname,
                           const char *fsubname, int32_t cell, int32_t *filled);
