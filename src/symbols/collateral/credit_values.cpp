// The credit value of a credit enhancement (see symbols/collateral/credit_values.h).
#include "symbols/collateral/credit_values.h"

#include "deal/errors/errdie.h"
#include "deal/items/credits.h"
#include "parser/validation/waterfall_setup.h"

// Chooses between an enhancement's balance and payout by its kind alone. The read from the deal's
// vectors goes through the same choice, so the rule stands in one place.
double &cm_credit_val(cmop, const cmo_credit *credit, double &balance, double &payout) {
  return credit->cr_kind == CMO_CRED_FINANCIAL_GUARANTY ? payout : balance;
}

double cmsymbl_credit_val(cmop deal, const cmo_credit *credit) {
  if (!credit) {
    // The slot is tested as well as the count, since the credit's number is read from it below.
    if (deal->items.n_credits < 1 || !deal->items.credits[0]) {
      cm_errdieno(deal, CMO_MSG_BAD_CREDIT_ENHANCEMENT, 1);
      return 0.0;
    }
    credit = deal->items.credits[0];
  }
  cmo_credit_fields &f = deal->items.credit;
  return cm_credit_val(deal, credit, f.cmo_vcred_balances[credit->cr_number],
                       f.cmo_vcred_payouts[credit->cr_number]);
}
