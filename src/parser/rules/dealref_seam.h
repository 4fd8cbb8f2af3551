// The child-deal reference that a PAY SAMEAS rule records, and the question whether the deal
// has been redeemed as of its current update. Both belong to the child-deal machinery and the
// optional-redemption records, which do not answer them yet: they raise "not supported yet".
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Finds or adds the deal reference of the child deal with the tranche name and the reference
// kind; NULL after an error that came back.
void *pra_addto_dealref(cmop deal, const char *deal_name, const char *tranche_name,
                        int32_t kind);
// Clears the reference's kind flags.
void pra_clear_dealref_kinds(cmop deal, void *dealref);
// 1 when an update file's optional redemption gives a redemption update date that the deal's
// current update date has reached.
int pra_deal_redeemed(cmop deal);
