// Tranche marks derived from their blocks (see parser/validation/tranche_writedown_marks.h).
#include "parser/validation/tranche_writedown_marks.h"

#include "deal/items/lookups.h"

namespace {

// Answers tranche questions by walking the tranche's block list and stopping at the first block
// that passes the test. The refresh uses up the pending block flag, so calling it again does
// nothing until that flag is raised anew.
constexpr int8_t kMarkFromBlocks = 1; // NO_WRITEDOWN written on the tranche is 2

template <typename Fn> bool any_block(cmop deal, const tranche *t, Fn fn) {
  for (const trblk *l = t ? t->t_blocks : nullptr; l; l = l->next)
    if (const blkp b = l->blk ? l->blk : cmo_blockno_p(deal, l->blk_no))
      if (fn(b)) return true;
  return false;
}

} // namespace

void cm_refresh_t_no_writedown(cmop deal) {
  auto &blocks = deal->blocks;
  if (!deal->hdr.credit_deal || !blocks.cmo_blk_no_wd_changed) return;
  blocks.cmo_t_no_wd_changed = blocks.cmo_blk_no_wd_changed = 0;
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) {
    const bool marked =
        any_block(deal, t, [](const block *b) { return !b->blk_notional && b->blk_no_writedown; });
    if (!marked) continue;
    // Only an empty mark is filled, so a 2 stays 2; no mark is cleared here.
    if (!t->t_no_writedown) t->t_no_writedown = kMarkFromBlocks;
    blocks.cmo_t_no_wd_changed = 1;
  }
}

int cm_tranche_may_resurrect_by_rpl(cmop deal, const tranche *t) {
  return any_block(deal, t, [](const block *b) { return b->blk_may_resurrect != 0; }) ? 1 : 0;
}
