// The PAYMENT_RULES record handler and the merge of held rule sections (see
// parser/rules/payrules_record.h).
#include "parser/rules/payrules_record.h"

#include "deal/items/payrules.h"
#include "deal/record/deal_alloc.h"
#include "parser/rules/rule_sections.h"

int cm_pars_payment_rules(cmop deal, int32_t) {
  cmo_rule_fields &rf = deal->items.rules;
  if (!rf.main) rf.main = cmo_alloc_record<paysect>(deal);
  if (!rf.main) return 0;
  cm_pars_rules(deal, rf.main, 0, nullptr);
  if (rf.main->ps_blocks) {
    cm_merge_payrules(deal);
    return 1;
  }
  // Blocks of an earlier PAYMENT_RULES record stay: only a holder without any block goes.
  paysect *rest = rf.main->ps_next;
  cm_free_paysect(deal, &rf.main);
  rf.main = rest;
  return 1;
}

void cm_merge_payrules(cmop deal) {
  cmo_rule_fields &rf = deal->items.rules;
  paysect **link = &rf.pending_payrules;
  while (*link && (*link)->ps_script) link = &(*link)->ps_next;
  if (paysect *plain = *link) {
    payrule **tail = &rf.main->ps_blocks;
    while (*tail) tail = &(*tail)->pb_next;
    *tail = plain->ps_blocks;
    plain->ps_blocks = nullptr;
    *link = plain->ps_next;
    cm_free_paysect(deal, &plain);
  }
  paysect **end = &rf.main->ps_next;
  while (*end) end = &(*end)->ps_next;
  *end = rf.pending_payrules;
  rf.pending_payrules = nullptr;
}
