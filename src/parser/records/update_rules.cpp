// The table of UPDATE_RULES lines: made on the first record, one copied line per record; the
// deal teardown releases the lines up to the first empty slot, then the table.
#include "parser/records/update_rules.h"

#include "deal/errors/errdie.h"
#include "deal/record/deal_alloc.h"
#include "parser/lexer/quoted_strings.h"

const char CMO_MSG_MAX_UPDATE_RULES[] = "MAX_UPDATE_RULES exceeded";

int cm_pars_update_rules(cmop deal, int32_t) {
  char **&table = deal->run.update_rules;
  if (!table) table = cmo_alloc_vector<char *>(deal, CMO_MAX_UPDATE_RULES + 1);
  if (!table) return 0;
  int32_t n = 0;
  while (table[n]) ++n;
  if (n >= CMO_MAX_UPDATE_RULES) {
    // The last slot must stay NULL: it ends the table for its readers and its teardown.
    cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, CMO_MSG_MAX_UPDATE_RULES, "", "");
    return 0;
  }
  table[n] = pars_cpymalloc_str(deal);
  return 0;
}
