// The run defaults of a public handle.
#include "api/handle/handle_defaults.h"

namespace {

constexpr int32_t kMandatoryRedemptions = 2;
constexpr int32_t kBalloonAmortUnset = 99;
constexpr double kDiscMarginUnset = 8888888.0;
constexpr int32_t kRatemodUnset = 255;

} // namespace

void cmo_set_default_balloonext_flags(cfa_balloonext *ext) {
  ext->balloonext_amort_type = kBalloonAmortUnset;
  ext->balloonext_pct_extend = 100.0;
  ext->balloonext_fee_pct = 0.0;
  ext->balloonext_matured_nmonths = -1;
}

void cm_init_cfassum_ratemodp(cmop, cfaratemod_rec *ratemod) {
  ratemod->cfaratemod_applyto = kRatemodUnset;
}

void ocmo_setup_ocmo_defaults(OCMO *h, cmop deal) {
  h->ocmo_do_optredeems[OCMO_OPTRTYPE_OPTIONAL] = 0;
  h->ocmo_do_optredeems[OCMO_OPTRTYPE_MANDATORY] = kMandatoryRedemptions;
  h->ocmo_stats_pct_int = 100.0;
  h->ocmo_stats_pct_princ = 100.0;
  h->ocmo_cfassum.cfa_n_balloon_extensions = 1;
  for (cfa_balloonext &ext : h->ocmo_cfassum.cfa_vballoon_extensions)
    cmo_set_default_balloonext_flags(&ext);
  h->ocmo_cashflows_force_daycount_method = -1;
  h->ocmo_stats_force_daycount_method = -2;
  h->ocmo_cashflows_force_businessday_method = -1;
  h->ocmo_stats_force_businessday_method = -2;
  h->ocmo_disc_margin = kDiscMarginUnset;
  h->ocmo_force_use_duebill = -1;
  h->ocmo_alt_accrued_trancheno = -1; // no tranche reports its accrued cash
  if (deal && deal->cmo_altercollatp)
    h->ocmo_cfassum.cfa_include_prepaypenalty = deal->cmo_altercollatp->altc_include_prepaypenalty;
  h->ocmo_run_stage = 1;
}
