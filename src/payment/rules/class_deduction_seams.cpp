// Seam of the source-class deduction (see class_deduction_seams.h).
#include "payment/rules/class_deduction_seams.h"

#include "deal/errors/not_supported.h"

classp cm_deduce_class_from_pay_rule(cmop deal, const payrule *) {
  cm_not_supported(deal, "Source class deduction", "cm_deduce_class_from_pay_rule");
  return nullptr;
}
