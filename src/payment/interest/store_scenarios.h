// Scenarios of the tranche store and the set-up of a run's store: one scenario record per
// scenario slot, replaced on every run of that scenario; the other scenarios' records survive a
// run only while the top deal's handle keeps scenarios (ocmo_ith_scenario or
// ocmo_retain_scenarios not 0). The run settings a scenario needs when it is selected again are
// saved into its record and restored from it.
#pragma once

#include <cstdint>
#include <span>

#include "deal/record/deal.h"

// "CM_INIT_CMOIO: Uninitialized # tranches", "CM_INIT_CMOIO: Uninitialized fn_dskio",
// "CM_INIT_CMOIO: internal error cmo_ntranches mismatch " (with its trailing blank).
extern const char CMO_MSG_INIT_NO_TRANCHES[];
extern const char CMO_MSG_INIT_NO_FN_DSKIO[];
extern const char CMO_MSG_INIT_NTRANCHES_MISMATCH[];

// Sets up the store of scenario ith_scen for a run: frees what the slot held (and every other
// slot unless the handle keeps scenarios), sizes the run, builds the formats, allocates the
// per-tranche vectors, copies the deal's per-tranche vectors and saves the run settings. The out
// argument, when given and scenarios are not kept, receives the first format's fmt_per_stride.
void cm_init_cmoio(cmop deal, int32_t reinit, int32_t *out);

// Makes room for n scenario slots (new slots empty) and grows the scenario stage vectors of
// blocks and IRR blocks that have them to n entries.
void cm_extend_v_scen_dskiop(cmop deal, int32_t n);

// Allocates the scenario record's per-tranche vectors for n tranche numbers and its per-group
// flags, zero-filled except the factors, which start at 1.0.
void cm_alloc_scen_tranche_vects(cmop deal, scen_dskio *scen, int32_t n);

// save 1: the deal's run settings into the scenario's record; 0: back from it. Nothing happens
// when the scenario has no record. cmo_ntranches is never restored.
void cm_save_restore_cmo_scenario_info(cmop deal, int32_t scenario, int32_t save);

// Records the forced day-count and business-day codes in the scenario record (-1 none).
void cm_save_scenario_force_daycount_businessday(cmop deal, scen_dskio *scen);

// Frees the store of a scenario slot (its formats, storage, output vectors, per-tranche vectors)
// and clears the slot and the blocks' stage entries of that slot; the deal's residual cash flow
// is detached when it was this slot's surplus vector.
void cm_free_scen_dskio(cmop deal, int32_t slot);

// Attaches the scenario's surplus vector to the deal as its residual cash flow (the vector the
// period's surplus grows), except when the store keeps a single tranche that is not a
// collateral tranche: that tranche's results have no use for the deal's surplus. Returns the
// vector attached, empty when none.
std::span<double> cm_attach_scen_surplus(cmop deal, scen_dskio *scen);
