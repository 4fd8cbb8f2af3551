// The run's default and loss assumptions as a deal's pools receive them: the deal's loss type
// and recovery months, and the default and severity vectors of the calling thread's pool block.
#pragma once

#include "deal/record/deal.h"

struct cfassum;
struct mb;

extern const char CMO_MSG_NO_VDEFAULTS[];  // " ocmop->ocmo_cfassum.cfa_loss_vdefaults  vector ..."
extern const char CMO_MSG_NO_VSEVERITY[];  // " ocmop->ocmo_cfassum.cfa_loss_vseverity  vector ..."
extern const char CMO_MSG_NO_VDEFTYPES[];  // " for ... = OCMODEFAULT_VMIX  ...cfa_loss_vdeftypes ..."

// The loss side of the run's assumptions, at deal level: the low byte of `cfa_loss_type` becomes
// the run's default type (`run_def_type`, which each pool conversion gives its block while the
// deal models losses) and `cfa_loss_recov_lag` the run's recovery months; the pool block takes
// the default vector (`cfa_loss_n_defaults` + 1 entries), the severity vector and the recovery
// lag. A loss type other than 0 without its default or severity vector (or, for the mixed type
// 92, without its default-type vector) is fatal. A deal that models no losses keeps them off.
void cmo_iloss_assumptions(cmop deal, const cfassum &a);

// The block's part of the loss assumptions: the default and severity counts and the recovery
// lag, and, with `vectors`, the default, severity and default-type vectors as
// cmo_iloss_assumptions loads them.
void cm_loss_assumptions_to_block(cmop deal, mb &block, const cfassum &a, bool vectors);
