// The pool count of a deal tree.
#include "api/support/pool_count.h"

#include "deal/errors/graded_errors.h"
#include "deal/errors/user_callback.h"
#include "deal/items/collat_fields.h"
#include "deal/items/pools.h"

namespace {

const char kTopOnly[] =
    "OCMO_COUNT_NPOOLS: Not allowed for re-remic deal %.200s with ocmomisc_pars_topdeal_only=%d ";

} // namespace

bool cm_deal_collat_not_parsed(const cmo *deal) {
  return deal->topdeal_only != 0 && !deal->coll.dealrefs.empty();
}

int32_t cmoi_count_npools(cmop deal, OCMO *handle, cmoi_pool_count_fcn fcn) {
  if (cm_deal_collat_not_parsed(deal)) {
    cm_errdief(deal, 0, kTopOnly, deal->deal_name.c_str(), deal->topdeal_only);
    return 0;
  }
  int32_t n = 0;
  for (pool *p = deal->run.pools; p; p = p->pi_next) {
    ++n;
    if (fcn)
      cm_call_user_callback(deal, [&] { fcn(handle, deal->deal_name.c_str(), p, n, 0, 0); });
  }
  return n;
}
