// Index dependencies of tranches.
#include "deal/items/tranche_index_deps.h"

#include <cstdio>
#include <cstring>

#include "deal/errors/graded_errors.h"
#include "deal/items/lookups.h"
#include "deal/record/index_registry.h"
#include "deal/runstate/index_subnames.h"
#include "util/alloc.h"

const char CMO_MSG_PUSH_INDEX_DEPENDENCY[] =
    "Internal error: For deal %.200s tranche %s push_index_dependency= %d";

namespace {

constexpr const char *kNoName = "NONAME";
// The dependency vectors grow by this many entries at a time.
constexpr int32_t kDepsGrowth = 4;

bool has_dependency(const tranche *t, int32_t index) {
  for (int32_t i = 0; i < t->t_nidx_deps; ++i)
    if (t->t_idx_deps[i] == index) return true;
  return false;
}

// Appends without the duplicate test (a proxy comes with every index it stands in for).
void append(cmop deal, trp t, int32_t index) {
  const int32_t room = (t->t_nidx_deps + kDepsGrowth - 1) / kDepsGrowth * kDepsGrowth;
  if (!t->t_idx_deps || t->t_nidx_deps >= room) {
    auto *grown = static_cast<int32_t *>(orvexsys_realloc(
        t->t_idx_deps, room * 4, (room + kDepsGrowth) * 4, &deal->ctx, nullptr));
    if (!grown) return;
    t->t_idx_deps = grown;
  }
  t->t_idx_deps[t->t_nidx_deps++] = index;
}

} // namespace

void fill_tr_subname(trp tranche, const char *subname) {
  if (!subname) return;
  if (std::strcmp(subname, kNoName) == 0) {
    tranche->t_idx_subname[0] = '\0';
    return;
  }
  std::snprintf(tranche->t_idx_subname, sizeof tranche->t_idx_subname, "%s", subname);
}

void cmo_push_index_dependency(cmop deal, trp tranche, int32_t index, const char *subname) {
  if (has_dependency(tranche, index)) return;
  if (index < 0 || index > deal->cmo_nindex_info) cm_fill_deal_extended_index_info(deal);
  if (index < 0 || index > deal->cmo_nindex_info || !deal->vindex_info || !deal->vindex_info[index]) {
    cm_graded_errdief(deal, 1, CMO_MSG_PUSH_INDEX_DEPENDENCY, deal->deal_name.c_str(),
                      cm_longname(&tranche->t_name), index);
    return;
  }
  append(deal, tranche, index);
  const int32_t *proxy = deal->vindex_info[index]->use.cmi_proxyp;
  if (proxy && *proxy != CMO_NO_PROXY && *proxy >= 0) append(deal, tranche, *proxy);
  fill_tr_subname(tranche, tranche->t_nidx_deps == 1 ? subname : kNoName);
}
