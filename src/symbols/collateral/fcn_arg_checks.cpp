// Collateral-context and lag checks of the deal functions.
#include "symbols/collateral/fcn_arg_checks.h"

#include "deal/errors/graded_errors.h"
#include "deal/items/symvar_table.h"
#include "symbols/functions/deal_callbacks.h"

// Checks where collateral symbols are used and packs month lags into single codes. The context
// check gives 1 only while original notionals are computed without collateral; otherwise it
// reports misuse by grade and gives 0 if the report returns.
const char CMO_MSG_COLLAT_NOT_PARSED[] =
    "Symbol/func can only be used in expr evaluated at run-time %s. Collateral section in CDI "
    "not yet parsed.";
const char CMO_MSG_IN_COLLAT_SUM[] = "Symbol/Function \"%s\" is used within COLLAT SUM variable %s";

namespace {

constexpr int32_t kLoanFcnNo = 1;
constexpr int32_t kLeadBase = 500;

const char *fcn_name(cmop deal, int32_t fcnno) {
  const cmo_deal_names &n = cm_deal_names(deal);
  return fcnno >= 0 && fcnno < n.n_fcn_names ? n.fcn_names[fcnno] : "";
}

// Code 0 counts as function 0, not as a symbol; a number outside the name table gives an empty
// name.
const char *code_name(cmop deal, int32_t code) {
  if (code <= 0) return fcn_name(deal, -code);
  const cmo_deal_names &n = cm_deal_names(deal);
  return code < n.n_sym_names ? n.sym_names[code] : "";
}

// A creator deal passes without having pools.
bool has_collateral(cmop deal) { return deal->run.pools || deal->creator; }

} // namespace

int32_t cmsymbl_collat_check(cmop deal, int32_t code, int32_t check_sum) {
  if (!has_collateral(deal)) {
    if (deal->syms.orig_notional) return 1;
    cm_graded_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_COLLAT_NOT_PARSED, code_name(deal, code));
  }
  if (deal->syms.collat_accum_var != 0 && check_sum)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_IN_COLLAT_SUM, code_name(deal, code),
                      cm_show_varname(deal, deal->syms.collat_accum_var));
  return 0;
}

// Lag 3 gives 9004 and lag -2 gives 9001 + 501 = 9502. A lag of 500 would give 9501, the code of
// -1, so lags must stay below 500.
int32_t cm_encode_lagmon(cmop, int32_t lag) {
  return lag >= 0 ? CMO_LAGMON_BASE + lag : CMO_LAGMON_BASE + (kLeadBase - 1 - lag);
}

// Offsets from 500 up are negative lags: 9502 has offset 501, and 499 - 501 = -2.
int32_t cm_decode_lagmon(cmop, int32_t code) {
  const int32_t d = code - CMO_LAGMON_BASE;
  return d < kLeadBase ? d : kLeadBase - 1 - d;
}

int32_t cm_in_loan_function(cmop deal) {
  // No exception leaves the exported function; a null deal gives 0 too.
  try {
    return deal && deal->items.cur_fcn_no == kLoanFcnNo ? 1 : 0;
  } catch (...) {
    return 0;
  }
}
