// Currency codes and the deal's record of the currencies it uses.
#include "parser/lexer/currency_codes.h"

#include "deal/errors/graded_errors.h"
#include "deal/items/int_sets.h"
#include "deal/runstate/currencies.h"
#include "parser/lexer/parse_cursor.h"

const char CMO_MSG_CURRENCY_NOT_ACCEPTED[] =
    "Deal contains CURRENCY references. You must set ocmomisc_accept_currency to TRUE before "
    "parsing";
const char CMO_MSG_BAD_CURRENCY_CODE[] = "Invalid currency code";
const char CMO_MSG_CURRENCY_NOT_FOUND[] = "Currency %s in %s not found in currency file(s).";

namespace {

constexpr int32_t kCodeLength = 3;
constexpr int32_t kWordKept = 4;  // characters of the word kept
constexpr int32_t kListGrowth = 4;

// The deal's single currency and its two lists take the index: the first currency named
// becomes the single one, another one makes it -1 (several).
void record_use(cmop deal, int32_t index) {
  cmo_run_fields &r = deal->run;
  if (r.cmo_single_currency == CMO_NO_SINGLE_CURRENCY) r.cmo_single_currency = index;
  else if (r.cmo_single_currency != index) r.cmo_single_currency = -1;
  for (int i = 0; i < 2; ++i)
    cmo_add_int_to_vector(deal, index, &r.cmo_vcurrencies[i], &r.cmo_ncurrencies[i], kListGrowth);
}

} // namespace

currency_rec *cm_pars_currency(cmop deal) {
  if (!deal->accept_currency) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_CURRENCY_NOT_ACCEPTED);
    return nullptr;
  }
  char code[kWordKept + 1] = {};
  if (cm_pars_word(deal, code, kWordKept, 0) != kCodeLength) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_BAD_CURRENCY_CODE);
    return nullptr;
  }
  currency_rec *c = cmo_get_currency(deal, nullptr, code, 1, 1);
  if (!c) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CURRENCY_NOT_FOUND, code, deal->deal_name.c_str());
    return nullptr;
  }
  record_use(deal, c->index);
  return c;
}
