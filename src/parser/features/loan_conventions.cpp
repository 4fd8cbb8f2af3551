// Conventions in force for a loan (see parser/features/loan_conventions.h).
#include "parser/features/loan_conventions.h"

#include "deal/items/pool_side_records.h"
#include "deal/runstate/loan_work.h"

namespace {

// The servicing record whose conventions apply: the loan's own, or for a staged loan the
// record of the stage in force (the loan's own when the stage look-up finds none).
const cmpiserv *convention_record(cmop deal, const pool *pip, const mb_work *work) {
  const cmpiserv *own = pip->pi_cmpiservp;
  if (!cm_pi_conventions_by_stage(pip)) return own;
  const cmpiserv *stage = cmo_current_pi_stage_cmpiservp(deal, pip, cm_pi_convention_month(pip, work));
  return stage ? stage : own;
}

} // namespace

int32_t cm_pi_convention_month(const pool *pip, const mb_work *work) {
  if (work) return work->fx.w_per + work->fx.w_age - work->fx.w_age_offset;
  return pip->pi_wala;
}

daycount *cm_pi_daycountp(cmop deal, const pool *pip, const mb_work *work) {
  const cmpiserv *s = convention_record(deal, pip, work);
  return s ? s->cmpiserv_daycount.get() : nullptr;
}

businessday *cm_pi_businessdayp(cmop deal, const pool *pip, const mb_work *work, int second) {
  const cmpiserv *s = convention_record(deal, pip, work);
  if (!s) return nullptr;
  return second ? s->cmpiserv_businessday2.get() : s->cmpiserv_businessday.get();
}
