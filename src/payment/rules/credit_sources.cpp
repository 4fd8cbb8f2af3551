// FROM sources of credit enhancements (see credit_sources.h).
#include "payment/rules/credit_sources.h"

#include <algorithm>

#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/lookups.h"
#include "parser/lexer/item_names.h"
#include "payment/enhancement/credit_availability.h"
#include "payment/enhancement/credit_funds.h"
#include "payment/rules/from_sources.h"
#include "payment/rules/rule_arguments.h"
#include "payment/rules/source_deduction.h"

const char CMO_MSG_FROM_CREDP_NULL[] = "CMO_FROM: internal error: credp = NULL";
const char CMO_MSG_SUBACCT_CREDIT_INDEX[] =
    "from: SUBACCOUNT( #xxx, CREDIT_ENHANCEMENT \" \" ) has problems.  Different indices (%d, "
    "%d) have been assigned to it.";

namespace {

// The availability asked by rule sources: the amount the credit has now.
constexpr int32_t kAvailableNow = 16;

// Returns a reference, so callers add to the slot or reset it in place.
double &rule_paid(credp c, int32_t slot) { return c->cr_run_more[slot]; }

// The claim bucket that follows a credit argument, NULL when none does.
const prap *bucket_arg(const prap *arg) { return arg ? arg->pra_next : nullptr; }

} // namespace

credp cm_from_credit_of_arg(cmop deal, const prap *arg) {
  const int32_t no = arg ? arg->pra_code : 0;
  // Credit numbers start at 1 and the array at 0, hence the `no - 1`. A NULL argument counts as
  // number 0 and so ends in the same error as a number out of range.
  if (no < 1 || no > deal->items.n_credits || !deal->items.credits[no - 1]) {
    cm_errdieno(deal, CMO_MSG_BAD_CREDIT_NO, no);
    return nullptr;
  }
  return deal->items.credits[no - 1];
}

double cm_from_credit_available(cmop deal, credp credit, const prap *arg) {
  if (cm_credit_ignore_for(deal, credit, CMO_CREDIT_FOR_PAYOUT)) return 0.0;
  const double v = cm_credit_available(deal, credit, kAvailableNow);
  const prap *bucket = bucket_arg(arg);
  return bucket ? cm_get_cbtp_prapval(deal, bucket, v) : v;
}

double cm_from_credit_source(cmop deal, const prap *arg) {
  // Kept before the lookup because cm_deduct_from_credit takes no argument of its own: it finds
  // the credit and its claim bucket again through this field.
  deal->items.rules.run.src.src_credit_arg = arg;
  const credp c = cm_from_credit_of_arg(deal, arg);
  return c ? cm_from_credit_available(deal, c, arg) : 0.0;
}

double cm_from_subaccount_credit_source(cmop deal, const prap *arg, double v) {
  deal->items.rules.run.src.src_credit_arg = arg;
  const credp c = arg ? get_credit_credp_choice(deal, cm_prap_name(arg)) : nullptr;
  if (!c) {
    cm_errdie(deal, 0, nullptr, CMO_MSG_FROM_CREDP_NULL, "", "");
    return 0.0;
  }
  if (cm_credit_ignore_for(deal, c, CMO_CREDIT_FOR_PAYOUT)) return 0.0;
  // The argument's code counts from 1 and cr_number from 0, so a credit with cr_number 2 needs
  // code 3.
  if (arg->pra_code != c->cr_number + 1) {
    cm_errdief(deal, 0, CMO_MSG_SUBACCT_CREDIT_INDEX, arg->pra_code, c->cr_number + 1);
    return 0.0;
  }
  return std::min(cm_credit_available(deal, c, kAvailableNow), v);
}

double cm_deduct_from_credit(cmop deal, double a, double paid, double from_amt, int32_t kind) {
  cmo_rule_run &run = deal->items.rules.run;
  const prap *arg = run.src.src_credit_arg;
  const credp c = cm_from_credit_of_arg(deal, arg);
  if (!c) return 0.0;
  const double v = cm_from_credit_available(deal, c, arg);
  const double frac = run.payout_pct_on ? run.payout_frac : 1.0;
  // The fraction scales the two limits but not `a`. With a = 50, v = 80, from_amt = 90 and a
  // fraction of 0.5, x is the least of 50, 40 and 45, which is 40.
  double x = std::min(std::min(a, v * frac), from_amt * frac);
  const prap *bucket = bucket_arg(arg);
  bool books = true;
  if (bucket && bucket->pra_code == CMO_CLAIM_NEWCLAIM) {
    // PAYOUT_PCT withheld part of what the credit could pay: it becomes a new claim.
    const double z = std::min(std::min(paid, v), from_amt);
    // With paid = 100 and the same numbers, z is the least of 100, 80 and 90, so 80 - 40 = 40 goes
    // to the bucket as the new claim.
    if (run.payout_pct_on && x < z) cm_set_cbtp_prapval(deal, bucket, z - x);
  } else if (bucket) {
    // A zero result skips the balance, payout, interest and principal bookings below; the NEWCLAIM
    // branch leaves them on.
    books = cm_set_cbtp_prapval(deal, bucket, x) != 0;
  }
  limit_to_subacct(deal, x, -1, "CREDIT_ENHANCEMENT");
  // Added outside the `books` test, so the rule's total also counts a payment whose other bookings
  // are skipped.
  rule_paid(c, CMO_CRM_RULE_PAID) += x;
  if (books) {
    // A payment lowers a reserve fund's balance and raises a letter of credit's. Credits of other
    // kinds keep their balance here and book only the payout to date.
    if (c->cr_kind == CMO_CRED_RESERVE_FUND) cm_credit_balance(deal, c) -= x;
    if (c->cr_kind == CMO_CRED_LETTER_OF_CREDIT) cm_credit_balance(deal, c) += x;
    cm_credit_payout_to_date(deal, c) += x;
    // A payment against the deferred interest claim enters neither part, so the interest and
    // principal slots can add up to less than the rule's total.
    const bool interest_bucket = bucket && bucket->pra_code == CMO_CLAIM_DEFERCLAIM_INT;
    if (!interest_bucket && kind == CMO_DEDUCT_INTEREST) rule_paid(c, CMO_CRM_INT_PAID) += x;
    if (!interest_bucket && (kind == CMO_DEDUCT_PRINCIPAL || kind == CMO_DEDUCT_PRINCSHORT))
      rule_paid(c, CMO_CRM_PRIN_PAID) += x;
  }
  cm_update_cred_blkp(deal, c);
  return x;
}

void cm_reset_credit_rule_paid(cmop deal) {
  cm_any_credit(deal, [](credp c) {
    for (const int32_t slot : {CMO_CRM_RULE_PAID, CMO_CRM_INT_PAID, CMO_CRM_PRIN_PAID})
      rule_paid(c, slot) = 0.0;
    // False tells the walk to go on; true would end it at this credit with the rest not reset.
    return false;
  });
}
