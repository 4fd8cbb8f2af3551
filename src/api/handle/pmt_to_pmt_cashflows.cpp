// A full cash-flow run carried out payment by payment: the deal is put into payment-by-payment
// mode with the converted run's prepayment function and every period is paid in turn; the
// handle is left as after a full run.
#include "api/handle/cashflows_run.h"
#include "api/handle/pmt_to_pmt_callbacks.h"
#include "api/ocmo_pmt_to_pmt.h"
#include "api/support/index_vectors.h"
#include "collateral/run/run_speeds.h"
#include "deal/errors/error_frame.h"
#include "deal/errors/not_supported.h"
#include "deal/runstate/assumption_copies.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/threads/thread_access.h"
#include "deal/threads/thread_control.h"

namespace {

constexpr int32_t kStageComplete = 4; // the handle's run stage after a completed run

bool threaded(cmop deal) { return deal->thctrl && deal->thctrl->mode == CMOTH_MODE_CASHFLOW; }

void pay_every_period(OCMO *h) {
  for (int32_t p = 1; p <= h->ocmo_ncfper; ++p)
    if (ocmo_pay_1period(h, p, nullptr, nullptr, nullptr, nullptr) != 0) break;
}

} // namespace

void ocmo_pmt_to_pmt_cashflows(OCMO *h, long end_period, int32_t speed_type, int32_t n_speeds,
                               double *vspeeds,
                               ocmo_prepay_fcn_t, ocmo_index_fcn_t index_fcn,
                               int32_t cashflow_storagetype) {
  cmop deal = h->ocmo_cmop;
  const bool top = deal->parent == nullptr;
  if (deal->closing_sched_flag && top) {
    deal->clock.endper = static_cast<int32_t>(end_period);
    end_period = 0;
  }
  const int32_t storage = cashflow_storagetype < 0 ? OCMOCFS_MEMSTORE : cashflow_storagetype;
  ocmo_set_pmt_to_pmt_mode(h, end_period, nullptr, nullptr, storage, OCMO_PMT_KEEP_INDEX_OPTION);
  if (top) ocmo_setup_index_vects(h, index_fcn);
  if (threaded(deal)) {
    cm_not_supported(deal, "Worker threads of a converted run", "ocmo_pmt_to_pmt_cashflows");
    return;
  }
  cm_with_error_frame(
      deal,
      [&] {
        cmo_update_cfassum_ptrs(deal, 0);
        ocmo_set_pmt_to_pmt_mode(h, end_period, ocmo_cf_conv2pmt_prepay_fcn, nullptr, storage,
                                 OCMO_PMT_KEEP_INDEX_OPTION);
        // The run's speed unit (its low byte) and speeds, for this deal's pool block alone:
        // the block borrows them, or copies them when it keeps copies of its own.
        cm_deal_run_speeds(deal, cm_thread_get_pool_mbp(deal), speed_type, n_speeds, vspeeds);
        pay_every_period(h);
        deal->run.run_prp_type = static_cast<uint8_t>(speed_type);
        cmo_update_cfassum_ptrs(deal, 1);
      },
      [&] { cmo_update_cfassum_ptrs(deal, 1); });
  h->ocmo_pmt_to_pmt_mode = 0;
  h->ocmo_run_stage = kStageComplete;
}
