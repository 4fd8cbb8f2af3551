// The child-deal reference questions of PAY SAMEAS rules, not answered yet.
#include "parser/rules/dealref_seam.h"

#include "deal/errors/not_supported.h"

void *pra_addto_dealref(cmop deal, const char *, const char *, int32_t) {
  cm_not_supported(deal, "Child-deal reference", "(PAY SAMEAS)");
  return nullptr;
}

void pra_clear_dealref_kinds(cmop deal, void *) {
  cm_not_supported(deal, "Child-deal reference", "kind flags");
}

int pra_deal_redeemed(cmop deal) {
  cm_not_supported(deal, "Redemption update date", "(PAY SAMEAS)");
  return 0;
}
