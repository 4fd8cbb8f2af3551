// The loan's age at parse.
#include "parser/collateral/cur_age_at_pars.h"

#include "deal/errors/not_supported.h"

namespace {
constexpr uint8_t kPrefunded = 4;
int32_t unset_to_zero(int32_t &v) {
  if (v == CMO_PI_UNSET_INT) v = 0;
  return v;
}
} // namespace

int32_t cm_cur_age_at_pars(cmop deal, pool *pip) {
  if (pip->pi_cmop) cm_not_supported(deal, "Age at parse of child-deal loan", pip->pi_pnum);
  int32_t age = unset_to_zero(deal->run.bondval_terms ? pip->pi_bv_wala : pip->pi_wala);
  if (pip->pi_gtpm_kind == kPrefunded && pip->pi_prefund_mos != CMO_PI_UNSET_INT)
    age -= pip->pi_prefund_mos;
  return age;
}
