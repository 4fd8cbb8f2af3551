#include "parser/validation/rule_validation.h"

#include "deal/errors/not_supported.h"
#include "deal/items/blocks.h"

void cm_validate_rules(cmop deal, int32_t) {
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next) b->blk_princ_paid_by_rules = 0;
  deal->cmo_no_payrules = deal->items.rules.main ? 0 : 1;
  if (deal->cmo_no_payrules) return;
  cm_not_supported(deal, "Payment-rule validation step", "expand_pra_trname");
}
