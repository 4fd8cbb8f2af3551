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

// The copy is made through the record's own allocation context, on the binding thread.
cmoth_cfassum_holder *cm_thread_fill_cfassum_holder(cmop own) {
  if (!own->th.cfassum_holder) own->th.cfassum_holder = cmo_alloc_record<cmoth_cfassum_holder>(own);
  cmoth_cfassum_holder *h = cm_thread_cfassum_holder(own);
  if (h->copy) return h;
  const cmop top = cm_thread_run_top_cmop(own);
  const cfassum *source = top->run.top_cfassump ? top->run.top_cfassump : cm_unbound_cfassump(top);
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

// The holder's plain copy records the vector counts the deep copy was made for, so that the
// refresh reuses a vector where it has room and makes a larger one where it has not.
cfassum *cm_threads_update_cmoth_cfassum_activep(cmop deal, int32_t) {
  cmoth_cfassum_holder *h = cm_thread_get_cmoth_cfassump(deal);
  if (!h) return nullptr;
  const cmop own = cm_thread_get_thread_top_cmop(deal);
  const cfassum *active = cm_unbound_cfassump(deal);
  if (!active) return h->copy;
  if (!h->copy) {
    h->copy = cm_cpymalloc_cfassump_length(own, nullptr, active, 0, 0, nullptr);
    h->plain = *h->copy;
    return h->copy;
  }
  return cm_cpymalloc_cfassump_length(own, h->copy, active, 0, 0, &h->plain);
}
