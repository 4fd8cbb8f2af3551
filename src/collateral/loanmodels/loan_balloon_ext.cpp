// The balloon-extension test of a loan's balloon period (code 6). Extensions themselves (the
// deal's extension table, code 7) are not built: a run that allows them stops at the loan's
// set-up, so the test answers "no extension" for the loans that run.
#include "collateral/loanmodels/loan_steps.h"
#include "collateral/studentloans/period_end.h"
#include "deal/items/pools.h"
#include "deal/runstate/loan_work.h"

bool cm_loan_cb_balloonext_on(cmop deal) {
  return deal->coll.max_balloonext_months > 0 || deal->run.balloonext.balloonext_nmonths > 0;
}

int32_t cm_loan_cb_balloonext_test(loan_call &c) {
  *c.io = 0;
  if (cm_loan_cb_balloonext_on(c.deal)) return cm_loan_cb_unbuilt(c.deal, "Balloon extensions");
  // A student loan records the part of its balloon that does not extend (all of it here).
  const cmpiserv *s = c.pip ? c.pip->pi_cmpiservp : nullptr;
  if (s && s->cmpiserv_pistlp) cm_stl_curper_balloonext_test(c.deal, c.pip, c.block, c.w, *c.io);
  return 0;
}
