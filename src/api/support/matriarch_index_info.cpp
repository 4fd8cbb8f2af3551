// The top deal's view of a child deal's new indexes (see api/support/matriarch_index_info.h).
#include "api/support/matriarch_index_info.h"

#include "api/support/handle_index_info.h"
#include "clock/index_inheritance.h"
#include "deal/items/tranche_index_deps.h"
#include "deal/record/deal_vectors.h"
#include "deal/record/index_registry.h"
#include "deal/runstate/index_subnames.h"
#include "deal/threads/thread_access.h"

namespace {

// The child's state is at or past the update of its next pay date after a redemption.
bool past_redemption(cmop deal) {
  const cmo_clock &c = deal->clock;
  return c.redeem_cdu_date != 0 && c.cur_cdu_date >= c.redeem_cdu_date;
}

void take_over(cmop top, cmop deal, int32_t i) {
  const cmo_vindex_info *own = cm_get_cmip(deal, i);
  cmo_vindex_info *rec = cm_get_cmip(top, i);
  if (!cm_index_referenced(own) || !rec || cm_index_referenced(rec)) return;
  inherit_daughters_indexes(top, i, rec, deal, own,
                            static_cast<uint8_t>(own->use.cmi_referenced_by_flag | CMI_USE_CHILD));
  for (trp t = top->items.cmo_trp_list; t; t = t->t_next) cmo_push_index_dependency(top, t, i, "IAC");
  rec->cmi_inherited = 1;
}

} // namespace

void cm_refresh_matriarch_new_ocmo_vindex_info(cmop deal, int32_t old_highest) {
  cm_refresh_ocmo_vindex_info(deal);
  if (!deal->parent) return;
  cmop top = cm_thread_get_thread_top_cmop(deal);
  if (!top) return;
  if (old_highest != deal->cmo_nindex_info) cm_fill_deal_extended_index_info(top);
  if (past_redemption(deal)) return;
  for (int32_t i = 0; i <= deal->cmo_nindex_info; ++i) take_over(top, deal, i);
  cm_refresh_ocmo_vindex_info(top);
}
