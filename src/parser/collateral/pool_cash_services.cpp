// Reinvestment days and additional fees of pools (see parser/collateral/pool_cash_services.h).
#include "parser/collateral/pool_cash_services.h"

#include "deal/errors/not_supported.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/engine_services.h"

namespace {
constexpr int8_t kReinvestmentOn = 2; // settings from 2 reinvest a pool's cash
// Kinds of the master-trust fees of a group.
constexpr int32_t kTrustee = 0;
constexpr int32_t kMasterServ = 1;

// The group's fee rate of the kind, from the collateral layer's fee records.
double group_fee(cmop deal, const pool *pip, int32_t kind) {
  if (auto fee = cm_engine_services_table().masttrust_fee) return fee(deal, pip->pi_groupno, 0, kind);
  cm_not_supported(deal, "The group master servicing and trustee fees of loan", pip->pi_pnum);
  return 0.0;
}

} // namespace

void cm_set_cf_reinv_mode(cmop deal, int8_t mode) {
  deal->hdr.cmo_cf_reinv_mode = mode;
  // The collateral runs start from the deal's setting; their set-up refines a setting that
  // reinvests into the state of the run.
  if (mode >= 1) cm_collat_run(deal).reinv_state = static_cast<uint8_t>(mode);
}

int32_t cm_pool_ndays_reinv_pool1(cmop deal, pool *pip) {
  if (deal->hdr.cmo_cf_reinv_mode < kReinvestmentOn) return 0;
  const auto cash_day = cm_engine_services_table().pool_cash_day;
  if (!cash_day) {
    cm_not_supported(deal, "Cash day of loan", pip->pi_pnum);
    return 0;
  }
  return cm_pool_ndays_reinv_from_day(deal, pip, cash_day(pip), 0);
}

int32_t cm_pool_ndays_reinv_from_day(cmop deal, pool *pip, int32_t cash_day,
                                     int32_t parent_anchor) {
  if (deal->hdr.cmo_cf_reinv_mode < kReinvestmentOn) return 0;
  const auto days = cm_engine_services_table().pool_reinv_days;
  if (!days) {
    cm_not_supported(deal, "Reinvestment days of loan", pip->pi_pnum);
    return 0;
  }
  return days(deal, pip, cash_day, parent_anchor);
}

double cm_addl_serv_fee(cmop deal, const pool *pip) {
  double fee = 0.0;
  if (deal->sect.cmo_has_master_serv_fee) fee += group_fee(deal, pip, kMasterServ);
  if (deal->sect.cmo_has_trustee_fee) fee += group_fee(deal, pip, kTrustee);
  if (const cmpiserv *s = pip->pi_cmpiservp) fee += s->cmpiserv_master_serv + s->cmpiserv_trustee;
  return fee;
}
