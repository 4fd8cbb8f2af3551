// Runs of a child deal for its parents: a child whose tranches back a parent's pool, pay a
// SAMEAS rule or are imported is prepared for the run and run over its whole horizon (a time
// series) before the parent reads its results; the standard child cash flows hand the child
// tranche's vectors to the parent's pool.
#pragma once

#include <cstdint>

#include "collateral/run/override_assets.h"
#include "deal/record/deal.h"

struct pool;

// The last-period-run value of a child whose whole time series is available.
constexpr int32_t CMO_CHILD_CF_ALL_RUN = 9999;

// Prepares the child for a run for its parents: marks it prepared, clears its run-past-end
// flags, gives it its top deal's pool and utility blocks, aligns its end period with the top deal's where it asks for it, and hands the top
// deal's indexes down. A child run as a time series has its whole series available afterwards.
void cm_setup_for_run_child_deal_cf(cmop child);

// The standard child cash flows of the pool through the override-asset protocol: the child
// deal is run first when `run` is nonzero, then its tranche's vectors fill the pool's override
// block (the override state's count is the pool's cash-flow length afterwards). Returns 0.
int32_t cmoi_standard_override_child_cf(cmop deal, pool *pip, int32_t run);

// Installs the interface's standard child cash flows (ocmo_standard_override_child_cf_fcn), which
// run the child through its reduced handle; until then a child-backed pool's run raises "... is
// not supported yet".
void cm_set_standard_override_child_cf(cmo_override_asset_fcn fcn);

// Runs the child deal's cash flows over its whole horizon for the parent; `name` is the child
// tranche the caller needs, or "*" for all of them. The caller holds the child's deal lock.
void cm_run_timeseries_child_cf(cmop parent, cmop child, const char *name);

// Raises the child's internal-run marks for the length of a scope: the engine itself runs the
// child's cash flows, so the interface accepts the child's reduced handle and sizes its store as
// a child's.
class cm_internal_child_run {
public:
  explicit cm_internal_child_run(cmop child);
  ~cm_internal_child_run();
  cm_internal_child_run(const cm_internal_child_run &) = delete;
  cm_internal_child_run &operator=(const cm_internal_child_run &) = delete;

private:
  cmop child_;
  uint8_t saved_;
  int32_t saved_store_;
};
