/*
 * Holds the name and code tables of the tax methods, the rules that pick default tax values, and
 * the checks a tax trust must pass. Both check functions hand their own table of conditions and
 * messages to one runner, which raises the first failure and returns false.
 */
#include "parser/tax/tax_records.h"

#include "deal/errors/errdie.h"

// Parallel to CM_TAXCF_TYPE_CODES: the same index gives the name here and its code there, so
// change both together. Only this table ends in a null.
const char *const CM_TAXCF_TYPE_NAMES[] = {"OID_ALL", "OID_PART", "OID_NONE", "PREMIUM",
                                           "EXCLUDE_FROM_REMIC", nullptr};
const int32_t CM_TAXCF_TYPE_CODES[] = {
    CM_TAXCF_OID_ALL,            // "OID_ALL"
    CM_TAXCF_OID_PART,           // "OID_PART"
    CM_TAXCF_OID_NONE,           // "OID_NONE"
    CM_TAXCF_PREMIUM,            // "PREMIUM"
    CM_TAXCF_EXCLUDE_FROM_REMIC, // "EXCLUDE_FROM_REMIC"
};

namespace {

constexpr double kNoTrancheYield = 9999999.0;

// One check of a trust: raises the message when the condition fails.
struct trust_check {
  bool (*fails)(const tax_trust &);
  const char *message;
};

bool not_remic(const tax_trust &t) { return t.tt_kind != CM_TAX_TRUST_REMIC; }
bool not_one_collat(const tax_trust &t) { return t.tt_ncollats != 1; }
bool no_regular(const tax_trust &t) { return t.tt_nregulars < 1; }
bool no_residual(const tax_trust &t) { return t.tt_residual < 0; }

constexpr trust_check kParsedChecks[] = {
    {not_one_collat, "REMIC TRUST must have ONE collat tranche"},
    {no_regular, "REMIC TRUST must have at least ONE regular tranche"},
    {no_residual, "REMIC TRUST must have ONE residual tranche"},
};

constexpr trust_check kValidationChecks[] = {
    {not_remic, "can only handle REMIC trust"},
    {not_one_collat, "REMIC trust must have ONE collat tranche"},
    {no_regular, "REMIC trust must have at least one bond tranche"},
    {no_residual, "REMIC trust must have residual tranche"},
};

// Table order decides the message: a trust with 0 collateral and 0 regular tranches reports only
// the collateral one.
template <size_t N> bool run_checks(cmop deal, const tax_trust &t, const trust_check (&checks)[N]) {
  for (const trust_check &c : checks) {
    if (!c.fails(t)) continue;
    cm_errdie(deal, 0, nullptr, c.message, "", "");
    return false;
  }
  return true;
}

} // namespace

// A price or yield that is not positive leaves the record's initial value in place. The marker
// 9999999.0 is itself positive, so it needs its own test.
tax_tranche cm_default_tax_tranche(int32_t trno, double tr_issue_price, double tr_issue_yield) {
  tax_tranche t;
  t.tx_trno = trno;
  if (tr_issue_price > 0.0) t.tx_issue_price100 = tr_issue_price;
  if (tr_issue_yield != kNoTrancheYield && tr_issue_yield > 0.0) t.tx_issue_yield = tr_issue_yield;
  return t;
}

// OID_PART needs all three conditions; a tranche that accrues gets OID_ALL even when it has
// principal.
int32_t cm_default_tax_method(bool accrues, bool fully_notional, bool has_principal) {
  return !accrues && !fully_notional && has_principal ? CM_TAXCF_OID_PART : CM_TAXCF_OID_ALL;
}

bool cm_check_parsed_tax_trust(cmop deal, const tax_trust &t) {
  return run_checks(deal, t, kParsedChecks);
}

bool cm_check_tax_trust(cmop deal, const tax_trust &t) {
  return run_checks(deal, t, kValidationChecks);
}
