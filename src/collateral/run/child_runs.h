// Runs of a child deal for its parents: a child whose tranches back a parent's pool, pay a
// SAMEAS rule or are imported is prepared for the run and run either over its whole horizon (a
// time series) before the parent reads its results, or payment by payment, a period at a time,
// as far as the parent has come; the standard child cash flows hand the child tranche's vectors
// to the parent's pool.
#pragma once

#include <cstdint>
#include <vector>

#include "collateral/run/override_assets.h"
#include "deal/record/deal.h"
#include "util/restore_on_exit.h"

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
// False when the run could not be made (an error came back, taken by an error trap): the
// child's tranche records are then not those of the run and must not be read.
bool cm_run_timeseries_child_cf(cmop parent, cmop child, const char *name);

// The services of the payment layer that a child's payment-by-payment run pays with and its
// parent's pool reads the child's tranches with (the collateral layer sits below them). The
// library installs them in the engine's services table (deal/runstate/engine_services.h) once
// when it starts; until then a child run raises "... is not supported yet".
struct cm_child_run_services {
  void (*payinit)(cmop deal, int32_t known) = nullptr;       // the run's initialisation
  bool (*services_built)(cmop deal) = nullptr;               // refuses what is not built yet
  int32_t (*pay_1_period)(cmop deal) = nullptr;              // 1: the run ends after the period
  void (*payloop)(cmop deal, int32_t known) = nullptr;       // a whole run's period loop
  void (*payfini)(cmop deal) = nullptr;                      // the end of that run
  // A tranche's stored record of a period, scaled, into the deal's tranche work record.
  void (*read_tranche)(cmop deal, int32_t trno, int32_t period, double scale,
                       int32_t extend) = nullptr;
  // The share of a tranche that a face amount stands for.
  double (*face_to_frac)(cmop deal, trp t, double face, int32_t use_orig) = nullptr;
  // A combination tranche's record of a period rebuilt from its components' stored records.
  void (*recalc_combo)(cmop deal, const tranche *t, int32_t period, int32_t position,
                       double scale, double *prev_bal, double *prev_notional,
                       std::vector<double> &bal_vect, std::vector<double> &notional_vect,
                       double *rec) = nullptr;
};
// The installed services; every slot is empty until the library starts.
const cm_child_run_services &cm_child_services();

// The interface's test of a converted run (a full run paid period by period with the library's
// own prepayment function), installed once when the library starts.
void cm_set_conv2pmt_run_test(bool (*test)(cmop deal));

// Whether the calling thread is one of the worker threads of the deal's threaded cash-flow run
// (a child run from it goes through the child's lock or a worker of its own).
bool cm_on_cashflow_worker(cmop deal);

// Whether the deal runs its child deals payment by payment: it is in payment-by-payment mode and
// the run is not a converted full run, whose child deals run whole.
bool cm_runs_children_pmt_to_pmt(cmop deal);

// Brings a child deal to its parent before a payment-by-payment run: its known-cash-flow period,
// its payment state (unless its cash flows are known), its clock at the parent's current period
// (in the child's periods), its current balances and payable range, and the parent's pool
// cash-flow hook. False when the child could not be brought (a service is missing or its period
// step refused what it cannot pay, and the error came back): the child is left unprepared.
bool cm_init_child_known_cf(cmop parent, cmop child);

// A new payment-by-payment run of the tree starts the child afresh: no period run yet and not
// prepared, so that its first call brings it to its top deal again.
void cm_reset_pmt_to_pmt_child_run(cmop child);

// Runs the child deal through its period `per` for the parent that reached it: payment by payment
// when the child is in the mode (each period of its payable range paid once, its clock left at
// the last period paid), as a whole run otherwise. Nothing when the child has run that far
// already. Errors of the child's run travel to the caller's entry point. Returns false when an
// error of the child's set-up or run came back (taken by an error trap): the child has then not
// run through `per`, and its tranche records must not be read for it.
[[nodiscard]] bool cm_run_pmt_to_pmt_child_cf(cmop child, int32_t per);

// Raises the child's internal-run marks for the length of a scope: the engine itself runs the
// child's cash flows, so the interface accepts the child's reduced handle and sizes its store as
// a child's.
class cm_internal_child_run {
public:
  explicit cm_internal_child_run(cmop child);

private:
  cm_restore_on_exit<uint8_t> run_mark_;
  cm_restore_on_exit<int32_t> store_mark_;
};
