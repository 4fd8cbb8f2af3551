// The trading-accuracy mark of a deal.
#include "deal/record/trading_accuracy.h"

#include "deal/errors/graded_errors.h"

// Refuses a feature with a fatal error or records it in the deal header, depending on the caller's
// setting, the kind of file being read and, for an update file, its date.
const char CMO_MSG_NOT_AT_TRADING_ACCURACY[] = "%s %s ";
const char CMO_MSG_TRADING_ACCURACY_HINT[] =
    "To access, set ocmomisc_trading_accuracy_not_required = TRUE";

namespace {

// The setting's value that lets a feature of the latest update file mark the deal 2.
constexpr uint8_t kAllowedBySetting = 2;

} // namespace

void cm_set_not_at_trading_accuracy(cmop deal, const char *feature) {
  if (!deal->trading_accuracy_not_required) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_NOT_AT_TRADING_ACCURACY, feature,
               CMO_MSG_TRADING_ACCURACY_HINT);
    return;
  }
  cmo_deal_header &h = deal->hdr;
  if (deal->rec_file_kind == CMO_PARSE_DEAL_FILE) {
    h.not_at_trading_accuracy_mark = 1;
    h.not_at_trading_accuracy_source |= 1;
  } else if (deal->rec_file_kind == CMO_PARSE_UPDATE_FILE &&
             deal->clock.cdu_date == deal->clock.latest_cdu_date) {
    if (deal->trading_accuracy_not_required == kAllowedBySetting) {
      // A mark of 1 already set stays 1, and no source bit is added on this path.
      if (h.not_at_trading_accuracy_mark == 0) h.not_at_trading_accuracy_mark = kAllowedBySetting;
    } else {
      h.not_at_trading_accuracy_mark = 1;
      // Or-ing keeps the deal file's bit, so features met in both files give 3.
      h.not_at_trading_accuracy_source |= 2;
    }
  } else {
    // Returning here also keeps the reason text of an earlier mark.
    return;
  }
  h.not_at_trading_accuracy = feature ? feature : "";
}
