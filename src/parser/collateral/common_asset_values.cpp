// The common-asset-values template of a deal.
#include "parser/collateral/common_asset_values.h"

#include <cstdio>

#include "deal/errors/graded_errors.h"
#include "deal/items/pool_record.h"
#include "parser/collateral/pool_keywords.h"

const char CMO_MSG_DUP_COMMON_ASSET_VALUES[] =
    "Duplicated DEFINE COMMON_ASSET_VALUES in deal %.200s";

namespace {

constexpr int32_t kTemplateAgency = 10;

// The template before its keywords: the unset markers of the terms and amounts, the generic
// name and type; everything else zero.
void preset_template(cmop deal, pool *t) {
  t->pi_ocmop = deal->ocmop;
  std::snprintf(t->pi_pnum, sizeof t->pi_pnum, "000000");
  std::snprintf(t->pi_pooltype, sizeof t->pi_pooltype, "MX");
  t->pi_agency = kTemplateAgency;
  t->pi_pars_wala = t->pi_wala = t->pi_bv_wala = CMO_PI_UNSET_INT;
  t->pi_origterm = t->pi_remterm = t->pi_bv_remterm = t->pi_balloon = t->pi_prefund_mos =
      CMO_PI_UNSET_INT;
  t->pi_wac = t->pi_servfee = t->pi_origbal = t->pi_factor = CMO_PI_UNSET_DBL;
}

} // namespace

void cm_free_common_asset_values(cmop deal) {
  pool *&slot = deal->coll.common_asset_pip;
  if (!slot) return;
  cm_free_pip(deal, slot);
  slot = nullptr;
}

void cm_pars_common_asset_values(cmop deal) {
  if (deal->coll.common_asset_pip) {
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_DUP_COMMON_ASSET_VALUES,
                      deal->deal_name.c_str());
    cm_free_common_asset_values(deal);
  }
  pool *t = cm_new_pip(deal);
  if (!t) return;
  preset_template(deal, t);
  // The deal holds the template from here on, so that an error in its keywords leaves nothing
  // to free but the deal's own slot. The keywords are read to the end of the record without
  // the completion: the completion would default the unset markers and add the template to a
  // group.
  deal->coll.common_asset_pip = t;
  int32_t prefund_kind = 2;
  cm_pars_pool_keywords(deal, &deal->coll.common_asset_pip, 0, 1, nullptr, 'M', nullptr, nullptr,
                        nullptr, &prefund_kind, CMO_PK_MODE_PLAIN);
}
