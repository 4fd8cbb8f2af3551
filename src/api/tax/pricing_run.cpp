#include "api/tax/pricing_run.h"

#include <cstring>
#include <string>
#include <vector>

#include "api/foundation/entry_shell.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_index_set.h"
#include "api/ocmo_queries.h"
#include "api/ocmo_speeds.h"
#include "api/tax/work_vector.h"
#include "api/utility/pool_support.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/lookups.h"
#include "deal/items/pools.h"
#include "deal/record/index_registry.h"
#include "deal/runstate/index_subnames.h"
#include "deal/threads/thread_access.h"
#include "parser/driver/deal_header_fields.h"

const char CMO_MSG_TAX_POOL_GROUPS[] =
    "Pool %s of deal %.200s supports multiple groups.  I don't know how to run tax in this case";
const char CMO_MSG_TAX_NO_PRICING_SPEED[] = "Can't find pricing speed for pool %s";
const char CMO_MSG_TAX_FORECAST_BY_SUBNAME[] =
    "When calling for tax cashflows, make sure you are forecasting by subname by doing:         "
    "ocmomiscp->ocmomisc_index_forecast_resolution = OCMOINDEX_BY_SUBNAME_RESOLUTION; before "
    "ocmo_deal()";
const char CMO_MSG_TAX_NO_TAX_INDEX[] =
    "\nDeal %.200s: No tax index provided: make sure you are providing the \nINITIAL TAX INDEX "
    "%s( \"%s\" ) \nin the CDI";

namespace {

// The storage code of the run: every tranche's records kept in memory.
constexpr int32_t kMemstore = OCMOCFS_MEMSTORE;
// Below this an index value counts as not given.
constexpr double kLeastTaxIndex = 0.001;

// The deal of the pool, for its messages: the handle's when the pool names none.
cmop deal_of(OCMO *handle, const pool *p) {
  const cmop d = cm_pip_deal(p);
  return d ? d : handle->ocmo_cmop;
}

// The pools of the handle's deal that the pool supports: the pool itself when it is one of the
// deal's own, else the re-securitised pools that draw cash from it through the child deals.
// False when the query failed. Inside the run's callback bracket the query is an outermost call
// that keeps its error to itself; the error is raised again as the callback's own, so that the
// run stops on it once the callback returns instead of going on at zero speeds.
bool parent_pools(OCMO *handle, pool *p, std::vector<pool *> &parents) {
  pool **list = ocmo_parent_pips_supported_by_child_pip(handle, p, 0);
  if (!list) {
    std::string text = cm_thread_get_cmoerrp(handle->ocmo_cmop)->msgbuf;
    ERRINFO info{};
    info.errmsg = text.data();
    ocmo_raise_errdie(handle, &info);
    return false;
  }
  for (pool **q = list; *q; ++q) parents.push_back(*q);
  return true;
}

// The pricing speeds the deal gives group g; NULL when it gives none.
const cmo_pricing_vector *speeds_of_group(cmop deal, int32_t g) {
  const std::vector<cmo_pricing_vector> &all = deal->hdr.pricing_speeds;
  if (g < 0 || static_cast<size_t>(g) >= all.size()) return nullptr;
  const cmo_pricing_vector &v = all[static_cast<size_t>(g)];
  return v.n > 0 && static_cast<int32_t>(v.values.size()) > v.n ? &v : nullptr;
}

// The speeds of the parent pool's group, else those of the first other group (1 to the
// handle's group count) that holds the parent pool.
const cmo_pricing_vector *pricing_speeds(OCMO *handle, pool *parent) {
  cmop deal = handle->ocmo_cmop;
  const int32_t g = parent->pi_groupno;
  if (const cmo_pricing_vector *v = speeds_of_group(deal, g)) return v;
  for (int32_t other = 1; other <= handle->ocmo_ngroups; ++other) {
    if (other == g) continue;
    const cmo_pricing_vector *v = speeds_of_group(deal, other);
    if (v && other <= deal->max_groupno && cm_pool_is_in_group_collatper(deal, parent, other, 0))
      return v;
  }
  return nullptr;
}

// The named sub-series of the index; NULL when the index has none of that name.
const cmihist *subseries(cmop deal, int32_t index, const char *name) {
  if (!name || index < 0 || index > deal->cmo_nindex_info || !deal->vindex_info) return nullptr;
  const cmo_vindex_info *rec = deal->vindex_info[index];
  if (!rec) return nullptr;
  for (const cmihist *h = rec->use.cmi_histp; h; h = h->cmihist_next)
    if (std::strcmp(h->cmihist_name, name) == 0) return h;
  return nullptr;
}

// The run keeps the speed vector it was given in the handle's assumptions; the vector ends
// with the run, so the handle must not keep pointing at it.
struct forget_speeds {
  OCMO *handle;
  const double *speeds;
  ~forget_speeds() {
    cfassum &a = handle->ocmo_cfassum;
    if (a.cfa_vspeeds != speeds) return;
    a.cfa_vspeeds = nullptr;
    a.cfa_n_speeds = 0;
  }
};

} // namespace

