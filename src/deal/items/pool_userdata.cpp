// The pool's user-data word and the pool callback.
#include "deal/items/pool_userdata.h"

#include "deal/errors/user_callback.h"
#include "deal/items/pool_record.h"

bool cm_has_pool_fcn(const cmo *deal) {
  return deal->cmo_altercollatp && deal->cmo_altercollatp->altc_pool_fcn;
}

intptr_t cm_call_pool_fcn(cmop deal, pool *pip, int32_t date, int32_t mode) {
  if (!cm_has_pool_fcn(deal)) return 0;
  const OCMOMISC_ALTERCOLLAT &a = *deal->cmo_altercollatp;
  intptr_t result = 0;
  cm_call_user_callback(deal, [&] {
    // The lambda writes the callback's return value to the outer result by reference, so it is
    // still at hand once the bracket has closed.
    result = a.altc_pool_fcn(deal->ocmop, date, pip, 0, mode, 1.0, a.altc_pool_userp, 0, 0);
  });
  return result;
}

// The word is dropped without notice when no private block can be had.
void cmo_set_pi_userdatap(cmop deal, void *word, pool *pip) {
  pi_internal *own = cm_pi_private_internal(deal, pip);
  if (own) own->pint_userdata = word;
}

void *cmo_get_pi_userdatap(const pool *pip) {
  return pip->pi_internalp ? pip->pi_internalp->pint_userdata : nullptr;
}

void cm_release_pi_userdata(cmop deal, pool *pip) {
  if (!cm_pi_internal_is_private(pip) || !pip->pi_internalp->pint_userdata) return;
  // The callback runs before the word is cleared, so it can still read it through
  // cmo_get_pi_userdatap. Without a callback this call returns 0 and the word is cleared all the
  // same.
  cm_call_pool_fcn(deal, pip, 0, CMO_POOL_FCN_RELEASE);
  cm_pi_private_internal(deal, pip)->pint_userdata = nullptr;
}
