// The deal-record queries of the deal-state writers.
#include "parser/define/define_queries.h"

#include "deal/items/blocks.h"
#include "deal/items/classes.h"
#include "deal/items/credit_support.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "parser/lexer/item_names.h"

namespace {

// -1 is the unset mark because 0 and 1 are both real answers of cm_get_reremic_info_from.
constexpr int32_t kSettingNotGiven = -1;
constexpr uint8_t kPaybackAsInterest = 4; // SHORTFALL_PAYBACK ... AS_INTEREST

} // namespace

int32_t cm_get_reremic_info_from(const cmo *deal) {
  const OCMOMISC_ALTERCOLLAT *altc = deal->cmo_altercollatp;
  // A setting of -1 is passed over like a missing record, and the deal kind then decides.
  if (altc && altc->altc_reremic_info_from != kSettingNotGiven) return altc->altc_reremic_info_from;
  return deal->coll.deal_kind == 0 || deal->coll.deal_kind == 1 ? 0 : 1;
}

pool *cm_get_tranche_wavg_pip(cmop deal, const char *tranche_name, trp *tranche_out) {
  const trp t = get_tranche_trp_choice(deal, tranche_name);
  if (tranche_out) *tranche_out = t;
  if (!t) return nullptr;
  const blkp first = t->t_blocks ? cm_trblk_block(deal, t->t_blocks) : nullptr;
  const group *g = first ? cm_group_at(deal, first->blk_groupno) : nullptr;
  // A tranche without blocks, a first block without a group record and a group without its own
  // pool all end at the deal's pool.
  return g && g->gp_wavg_pip ? g->gp_wavg_pip : deal->clus.cmo_wavg_pip;
}

int32_t cm_t_princshort_payback_as_int(cmop deal, trp tranche) {
  if (!deal->items.cmo_shortfall_as_interest || !tranche) return 0;
  // One matching block is enough; blocks without a class are passed over.
  for (const trblk *link = tranche->t_blocks; link; link = link->next) {
    const blkp b = cm_trblk_block(deal, link);
    if (b && b->blk_classp &&
        b->blk_classp->class_shortfalls_payback[CMO_SHORTFALL_PRINCIPAL_LOSS] == kPaybackAsInterest)
      return 1;
  }
  return 0;
}
