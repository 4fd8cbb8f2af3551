// Seams of the rule-section steps not built yet (see rule_step_seams.h).
#include "payment/rules/rule_step_seams.h"

#include "deal/errors/not_supported.h"

void fini_payrules(cmop deal) {
  cm_not_supported(deal, "End of the default rule section", "fini_payrules");
}

void cm_setup_class_inttopays(cmop deal) {
  if (deal->items.cmo_nclasses == 0) return;
  cm_not_supported(deal, "Class interest to pay", "cm_setup_class_inttopays");
}

void cm_calc_support_info(cmop deal) {
  if (deal->items.n_credits == 0) return;
  cm_not_supported(deal, "Credit support figures", "cm_calc_support_info");
}

void cm_exec_script(cmop deal, void *) {
  cm_not_supported(deal, "Payment-rule script", "cm_exec_script");
}
