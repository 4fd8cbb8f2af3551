// Records whose formulas reference indexes under a sub-series of their own (expenses, credit
// enhancements) read inside this scope: the deal's index sub-series is set for the record and
// is as before on every way out, an error included, which passes on after the sub-series is
// put back.
#pragma once

#include "deal/errors/error_frame.h"
#include "deal/record/deal.h"

template <class Body> void cm_with_idx_subseries(cmop deal, const char *subseries, Body &&body) {
  const char *const saved = deal->blocks.cmo_idx_subseries;
  struct restore {
    cmop deal;
    const char *saved;
    ~restore() { deal->blocks.cmo_idx_subseries = saved; }
  } guard{deal, saved};
  deal->blocks.cmo_idx_subseries = subseries;
  cm_with_error_frame(deal, body, [&] { deal->blocks.cmo_idx_subseries = saved; });
}
