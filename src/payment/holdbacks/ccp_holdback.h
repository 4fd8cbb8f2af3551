// The CCP holdback of an optional redemption of the whole deal (request 227): the redemption's
// principal price is paid less the unrecovered part of a holdback. When the recovery falls due
// in a later period, the redemption period is paid a second time, from a snapshot of its start,
// with the whole holdback kept back, and the difference of the two passes becomes the tranches'
// cash flows of the release period, where the run ends. The replay stops with an error until
// the deal-state snapshot keeps the tranches, blocks, classes and redemptions.
#pragma once

#include <cstdint>
#include <vector>

#include "api/ocmo_forecast.h"
#include "deal/items/optredeem.h"
#include "deal/record/deal.h"
#include "deal/runstate/snapshots.h"

// States of the holdback (ccphb_state).
enum : int32_t { CM_CCPHB_IDLE = 0, CM_CCPHB_ARMED = 1, CM_CCPHB_REPLAYING = 2 };

// Phases of cm_handle_ccp_holdback: the price calculation runs 1 before it computes the prices
// (1: the replay's prices were set) and 2 after; the period step runs 3 at its start (2: the
// period is a replay) and 4 at its end (1: the run ends here, 3: the replay's own end); the
// redemption condition runs 5 (1: the replay exercises the redemption).
enum : int32_t {
  CM_CCPHB_PRICE_RESTORE = 1, CM_CCPHB_ARM = 2, CM_CCPHB_PERIOD_START = 3,
  CM_CCPHB_PERIOD_END = 4, CM_CCPHB_CONDITION = 5,
};
// Results of the period step's phases.
enum : int32_t { CM_CCPHB_IS_REPLAY = 2, CM_CCPHB_RUN_ENDS = 1, CM_CCPHB_REPLAY_ENDS = 3 };

// Doubles of a group's slot of saved entries (cm_ccphb_save_restore_group_cfs).
constexpr int32_t CM_CCPHB_GROUP_SLOT = 30;

// The deal's record: a copy of the caller's four fields, then the state of the holdback.
struct cmoccphbp : ocmoccphb {
  int32_t ccphb_state = CM_CCPHB_IDLE;
  const cmo_optredeem *ccphb_optrp = nullptr; // the redemption an armed holdback applies to
  double ccphb_price_p = 0.0;   // the redemption's prices as first computed
  double ccphb_price_i = 0.0;
  double ccphb_price_fee = 0.0;
  double ccphb_holdback = 0.0;  // H
  double ccphb_recovery = 0.0;  // Rc, the part of H paid back
  int32_t ccphb_release_per = 0; // R
  cmcpy_mod *ccphb_snapshot = nullptr; // the deal at the start of the period; made on first use
  std::vector<double> ccphb_group_cfs; // CM_CCPHB_GROUP_SLOT doubles per group number
  cmop ccphb_deal = nullptr;           // the deal the snapshot belongs to, for its release
};

// With a record: makes the deal's holdback when it has none, resets its state and copies the
// caller's fields (a negative delay as 0); with NULL: frees it. 1 when some optional redemption
// of the deal qualifies for it, else 0.
int cm_setup_ccp_holdback(cmop deal, const ocmoccphb *rec);

// Frees the deal's holdback.
void cm_free_cmoccphbp(cmop deal);

// 1 when the redemption can carry the holdback: not AS_TERMINATION, a target of the whole deal
// (DEAL or GROUP 0), and proceeds not distributed at PAR.
int cm_optredeem_ok_for_ccphb(cmop deal, const cmo_optredeem *o);

// The step of the phase (CM_CCPHB_*); `o` is the redemption of phases 1, 2 and 5. 0 without a
// holdback or for a phase out of range.
int cm_handle_ccp_holdback(cmop deal, int32_t phase, optrp o);
