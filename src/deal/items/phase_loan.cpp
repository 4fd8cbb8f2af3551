// The phase list of a phase loan (see deal/items/phase_loan.h).
#include "deal/items/phase_loan.h"

#include "deal/items/pool_record.h"
#include "deal/runstate/memory_blocks.h"

cm_phase_list *cm_pool_phase_list(const cmpiserv *s) {
  return s ? static_cast<cm_phase_list *>(s->cmpiserv_phasep) : nullptr;
}

cm_phase_list &cm_make_phase_list(cmpiserv &s) {
  if (!s.cmpiserv_phasep) s.cmpiserv_phasep = new cm_phase_list;
  return *static_cast<cm_phase_list *>(s.cmpiserv_phasep);
}

void cm_free_phase_list(cmop deal, cmpiserv &s) {
  cm_phase_list *list = cm_pool_phase_list(&s);
  if (!list) return;
  s.cmpiserv_phasep = nullptr;
  for (cm_loan_phase &ph : list->phases) {
    for (exprp &e : ph.exprs) free_expr_slot(e);
    cm_free_pip(deal, ph.pip);
  }
  cmo_mb_free_record(deal, &list->block);
  delete list;
}
