// The deal's state of override assets and of the host's pool cash-flow hand-over: the control
// record that the host's override-asset function reads and answers through, the per-deal state
// of the override vectors, and the pool cash-flow hook that ocmo_get_collat_cf installs. Part of
// the deal's collateral-run record (deal/runstate/collat_run_fields.h), so that all of it is
// freed with the deal, and with it the handle.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "api/ocmo.h"

struct cmo;
struct mb;
struct pool;

// ovrdcf_ctrl_flag: the host supplies the vectors itself, or wants the standard calculation.
constexpr int32_t OCMOOVRDCF_USE_OVERRIDE = 0;
constexpr int32_t OCMOOVRDCF_USE_STD_CALC = 1;

// The override vector codes (the index into ocmo_ovrdcf_type_namelist).
enum : int32_t {
  OCMOOVRDCF_VPAYDATES = 0,
  OCMOOVRDCF_VPRINCIPAL,
  OCMOOVRDCF_VINTEREST,
  OCMOOVRDCF_VCASHFLOW,
  OCMOOVRDCF_VBALANCE,
  OCMOOVRDCF_VSCHEDPRINCIPAL,
  OCMOOVRDCF_VOPTIMALINTEREST,
  OCMOOVRDCF_VLOSSPRINCIPAL,
  OCMOOVRDCF_VRECOVPRINCIPAL,
  OCMOOVRDCF_VLOSSINTEREST,
  OCMOOVRDCF_VPERFORMING_BAL,
  OCMOOVRDCF_VPREPAYPENALTY,
  OCMOOVRDCF_VDEFINTBAL,
  OCMOOVRDCF_VPIKCURBAL,
  OCMOOVRDCF_VPIKCURPMT,
  OCMOOVRDCF_VPIKCURAMT,
  OCMOOVRDCF_VDAYS_ACCRUED,
  OCMOOVRDCF_VCOUPON,
  OCMOOVRDCF_VUNREALIZED_WRITEDOWNACCUM,
  OCMOOVRDCF_VIMPLIED_WRITEDOWN,
  OCMOOVRDCF_VCOUPONCAPSHORT,
  OCMOOVRDCF_VPAYBACKCPCAPSHORT,
  OCMOOVRDCF_VNSINTSHORT,
  OCMOOVRDCF_NCODES // 23; the name list has one slot more for its end
};

// What the host's override-asset function is told and answers.
struct ocmo_ovrd_asset_cf_ctrl {
  void *oactl_userp = nullptr;
  int32_t oactl_override_not_allowed = 0;
  int32_t oactl_n_req_vects = 0;
  std::array<int32_t, 24> oactl_req_vects{}; // the codes that must be present after the call
  int32_t oactl_determ_date = 0;             // determination date of collateral period 0
  int32_t ovrdcf_ctrl_flag = OCMOOVRDCF_USE_OVERRIDE;
  int32_t oactl_asset_provided_base_paydate = 0;
  double oactl_asset_provided_base_factor = 0.0; // the pool factor the host's amounts refer to
};

// The pool cash-flow hook: hook(handle, block, pool_no, pool, period, 0).
using cmo_pool_cf_consumer_fcn = int32_t (*)(OCMO *handle, mb *block, int32_t pool_no, pool *pip,
                                             int32_t period, int32_t zero);
// The pool cash-flow hook of a payment-by-payment worker copy: hook(copy, block, pool_no, pool,
// period, 0) keeps the call for a later replay (collateral/run/pool_loancf_pending.h).
using cmo_poolcf_hook_fcn = int32_t (*)(cmo *copy, mb *block, int32_t pool_no, pool *pip,
                                        int32_t period, int32_t zero);

// The collateral cash-flow hook: hook(handle, group 0's block, 0, the weighted-average pool,
// period, 0); its result is the host's.
using cmo_coll_cf_consumer_fcn = int32_t (*)(OCMO *handle, mb *block, int32_t value, pool *wavg,
                                             int32_t period, int32_t zero);

// The per-loan cash-flow result vectors that the host's pool callback reads through the handle
// while a pool callback is installed: the extra loan vector, the reverse-mortgage, student-loan,
// cash-flow adjustment and further loan groups. Each vector holds CMO_LOANCF_VECTSIZE periods,
// from 0. The loan calculator writes the pool being run into them; api/support/loancf_view.h
// shows them.
constexpr int32_t CMO_LOANCF_VECTSIZE = 1237;
constexpr int32_t CMO_LOANCF_NRML = 8;
constexpr int32_t CMO_LOANCF_NSTL = 9;
constexpr int32_t CMO_LOANCF_NCFADJ = 7; // one per scenario cash-flow adjustment kind
constexpr int32_t CMO_LOANCF_NADDL = 6;
struct cmo_loancf_vects {
  std::vector<double> extra;
  std::array<std::vector<double>, CMO_LOANCF_NRML> rml;
  std::array<std::vector<double>, CMO_LOANCF_NSTL> stl;
  std::array<std::vector<double>, CMO_LOANCF_NCFADJ> cfadj;
  std::array<std::vector<double>, CMO_LOANCF_NADDL> addl;
};

// The storage behind the top handle's parse-control record of the override-asset parse
// callback: the record itself and its two vectors (room for the largest request and one more).
struct cm_ovrdps_store {
  OCMOOVRDPS_CTRL ctrl{};
  std::array<int32_t, OCMOOVRDPS_MAX_N_REQ_ATTRIBS + 1> attribs{};
  std::array<double, OCMOOVRDPS_MAX_N_REQ_ATTRIBS + 1> vals{};
};

struct cmo_override_asset_state {
  std::unique_ptr<ocmo_ovrd_asset_cf_ctrl> ctrl; // made on the first override call, then reused
  // Made on the top deal when the parse callback is first offered an asset; the top handle's
  // ovrdps_ctrlp points at its record for as long as the deal lives.
  std::unique_ptr<cm_ovrdps_store> parse_ctrl;
  int32_t ovrd_cf_base_date = 0;
  int32_t ovrd_cf_month_offset = -999; // -999: not yet aligned to the host's base pay date
  int32_t ovrd_cf_n_vals = 0;          // the last period the host's vectors cover
  std::array<int32_t, 24> ovrd_cf_vect_set{}; // per code: set once the host supplied it
  void *ovrd_child_data = nullptr;     // the caller's child data of the standard child flows
  // The deal carries non-standard interest shortfalls in its collateral vectors (no collateral
  // keyword sets it yet).
  uint8_t nsint_carried = 0;
  // The hand-over to the host.
  cmo_pool_cf_consumer_fcn ipool_cf_fcn = nullptr;
  cmo_coll_cf_consumer_fcn icoll_cf_fcn = nullptr;
  // The per-loan vectors, kept by the top deal for its whole family (NULL without a pool
  // callback), and the pool block the handle's view was last wired to.
  std::unique_ptr<cmo_loancf_vects> loancf;
  const mb *loancf_shown = nullptr;
  // The pool multiplier the view shows the host, by collateral period: made for a deal whose
  // pools count with a participation sign or whose collateral is in several currencies.
  std::vector<double> pool_mult;
  int32_t poolcf_stage = 0;     // the hand-over status word the hook copies for the host
  uint8_t in_pool_cf = 0;       // 1 while the host's pool callback runs for a pool of the deal
  // Set only in a payment-by-payment worker copy: called in place of ipool_cf_fcn.
  cmo_poolcf_hook_fcn poolcf_hook = nullptr;
  int32_t child_run_flags = 0;  // bits 4 and 8: the deal runs as a child of its parent
};
