// Credit-enhancement references.
#include "parser/records/credit_refs.h"

#include "deal/items/credits.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/item_name.h"
#include "deal/items/item_records.h"
#include "deal/items/lookups.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/parse_cursor.h"

// Resolves a credit-enhancement reference in deal text to a 1-based number. A leading digit means
// a number, taken as written without checking that such an enhancement exists; anything else is a
// name, which must already be declared.
const char CMO_MSG_CREDIT_NOT_DECLARED[] = "Credit enhancement: %s not yet declared";

namespace {
constexpr const char *kCreditLabel = "Credit enhancement";
} // namespace

int32_t cm_pars_creditno(cmop deal) {
  pars_skip_blanks(deal);
  if (*deal->rec_cursor >= '0' && *deal->rec_cursor <= '9') return pars_longint(deal);
  cmo_itemname field;
  cm_pars_item_name(deal, &field, CMO_ITEMNAME_SIZE - 1, CMO_KEEP_COPY, kCreditLabel);
  // Copied out before the field's long name is freed, because the lookup and the message still
  // need it.
  const std::string name = cm_longname(&field);
  cmo_free_embed_longname(deal, &field);
  // Internal numbers start at 0, so cr_number 2 is returned as 3.
  if (credp c = get_credit_credp_choice(deal, name.c_str())) return c->cr_number + 1;
  cm_errdief(deal, 0, CMO_MSG_CREDIT_NOT_DECLARED, name.c_str());
  return -1;
}
