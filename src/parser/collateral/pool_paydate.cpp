// Pool pay dates.
#include "parser/collateral/pool_paydate.h"

#include "deal/errors/not_supported.h"
#include "util/calendar.h"

int32_t cm_coll_paydate_after_base(cmop deal, int32_t months) {
  std::vector<int32_t> &cache = deal->clock.coll_paydates;
  const int32_t base = deal->clock.coll_base_paydate;
  if (months < 0 || static_cast<size_t>(months) >= cache.size())
    return addmo_yyyymmdd(base, months);
  int32_t &entry = cache[static_cast<size_t>(months)];
  if (entry < 1) entry = addmo_yyyymmdd(base, months);
  return entry;
}

int32_t cm_coll_paydate_to_bd_adj_pool_paydate(cmop deal, const pool *pip, int32_t paydate) {
  if (pip->pi_businessday > 0)
    cm_not_supported(deal, "Business-day adjusted pay date of loan", pip->pi_pnum);
  return paydate;
}
