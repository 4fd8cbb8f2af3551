// The expansion of a tranche-named payment-rule argument into its blocks.
#include "parser/validation/pra_tranche_expansion.h"

#include "deal/errors/graded_errors.h"
#include "deal/items/lookups.h"
#include "deal/record/deal_alloc.h"

namespace {

constexpr const char *kBadComponent = "Bad block component index number %s";

// The block number of a tranche's block link.
int32_t link_blockno(const trblk *link) { return link->blk ? link->blk->blk_no : link->blk_no; }

// Makes the record name the block of the link.
void set_block(cmop deal, prap *pra, const trblk *link) {
  pra->pra_code = link_blockno(link);
  pra->pra_objp = link->blk ? link->blk : cmo_blockno_p(deal, pra->pra_code);
}

// A further record of the expansion: the tranche's name and number, the block's number.
prap *further_record(cmop deal, prap *after, trp tranche, const trblk *link) {
  prap *pra = cm_alloc_prap(deal);
  if (!pra) return nullptr;
  pra->pra_next = after->pra_next;
  after->pra_next = pra;
  pra->pra_lineno = after->pra_lineno;
  pra->pra_trname = tranche->t_name;
  pra->pra_trname.longname = nullptr; // the tranche keeps its own long copy
  if (tranche->t_name.text[0] == '@')
    pra->pra_longname = cmo_copy_text(deal, cm_longname(&tranche->t_name));
  pra->pra_trno = tranche->t_trno;
  set_block(deal, pra, link);
  return pra;
}

} // namespace

int32_t expand_pra_trname_go(cmop deal, prap **current, trp tranche, const char *component_text,
                             int32_t component, int32_t, int32_t) {
  prap *pra = *current;
  if (component > 0) {
    const trblk *link = tranche->t_blocks;
    for (int32_t i = 1; link && i < component; ++i) link = link->next;
    if (!link || component > tranche->t_nblocks) {
      cm_errdief(deal, 0, kBadComponent, component_text ? component_text : "");
      return 0;
    }
    set_block(deal, pra, link);
    pra->pra_component = component;
    return 1;
  }
  const trblk *link = tranche->t_blocks;
  if (!link) return 0;
  set_block(deal, pra, link);
  int32_t records = 1;
  for (link = link->next; link; link = link->next) {
    prap *next = further_record(deal, pra, tranche, link);
    if (!next) break;
    pra = next;
    ++records;
  }
  *current = pra;
  return records;
}
