// The period services' tables (see period_services.h).
#include "payment/period/period_services.h"

#include "deal/runstate/period_run_fields.h"
#include "payment/interest/block_flags.h"
#include "payment/interest/interest_paid.h"
#include "payment/period/bond_value.h"
#include "payment/posting/pay_tranches.h"
#include "payment/rules/rule_interpreter.h"

const cm_period_services &cm_engine_period_services() {
  static const cm_period_services services{&cm_init_block_flags, &pay_blocks_int, &pay_tranches,
                                           &cmo_get_pda, &pay_block_princ};
  return services;
}

const cm_period_services &cm_deal_period_services(cmop deal) {
  const cm_period_services *own = cm_period_run(deal).services;
  return own ? *own : cm_engine_period_services();
}
