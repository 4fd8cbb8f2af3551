// The readers of payment-rule arguments.
#include "parser/rules/rule_arg_parsers.h"

#include "deal/errors/not_supported.h"

int pars_rule_arg(cmop deal, payrule *, prp *, prap *, int32_t, int32_t) {
  return cm_not_supported(deal, "Payment-rule argument", "reader");
}

int cm_pars_one_rule_arg(cmop deal, prap **, prap **, int32_t) {
  return cm_not_supported(deal, "Payment-rule argument", "reader");
}

int cm_pars_explicit_rule_args(cmop, payrule *, prp *, int32_t) { return 0; }
