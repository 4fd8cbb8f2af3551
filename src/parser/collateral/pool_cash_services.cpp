// Reinvestment days and additional fees of pools (see parser/collateral/pool_cash_services.h).
#include "parser/collateral/pool_cash_services.h"

#include "deal/errors/not_supported.h"

namespace {
constexpr int8_t kReinvestmentOn = 2; // settings from 2 reinvest a pool's cash
} // namespace

int32_t cm_pool_ndays_reinv_pool1(cmop deal, pool *pip) {
  if (deal->hdr.cmo_cf_reinv_mode < kReinvestmentOn) return 0;
  cm_not_supported(deal, "Reinvestment days of loan", pip->pi_pnum);
  return 0;
}

double cm_addl_serv_fee(cmop, const pool *) { return 0.0; }
