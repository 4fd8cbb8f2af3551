// Points of the calculator's period that only route to a loan model or answer from a loan flag:
// the default exemption of a loan (code 28), the negative-amortisation cap of a student loan
// (code 30), the reverse-mortgage amortisation (code 24) and the exit of a period that code 1
// switched into no activity (code 27).
#include "collateral/loanmodels/loan_steps.h"
#include "collateral/loanmodels/reverse_mortgage_start.h"
#include "collateral/studentloans/period_end.h"
#include "deal/items/pools.h"
#include "symbols/collateral/no_activity.h"

namespace {

const cmpiserv *serv(const loan_call &c) { return c.pip ? c.pip->pi_cmpiservp : nullptr; }

} // namespace

// A loan whose DEF_STAT is "F" is exempt: the calculator sets the period's rate to 0.
int32_t cm_loan_cb_default_exempt(loan_call &c) {
  const cmpiserv *s = serv(c);
  return s && (s->cmpiserv_flags & CMO_SERV_LOAN_EXEMPT) ? 1 : 0;
}

int32_t cm_loan_cb_negam_cap(loan_call &c) {
  const cmpiserv *s = serv(c);
  if (s && s->cmpiserv_pistlp) cm_stl_curper_deffer_negam_cap_adj(c.deal, c.pip, c.block, c.w);
  return 0;
}

// Passed on whatever the loan; the model does nothing for a loan without its record.
int32_t cm_loan_cb_rml_amort(loan_call &c) {
  cm_rml_curper_amort(c.deal, c.pip, c.w);
  return 0;
}

cmo_noact_save *cm_loan_cb_noact(const loan_call &c) {
  return reinterpret_cast<cmo_noact_save *>(c.io);
}

// Only a period whose assumptions code 1 switched off has anything to put back.
int32_t cm_loan_cb_exit(loan_call &c) {
  cmo_noact_save *save = cm_loan_cb_noact(c);
  if (save && save->saved != 0)
    cmo_reset_assum_no_activity(c.deal, nullptr, CMO_NOACT_RESTORE_ONLY, save, nullptr);
  return 0;
}
