// The run's default and loss assumptions (see collateral/run/run_losses.h).
#include "collateral/run/run_losses.h"

#include "api/ocmo_cfassum.h"
#include "collateral/run/run_speeds.h"
#include "deal/errors/errdie.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/threads/thread_access.h"

// Carries the caller's loss assumptions into the run in two layers: deal-level type and lag, then
// the pool block's counts and vectors. The deal-level entry checks that the vectors exist before
// it writes anything, then hands over to the block-level function. That one makes no check of its
// own, so a direct caller must supply valid vectors.
const char CMO_MSG_NO_VDEFAULTS[] =
    " ocmop->ocmo_cfassum.cfa_loss_vdefaults  vector should be allocated before ocmo_cashflows() "
    "or ocmo_set_pmt_to_pmt_mode()";
const char CMO_MSG_NO_VSEVERITY[] =
    " ocmop->ocmo_cfassum.cfa_loss_vseverity  vector should be allocated before ocmo_cashflows() "
    "or ocmo_set_pmt_to_pmt_mode()";
const char CMO_MSG_NO_VDEFTYPES[] =
    " for ocmop->ocmo_cfassum.cfa_loss_type = OCMODEFAULT_VMIX  "
    "ocmop->ocmo_cfassum.cfa_loss_vdeftypes  vector should be allocated before ocmo_cashflows() "
    "or ocmo_set_pmt_to_pmt_mode()";

namespace {

constexpr int32_t kLossTypeMixed = 92;

void check_vectors(cmop deal, const cfassum &a) {
  if (a.cfa_loss_type == 0) return;
  if (!a.cfa_loss_vdefaults) cm_errdie(deal, 0, nullptr, CMO_MSG_NO_VDEFAULTS, "", "");
  if (!a.cfa_loss_vseverity) cm_errdie(deal, 0, nullptr, CMO_MSG_NO_VSEVERITY, "", "");
  if (a.cfa_loss_type == kLossTypeMixed && !a.cfa_loss_vdeftypes)
    cm_errdie(deal, 0, nullptr, CMO_MSG_NO_VDEFTYPES, "", "");
}

} // namespace

void cmo_iloss_assumptions(cmop deal, const cfassum &a) {
  check_vectors(deal, a);
  deal->run.run_def_type = static_cast<uint8_t>(a.cfa_loss_type & 0xff);
  deal->run.loss_recov_lag = a.cfa_loss_recov_lag;
  // With no pool block on the calling thread, only the two deal-level fields are set.
  if (mb *block = cm_thread_get_pool_mbp(deal)) cm_loss_assumptions_to_block(deal, *block, a, true);
}

void cm_loss_assumptions_to_block(cmop deal, mb &block, const cfassum &a, bool vectors) {
  // Type 0 overrides whatever the caller left in the counts and vectors: a count of 12 is stored
  // as 0 and its vector passed on as null.
  const bool on = a.cfa_loss_type != 0;
  mb_head &h = block.hd;
  h.mb_def_vlen = on ? a.cfa_loss_n_defaults : 0;
  h.mb_sev_vlen = on ? a.cfa_loss_n_severity : 0;
  // Unlike the counts, the lag is copied even when the loss type is 0.
  h.mb_rec_lag = static_cast<int16_t>(a.cfa_loss_recov_lag);
  h.mb_n_vdefault = h.mb_def_vlen;
  h.mb_n_vseverity = h.mb_sev_vlen;
  // Stopping here refreshes the counts and lag but leaves the block's present vectors in place, so
  // they must suit the new counts.
  if (!vectors) return;
  // A block that owns its vectors keeps the default vector in its own mb_vdefault.
  h.mb_vdefrate = cm_load_block_vector(deal, block, block.mb_vdefault, h.mb_def_vlen,
                                       on ? a.cfa_loss_vdefaults : nullptr);
  block.mb_vseverity = cm_load_block_vector(deal, block, block.mb_vseverity, h.mb_sev_vlen,
                                            on ? a.cfa_loss_vseverity : nullptr);
  // Only the pointer is stored, so the caller's array must outlive the block's use of it.
  h.mb_vdeftype = on ? a.cfa_loss_vdeftypes : nullptr;
}
