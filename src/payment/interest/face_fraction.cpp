// The fraction of a tranche that a face amount represents.
#include "payment/interest/face_fraction.h"

#include "clock/origbal_schedule.h"
#include "clock/tranche_balances.h"
#include "payment/interest/tranche_py_basis.h"

namespace {

// Original balances at or below this are no basis.
constexpr double kBalanceFloor = 0.01;

// The original balance the fraction is taken of when the price/yield basis is not used. The
// tranche's blocks hold one original balance: a tranche that carries no principal (t_no_principal)
// states its notional original balance there.
double original_basis(cmop deal, trp t, bool reduced) {
  if (reduced) return cm_get_tr_orig_bal(deal, t, 0, 0, 0, nullptr);
  return t->t_origbal > kBalanceFloor ? t->t_origbal : 0.0;
}

} // namespace

double cmo_face_to_frac_of_tranche(cmop deal, trp t, double face, int32_t use_orig) {
  const bool reduced = t->t_pbbr_kind != 0 && cm_tr_reduced_to_zero_start(deal, t);
  if (!use_orig && !reduced) {
    const double basis = cmo_get_tranche_py_basis(deal->ocmop, deal, t, 1, 1.0, 0);
    return basis > 0.0 ? face / basis : 1.0;
  }
  const double basis = original_basis(deal, t, reduced);
  return basis > kBalanceFloor ? face / basis : 1.0;
}
