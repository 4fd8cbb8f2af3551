// Borrowing the parent deal for a worker copy's lookups.
#include "symbols/functions/parent_borrowing.h"

#include "deal/threads/thread_access.h"
#include "parser/front/front_state.h"

cm_parent_borrow::cm_parent_borrow(cmop deal) : deal_(deal) {
  if (!deal->th.worker_copy || !deal->th.worker_parent) return;
  cmop parent = deal->th.worker_parent;
  // The lock comes before the first read of the parent's front state, so the values saved below
  // cannot be another borrower's loan context.
  cm_thread_get_thlock(&parent->th.deal_lock, 1, orvexsys_thread_self());
  parent_ = parent;
  cmo_front_state &p = cm_front_state(parent);
  const cmo_front_state &w = cm_front_state(deal);
  saved_pip_ = p.cur_pip;
  saved_workp_ = p.cur_loan_workp;
  saved_aux_ = p.cur_loan_aux;
  p.cur_pip = w.cur_pip;
  p.cur_loan_workp = w.cur_loan_workp;
  p.cur_loan_aux = w.cur_loan_aux;
}

cm_parent_borrow::~cm_parent_borrow() {
  if (!parent_) return;
  // The parent's own context goes back while the lock is still held; released earlier, the next
  // holder could save the worker's pointers as the parent's.
  cmo_front_state &p = cm_front_state(parent_);
  p.cur_pip = saved_pip_;
  p.cur_loan_workp = saved_workp_;
  p.cur_loan_aux = saved_aux_;
  cm_thread_release_thlock(&parent_->th.deal_lock);
}
