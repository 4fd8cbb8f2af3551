// The source-class deduction of a rule's PAY part, built with the payment-rule validation. Until
// it is joined here it raises "Source class deduction cm_deduce_class_from_pay_rule is not
// supported yet" and gives no class.
#pragma once

#include "deal/items/classes.h"
#include "deal/items/payrules.h"
#include "deal/record/deal.h"

// The class a rule's payments come from, deduced from its first PAY clause; NULL for none.
classp cm_deduce_class_from_pay_rule(cmop deal, const payrule *rule);
