// The period services' tables (see period_services.h).
#include "payment/period/period_services.h"

#include "deal/record/deal.h"
#include "deal/runstate/period_run_fields.h"
#include "deal/runstate/posting_fields.h"
#include "payment/interest/block_flags.h"
#include "payment/interest/interest_paid.h"
#include "payment/period/bond_value.h"
#include "payment/posting/pay_tranches.h"
#include "payment/rules/rule_interpreter.h"

namespace {

// The posting sums the blocks of the tranches that count in the deal into the deal balance;
// the period's later steps (the crossover, the NEGAM and balance checks, the shortfall
// allocation) read it as the deal's bond balance. A paid-down query posts nothing and leaves
// the balance as it was.
// After a posting the deal balance is the posting's block sum: the principal-share balances of
// the non-notional blocks of ordinary and exchange tranches that count toward the deal balance
// (with two or more top classes, the first top class's members). It is not the run-start total,
// which sums every declared tranche inside the deal.
int32_t post_and_keep_deal_bal(cmop deal) {
  const cmo_posting_fields &posting = cm_period_run(deal).posting;
  const bool query = posting.paiddown_query != 0;
  const int32_t result = pay_tranches(deal);
  if (!query) deal->items.rules.run.pay.cmo_deal_bal = posting.deal_blk_bal;
  return result;
}

} // namespace

const cm_period_services &cm_engine_period_services() {
  static const cm_period_services services{&cm_init_block_flags, &pay_blocks_int,
                                           &post_and_keep_deal_bal, &cmo_get_pda,
                                           &pay_block_princ};
  return services;
}

const cm_period_services &cm_deal_period_services(cmop deal) {
  const cm_period_services *own = cm_period_run(deal).services;
  return own ? *own : cm_engine_period_services();
}
