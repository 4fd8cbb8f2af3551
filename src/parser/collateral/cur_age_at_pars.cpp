// The loan's age at parse.
#include "parser/collateral/cur_age_at_pars.h"

#include "deal/errors/not_supported.h"

namespace {
constexpr uint8_t kPrefunded = 4;
int32_t set_or_zero(int32_t v) { return v == CMO_PI_UNSET_INT ? 0 : v; }
} // namespace

int32_t cm_cur_age_at_pars(cmop deal, const pool *pip) {
  if (pip->pi_cmop) cm_not_supported(deal, "Age at parse of child-deal loan", pip->pi_pnum);
  int32_t age = set_or_zero(pip->pi_pars_wala);
  if (pip->pi_gtpm_kind == kPrefunded) age -= set_or_zero(pip->pi_prefund_mos);
  return age;
}
