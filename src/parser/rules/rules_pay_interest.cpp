// The deal's payment rules pay the bonds' interest (see rules_pay_interest.h).
#include "parser/rules/rules_pay_interest.h"

void cm_set_rules_pay_interest(cmop deal) {
  deal->intstep.cmo_rules_pay_interest = 1;
  deal->intstep.pay_optimal_int = 1;
}
