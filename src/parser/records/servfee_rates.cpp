// The servicing-fee rates of items: the deal's mark that it has the extra fee, and its rate reader.
#include "parser/records/servfee_rates.h"

#include "deal/errors/graded_errors.h"
#include "parser/reference/holiday_calendars.h"

// Flags the deal for one record and reads an item's rate into a separate record, which reaches the
// caller's slot only once the formula check is past.
const char CMO_MSG_SPECIAL_SERVFEE_TWICE[] = "%s special servfee already defined";
const char CMO_MSG_SPECIAL_SERVFEE_FORMULA[] = "%s special servfee not allowed to have formula";

int cm_pars_special_servfee(cmop deal, int32_t) {
  deal->run.special_servfee = 1;
  return 0;
}

void cm_pars_special_servfee_intratep(cmop deal, std::unique_ptr<intrate> &slot,
                                      const char *item) {
  // The error call can come back, so the return keeps the first rate from being overwritten.
  if (slot) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_SPECIAL_SERVFEE_TWICE, item);
    return;
  }
  auto rate = std::make_unique<intrate>();
  cm_pars_full_intrate(deal, rate.get());
  if (rate->value.expr) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_SPECIAL_SERVFEE_FORMULA, item);
    return;
  }
  // The environment's table owns the calendar; the first use of a centre loads its holiday file,
  // later ones find it there.
  if (businessday *bd = rate->businessday.get(); bd && bd->convention > BD_NONE)
    bd->calendar =
        cm_setup_bdcenter_TS(nullptr, deal, cm_deal_bdcenter(deal), SETUP_BDCENTER_ALLOW_NEW);
  slot = std::move(rate);
}
