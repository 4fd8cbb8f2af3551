// Freeing a deal.
#include "api/handle/free_handle.h"

#include <cstdlib>

#include "api/addlinfo/addl_info.h"
#include "api/foundation/entry_shell.h"
#include "api/handle/call_start.h"
#include "api/handle/handle_rating_agencies.h"
#include "api/handle/optredeem_summary.h"
#include "api/handle/tranche_info.h"
#include "api/support/block_info.h"
#include "api/support/handle_index_info.h"
#include "api/tax/tax_statistics.h"
#include "api/ocmo_deal.h"
#include "api/ocmo_parser.h"
#include "api/portfolio/dummy_handle.h"
#include "api/recorder/call_recorder.h"
#include "collateral/prepaymodels/model_teardown.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/teardown.h"

namespace {

constexpr int32_t kFreedMagic = -13579;
constexpr const char *kRumpFreeMsg =
    "OCMO_FREE: attempt to free \"rump\" ocmo;  you only may free topmost deal.";

using outsourced_free_fcn = void (*)(OCMO **handlep);

void release_index_forecast(cmop deal, OCMO *h) {
  if (!h->ocmo_index_fcastp) return;
  cmo_release(deal, h->ocmo_index_fcastp->inf_vindex_rates);
  cmo_release(deal, h->ocmo_index_fcastp->inf_vindex_dates);
  cmo_free_record(deal, h->ocmo_index_fcastp);
}

// The checks of the entry shell that come before the teardown; false when the handle is not to
// be freed here (an outsourced handle went to its provider, or the free was refused).
bool prepare_free(OCMO **handlep) {
  OCMO *h = *handlep;
  ocmo_entry_deal(h, "OCMO_FREE");
  // The provider frees the handle whole and may release the deal's error record with it, so
  // the call goes out before the shell marks anything on that record.
  const OUTSRC_FCNS *table = h->ocmo_outsrc ? h->ocmo_outsrc_fcns : nullptr;
  if (table && table->outsrc_fcns[OUTSRC_FREE]) {
    reinterpret_cast<outsourced_free_fcn>(table->outsrc_fcns[OUTSRC_FREE])(handlep);
    return false;
  }
  bool go_on = false;
  const ocmo_entry_spec spec{"OCMO_FREE", "ocmo_free", ocmo_outsrc_rule::slot, OUTSRC_FREE};
  const int value = ocmo_entry(
      h, spec,
      [&] {
        if (h->ocmo_parent_ocmop) {
          cm_errdie(h->ocmo_cmop, 0, nullptr, kRumpFreeMsg, "", "");
          return;
        }
        ocmo_invoke_call_start(nullptr, h, OCMOCALLSTART_FREE);
        const bool recorded = isr_recording_active(h);
        if (recorded) isr_record_call(h, ISR_CALL_FREE, static_cast<void *>(handlep));
        ocmo_parser_close(h, -999);
        if (recorded) isr_record_end_call(h, ISR_CALL_FREE);
        if (!h->ocmo_cmop->isr_filename.empty()) {
          isr_finish_recording(h, nullptr);
          // Nothing may reopen (and so empty) the finished file while the deal is torn down.
          h->ocmo_cmop->isr_filename.clear();
        }
        go_on = true;
      },
      [](ocmo_callback_fcn) {});
  return value == 0 && go_on;
}

} // namespace

void ocmo_release_handle_parts(OCMO *h) {
  cmop deal = h->ocmo_cmop;
  cmo_release(deal, h->ocmo_dealname);
  cmo_release(deal, h->ocmo_companion_text);
  ocmo_release_tranche_info(h, deal);
  release_index_forecast(deal, h);
  cm_free_ocmo_vindex_info(h);
  cmo_free_rating_agencies(h);
  cmo_free_optredeem_arrays(h);
  cm_free_addl_info_record(h);
  cm_free_tax_vectors(h);
  ocmo_free_tranche_block_list(h);
}

void ocmo_free_tranche_block_list(OCMO *h) {
  blockinfo *blocks = static_cast<blockinfo *>(h->ocmo_blockinfo_list);
  cmo_free_tranche_block_list(h->ocmo_cmop, &blocks);
  h->ocmo_blockinfo_list = nullptr;
}

void ocmo_deal_free_ocmop(OCMO *h) {
  isr_drop_recording(h); // a handle released without ocmo_free
  ocmo_release_handle_parts(h);
  ppmdl_free(h);
  cmo_ifini(&h->ocmo_cmop);
  h->ocmo_magic = kFreedMagic;
  std::free(h);
}

extern "C" OCMO_API void ocmo_free(OCMO **handlep) {
  ocmo_c_boundary_or([&] {
    if (!handlep || !*handlep) return;
    if ((*handlep)->ocmo_magic == OCMO_PORTF_DUMMY_MAGIC) {
      portf_free_dummy_ocmop(*handlep);
      *handlep = nullptr;
      return;
    }
    if (!prepare_free(handlep)) return;
    ocmo_deal_free_ocmop(*handlep);
    *handlep = nullptr;
  }, [] {});
}
