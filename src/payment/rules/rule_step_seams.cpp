// Seams of the rule-section steps not built yet (see rule_step_seams.h).
#include "payment/rules/rule_step_seams.h"

#include "deal/errors/not_supported.h"

void cm_exec_script(cmop deal, void *) {
  cm_not_supported(deal, "Payment-rule script", "cm_exec_script");
}
