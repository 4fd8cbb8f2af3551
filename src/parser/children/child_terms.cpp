// A child's maximum terms carried into its parent (see parser/children/child_terms.h).
#include "parser/children/child_terms.h"

#include <algorithm>
#include <unordered_set>

#include "clock/child_clock.h"
#include "deal/items/lookups.h"
#include "parser/derivation/collat_terms.h"

namespace {

// One term of a deal, compared with the child's shifted by the child's lead in periods or not.
struct term {
  int32_t &(*get)(cmo &);
  bool shifted;
};

int32_t &vect_len(cmo &d) { return d.vect_len; }
int32_t &max_coll_nper(cmo &d) { return d.store.max_coll_nper; }
int32_t &max_remterm(cmo &d) { return d.coll.max_remterm; }
int32_t &max_life(cmo &d) { return d.store.max_life_per; }
int32_t &balloon_ext(cmo &d) { return d.coll.max_balloonext_months; }
int32_t &max_balloon(cmo &d) { return d.coll.max_balloon; }
int32_t &mos_to_balloon(cmo &d) { return d.coll.max_mos_to_balloon; }
int32_t &max_origterm(cmo &d) { return d.coll.max_origterm; }

// In the order they are compared; the two balloon terms count only for a child with balloons.
constexpr term kTerms[] = {
    {vect_len, true},    {max_coll_nper, true}, {max_remterm, true},    {max_life, true},
    {balloon_ext, true}, {max_balloon, true},   {mos_to_balloon, true}, {max_origterm, false},
};

bool balloon_term(const term &t) { return t.get == max_balloon || t.get == mos_to_balloon; }

} // namespace

int32_t cm_propagate_child_max_collat_terms(cmop parent, cmop child, int32_t update) {
  int32_t shift = std::max(0, cm_child_cdu_advanced_npers(parent, child));
  if (parent->clock.startper > child->clock.startper)
    shift += parent->clock.startper - child->clock.startper;
  int32_t raised = 0;
  for (const term &t : kTerms) {
    if (balloon_term(t) && child->coll.max_balloon <= 0) continue;
    const int32_t want = t.get(*child) + (t.shifted ? shift : 0);
    int32_t &have = t.get(*parent);
    if (have >= want) continue;
    if (!update) return 1;
    have = want;
    raised = 1;
  }
  if (update) {
    parent->vect_len = std::min(parent->vect_len, CMO_MAX_COLL_VECTSIZE);
    parent->store.max_coll_nper = std::min(parent->store.max_coll_nper, CMO_MAX_COLL_VECTSIZE);
  }
  return raised;
}

int32_t cm_group_has_child_collat(cmop deal, int32_t groupno, cmo_dealref **ref) {
  cmo_dealref *first = nullptr;
  for (const auto &r : deal->coll.dealrefs) {
    if (r->dr_inactive) continue;
    for (pool *pip : r->dr_pools) {
      if (!pip) break;
      if (!cm_pool_is_in_group_collatper(deal, pip, groupno, -1)) continue;
      if (!first) {
        first = r.get();
      } else if (first->dr_name != r->dr_name) {
        if (ref) *ref = nullptr;
        return 2;
      }
    }
  }
  if (ref) *ref = first;
  return first ? 1 : 0;
}

namespace {

// One deal of the walk: its children first (each deal of the tree once per walk, so a child
// shared by several parents is brought up to date once), then their terms into it.
void update_below(cmop deal, int32_t allocate, std::unordered_set<const cmo *> &done) {
  if (!done.insert(deal).second) return;
  int32_t raised = 0;
  for (const auto &ref : deal->coll.dealrefs) {
    cmop child = ref->dr_child;
    if (ref->dr_inactive || !child || child->th.worker_parent) continue;
    update_below(child, allocate, done);
    raised |= cm_propagate_child_max_collat_terms(deal, child, 1);
  }
  if (!raised) return;
  cm_setup_collat_terms(deal, 0);
  if (deal->parent || allocate) cm_alloc_collat_vects(deal);
}

} // namespace

void cmo_update_all_child_max_collat_terms(cmop deal, int32_t allocate) {
  std::unordered_set<const cmo *> done;
  update_below(deal, allocate, done);
}
