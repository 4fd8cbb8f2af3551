// Payment delays by agency and settlement type.
#include "parser/collateral/pool_delay_days.h"

#include <cctype>
#include <cstring>

#include "deal/errors/graded_errors.h"

// Maps an agency to its payment delay in days. Most agencies have a fixed value, while FHLMC goes
// through the settlement type and, for a pool, through tests on the pool type text. A helper's -1
// means undecided and leads to the next rule or to the report with 45 days.
const char CMO_MSG_BAD_SETTLTYPE[] = "CM_POOL_DELAY_DAYS: bad cmo_settltype %d";

namespace {

constexpr int32_t kAgencyCode27 = 27; // pays like GNMA

// FHLMC settlement types: 0 and 2 pay after 45 days, 1 after 75, 3 after 50; -1 for any other.
int32_t fhlmc_by_settltype(int32_t settltype) {
  switch (settltype) {
  case 0:
  case 2: return 45;
  case 1: return 75;
  case 3: return 50;
  default: return -1;
  }
}

int32_t bad_settltype(cmop deal) {
  cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_BAD_SETTLTYPE, deal->coll.settltype);
  return 45;
}

int32_t fhlmc_pool(cmop deal, const pool *pip) {
  // This test overrides the settlement type: "GO" anywhere in the pool type gives 45, even under
  // type 1, which would give 75.
  if (deal->coll.fhlmc_name_test) return std::strstr(pip->pi_pooltype, "GO") ? 45 : 75;
  const int32_t days = fhlmc_by_settltype(deal->coll.settltype);
  if (days >= 0) return days;
  const uint8_t rule = deal->coll.fhlmc_rule_switch;
  // Reached when the settlement type is not 0 to 3: a leading letter gives 45, a digit 75.
  if (rule == 1 || rule == 2)
    return std::isalpha(static_cast<unsigned char>(pip->pi_pooltype[0])) ? 45 : 75;
  return bad_settltype(deal);
}

} // namespace

int32_t cm_pool_delay_days(cmop deal, const pool *pip) {
  const int32_t agency =
      pip ? pip->pi_agency : static_cast<uint8_t>(deal->coll.collat_agency);
  switch (agency) {
  case CMO_AGENCY_GNMA: return pip ? 45 : 46;
  case CMO_AGENCY_FNMA: return 55;
  case CMO_AGENCY_GNM2: return 50;
  case kAgencyCode27: return 45;
  case CMO_AGENCY_FHLMC: {
    if (pip) return fhlmc_pool(deal, pip);
    // Without a pool there is no type text to test, so an unknown settlement type goes straight to
    // the report.
    const int32_t days = fhlmc_by_settltype(deal->coll.settltype);
    return days >= 0 ? days : bad_settltype(deal);
  }
  default: return 55;
  }
}
