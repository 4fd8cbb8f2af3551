// Release of a loan's amortisation record and its stage list.
#include "deal/items/amort_info.h"

#include "deal/record/deal_alloc.h"

// Tests a loan's interest-only portion and releases its amortisation data. Either an amount or a
// percentage above zero is enough; a null record counts as none.
bool cm_amort_has_io_portion(const amort_info *info) {
  return info && (info->io_amount > 0.0 || info->io_pct > 0.0);
}

void cm_free_loan_amstages_list(cmop deal, cm_amort_stage *&list) {
  while (cm_amort_stage *s = list) {
    list = s->next;
    cmo_release(deal, s);
  }
}

void cm_free_amort_info(cmop deal, amort_info *&info) {
  if (!info) return;
  cmo_release(deal, info->clause_text);
  cmo_release(deal, info->formula_text);
  cmo_release(deal, info->curpmt_text);
  cmo_release(deal, info->io_formula_text);
  cmo_release(deal, info->saved_vect);
  // The stages must go before the record, which holds the only head of their list here.
  cm_free_loan_amstages_list(deal, info->stages);
  cmo_release(deal, info);
}
