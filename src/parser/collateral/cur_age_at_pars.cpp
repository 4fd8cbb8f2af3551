// The loan's age at parse.
#include "parser/collateral/cur_age_at_pars.h"

#include "clock/child_clock.h"
#include "clock/deal_clock.h"
#include "deal/items/pool_child_deal.h"
#include "parser/children/child_tranche_lookup.h"

namespace {
constexpr uint8_t kPrefunded = 4;
int32_t unset_to_zero(int32_t &v) {
  if (v == CMO_PI_UNSET_INT) v = 0;
  return v;
}
// A pool backed by a child deal is as old as the child: the child's period that matches the
// deal's period before its first, on the pay day of the child tranche's block. 0 when the child
// lacks the tranche and that error comes back.
int32_t child_age(cmop deal, pool *pip) {
  cmop child = pip->pi_cmop;
  const char *tranche = pip->pi_pooltype_long ? pip->pi_pooltype_long : pip->pi_pooltype;
  const blkp blk = cmo_child_trname_to_first_blkp(deal, child, tranche, 1);
  if (!blk) return 0;
  const int32_t date = cm_curper_to_deal_paydate(deal, deal->clock.startper - 1);
  const int32_t child_date =
      cm_deal_paydate_to_child_paydate(deal, date, child->deal_name.c_str(), blk->b_payday);
  return cm_deal_paydate_to_curper(child, child_date);
}

} // namespace

int32_t cm_cur_age_at_pars(cmop deal, pool *pip) {
  if (cm_pi_parsed_child(pip)) return child_age(deal, pip);
  // Re-securitised collateral without its child deal: the age on its line, never the book-value
  // age nor less prefunded months.
  if (cm_pi_has_own_name_marker(pip)) return unset_to_zero(pip->pi_wala);
  int32_t age = unset_to_zero(deal->run.bondval_terms ? pip->pi_bv_wala : pip->pi_wala);
  if (pip->pi_gtpm_kind == kPrefunded && pip->pi_prefund_mos != CMO_PI_UNSET_INT)
    age -= pip->pi_prefund_mos;
  return age;
}
