// Parsed-pool checks.
#include "parser/collateral/parsed_pool_checks.h"

#include <cstdint>

#include "deal/errors/graded_errors.h"
#include "deal/items/pool_record.h"
#include "deal/items/pool_userdata.h"

const char CMO_MSG_CONTRIBUTED_CF[] = "CONTRIBUTED_CF deal must use AMORT CONTR_CF for collat";
const char CMO_MSG_BOTH_SCHEDULES[] =
    "can't have both global and local amort SCHEDULE for loan (%s)";
const char CMO_MSG_MISSING_SCHEDULE[] = "missing amort SCHEDULE for loan (%s)";

namespace {

// A loan-level amortisation schedule: a SCHEDULE AMORT block read after the loan's line.
bool has_local_schedule(const pool *pip) {
  const cmpiserv *s = pip->pi_cmpiservp;
  return s && s->serv_amort_sched;
}

void check_schedule(cmop deal, const pool *pip) {
  const uint8_t type = pip->pi_amort_type;
  if (type != CMO_AMORT_SCHEDULE && type != CMO_AMORT_PMT_SCHEDULE) return;
  const bool local = has_local_schedule(pip);
  const bool global = pip->pi_noamort_mos < 0;
  if (local && global) cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_BOTH_SCHEDULES, pip->pi_pnum);
  else if (!local && !global)
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_MISSING_SCHEDULE, pip->pi_pnum);
}

void default_prephist(const cmo *deal, pool *pip, int cpr_seen) {
  const float value = deal->coll.default_prephist;
  if (value == 0.0f || cpr_seen) return;
  for (int i = 0; i < CMO_PI_HIST_LEN; ++i) pip->pi_cpr_hist[i] = pip->pi_psa_hist[i] = value;
}

bool wants_pool_fcn(const cmo *deal) {
  if (!cm_has_pool_fcn(deal)) return false;
  if (deal->rec_file_kind == CMO_PARSE_DEAL_FILE && deal->hdr.real_collat &&
      deal->coll.latest_cdu_found)
    return false;
  return !deal->paid_down_date || deal->paid_down_date > deal->clock.latest_cdu_date;
}

// The pool callback's date: the update being parsed, else the latest update.
int32_t pool_fcn_date(const cmo *deal) {
  if (deal->rec_file_kind == CMO_PARSE_UPDATE_FILE && deal->clock.cdu_date)
    return deal->clock.cdu_date;
  return deal->clock.latest_cdu_date;
}

void pool_user_data(cmop deal, pool *pip) {
  void *word = reinterpret_cast<void *>(
      cm_call_pool_fcn(deal, pip, pool_fcn_date(deal), CMO_POOL_FCN_PARSED));
  void *old = cm_pi_internal_is_private(pip) ? pip->pi_internalp->pint_userdata : nullptr;
  if (old && old != word) cm_release_pi_userdata(deal, pip);
  cmo_set_pi_userdatap(deal, word, pip);
}

} // namespace

void cm_check_parsed_pip(cmop deal, pool *pip, int, int cpr_seen) {
  if (deal->hdr.contributed_cf && pip->pi_amort_type != CMO_AMORT_CONTR_CF)
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_CONTRIBUTED_CF);
  check_schedule(deal, pip);
  default_prephist(deal, pip, cpr_seen);
  if (wants_pool_fcn(deal)) pool_user_data(deal, pip);
}
