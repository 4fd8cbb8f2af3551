// The deal's maximum remaining term as a student loan extends it (see
// parser/features/student_loan_terms.h).
#include "parser/features/student_loan_terms.h"

#include <algorithm>

#include "deal/items/pools.h"
#include "deal/items/student_loan.h"

namespace {

// An unset term counts as 0 and is stored as 0, as the other term maxima do.
int32_t term_or_zero(int32_t &term) {
  if (term == CMO_PI_UNSET_INT) term = 0;
  return term;
}

// The months past m that a subsidy paid every `pay_period` months can keep the loan alive.
int32_t owed_payment_reach(int32_t m, int32_t on, int32_t pay_period) {
  return on ? m + pay_period + CMO_STL_PAYMENT_LAG_MAX : 0;
}

} // namespace

int32_t cm_set_max_pools_remterm_stl(cmop deal, pool *pip, const pistl *s) {
  int32_t &max_remterm = deal->coll.max_remterm;
  const int32_t before = max_remterm;
  const int32_t m = std::max(term_or_zero(pip->pi_remterm), term_or_zero(pip->pi_bv_remterm));
  max_remterm = std::max(max_remterm, m);
  max_remterm = std::max(max_remterm, owed_payment_reach(m, s->pistl_isp, s->pistl_isp_pay_period));
  max_remterm = std::max(max_remterm, owed_payment_reach(m, s->pistl_sap, s->pistl_sap_pay_period));
  // The timeline's periods are months from the loan's first period; the run's period shift is
  // only known at the run's set-up and is 0 here.
  for (const stl_status_change *e = s->pistl_wstl.status_changes; e; e = e->next)
    if (e->status == CMO_STL_IN_IBR)
      max_remterm = std::max(max_remterm, e->period + CMO_STL_IBR_FORGIVE_SPAN);
  return max_remterm != before ? 1 : 0;
}
