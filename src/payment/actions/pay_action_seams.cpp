// Seams of the pay actions of later work (see pay_action_seams.h).
#include "payment/actions/pay_action_seams.h"

#include <string>

#include "deal/errors/not_supported.h"
#include "parser/rules/rule_records.h"

namespace {

// The function each pay type runs, by its code in pay_list (empty for those built here).
const char *const kActionNames[] = {
    "",                 // 0 CONSTANT_RATIO
    "",                 // 1 ACCRUE
    "",                 // 2 SEQUENTIAL
    "",                 // 3 RETURN_ACCRUAL
    "",                 // 4 PRO_RATA
    "",                 // 5 ORIGINAL_RATIO
    "",                 // 6 REDUCE
    "",                 // 7 COUPON
    "",                 // 8 CREDIT_ENHANCEMENT
    "",                 // 9 CONCURRENT
    "",                 // 10 RATIO
    "",                 // 11 AS_INTEREST
    "",                 // 12 DECREMENT
    "",                 // 13 INCREMENT
    "servfee_pay",      // 14 SERVFEE
    "",                 // 15 NONSUP_INTSHORT
    "",                 // 16 SAMEAS
    "",                 // 17 CASH_ACCOUNT
    "",                 // 18 RECOLLAT
    "",                 // 19 NOWHERE
    "",                 // 20 BUY_COLLAT
    "",                 // 21 EXPENSE
    "",                 // 22 HEDGE
    "",                 // 23 SELL_COLLAT
    "",                 // 24 xDRF_ADDLX
};

} // namespace

void cm_pay_action_not_built(cmop deal, const prp *, int32_t paytype, int32_t with_class) {
  constexpr int32_t n = static_cast<int32_t>(sizeof kActionNames / sizeof kActionNames[0]);
  const std::string what = std::string(with_class ? "CLASS " : "") + pay_list[paytype] + " pay action";
  const char *name = paytype >= 0 && paytype < n ? kActionNames[paytype] : "";
  cm_not_supported(deal, what.c_str(), name);
}
