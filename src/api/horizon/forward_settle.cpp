// The public forward move of the settlement: later runs and statistics of the handle work as of
// the new date, and the handle's tranche information is refreshed for it.
#include "api/foundation/entry_shell.h"
#include "api/handle/tranche_info.h"
#include "api/horizon/forward_settle.h"
#include "api/ocmo_horizon.h"
#include "api/recorder/call_recorder.h"
#include "api/ocmo_stats.h"
#include "deal/errors/not_supported.h"
#include "deal/items/blocks.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/schedule_met.h"

namespace {

using forward_provider_fcn = void (*)(OCMO *, int32_t, int32_t, int32_t, int32_t *);

// The deal-level tranche information and each tranche's entries as of the new settlement; the
// arrays stay (they also hold what the latest run left, which the statistics read), and the
// texts an entry holds are released before they are made again.
void refresh_tranche_info(OCMO *h, cmop deal) {
  cmo_intranches(h);
  for (const tranche *t = deal->items.cmo_trp_list; t; t = t->t_next) {
    if (t->t_trno < 0 || t->t_trno > h->ocmo_max_trancheno) continue;
    for (char **texts : {h->ocmo_tranche_names, h->ocmo_tranche_types, h->ocmo_tranche_agents})
      if (texts) cmo_release(deal, texts[t->t_trno]);
    cmo_itninfo(deal, t, h);
  }
}

int32_t forward_work(OCMO *h, int32_t trancheno, int32_t fwd_date) {
  if (isr_recording_active(h)) {
    cm_not_supported(h->ocmo_cmop, "Call recording of ocmo_forward_settle_date", "isr_fmt_fcn_call");
    return 0;
  }
  if (trancheno == OCMO_TRANCHE_STATSPARAM) {
    cm_not_supported(h->ocmo_cmop, "Forward dates of", "the statistics parameter records");
    return 0;
  }
  return ocmo_move_settlement(h, fwd_date);
}

} // namespace

int32_t ocmo_move_settlement(OCMO *h, int32_t date) {
  cmop deal = h->ocmo_cmop;
  const int32_t before = deal->clock.cdu_months_after_base;
  const int32_t after = cmo_forward_settle_date(deal, date);
  refresh_tranche_info(h, deal);
  return before - after;
}

extern "C" OCMO_API int32_t ocmo_forward_settle_date(OCMO *ocmop, int32_t trancheno,
                                                     int32_t fwd_date, int32_t fwd_option) {
  // fwd_option is for an outsourcing provider; the library's own move does not use it.
  int32_t result = 0;
  const ocmo_entry_spec spec{"OCMO_FORWARD_SETTLE_DATE", "ocmo_forward_settle_date",
                             ocmo_outsrc_rule::slot, OUTSRC_FORWARD_SETTLE_DATE,
                             "OCMO_FORWARD_SETTLE_DATE"};
  const int rc = ocmo_entry(
      ocmop, spec, [&] { result = forward_work(ocmop, trancheno, fwd_date); },
      [&](ocmo_callback_fcn f) {
        reinterpret_cast<forward_provider_fcn>(f)(ocmop, trancheno, fwd_date, fwd_option, &result);
      });
  return rc == 0 ? result : 0;
}
