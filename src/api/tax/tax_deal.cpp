#include "api/tax/tax_deal.h"

#include <cstdlib>
#include <string>

#include "api/foundation/entry_shell.h"
#include "api/ocmo_deal.h"
#include "api/handle/settings_record.h"
#include "api/tax/pricing_run.h"
#include "deal/errors/errdie.h"

namespace {

constexpr int32_t kSeekCdiCollatAssumption = 2;
constexpr int32_t kIndexBySubname = 1; // the pricing run's index callback forecasts by sub-name
constexpr int32_t kOpenMode = 1;

// What the pricing run needs of the settings, and what the top deal's own settings lend it.
void set_up(cmop deal, OCMOMISC &s) {
  s.ocmomisc_seek_cdi_collat_assumption = kSeekCdiCollatAssumption;
  s.ocmomisc_make_collat_tranche = 1;
  s.ocmomisc_index_forecast_resolution = kIndexBySubname;
  if (deal->ocmomiscp && deal->ocmomiscp->ocmomisc_merge_into_cdi)
    s.ocmomisc_merge_into_cdi = deal->ocmomiscp->ocmomisc_merge_into_cdi;
  const cmop top = deal->matriarch ? deal->matriarch : deal;
  const OCMOMISC *own = top->ocmop ? top->ocmop->ocmo_ocmomiscp : nullptr;
  if (!own) return;
  s.ocmomisc_trading_accuracy_not_required = own->ocmomisc_trading_accuracy_not_required;
  s.ocmomisc_alteruse.altu_altfile_fcn = own->ocmomisc_alteruse.altu_altfile_fcn;
  s.ocmomisc_alteruse.altu_altfile_userp = own->ocmomisc_alteruse.altu_altfile_userp;
}

} // namespace

OCMO *cm_pars_tax_deal(cmop deal, int32_t yyyymmdd) {
  OCMOMISC s{};
  set_up(deal, s);
  OCMO *h = ocmo_deal(&s, deal->dirpair ? deal->dirpair : "", deal->deal_name.c_str(), kOpenMode,
                      yyyymmdd, 0, 0, nullptr, nullptr);
  if (h) {
    // The handle keeps a pointer to the settings it was opened with; this record ends here.
    h->ocmo_ocmomiscp = nullptr;
    if (h->ocmo_cmop) h->ocmo_cmop->ocmomiscp = nullptr;
    ocmo_settings_clear_error_area(&s);
    return h;
  }
  std::string message = "Failed to pars deal for TAX PV calc";
  if (s.ocmomisc_err_msg1) message += s.ocmomisc_err_msg1;
  ocmo_settings_clear_error_area(&s);
  cm_errdie(deal, 0, nullptr, message.c_str(), "", "");
  return nullptr;
}

OCMO *cm_get_tax_issue_ocmop(cmop deal) {
  if (deal->tax.tax_issue_ocmop) return deal->tax.tax_issue_ocmop;
  OCMO *h = cm_pars_tax_deal(deal, deal->hdr.deal_file_settle_date);
  if (!h) return nullptr;
  deal->tax.tax_issue_ocmop = h;
  // Its errors come back to this deal, which raises them as its own.
  h->ocmo_return_if_error = 1;
  if (cm_run_pricing_cf(h)) return h;
  cm_raise_tax_deal_error(deal, h, "Pricing run of the tax issue deal failed");
  return nullptr;
}

void cm_raise_tax_deal_error(cmop deal, OCMO *h, const char *fallback) {
  const ERRINFO *info = ocmo_errinfo(h);
  std::string message = info && info->errmsg ? info->errmsg : fallback;
  if (info) std::free(info->errfile);
  cm_errdie(deal, 0, nullptr, message.c_str(), "", "");
}

OCMO *ocm_get_tax_issue_ocmop(OCMO *handle) {
  return handle && handle->ocmo_cmop ? handle->ocmo_cmop->tax.tax_issue_ocmop : nullptr;
}
