// No-writedown marks across exchanges (see parser/derivation/exchange_no_writedown.h).
#include "parser/derivation/exchange_no_writedown.h"

#include <cstdint>
#include <vector>

#include "deal/items/blocks.h"
#include "deal/items/exchanges.h"
#include "deal/items/lookups.h"

namespace {

// The mark a tranche takes from its blocks or an exchange; NO_WRITEDOWN written on the tranche
// is 2 and stays.
constexpr int8_t kMarkDerived = 1;
// The writedown option bit that keeps a tranche out of the propagation.
constexpr uint8_t kKeptOut = 1;

struct original_side {
  bool all_exempt = true;
  uint8_t option_bits = 0;
};

// What the originals of an exchange give; false only when the report of a bad number came back,
// and such an exchange carries nothing.
bool read_originals(cmop deal, const std::vector<int32_t> &trnos, original_side &out) {
  for (const int32_t no : trnos) {
    const tranche *t = cmo_trancheno_p(deal, no);
    if (!t) return false;
    out.all_exempt = out.all_exempt && t->t_no_writedown != 0;
    out.option_bits |= t->t_cs_block_flags;
  }
  return true;
}

// The tranche and all its blocks take the mark.
void exempt(cmop deal, trp t) {
  cmo_block_fields &f = deal->blocks;
  if (!t->t_no_writedown) {
    t->t_no_writedown = kMarkDerived;
    f.cmo_t_no_wd_changed = 1;
  }
  for (trblk *l = t->t_blocks; l; l = l->next) {
    block *b = l->blk ? l->blk : cmo_blockno_p(deal, l->blk_no);
    if (!b || b->blk_no_writedown) continue;
    b->blk_no_writedown = 1;
    f.cmo_blk_no_wd_changed = 1;
  }
}

void propagate(cmop deal, const cmo_exchange &x) {
  original_side from;
  if (!read_originals(deal, x.xd_vright, from)) return;
  for (const int32_t no : x.xd_vleft) {
    trp t = cmo_trancheno_p(deal, no);
    if (!t) return;
    if (from.all_exempt && !(t->t_cs_block_flags & kKeptOut)) exempt(deal, t);
    t->t_cs_block_flags |= from.option_bits;
  }
}

} // namespace

void propagate_no_writedown_flags(cmop deal) {
  if (cmo_exchange *const *v = deal->pseudo.cmo_vexchanges)
    for (; *v; ++v) propagate(deal, **v);
}
