// ARM stage records and their combination rules (see parser/features/arm_stages.h).
#include "parser/features/arm_stages.h"

#include <cstdio>

#include "deal/errors/graded_errors.h"
#include "deal/items/group_setup.h"
#include "deal/items/pool_record.h"
#include "deal/record/deal_alloc.h"

// Supplies the record that an ARM, STEPUP, NEXTARM or NEXTSTAGE item fills, and refuses forms that
// do not fit what the loan already has. The entry point branches on the section flag: an ordinary
// section creates or appends records, while the merge pass works on the pool's first record alone.
// In an ordinary section the first record has to exist before stages with ARM terms can follow it.
// A null result means there is nothing to fill, after a refusal or a failed allocation.
const char CMO_MSG_NEXTSTAGE_ON_ARM[] =
    "For deal %.200s loan %s NEXTSTAGE without ARM could not be used for ARM or STEPUP loan ";
const char CMO_MSG_STAGE_WITHOUT_ARM[] =
    "For deal %.200s loan %s NEXTARM or NEXTSTAGE with ARM could be used only for ARM or STEPUP "
    "loan ";
const char CMO_MSG_MULTIPLE_ARM[] = "For deal %.200s loan %s has multiple ARM and/or STEPUP keywords ";
const char CMO_MSG_MERGE_STAGE[] =
    "For REAL_COLLAT deal %.200s loan %s NEXTSTAGE or NEXTARM in CDU is not supported ";
const char CMO_MSG_MERGE_NOT_ARM[] =
    "For REAL_COLLAT deal %.200s loan %s not an ARM in CDI, but ARM in CDU ";
const char CMO_MSG_MERGE_STEPUP_MIX[] =
    "For REAL_COLLAT deal %.200s loan %s can't combine STEPUP and regular ARM ";

namespace {

constexpr double kNoMinimumPayment = 100.0;

// A new record with its defaults, marked as a step-up record for the STEPUP form.
pi_arm *new_record(cmop deal, int32_t mode) {
  pi_arm *arm = cmo_alloc_record<pi_arm>(deal);
  if (!arm) return nullptr;
  cm_init_armp(arm);
  arm->arm_stepup = mode == CMO_ARM_MODE_STEPUP ? 1 : 0;
  return arm;
}

// Appends a new record at the end of the chain from `first`.
pi_arm *append_record(cmop deal, pi_arm *&first, int32_t mode) {
  // The walk holds the address of a link, not of a record, so an empty chain needs no special
  // case: the new record then lands in `first` itself.
  pi_arm **slot = &first;
  while (*slot) slot = &(*slot)->piarm_next;
  *slot = new_record(deal, mode);
  return *slot;
}

// The error can come back, so each caller follows it with its own null return.
int fatal(cmop deal, const char *fmt, const pool *pip) {
  return cm_errdief(deal, CMO_ERRCHK_FATAL, fmt, deal->deal_name.c_str(), pip->pi_pnum);
}

// A new first record in place of the pool's chain.
pi_arm *replace_first(cmop deal, pool *pip, int32_t mode) {
  // The whole old chain is given up, later stages included, so no pointer into it may be used
  // after this call.
  cm_free_arm_chain(deal, pip->pi_armp);
  pip->pi_armp = new_record(deal, mode);
  return pip->pi_armp;
}

pi_arm *ordinary_section(cmop deal, pool *pip, int32_t mode) {
  if (mode == CMO_ARM_MODE_NEXTSTAGE) {
    if (pip->pi_armp) {
      fatal(deal, CMO_MSG_NEXTSTAGE_ON_ARM, pip);
      return nullptr;
    }
    // These stages leave pi_armp null, so a NEXTARM that follows them is still refused.
    pi_internal *block = cm_pi_private_internal(deal, pip);
    return block ? append_record(deal, block->pint_stages, mode) : nullptr;
  }
  if (mode == CMO_ARM_MODE_NEXTSTAGE_ARM || mode == CMO_ARM_MODE_NEXTARM) {
    if (!pip->pi_armp) {
      fatal(deal, CMO_MSG_STAGE_WITHOUT_ARM, pip);
      return nullptr;
    }
    return append_record(deal, pip->pi_armp, mode);
  }
  if (pip->pi_armp)
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_MULTIPLE_ARM, deal->deal_name.c_str(),
                      pip->pi_pnum);
  // Reached for a second ARM or STEPUP too, once its error has come back: after ARM, NEXTARM, ARM
  // the loan holds one record, not three.
  pi_arm *arm = replace_first(deal, pip, mode);
  // The flag is also the guard, so the existing groups are set up again only at the first record
  // made while it is clear, and not after a failed allocation.
  if (arm && !deal->coll.cmo_coll_has_arm) {
    deal->coll.cmo_coll_has_arm = 1;
    deal->has_arm_loans = 1; // the groups set up again make their due-basis vectors
    cm_setup_existing_groups(deal);
  }
  return arm;
}

bool clear_arm_bit(const cmo *deal) {
  return deal->cmo_altercollatp && (deal->cmo_altercollatp->altc_clear_arm_params & CMO_CLEAR_ARM_INDEX_BIT);
}

// The merge pass keeps the deal file's first record, or replaces it when the kinds differ.
pi_arm *merge_pass(cmop deal, pool *pip, int32_t mode) {
  if (mode != CMO_ARM_MODE_PLAIN && mode != CMO_ARM_MODE_STEPUP) {
    fatal(deal, CMO_MSG_MERGE_STAGE, pip);
    return nullptr;
  }
  const bool stepup = mode == CMO_ARM_MODE_STEPUP;
  pi_arm *arm = pip->pi_armp;
  if (!arm) {
    // STEPUP may give terms to a loan that had none; plain ARM may do so only with the settings
    // bit.
    if (!clear_arm_bit(deal) && !stepup) {
      fatal(deal, CMO_MSG_MERGE_NOT_ARM, pip);
      return nullptr;
    }
    arm = replace_first(deal, pip, mode);
  } else if ((arm->arm_stepup != 0) != stepup) {
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_MERGE_STEPUP_MIX, deal->deal_name.c_str(),
                      pip->pi_pnum);
    arm = replace_first(deal, pip, mode);
  }
  // A reused record keeps its other terms here, but its sub-name goes back to the default.
  if (arm) std::snprintf(arm->piarm_index_name, sizeof arm->piarm_index_name, "NONAME");
  return arm;
}

} // namespace

void cm_init_armp(pi_arm *arm) {
  arm->piarm_index_kind = 'c';
  arm->piarm_minpmt_pct = kNoMinimumPayment;
  std::snprintf(arm->piarm_index_name, sizeof arm->piarm_index_name, "NONAME");
}

pi_arm *cm_malloc_pi_armp(cmop deal, pool *pip, int section_flag, int32_t mode) {
  return section_flag ? ordinary_section(deal, pip, mode) : merge_pass(deal, pip, mode);
}
