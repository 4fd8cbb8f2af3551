// Borrowing the parent deal: a worker copy of a deal that runs the payment-by-payment collateral
// loop answers the deal functions that read collateral groups, classes, triggers and other data
// kept in the parent from the parent itself, under the parent's owner lock and with the worker's
// current-loan context lent to the parent for the length of the lookup.
#pragma once

#include "deal/record/deal.h"

// Held for the length of one lookup. Outside a worker copy (or without a known parent) it does
// nothing and deal() is the deal given. In a worker copy it takes the parent's lock (waiting,
// re-entering when this thread holds it already), saves the parent's current pool, loan work
// record and LOANVAL store and sets them to the worker's; the destructor puts them back and
// releases the lock, on every way out, also when an error raised by the lookup passes through.
class cm_parent_borrow {
public:
  explicit cm_parent_borrow(cmop deal);
  ~cm_parent_borrow();
  cm_parent_borrow(const cm_parent_borrow &) = delete;
  cm_parent_borrow &operator=(const cm_parent_borrow &) = delete;

  // The deal the lookup runs on.
  cmop deal() const { return parent_ ? parent_ : deal_; }

private:
  cmop deal_;
  cmop parent_ = nullptr;
  struct pool *saved_pip_ = nullptr;
  struct mb_work *saved_workp_ = nullptr;
  void *saved_aux_ = nullptr;
};
