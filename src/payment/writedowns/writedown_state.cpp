/*
 * Keeps per-run writedown figures in vectors indexed directly by block, class or group number,
 * handing out writable references to entries created on first use.
 */
#include "payment/writedowns/writedown_state.h"

#include <algorithm>

#include "deal/runstate/period_run_fields.h"

namespace {

template <typename T> T &slot(std::vector<T> &v, int32_t count, int32_t no) {
  // One extra entry leaves room for index 0: count 5 and number 7 give size 8.
  const size_t need = static_cast<size_t>(std::max(count, no)) + 1;
  // Growth may reallocate, so references obtained earlier from the same vector can dangle.
  if (v.size() < need) v.resize(need);
  // Negative numbers share entry 0.
  return v[static_cast<size_t>(std::max(no, 0))];
}

} // namespace

cm_block_writedown &cm_block_wd(cmop deal, const block *b) {
  return slot(cm_period_run(deal).writedowns.blocks, deal->items.cmo_nblocks, b->blk_no);
}

cm_class_writedown &cm_class_wd(cmop deal, const cmo_class *c) {
  return slot(cm_period_run(deal).writedowns.classes, int32_t{deal->items.cmo_nclasses}, c->class_no);
}

double &cm_class_prin_paid(cmop deal, const cmo_class *c) {
  return slot(cm_period_run(deal).writedowns.class_prin_paid, int32_t{deal->items.cmo_nclasses},
              c->class_no);
}

double &cm_group_excess_int(cmop deal, int32_t groupno) {
  return slot(cm_period_run(deal).writedowns.group_excess_int, int32_t{deal->max_groupno}, groupno);
}

void cm_clear_writedown_state(cmop deal) { cm_period_run(deal).writedowns = cmo_writedown_run{}; }
