// The loan a BUY_COLLAT rule buys (see buy_collat_loan.h).
#include "parser/validation/buy_collat_loan.h"

#include <cstring>

#include "deal/errors/graded_errors.h"
#include "deal/items/pools.h"
#include "deal/items/rule_args.h"
#include "util/error_record.h"

const char CMO_MSG_BUY_NEEDS_TBA_MARK[] =
    "BUY_COLLAT(\"%s\" TBA or SYNTHETIC_TBA ): requires loan \"%s\" in REINV_COLLAT to be marked "
    "as TBA";
const char CMO_MSG_BUY_NEEDS_TBA_CHOICE[] =
    "Need BUY_COLLAT(\"%s\" TBA or SYNTHETIC_TBA ) when referring to TBA loan \"%s\" in  REINV_COLLAT";
const char CMO_MSG_BUY_TBA_PREFUND[] = "PREFUND keyword not allowed for TBA loan %s";
const char CMO_MSG_BUY_TBA_GROUP[] =
    "TBA pool %s needs group designation because collateral has ground groups";
const char CMO_MSG_BUY_NEEDS_SYNTHETIC[] =
    "Need BUY_COLLAT(\"%s\" SYNTHETIC_TBA ) when referring to synthetic TBA loan \"%s\" in  "
    "REINV_COLLAT";
const char CMO_MSG_BUY_NEEDS_PLAIN_TBA[] =
    "Need BUY_COLLAT(\"%s\" TBA ) when referring to non-synthetic TBA loan \"%s\" in  REINV_COLLAT";
const char CMO_MSG_BUY_LOAN_NOT_FOUND[] =
    "Unable to find in COLLAT or REINV_COLLAT loan_ID %s for  pay: BUY_COLLAT (\"%s\")";

namespace {

constexpr uint8_t kPrefunded = 4; // pi_gtpm_kind of a PREFUND loan

// Pools of group 0 and pseudo pools do not count, so one ordinary pool with a positive group
// number is enough.
bool has_ground_groups(const cmo *deal) {
  for (const pool *p = deal->run.pools; p; p = p->pi_next)
    if (p->pi_groupno > 0 && p->pi_category != CMO_POOL_CAT_PSEUDO) return true;
  return false;
}

// The TBA checks of a reinvestment loan.
void check_tba(cmop deal, const pool *loan, int32_t choice) {
  const char *id = loan->pi_pnum;
  const bool tba = loan->pi_loanattrp && loan->pi_loanattrp->la_tba != 0;
  // A loan without an attribute record counts as not TBA. Such a loan is wrong only when the rule
  // names a TBA choice, and the return keeps it out of the TBA-only checks below.
  if (!tba) {
    if (choice != CMO_BUY_PLAIN) cm_graded_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_BUY_NEEDS_TBA_MARK, id, id);
    return;
  }
  // These checks do not exclude one another: if the error call comes back, the later ones still
  // run on the same loan.
  if (choice == CMO_BUY_PLAIN) cm_graded_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_BUY_NEEDS_TBA_CHOICE, id, id);
  if (loan->pi_gtpm_kind == kPrefunded) cm_graded_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_BUY_TBA_PREFUND, id);
  if (loan->pi_groupno == 0 && has_ground_groups(deal))
    cm_graded_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_BUY_TBA_GROUP, id);
  // The SWAP category is what tells a synthetic TBA loan from a plain one. A rule without a choice
  // was reported above, so only the two explicit choices are compared with it.
  const bool swap = loan->pi_category == CMO_POOL_CAT_SWAP;
  if (choice == CMO_BUY_TBA && swap)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_BUY_NEEDS_SYNTHETIC, id, id);
  if (choice == CMO_BUY_SYNTHETIC_TBA && !swap)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_BUY_NEEDS_PLAIN_TBA, id, id);
}

} // namespace

int find_buy_collat_loan(cmop deal, const prap *arg, pool **out) {
  const char *name = cm_prap_name(arg);
  *out = nullptr;
  // The collateral is searched first, so an identifier present in both places resolves to the
  // collateral pool and skips the TBA checks. The first exact, case-sensitive match wins.
  for (pool *p = deal->run.pools; p; p = p->pi_next)
    if (std::strcmp(p->pi_pnum, name) == 0) {
      *out = p;
      return 0;
    }
  for (pool *p : deal->coll.v_reinv)
    if (p && std::strcmp(p->pi_pnum, name) == 0) {
      *out = p;
      // The loan is already in *out here, so the caller has it even if a check reports an error
      // and comes back.
      check_tba(deal, p, arg->pra_code);
      return 1;
    }
  cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_BUY_LOAN_NOT_FOUND, name, name);
  // The result is the same 0 as for a collateral pool; only the null *out tells the two apart.
  return 0;
}
