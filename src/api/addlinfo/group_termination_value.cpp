// The termination value of a group (see group_termination_value.h).
#include "api/addlinfo/group_termination_value.h"

#include "api/addlinfo/addl_info.h"
#include "deal/errors/entity_errors.h"
#include "deal/runstate/period_run_fields.h"
#include "payment/period/period_steps.h"
#include "payment/redemption/pool_termination.h"

// Admits a request through a chain of checks, first the input fields, then the period-run state,
// then the run mode and the group number, and stops at the first that does not pass. Only a
// request that passes them all reaches the pool termination code, whose result goes to the caller
// in retval_dbl.
const char CM_ADDLINFO_MSG_TERMINATION_ASOF[] =
    "OCMOADDLINFO_GROUP_TERMINATION_VALUE supports only inpval_int = OCMO_ASOF_PERIOD ";
const char CM_ADDLINFO_MSG_TERMINATION_OUTSIDE[] =
    "OCMOADDLINFO_GROUP_TERMINATION_VALUE with OCMO_ASOF_PERIOD could be called only within "
    "ocmo_info_1period_fcn at OCMOINFO_1PER_WHEN_END";

namespace {

constexpr int32_t kAllButInt =
    CM_INPVAL_PTR | CM_INPVAL_STR | CM_INPVAL_DATE | CM_INPVAL_DBL | CM_INPVAL_PIP;

// The phase counts only while a callback date is set; a zero date answers false whatever the phase
// holds.
bool in_period_end_callback(cmop deal) {
  const cmo_period_run &pr = cm_period_run(deal);
  return pr.info_1period_date != 0 && pr.info_1period_phase == OCMOINFO_1PER_WHEN_END;
}

} // namespace

int cm_addlinfo_group_termination_value(const cm_addlinfo_request &c) {
  if (cm_addlinfo_inputs_zero(c.deal, c.info, kAllButInt)) return 1;
  // A bit test, so other bits may accompany OCMO_ASOF_PERIOD.
  if (!(c.info->inpval_int & OCMO_ASOF_PERIOD))
    return cm_addlinfo_fail_text(c.deal, c.info, CM_ADDLINFO_MSG_TERMINATION_ASOF);
  if (!in_period_end_callback(c.deal))
    return cm_addlinfo_fail_text(c.deal, c.info, CM_ADDLINFO_MSG_TERMINATION_OUTSIDE);
  // Comes before the group lookup, so in this mode even an out-of-range group number returns 0
  // without an error.
  if (!c.ocmop->ocmo_pmt_to_pmt_mode) return 0;
  // The range test must precede the indexing; a number outside it and an empty slot both end in
  // the group error below.
  const group *g = c.no >= 0 && c.no <= c.deal->top_groupno ? c.deal->v_groups[c.no] : nullptr;
  if (!g) {
    cm_group_errdieno(c.deal, c.no);
    return 1;
  }
  c.info->retval_dbl = cm_group_termination_value(c.deal, g);
  return 0;
}
