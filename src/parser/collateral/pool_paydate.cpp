// Pool pay dates.
#include "parser/collateral/pool_paydate.h"

#include <algorithm>

#include "clock/block_dates.h"
#include "clock/block_stages.h"
#include "clock/deal_clock.h"
#include "clock/tranche_dates.h"
#include "deal/items/pool_child_deal.h"
#include "deal/items/pool_side_records.h"
#include "parser/children/child_tranche_lookup.h"
#include "parser/features/loan_dates.h"
#include "util/business_days.h"
#include "util/calendar.h"

int32_t cm_coll_paydate_after_base(cmop deal, int32_t months) {
  std::vector<int32_t> &cache = deal->clock.coll_paydates;
  const int32_t base = deal->clock.coll_base_paydate;
  if (months < 0 || static_cast<size_t>(months) >= cache.size())
    return addmo_yyyymmdd(base, months);
  int32_t &entry = cache[static_cast<size_t>(months)];
  if (entry < 1) entry = addmo_yyyymmdd(base, months);
  return entry;
}

namespace {

constexpr int32_t kLastSafeDay = 28; // a later day may not exist in every month

// The business-day rules in force for the loan at the collateral pay date: the stage's record
// when the loan's conventions change by stage, else the loan's own. The stage is found by the
// loan's age at that date.
const cmpiserv *servicing_in_force(cmop deal, const pool *pip, int32_t paydate) {
  const cmpiserv *own = pip->pi_cmpiservp;
  if (!cm_pi_conventions_by_stage(pip)) return own;
  // The conversion reads the pool's terms and puts back what it shifts for the moment.
  const int32_t age = cm_loan_date_convert(deal, const_cast<pool *>(pip), CMO_LOAN_DATE_FROM_ISSUE,
                                           paydate, 1, 1, 0, CMO_LOAN_DATE_RUN_TIME);
  const cmpiserv *stage = cmo_current_pi_stage_cmpiservp(deal, pip, age);
  return stage ? stage : own;
}

// The primary rule, or the secondary one when the primary is absent.
businessday *pay_rule(const cmpiserv *s) {
  if (!s) return nullptr;
  return s->cmpiserv_businessday ? s->cmpiserv_businessday.get() : s->cmpiserv_businessday2.get();
}

// The child tranche's name: the pool's second name, in full.
const char *child_tranche(const pool *pip) {
  return pip->pi_pooltype_long ? pip->pi_pooltype_long : pip->pi_pooltype;
}

// A pool backed by a child deal pays when the child tranche's first block pays: in the period
// of the child's pay day, on the block's pay day, moved by the block's rule of the stage in
// force (only a rule with a convention moves it) and held at the child's termination. 0 when the
// tranche has no block.
int32_t child_pool_paydate(cmop deal, const pool *pip, int32_t paydate) {
  cmop child = pip->pi_cmop;
  blkp blk = cmo_child_trname_to_first_blkp(deal, child, child_tranche(pip), 0);
  if (!blk) return 0;
  cm_block_stage_scope scope(blk, cm_block_stage_in_force(child, blk, paydate));
  const int32_t child_day = std::max(1, cm_get_deal_paydd_date(child, paydate));
  const int32_t month = cm_coll_paydate_to_loandate(deal, paydate, child_day) / 100;
  const int32_t block_day = blk->blk_cur_stage->stage_payday;
  const int32_t unadjusted = conv_to_valid_yyyymmdd(month * 100 + (block_day > 0 ? block_day : child_day));
  int32_t date = unadjusted;
  businessday *rule = blk->blk_cur_busday;
  if (rule && rule->convention > BD_NONE)
    date = cmo_adjust_bday(child, date, rule, child->conv.forced_bd.get(),
                           blk->blk_cur_stage->stage_daycount.get(), child->conv.forced_dc.get());
  const int32_t terminate = child->clock.terminate_date;
  return terminate > 0 && date > terminate ? cmo_adjust_terminate_date(child, date, unadjusted)
                                           : date;
}

// A term loan whose remaining term was given as a date matures on that date even when its day
// is not the loan's pay day: in the date's own period the pool pays on it, unadjusted. 0 for
// any other pool or period.
int32_t term_loan_maturity(cmop deal, const pool *pip, int32_t paydate, int32_t payday) {
  const cmpiserv *s = pip->pi_cmpiservp;
  if (pip->pi_category != CMO_POOL_CAT_TERMLOAN || !s || !(s->cmpiserv_flags & CMO_SERV_MATURITY_DATE))
    return 0;
  const int32_t special = s->serv_maturity_date;
  if (special <= 0 || special % 100 == payday) return 0;
  return cm_coll_paydate_to_loandate(deal, paydate, special % 100) == special ? special : 0;
}

} // namespace

int32_t cm_coll_paydate_to_bd_adj_pool_paydate(cmop deal, const pool *pip, int32_t paydate) {
  if (cm_pi_parsed_child(pip)) return child_pool_paydate(deal, pip, paydate);
  // The marker's pool pays by its own loan terms only while it runs as its own collateral, from
  // its saved child schedule; otherwise it has no pay date.
  if (cm_pi_has_own_name_marker(pip) && !cm_runs_saved_child_sched(deal, pip)) return 0;
  if (pip->pi_category == CMO_POOL_CAT_PSEUDO) return 0;
  const loanattr *la = pip->pi_loanattrp;
  const int32_t payday = la && la->la_payday > 0 ? la->la_payday : 1;
  if (const int32_t maturity = term_loan_maturity(deal, pip, paydate, payday)) return maturity;
  const int32_t date = cm_coll_paydate_to_loandate(deal, paydate, payday);
  const cmpiserv *s = servicing_in_force(deal, pip, paydate);
  businessday *rule = pay_rule(s);
  // Without a convention of its own only a late day goes through the adjustment, which may
  // move a day that its month lacks.
  if ((!rule || rule->convention <= BD_NONE) && date % 100 <= kLastSafeDay) return date;
  return cmo_adjust_bday(deal, date, rule, deal->conv.forced_bd.get(),
                         s ? s->cmpiserv_daycount.get() : nullptr, deal->conv.forced_dc.get());
}