bool cm_run_pricing_cf(OCMO *handle) {
  return ocmo_entry(handle, "CM_RUN_PRICING_CF", [&] {
           // Room for every period the collateral runs, the callback filling each pool's.
           const int32_t n = handle->ocmo_ncfper + 2;
           cm_tax_work_vector speeds(handle->ocmo_cmop, n + 1);
           if (!speeds.get()) return;
           const forget_speeds forget{handle, speeds.get()};
           ocmo_cashflows(handle, OCMO_CASHFLOWS_TAXABLE_PRICING_RUN, OCMOSPDT_PSA, n,
                          speeds.get(), cm_pptax_prepay_fcn, cm_pptax_index_subname_fcn,
                          kMemstore, nullptr);
         }) == 0;
}

void cm_pptax_prepay_fcn(OCMO *handle, void *pool_record, int32_t, int32_t, int32_t n,
                         double *speeds) {
  cmop deal = handle->ocmo_cmop;
  auto *p = static_cast<pool *>(pool_record);
  std::vector<pool *> parents;
  if (!parent_pools(handle, p, parents)) return;
  for (size_t i = 1; i < parents.size(); ++i)
    if (parents[i]->pi_groupno != parents[i - 1]->pi_groupno) {
      cm_errdief(deal, 0, CMO_MSG_TAX_POOL_GROUPS, p->pi_pnum, deal_of(handle, p)->deal_name.c_str());
      return;
    }
  const cmo_pricing_vector *v = parents.empty() ? nullptr : pricing_speeds(handle, parents[0]);
  if (!v) {
    cm_errdief(deal, 0, CMO_MSG_TAX_NO_PRICING_SPEED, p->pi_pnum);
    return;
  }
  handle->ocmo_cfassum.cfa_speed_type = v->unit;
  for (int32_t t = 1; t <= n; ++t) speeds[t] = v->values[static_cast<size_t>(t <= v->n ? t : v->n)];
}

void cm_pptax_index_subname_fcn(OCMO *handle, int32_t index) {
  cmop deal = handle->ocmo_cmop;
  const cmihist *sub = subseries(deal, index, handle->ocmo_index_current_subname);
  if (!sub) {
    cm_errdie(deal, 0, nullptr, CMO_MSG_TAX_FORECAST_BY_SUBNAME, "", "");
    return;
  }
  const double v = sub->cmihist_init_val;
  // A value that is not a number passes, as the comparison is false for it.
  if (v < kLeastTaxIndex) {
    cm_errdief(deal, 0, CMO_MSG_TAX_NO_TAX_INDEX, deal->deal_name.c_str(),
               cm_env_index_name(deal, index), sub->cmihist_name);
    return;
  }
  double rates[3] = {v, v, v};
  ocmo_index_set(handle, index, 2, rates);
}
