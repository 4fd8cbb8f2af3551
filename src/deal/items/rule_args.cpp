// The pay-rule argument record's table of argument keywords, its set-up, its lists and their
// teardown, and the error routine that names the rule's file and line.
#include "deal/items/rule_args.h"

#include <cstdio>

#include "deal/errors/entity_errors.h"
#include "deal/errors/errdie.h"
#include "deal/items/payrules.h"
#include "deal/record/deal_alloc.h"
#include "util/alloc.h"

// An entry's position fixes its code and must match argkey_index: BALANCE at position 6 is 9607.
// Inserting a keyword in the middle would shift the later codes, so a new one goes just before the
// NULL and before ARGKEY_COUNT. Codes must stay below 9700, where symbol variables start.
const char *const argkey_list[] = {
    "PRIOR",              // 9601
    "AT",                 // 9602
    "THEN",               // 9603
    "INTEREST",           // 9604
    "OF",                 // 9605
    "ACCRUAL",            // 9606
    "BALANCE",            // 9607
    "PRINCIPAL",          // 9608
    "BY",                 // 9609
    "INTPMT",             // 9610
    "PRINCPMT",           // 9611
    "MIN",                // 9612
    "MAX",                // 9613
    "BOND_VALUE",         // 9614
    "PLUS",               // 9615
    "MINUS",              // 9616
    "HOLD+",              // 9617
    "HOLD-",              // 9618
    "HOLD",               // 9619
    "CROSSOVER",          // 9620
    "ORIGINAL_RATIO",     // 9621
    "PRO_RATA",           // 9622
    "FACTOR",             // 9623
    "PCT",                // 9624
    "CLASS",              // 9625
    "GROUP",              // 9626
    "CREDIT_ENHANCEMENT", // 9627
    "NOWHERE",            // 9628
    "NOLIMIT",            // 9629
    "CASH_ACCOUNT",       // 9630
    "SCH",                // 9631
    "BLK_EXPR",           // 9632
    "DRF_SCHED",          // 9633
    nullptr,
};

namespace {
constexpr const char *kTooManySegments = "Too many argument segments";
constexpr const char *kLineSuffixFmt = "%s, %s.CDI line# %d";
} // namespace

void cm_init_prap(cmop deal, prap *pra) {
  // A zero-filled record would otherwise name tranche 0, the residual.
  pra->pra_trno = -1;
  pra->pra_lineno = deal ? deal->rec_no : 0;
}

prap *cm_alloc_prap(cmop deal) { return cmo_alloc_record<prap>(deal); }

prap *cm_append_prap(cmop deal, argsect &head, prap *last) {
  prap *pra = cm_alloc_prap(deal);
  if (!pra) return nullptr;
  // Pass NULL for `last` only when the segment is empty; otherwise the head is overwritten and the
  // records behind it are lost.
  if (last)
    last->pra_next = pra;
  else
    head = pra;
  return pra;
}

void cm_free_argsect(cmop deal, argsect &head) {
  while (head) {
    prap *pra = head;
    // The head moves on before the record is freed, because the link lies inside that record. It
    // ends up NULL.
    head = pra->pra_next;
    if (pra->pra_expr) free_expr_unlink(pra->pra_expr);
    pra->pra_expr = nullptr;
    cmo_release(deal, pra->pra_longname);
    cmo_free_record(deal, pra);
  }
}

int32_t cm_add_argsect(cmop deal, argsect *&segs, int32_t &nsegs) {
  // With 199 segments one more is still added, at index 199; with 200 the error is raised.
  if (nsegs + 1 > PRA_MAX_SEGMENTS) {
    cm_errdie(deal, 0, nullptr, kTooManySegments, "", "");
    return -1;
  }
  return cmo_append_vect<argsect>(deal, segs, nsegs, nullptr, 1) ? nsegs - 1 : -1;
}

void free_prap_list(cmop deal, prp *rule, int32_t i) {
  if (i < 0 || i >= rule->pr_nsegs || !rule->pr_segs) {
    cm_argsect_errdieno(deal, i);
    return;
  }
  // Only the records go: the slot and the rule's count remain, so the indexes of the other
  // segments still hold.
  cm_free_argsect(deal, rule->pr_segs[i]);
}

void cm_free_argsects(cmop deal, argsect *&segs, int32_t &nsegs) {
  for (int32_t i = 0; segs && i < nsegs; ++i) cm_free_argsect(deal, segs[i]);
  cmo_release(deal, segs);
  nsegs = 0;
}

const char *cm_prap_name(const prap *pra) {
  // Both the marker and the stored text are needed, else the short form is returned. The pointer
  // belongs to the record and ends with it.
  if (pra->pra_longname && pra->pra_trname.text[0] == '@') return pra->pra_longname;
  return pra->pra_trname.text;
}

int cm_prap_errdie(cmop deal, const prap *pra, const char *message) {
  char msg[CMO_MSGBUF_SIZE];
  std::snprintf(msg, sizeof msg, kLineSuffixFmt, message, deal ? deal->deal_name.c_str() : "",
                pra ? pra->pra_lineno : 0);
  return cm_errdie(deal, 0, nullptr, msg, "", "");
}
