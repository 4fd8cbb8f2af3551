// The assumption holder of a deal record (see deal/threads/assumption_holder.h).
#include "deal/threads/assumption_holder.h"

#include "deal/record/deal_alloc.h"
#include "deal/runstate/assumptions.h"
#include "deal/runstate/prepay_curves.h"
#include "deal/threads/slot_binding.h"
#include "deal/threads/thread_access.h"

cmoth_cfassum_holder *cm_thread_cfassum_holder(cmop deal) {
  return static_cast<cmoth_cfassum_holder *>(deal->th.cfassum_holder);
}

// The source is read before the holder is attached to the slot: with the slot's holder still
// unset, the active assumptions are those the thread would read without a slot. The copy is
// made through the record's own allocation context, on the binding thread.
cmoth_cfassum_holder *cm_thread_fill_cfassum_holder(cmop own) {
  if (!own->th.cfassum_holder) own->th.cfassum_holder = cmo_alloc_record<cmoth_cfassum_holder>(own);
  cmoth_cfassum_holder *h = cm_thread_cfassum_holder(own);
  if (h->copy) return h;
  const cmop top = cm_thread_run_top_cmop(own);
  const cfassum *source = top->run.top_cfassump ? top->run.top_cfassump : cm_active_cfassump(top);
  if (!source) return h; // a deal not run yet: the thread reads what it would without a slot
  h->copy = cm_cpymalloc_cfassump_length(own, nullptr, source, 0, 0, nullptr);
  h->plain = *h->copy;
  return h;
}

void cm_thread_empty_cfassum_holder(cmop deal) {
  if (cmoth_cfassum_holder *h = cm_thread_cfassum_holder(deal)) cm_cfassum_free(deal, &h->copy);
}

void cm_thread_free_cfassum_holder(cmop deal) {
  cmoth_cfassum_holder *h = cm_thread_cfassum_holder(deal);
  if (!h) return;
  cm_cfassum_free(deal, &h->copy);
  orvexsys_free(h->second, 0, cmo_ctx(deal));
  cmo_free_record(deal, h);
  deal->th.cfassum_holder = nullptr;
}

cmoth_cfassum_holder *cm_thread_get_cmoth_cfassump(cmop deal) {
  cmoth_envp slot = cm_thread_bound_slot(deal);
  return slot ? static_cast<cmoth_cfassum_holder *>(slot->cfassum_holder) : nullptr;
}
