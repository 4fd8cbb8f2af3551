// The CCP holdback of an optional redemption of the whole deal (request 227): the redemption's
// principal price is paid less the unrecovered part of a holdback. When the recovery falls due
// in a later period, the redemption period is paid a second time with the whole holdback kept
// back and the difference is paid in the release period; that replay is not built, so such a
// holdback stops the run when it would be armed.
#pragma once

#include <cstdint>

#include "api/ocmo_forecast.h"
#include "deal/items/optredeem.h"
#include "deal/record/deal.h"

// States of the holdback (ccphb_state).
enum : int32_t { CM_CCPHB_IDLE = 0, CM_CCPHB_ARMED = 1, CM_CCPHB_REPLAYING = 2 };

// The phase of cm_handle_ccp_holdback that the price calculation runs after it computed the
// prices. The others (1 the replayed prices, 3 and 4 the period step's start and end, 5 the
// replayed redemption's condition) come with the replay.
constexpr int32_t CM_CCPHB_ARM = 2;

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

// Phase 2 for redemption `o`: a qualifying redemption with a positive PRICE_P value, when no
// other is armed, pays that value less the unrecovered part of the holdback, H - Rc. Returns 0.
int cm_handle_ccp_holdback(cmop deal, int32_t phase, optrp o);
