// The hedge-leg questions of hedge payment rules.
#include "parser/rules/hedge_leg_marks.h"

#include "deal/errors/not_supported.h"

int32_t pra_mark_rule_leg(cmop deal, hleg *, int32_t) {
  cm_not_supported(deal, "Hedge leg", "direction (DEAL_PAYS, DEAL_RECEIVES)");
  return -1;
}
