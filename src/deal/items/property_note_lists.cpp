// Releasing a loan's property and note lists (see deal/items/property_note_lists.h).
#include "deal/items/property_note_lists.h"

#include "deal/items/loan_data.h"
#include "deal/items/pool_record.h"
#include "deal/record/deal_alloc.h"

void cmo_free_property_list(cmop deal, loanattr *attr, cmo_property *&first) {
  while (cmo_property *p = first) {
    // The head moves on before the record is released, because p->next cannot be read afterwards;
    // an empty list skips the loop.
    first = p->next;
    cmo_release(deal, p->name);
    cmo_release(deal, p->address);
    cmo_release(deal, p->street);
    cmo_release(deal, p->city);
    if (!attr || p->loandata != attr->la_loandata) cm_free_loandata_list(deal, p->loandata);
    cmo_free_record(deal, p);
  }
}

void cm_free_pnote_list(cmop deal, cmo_pnote *&first) {
  while (cmo_pnote *n = first) {
    first = n->next;
    // Only the note that heads the attribute record's list matches here; clearing that head makes
    // cm_is_pnote_pool false for the pool before cm_free_pip gets it.
    if (n->pip && n->pip->pi_loanattrp && n->pip->pi_loanattrp->la_pnote_list == n)
      n->pip->pi_loanattrp->la_pnote_list = nullptr;
    cm_free_pip(deal, n->pip);
    cmo_release(deal, n->tag);
    cmo_free_record(deal, n);
  }
}

bool cm_is_pnote_pool(const pool *pip) {
  // The pool must not be null; one without an attribute record, or with an empty note list, gives
  // false.
  const cmo_pnote *n = pip->pi_loanattrp ? pip->pi_loanattrp->la_pnote_list : nullptr;
  return n && n->pip == pip;
}
