// The OPTREDEEM deal function (see optredeem_symbols.h).
#include "symbols/functions/optredeem_symbols.h"

#include <atomic>

#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/lookups.h"
#include "deal/items/optredeem.h"

const char CMO_MSG_OPTR_NOT_DECLARED[] = "OPTREDEEM(\"%s\",...) evaluated before fully declared";

namespace {

constexpr int32_t kIgnoreAdditional = 1;
constexpr double kNoDate = 99999999.0;

// Written once while the library starts, read by every evaluation.
std::atomic<cm_optredeem_test_fcn> g_test{nullptr};

// A full exercise ends this state: once exec_date is 1 or more the answer is false, even though
// first_exec_date keeps its value.
bool partly_exercised(const cmo_optredeem &o) { return o.exec_date < 1 && o.first_exec_date > 0; }

double redeemable(cmop deal, cmo_optredeem *o, int32_t flag) {
  // A partly exercised redemption answers 1 before the installed test is looked up, so this case
  // works with no test installed and ignores the flag.
  if (partly_exercised(*o)) return 1.0;
  const cm_optredeem_test_fcn test = g_test.load();
  if (!test) {
    cm_not_supported(deal, "Optional-redemption conditions", "cm_optredeem_can_redeem");
    return 0.0;
  }
  // Starts at 0 so that the flagged answer is defined even if the test leaves the combined state
  // unwritten.
  int32_t triggered = 0;
  const int32_t can = test(deal, o, nullptr, &triggered);
  return flag == kIgnoreAdditional ? triggered : can;
}

} // namespace

void cm_install_optredeem_test(cm_optredeem_test_fcn test) { g_test.store(test); }

double cm_eval_optredeem(cmop deal, int32_t redemption, int32_t item, int32_t flag) {
  cmo_optredeem *o = cm_optrno_to_optrp(deal, redemption);
  if (!o) return 0.0;
  // A negative optr_declared marks an incomplete record. The 0 is returned whether or not the
  // check level lets the message out.
  if (o->optr_declared < 0) {
    if (cm_errchk_applies(deal, CMO_ERRCHK_SERIOUS))
      cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_OPTR_NOT_DECLARED,
                        cm_longname(&o->optr_name));
    return 0.0;
  }
  switch (item) {
  case CMO_OPTR_SYM_EXCDATE: return o->first_exec_date;
  case CMO_OPTR_SYM_PRICE_P: return o->price_p_val;
  case CMO_OPTR_SYM_PRICE_I: return o->price_i_val;
  case CMO_OPTR_SYM_REDEEMABLE: return redeemable(deal, o, flag);
  case CMO_OPTR_SYM_FIRST_REDEEMABLE_DATE: {
    const int32_t date = flag == kIgnoreAdditional ? o->trig_date : o->fst_date;
    // A plain 0 would compare as earlier than every real date; 99999999 keeps a formula such as
    // "date <= today" false until a date is recorded.
    return date < 1 ? kNoDate : date;
  }
  case CMO_OPTR_SYM_FULLY_EXCDATE: return o->exec_date;
  case CMO_OPTR_SYM_REDEEMED_PARTIALLY: return partly_exercised(*o) ? 1.0 : 0.0;
  default: return 0.0;
  }
}
