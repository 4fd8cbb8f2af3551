// The age of a deal judged by its control record or its settlement date.
#include "parser/lexer/deal_age.h"

namespace {

constexpr int32_t kSettledAfter = 19980430;
constexpr int32_t kColonSettledAfter = 20000430;
constexpr int32_t kNewDealControlDate = 20030101;
constexpr int32_t kNewDealLevel = 10;
constexpr int32_t kOldDealLevel = 999;
constexpr int32_t kVintageLevel = 12; // EXTENDED

} // namespace

// A control record decides alone: once ctrlno is set, the settlement date is not consulted. The
// yyyymmdd integers compare strictly, so a record dated exactly ctrl_after is not recent.
bool cm_recent_deal(const cmo *deal, int32_t ctrl_after) {
  if (deal->ctrlno != 0) return deal->ctrlno_date > ctrl_after;
  // The colon form moves the settlement cut-off two years later and has no effect on deals with a
  // control record.
  const int32_t after = deal->hdr.cmo_colon_deal_file ? kColonSettledAfter : kSettledAfter;
  return deal->settle_date > after;
}

int32_t cm_new_deal_check_level(const cmo *deal) {
  return cm_recent_deal(deal, kNewDealControlDate) ? kNewDealLevel : kOldDealLevel;
}

int32_t cm_vintage_check_level(const cmo *deal, int32_t cutoff) {
  return cm_recent_deal(deal, cutoff) ? kVintageLevel : kOldDealLevel;
}
