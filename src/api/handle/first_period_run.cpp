// The neutral assumptions of the first-period run at the open (see first_period_run.h).
#include "api/handle/first_period_run.h"

#include "api/handle/handle_defaults.h"
#include "deal/record/deal_alloc.h"

namespace {

// The one rate of the modification: the rate value that leaves a loan's coupon as it is.
constexpr double kCouponAsItIs = -998.0;
constexpr int32_t kRateVectorLength = 2;

} // namespace

double fake_pmt_to_pmt_prepay_fcn(OCMO *handle, void *, int32_t, int32_t, int32_t, int32_t) {
  handle->ocmo_cfassum.cfa_loss_type = 0;
  return 0.0;
}

void cm_cfassum_for_run_first_period_cfs(cmop deal, cfassum *a, int32_t restore) {
  cfaratemod_rec &m = a->cfa_ratemod;
  if (restore) {
    cmo_release(deal, m.cfaratemod_vrate);
    m = cfaratemod_rec{};
    cm_init_cfassum_ratemodp(deal, &m);
    return;
  }
  m = cfaratemod_rec{};
  m.cfaratemod_applyto = 1;
  m.cfaratemod_method = 0;
  m.cfaratemod_ratebasis = 1;
  m.cfaratemod_nrate = 1;
  m.cfaratemod_vrate = cmo_alloc_vector<double>(deal, kRateVectorLength);
  if (m.cfaratemod_vrate)
    m.cfaratemod_vrate[0] = m.cfaratemod_vrate[1] = kCouponAsItIs;
}
