// The deferred-interest checks of a parsed pool.
#include <cstdint>

#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/amort_info.h"
#include "deal/runstate/engine_services.h"
#include "parser/collateral/parsed_pool_checks.h"
#include "parser/features/amortisation_terms.h"
#include "parser/features/forbearance.h"

const char CMO_MSG_DEFERINT_SCHED_MISSING[] = "For loan %s DEFERINT_REPAY schedule missing";
const char CMO_MSG_DEFERINT_AMORT[] = "For loan %s AMORT \"%s\" does not allow DEFERINT";

namespace {

constexpr int32_t kRepayBySchedule = 3;

// Deferred interest accrues only on a loan whose stages pay at most their interest.
bool allows_deferint(uint8_t type) {
  return type == CMO_AMORT_REGULAR || type == CMO_AMORT_NONE || type == CMO_AMORT_ZEROPMT;
}

} // namespace

void cm_check_parsed_pip_deferint(cmop deal, pool *pip, cmpiserv *serv, cmpiserv_deferint *di) {
  if (di->di_repay == kRepayBySchedule) {
    if (di->di_repay_nsched <= 0 || !di->di_repay_sched)
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_DEFERINT_SCHED_MISSING, pip->pi_pnum);
    serv->cmpiserv_flags |= CMO_SERV_DEFERINT_BY_SCHEDULE;
  }
  // The amount accrued since issue comes from a run of the loan calculator from the loan's issue.
  if (di->di_kind == CMO_DEFERINT_KIND && di->di_curamt == CMO_DEFERINT_ROLL_FROM_ISSUE) {
    if (auto roll = cm_engine_services_table().roll_deferint_from_issue)
      roll(deal, pip, serv, di);
    else
      cm_not_supported(deal, "DEFERINT CURAMT ROLL_FROM_ISSUE of loan", pip->pi_pnum);
  }
  if (!serv->cmpiserv_amortp) return;
  for (const cm_amort_stage *st = serv->cmpiserv_amortp->stages; st; st = st->next) {
    if (allows_deferint(st->type)) continue;
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_DEFERINT_AMORT, pip->pi_pnum,
               pool_amort_namelist[st->type]);
    return;
  }
}
