// The run hooks of the prepayment models. A cash-flow run selects the deal's model by passing
// the model type as its speed type: the insert step swaps the run's speed settings for the
// model's (speed type 11, the record's 360-month speed vector and the model's prepayment
// function) and refreshes every pool's model loan record; the base-case step (scenario -99)
// runs the model's base case for every pool and installs its prepayment function; the restore
// step puts the caller's own values back after the run.
#pragma once

#include <cstdint>

#include "api/ocmo_cashflows.h"

// The insert step, with the addresses of the run's speed type, speed count, speed vector and
// prepayment function. Nothing happens for a speed type that names no model.
void ppmdl_3rd_party_insert(OCMO *h, int32_t *speed_type, int32_t *n_speeds,
                                 double **vspeeds, ocmo_prepay_fcn_t *prepay_fcn);

// The base-case step: the record's rate vectors filled, the model's per-pool base case run for
// every pool, the model's prepayment function stored in the record.
void ppmdl_3rd_party_base_case(OCMO *h);

// The restore step: the caller's speed vector and loss vectors that the last insert of a
// top-level run saved are written back into the top handle's assumptions. A run that took no
// copies writes nothing.
void ppmdl_restore_cfassum(OCMO *h);
