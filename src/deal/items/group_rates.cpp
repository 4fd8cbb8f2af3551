// Pass-through rates of collateral groups.
#include "deal/items/group_rates.h"

#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/lookups.h"

const char CMO_MSG_PASS_THRU_NOT_SUPPORTED[] = "cm_pass_thru_rate is not supported yet";

namespace {

constexpr int32_t kPassThru = 0;
constexpr int32_t kPrincipalOnly = -1;

} // namespace

double cm_pass_thru_rate(cmo *deal, int32_t groupno, int32_t xrs_type, const char *message) {
  if (xrs_type == kPrincipalOnly) return 0.0;
  if (xrs_type == kPassThru) {
    const group *g = cm_resolve_groupno(deal, groupno);
    if (!g) return 0.0;
    if (!g->gp_pass_thru_kind && groupno != 0) g = cm_resolve_groupno(deal, 0);
    if (g && g->gp_pass_thru_kind) {
      if (g->gp_pass_thru_rate < 0) cm_errdieno(deal, message ? message : "", groupno);
      return g->gp_pass_thru_rate;
    }
  }
  cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_PASS_THRU_NOT_SUPPORTED);
  return 0.0;
}
