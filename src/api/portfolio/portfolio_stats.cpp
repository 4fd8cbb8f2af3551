// Pricing the aggregate on the internal deal's handle.
#include <cstring>

#include "api/ocmo_stats.h"
#include "api/portfolio/internal_deal.h"
#include "api/portfolio/portfolio_entry.h"
#include "api/portfolio/portfolio_memory.h"

namespace {

// Copies the results of the latest statistics from one handle to another: the block of result
// fields from the accrued days to the start lag, and the auxiliary result vectors.
void portf_copy_stats(const OCMO &from, OCMO &to) {
  const auto *begin = reinterpret_cast<const char *>(&from.ocmot_accrued_days);
  const auto *end = reinterpret_cast<const char *>(&from.ocmot_py_aux);
  std::memcpy(&to.ocmot_accrued_days, begin, static_cast<size_t>(end - begin));
  to.ocmot_delay_days = from.ocmot_delay_days;
}

// The internal deal's first index in use, when it carries a caller forecast, is the index of
// the discount margin.
void set_disc_margin_index(OCMO &h) {
  for (int32_t i = 0; i <= h.ocmo_max_indexno; ++i) {
    if (!h.ocmo_vindex_used || !h.ocmo_vindex_used[i]) continue;
    if (h.ocmo_vindex_fcast_rates && h.ocmo_vindex_fcast_rates[i])
      h.ocmo_calc_disc_margin = 10000 + i;
    return;
  }
}

int stats(PORTFOLIO *portf) {
  portf_free_text(&portf->portf_errmsg);
  PORTF_BODY &body = *portf->portf_bodyp;
  OCMO &h = *body.portf_internal_ocmop;
  PORTF_CFS &P = body.portf_cfs;
  int32_t mode = portf->portf_stats_py_mode;
  double value = portf->portf_stats_py_val;
  if (mode == 0) {
    mode = OCMOPY_FULL_AMOUNT;
    value = P.pfcfs_price;
  } else if (mode == OCMOPY_FORECASTED_CASHFLOWS) {
    portf->portf_errmsg = portf_strdup("OCMO_PORTF_STATS: portf_stats_py_mode set to invalid "
                                       "value OCMOPY_FORECASTED_CASHFLOWS.");
    return 1;
  }
  h.ocmo_yldcrv_n_nodes = portf->portf_yldcrv_n_nodes;
  h.ocmo_yldcrv_spread_method = portf->portf_yldcrv_spread_method;
  h.ocmo_yldcrv_explicit = portf->portf_yldcrv_explicit;
  h.ocmo_yldcrv_nodes = portf->portf_yldcrv_nodes;
  h.ocmo_yldcrv_vals = portf->portf_yldcrv_vals;
  h.ocmot_matures = P.pfcfs_nper;
  for (int32_t k = 0; k < OCMO_N_TRANCHE_VECTORS; ++k) h.ocmot_vkind[k] = P.pfcfs_vect[k];
  h.ocmot_vprincipal = P.pfcfs_vect[0];
  h.ocmot_vinterest = P.pfcfs_vect[1];
  h.ocmot_vcashflow = P.pfcfs_vect[2];
  h.ocmot_vbalance = P.pfcfs_vect[3];
  // The days to the first payment follow from the internal deal's calendar, whose first
  // payment is the portfolio's first payment date.
  h.ocmot_accrued_days = -1;
  h.ocmot_accrued = P.pfcfs_accrued;
  set_disc_margin_index(h);
  const int rc = ocmo_stats(&h, OCMO_TRANCHE_OVERRIDE, 0.0, mode, value);
  h.ocmot_vprincipal = h.ocmot_vinterest = h.ocmot_vcashflow = h.ocmot_vbalance = nullptr;
  if (rc != 0) {
    // The internal deal's own report says why its statistics failed.
    portf->portf_errmsg = portf_handle_error(&h);
    if (!portf->portf_errmsg)
      portf->portf_errmsg = portf_strdup("OCMO_PORTF_STATS: statistics of the portfolio failed");
    return 1;
  }
  portf_copy_stats(h, *portf->portf_report_ocmop);
  portf->portf_stats_done = 1;
  return 0;
}

} // namespace

extern "C" OCMO_API int ocmo_portf_stats(PORTFOLIO *portf) {
  if (!portf) return 1;
  return portf_entry([&] { return stats(portf); });
}
