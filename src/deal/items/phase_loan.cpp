// The phase list of a phase loan (see deal/items/phase_loan.h).
#include "deal/items/phase_loan.h"

#include "deal/items/phases.h"
#include "deal/items/pool_record.h"
#include "deal/runstate/memory_blocks.h"

cm_phase_list *cm_pool_phase_list(const cmpiserv *s) {
  return s ? static_cast<cm_phase_list *>(s->cmpiserv_phasep) : nullptr;
}

// Goes up from the phase to its loan, then searches the loan's list by pool address. The result
// points into the list's vector, so adding a phase can invalidate it.
cm_loan_phase *cm_phase_entry(pool *phase) {
  const cmpiserv *s = phase ? phase->pi_cmpiservp : nullptr;
  const pool *loan = s ? s->serv_phase_loan : nullptr;
  if (cm_phase_list *list = cm_pool_phase_list(loan ? loan->pi_cmpiservp : nullptr))
    for (cm_loan_phase &ph : list->phases)
      if (ph.pip == phase) return &ph;
  return nullptr;
}

// Without a phase table, or with a number outside it, the answer is false: with 3 phases, 0 to 2
// are looked up and 3 is not.
bool cm_phase_off_balance(const cmo *deal, int32_t phaseno) {
  const cmo_phase_table *t = deal->define.phases.get();
  return t && phaseno >= 0 && phaseno < static_cast<int32_t>(t->phases.size()) &&
         t->phases[static_cast<size_t>(phaseno)]->balance_as_interest != 0;
}

cm_phase_list &cm_make_phase_list(cmpiserv &s) {
  if (!s.cmpiserv_phasep) s.cmpiserv_phasep = new cm_phase_list;
  return *static_cast<cm_phase_list *>(s.cmpiserv_phasep);
}

void cm_free_phase_list(cmop deal, cmpiserv &s) {
  cm_phase_list *list = cm_pool_phase_list(&s);
  if (!list) return;
  // Cleared first, so that a lookup made while the phases are being released finds no list.
  s.cmpiserv_phasep = nullptr;
  for (cm_loan_phase &ph : list->phases) {
    for (exprp &e : ph.exprs) free_expr_slot(e);
    // The loan still owns this record; left in place, it would be released along with the phase.
    if (ph.borrows_loan_attr) ph.pip->pi_loanattrp = nullptr;
    cm_free_pip(deal, ph.pip);
  }
  cmo_mb_free_record(deal, &list->block);
  delete list;
}
