// Parsed-pool checks.
#include "parser/collateral/parsed_pool_checks.h"

#include <cmath>
#include <cstdint>

#include "deal/errors/graded_errors.h"
#include "deal/items/pool_record.h"
#include "deal/items/pool_userdata.h"
#include "deal/runstate/prepay_curves.h"

const char CMO_MSG_CONTRIBUTED_CF[] = "CONTRIBUTED_CF deal must use AMORT CONTR_CF for collat";
const char CMO_MSG_BOTH_SCHEDULES[] =
    "can't have both global and local amort SCHEDULE for loan (%s)";
const char CMO_MSG_MISSING_SCHEDULE[] = "missing amort SCHEDULE for loan (%s)";
const char CMO_MSG_SCHED_ONE_PAYMENT[] =
    "Amort schedule has only one payment, use AMORT NONE instead for loan (%s)";
const char CMO_MSG_SCHED_IO_NOT_USED[] =
    "Amort schedule has (%d) leading IO periods, but AMORT NONE for %d is not used for loan (%s)";
const char CMO_MSG_SCHED_NO_IO[] =
    "Amort schedule has no leading IO periods, but AMORT NONE is used for loan (%s)";

namespace {

// A loan-level amortisation schedule: a SCHEDULE AMORT block read after the loan's line.
bool has_local_schedule(const pool *pip) {
  const cmpiserv *s = pip->pi_cmpiservp;
  return s && s->serv_amort_sched;
}

// The loan amortises by schedule: its AMORT type, or a schedule block given with AMORT NONE.
bool by_schedule(const pool *pip) {
  const uint8_t type = pip->pi_amort_type;
  if (type == CMO_AMORT_SCHEDULE || type == CMO_AMORT_PMT_SCHEDULE) return true;
  return pip->pi_cmpiservp && (pip->pi_cmpiservp->cmpiserv_flags & CMO_SERV_AMORT_SCHEDULE);
}

void check_schedule(cmop deal, const pool *pip) {
  const bool local = has_local_schedule(pip);
  const bool global = pip->pi_noamort_mos < 0;
  if (local && global) cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_BOTH_SCHEDULES, pip->pi_pnum);
  else if (!local && !global)
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_MISSING_SCHEDULE, pip->pi_pnum);
}

// Below this a schedule entry pays nothing.
constexpr double kZeroEntry = 5e-05;
// The interest-only months of AMORT NONE without a month count: the whole loan.
constexpr int32_t kWholeLoanIo = 9999;

// The loan-level schedule of a new REAL_COLLAT loan agrees with its interest-only months: the
// schedule's leading zero entries are the months AMORT NONE gives, and a schedule of a single
// payment is a bullet (AMORT NONE). Off for a seasoned record's derived schedule.
bool io_check_applies(cmop deal, const pool *pip, int new_pool) {
  const cmpiserv *s = pip->pi_cmpiservp;
  return deal->hdr.real_collat && new_pool && has_local_schedule(pip) &&
         !(s->cmpiserv_flags & CMO_SERV_SEASONED) && cm_errchk_applies(deal, CMO_ERRCHK_LIGHT);
}

void check_io_periods(cmop deal, pool *pip) {
  const cmpiserv *s = pip->pi_cmpiservp;
  const double *v = s->serv_amort_sched; // entries 1 to n
  const int32_t n = s->serv_amort_sched_len;
  int32_t lead = 0;
  while (lead < n && std::fabs(v[lead + 1]) < kZeroEntry) ++lead;
  int32_t trail = 0;
  while (n - trail > lead && std::fabs(v[n - trail]) < kZeroEntry) ++trail;
  const bool none = pip->pi_amort_type == CMO_AMORT_NONE;
  const int32_t io = !none ? 0 : pip->pi_noamort_mos >= 1 ? pip->pi_noamort_mos : kWholeLoanIo;
  int32_t age = pip->pi_wala;
  int16_t cycle_pos = 0, months_to_pay = 0;
  if (cmo_pi_to_freq(deal, pip, 0, &cycle_pos, &months_to_pay) != 12) age += months_to_pay;
  if (!none && n == lead + trail + 1) {
    cm_graded_errdief(deal, CMO_ERRCHK_LIGHT, CMO_MSG_SCHED_ONE_PAYMENT, pip->pi_pnum);
    return;
  }
  if (lead == io) return;
  if (lead < 1)
    cm_graded_errdief(deal, CMO_ERRCHK_LIGHT, CMO_MSG_SCHED_NO_IO, pip->pi_pnum);
  else if (age < lead)
    cm_graded_errdief(deal, CMO_ERRCHK_LIGHT, CMO_MSG_SCHED_IO_NOT_USED, lead, lead, pip->pi_pnum);
  else if (age < io)
    cm_graded_errdief(deal, CMO_ERRCHK_LIGHT, CMO_MSG_SCHED_NO_IO, pip->pi_pnum);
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

void cm_check_parsed_pip(cmop deal, pool *pip, int new_pool, int cpr_seen) {
  if (deal->hdr.contributed_cf && pip->pi_amort_type != CMO_AMORT_CONTR_CF)
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_CONTRIBUTED_CF);
  if (by_schedule(pip)) {
    check_schedule(deal, pip);
    if (io_check_applies(deal, pip, new_pool)) check_io_periods(deal, pip);
  }
  default_prephist(deal, pip, cpr_seen);
  if (cmpiserv *serv = pip->pi_cmpiservp; serv && serv->cmpiserv_deferintp)
    cm_check_parsed_pip_deferint(deal, pip, serv, serv->cmpiserv_deferintp);
  if (wants_pool_fcn(deal)) pool_user_data(deal, pip);
}
