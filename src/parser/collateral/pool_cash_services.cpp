// Reinvestment days and additional fees of pools (see parser/collateral/pool_cash_services.h).
#include "parser/collateral/pool_cash_services.h"

#include "deal/errors/not_supported.h"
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

int32_t cm_pool_ndays_reinv_pool1(cmop deal, pool *pip) {
  if (deal->hdr.cmo_cf_reinv_mode < kReinvestmentOn) return 0;
  cm_not_supported(deal, "Reinvestment days of loan", pip->pi_pnum);
  return 0;
}

double cm_addl_serv_fee(cmop deal, const pool *pip) {
  double fee = 0.0;
  if (deal->sect.cmo_has_master_serv_fee) fee += group_fee(deal, pip, kMasterServ);
  if (deal->sect.cmo_has_trustee_fee) fee += group_fee(deal, pip, kTrustee);
  if (const cmpiserv *s = pip->pi_cmpiservp) fee += s->cmpiserv_master_serv + s->cmpiserv_trustee;
  return fee;
}
