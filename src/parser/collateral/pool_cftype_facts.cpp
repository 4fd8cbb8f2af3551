// The cash-flow type facts of a pool record.
#include "parser/collateral/pool_cftype_facts.h"

#include "deal/items/pool_side_records.h"

// Flattens a pool record into the plain facts that the cash-flow type classification takes, so
// that it needs no access to the pool's linked records. Pointers become flags, and a missing ARM
// or servicing record reads as false or 0.
cmo_cftype_pool cm_pool_cftype_facts(const pool *pip) {
  cmo_cftype_pool f;
  f.pnum = pip->pi_pnum;
  f.agency = pip->pi_agency;
  f.pool_type = pip->pi_pooltype;
  f.child_deal = pip->pi_cmop != nullptr;
  f.bond = pip->pi_bondp != nullptr;
  f.asset_kind = pip->pi_category;
  f.balloon_months = pip->pi_balloon;
  f.amort_kind = static_cast<int8_t>(pip->pi_gtpm_kind);
  f.orig_term = pip->pi_origterm;
  f.noamort_months = pip->pi_noamort_mos;
  f.has_arm = pip->pi_armp != nullptr;
  // Index 0 also stands for a pool without an ARM record, so has_arm must be read with it.
  f.arm_index = pip->pi_armp ? pip->pi_armp->piarm_index_code : 0;
  f.cur_balance = pip->pi_curbal;
  f.student_loan = pip->pi_cmpiservp && pip->pi_cmpiservp->cmpiserv_pistlp;
  f.whole_business = pip->pi_cmpiservp && pip->pi_cmpiservp->cmpiserv_piwbp;
  return f;
}
