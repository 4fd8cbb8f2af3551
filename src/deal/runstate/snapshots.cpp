// Freezing, thawing and freeing deal-state snapshots.
//
// The parts frozen are those whose run state is defined as a named part of its record: the deal
// clock's period fields, the pool lines (current balance and work record), the groups' loan-
// status tables, group 0's value at the current period, the indexes' use marks with their
// forecast counts, and the child snapshots. The other slots stay empty until their records'
// run-state parts exist.
#include "deal/runstate/snapshots.h"

#include <cstring>

#include "deal/record/deal_alloc.h"
#include "deal/record/deal_vectors.h"
#include "deal/errors/entity_errors.h"
#include "deal/items/lookups.h"
#include "deal/errors/error_frame.h"
#include "deal/errors/errdie.h"
#include "deal/runstate/group_copies.h"
#include "deal/items/group_record.h"
#include "deal/runstate/index_subnames.h"
#include "deal/runstate/loan_work.h"
#include "deal/items/pools.h"

namespace {

constexpr const char *kFreezeMsg = "CMCPY_FREEZE needs malloc'ed states";
constexpr const char *kThawMsg = "CMCPY_THAW needs malloc'ed states";

// The deal head: the clock's period and date fields.
struct deal_head {
  int32_t curper, curdate, startper, endper, settle_per, collatper, run_per, indexper;
  int32_t cur_cdu_date, index_date;
};

struct pool_state {
  double cur_balance;
  mb_work *workp;
};

// A group's loan-status tables.
struct group_state {
  loanstat *ls[CMO_GP_NLOANSTATS];
};

struct index_state {
  int32_t cmi_used;
  uint8_t cmi_referenced_by_flag;
  uint8_t cmi_used_after_parse;
  int32_t cmi_nhist;
};

template <class T> T *slot_of(cmcpy_mod *h, int32_t s) { return static_cast<T *>(h->slot[s]); }

cmcpy_shape shape_of(cmop deal) {
  cmcpy_shape s{};
  s.n_pool_lines = deal->run.n_pools + deal->run.n_pools2 + 1;
  s.max_groupno = deal->top_groupno;
  s.max_index = deal->cmo_nindex_info;
  for (int32_t i = 0; deal->vindex_info && i <= deal->cmo_nindex_info; ++i)
    if (deal->vindex_info[i])
      for (cmifcast *f = deal->vindex_info[i]->use.cmi_fcastp; f; f = f->cmifcast_next) ++s.n_fcasts;
  s.has_children = deal->run.cmo_coll_has_cmo;
  return s;
}

// True when the deal has index record 0; else the bad-index error, after which (when an error
// trap takes it) the index walk must not run: it reads the index records.
bool index0_present(cmop deal) {
  if (deal->vindex_info && deal->cmo_nindex_info >= 0 && deal->vindex_info[0]) return true;
  cm_index_errdieno(deal, 0);
  return false;
}

// Group 0's per-period value at the current period, or NULL when group 0 has no per-period
// vector (or is missing, the bad-group error): there is then no value to freeze or thaw.
double *group0_cell(cmop deal) {
  group *g0 = cm_resolve_groupno(deal, 0);
  double *v = g0 ? g0->run.GP_vexcessintcash : nullptr;
  return v && deal->curper >= 0 ? &v[deal->curper] : nullptr;
}

void freeze_pools(cmop deal, cmcpy_mod *h) {
  auto *ps = slot_of<pool_state>(h, CMCPY_POOLS);
  auto *children = slot_of<cmcpy_mod *>(h, CMCPY_CHILDREN);
  int32_t i = 0;
  for (pool *p = deal->run.pools; p && i < h->shape.n_pool_lines; p = p->pi_next, ++i) {
    ps[i].cur_balance = p->run.pr_cur_balance;
    cmombwork_free(deal, &ps[i].workp);
    if (p->run.pi_workp) ps[i].workp = cmo_cpymalloc_mbworkp(deal, nullptr, p->run.pi_workp, 1);
    if (children && p->pi_cmop) {
      if (!children[i])
        children[i] = cmcpy_malloc_mod(p->pi_cmop, nullptr);
      else
        cmcpy_freeze(p->pi_cmop, children[i]);
    }
  }
}

void thaw_pools(cmop deal, cmcpy_mod *h) {
  auto *ps = slot_of<pool_state>(h, CMCPY_POOLS);
  auto *children = slot_of<cmcpy_mod *>(h, CMCPY_CHILDREN);
  int32_t i = 0;
  for (pool *p = deal->run.pools; p && i < h->shape.n_pool_lines; p = p->pi_next, ++i) {
    p->run.pr_cur_balance = ps[i].cur_balance;
    if (ps[i].workp) p->run.pi_workp = cmo_cpymalloc_mbworkp(deal, p->run.pi_workp, ps[i].workp, 1);
    if (children && p->pi_cmop && children[i]) cmcpy_thaw(p->pi_cmop, children[i]);
  }
}

void freeze_groups(cmop deal, cmcpy_mod *h) {
  auto *gs = slot_of<group_state>(h, CMCPY_GROUPS);
  for (int32_t g = 0; g <= h->shape.max_groupno; ++g) {
    group *gp = cm_resolve_groupno(deal, g);
    if (!gp) continue;
    for (int32_t k = 0; k < CMO_GP_NLOANSTATS; ++k) {
      cm_free_loanstatp(deal, &gs[g].ls[k]);
      gs[g].ls[k] = cm_copy_loanstat(deal, gp->run.gp_loanstat[k], gp->gp_nxrs);
    }
  }
}

void thaw_groups(cmop deal, cmcpy_mod *h) {
  auto *gs = slot_of<group_state>(h, CMCPY_GROUPS);
  for (int32_t g = 0; g <= h->shape.max_groupno; ++g) {
    group *gp = cm_resolve_groupno(deal, g);
    if (!gp) continue;
    for (int32_t k = 0; k < CMO_GP_NLOANSTATS; ++k) {
      cm_free_loanstatp(deal, &gp->run.gp_loanstat[k]);
      gp->run.gp_loanstat[k] = cm_copy_loanstat(deal, gs[g].ls[k], gp->gp_nxrs);
    }
  }
}

// The index slot: one record per index, then the forecast counts in chain order.
template <bool Freeze> void walk_indexes(cmop deal, cmcpy_mod *h) {
  auto *is = slot_of<index_state>(h, CMCPY_INDEXES);
  if (!is) return;
  auto *counts = reinterpret_cast<int32_t *>(is + h->shape.max_index + 1);
  int32_t f = 0;
  for (int32_t i = 0; i <= h->shape.max_index && i <= deal->cmo_nindex_info; ++i) {
    cmo_vindex_info *rec = deal->vindex_info[i];
    if (!rec) continue;
    cmi_use &u = rec->use;
    if (Freeze) {
      is[i] = {u.cmi_used, u.cmi_referenced_by_flag, u.cmi_used_after_parse, u.cmi_nhist};
    } else if (is[i].cmi_used || u.cmi_used) {
      u.cmi_used = is[i].cmi_used;
      u.cmi_referenced_by_flag = is[i].cmi_referenced_by_flag;
      u.cmi_used_after_parse = is[i].cmi_used_after_parse;
      u.cmi_nhist = is[i].cmi_nhist;
    }
    for (cmifcast *fc = u.cmi_fcastp; fc && f < h->shape.n_fcasts; fc = fc->cmifcast_next, ++f)
      Freeze ? void(counts[f] = fc->fc_n) : void(fc->fc_n = counts[f]);
  }
}

void freeze_head(cmop deal, cmcpy_mod *h) {
  auto *dh = slot_of<deal_head>(h, CMCPY_DEAL_HEAD);
  const cmo_clock &c = deal->clock;
  *dh = {deal->curper, deal->curdate, c.startper, c.endper, c.settle_per, c.collatper,
         c.run_per, c.indexper, c.cur_cdu_date, deal->run.index_date};
}

void thaw_head(cmop deal, cmcpy_mod *h) {
  const auto *dh = slot_of<deal_head>(h, CMCPY_DEAL_HEAD);
  cmo_clock &c = deal->clock;
  deal->curper = dh->curper;
  deal->curdate = dh->curdate;
  c.startper = dh->startper;
  c.endper = dh->endper;
  c.settle_per = dh->settle_per;
  c.collatper = dh->collatper;
  c.run_per = dh->run_per;
  c.indexper = dh->indexper;
  c.cur_cdu_date = dh->cur_cdu_date;
  deal->run.index_date = dh->index_date;
}

// Group 0's value is kept in the bytes of its slot itself (it is a value, not a buffer), copied in
// and out bytewise so that no pointer is read as a double. A double fills one slot here, so the
// second slot of the pair carries whether a value was captured: a deal whose group 0 has no
// per-period vector has none, and thawing its snapshot writes none back.
static_assert(sizeof(double) <= sizeof(void *) && sizeof(uint64_t) <= sizeof(void *));
void put_group0_slot(cmcpy_mod *h, const double *cell) {
  const double value = cell ? *cell : 0.0;
  const uint64_t captured = cell ? 1 : 0;
  std::memcpy(&h->slot[CMCPY_GROUP0_VALUE], &value, sizeof value);
  std::memcpy(&h->slot[CMCPY_GROUP0_VALUE + 1], &captured, sizeof captured);
}
void thaw_group0_slot(const cmcpy_mod *h, double *cell) {
  uint64_t captured;
  std::memcpy(&captured, &h->slot[CMCPY_GROUP0_VALUE + 1], sizeof captured);
  if (cell && captured) std::memcpy(cell, &h->slot[CMCPY_GROUP0_VALUE], sizeof *cell);
}

void alloc_buffers(cmop deal, cmcpy_mod *h) {
  h->shape = shape_of(deal);
  const cmcpy_shape &s = h->shape;
  h->slot[CMCPY_POOLS] = cmo_alloc_vector<pool_state>(deal, s.n_pool_lines);
  if (s.has_children) h->slot[CMCPY_CHILDREN] = cmo_alloc_vector<cmcpy_mod *>(deal, s.n_pool_lines);
  if (s.max_groupno >= 0) h->slot[CMCPY_GROUPS] = cmo_alloc_vector<group_state>(deal, s.max_groupno + 1);
  if (deal->run.deal_uses_indexes)
    h->slot[CMCPY_INDEXES] = cmo_alloc_vector<char>(
        deal, static_cast<int64_t>(sizeof(index_state)) * (s.max_index + 1) + 4 * s.n_fcasts);
  h->slot[CMCPY_DEAL_HEAD] = cmo_alloc_vector<deal_head>(deal, 1);
}

// A head whose buffers exist: every snapshot has the deal head's buffer.
bool has_buffers(const cmcpy_mod *h) { return h && h->slot[CMCPY_DEAL_HEAD]; }

// The freeze; false when it was refused (no deal, no head with its buffers, or no index record
// 0: errors that only an error trap returns from), with nothing frozen.
bool freeze(cmop deal, cmcpy_mod *h) {
  if (!deal || !has_buffers(h)) return cm_errdie(deal, 0, nullptr, kFreezeMsg, "", ""), false;
  if (!index0_present(deal)) return false;
  freeze_groups(deal, h);
  freeze_pools(deal, h);
  walk_indexes<true>(deal, h);
  freeze_head(deal, h);
  put_group0_slot(h, group0_cell(deal));
  return true;
}

} // namespace

void cmcpy_freeze(cmop deal, cmcpy_mod *h) { freeze(deal, h); }

void cmcpy_thaw(cmop deal, cmcpy_mod *h) {
  if (!deal || !has_buffers(h)) {
    cm_errdie(deal, 0, nullptr, kThawMsg, "", "");
    return;
  }
  thaw_head(deal, h);
  thaw_group0_slot(h, group0_cell(deal));
  thaw_groups(deal, h);
  thaw_pools(deal, h);
  if (h->slot[CMCPY_INDEXES] && index0_present(deal)) walk_indexes<false>(deal, h);
}

cmcpy_mod *cmcpy_malloc_mod(cmop deal, cmcpy_mod *head) {
  cmcpy_mod *h = head ? head : cmo_alloc_record<cmcpy_mod>(deal);
  bool frozen = false;
  cm_with_error_frame(
      deal,
      [&] {
        alloc_buffers(deal, h);
        frozen = freeze(deal, h);
      },
      [&] { cmcpy_free_mod(deal, &h, 1); });
  // A refused freeze leaves an empty snapshot, which thawed would reset the deal: its buffers are
  // freed, and so is the head unless it is the caller's.
  if (!frozen) cmcpy_free_mod(deal, &h, head ? 0 : 1);
  return h;
}

void cmcpy_refreeze(cmop deal, cmcpy_mod *head) {
  const cmcpy_shape now = shape_of(deal);
  if (std::memcmp(&now, &head->shape, sizeof now) != 0) {
    cmcpy_free_mod(deal, &head, 0);
    cmcpy_malloc_mod(deal, head);
    return;
  }
  cmcpy_freeze(deal, head);
}

void cmcpy_free_mod(cmop deal, cmcpy_mod **slot, int free_head) {
  if (!slot || !*slot) return;
  cmcpy_mod *h = *slot;
  if (auto *gs = slot_of<group_state>(h, CMCPY_GROUPS))
    for (int32_t g = 0; g <= h->shape.max_groupno; ++g)
      for (loanstat *&ls : gs[g].ls) cm_free_loanstatp(deal, &ls);
  if (auto *ps = slot_of<pool_state>(h, CMCPY_POOLS))
    for (int32_t i = 0; i < h->shape.n_pool_lines; ++i) cmombwork_free(deal, &ps[i].workp);
  if (auto *children = slot_of<cmcpy_mod *>(h, CMCPY_CHILDREN)) {
    pool *p = deal->run.pools;
    for (int32_t i = 0; i < h->shape.n_pool_lines; ++i, p = p ? p->pi_next : nullptr)
      if (children[i]) cmcpy_free_mod(p && p->pi_cmop ? p->pi_cmop : deal, &children[i], 1);
  }
  for (int32_t s = 0; s < CMCPY_NSLOTS; ++s) {
    const bool in_place = s == CMCPY_GROUP0_VALUE || s == CMCPY_GROUP0_VALUE + 1;
    if (h->slot[s] && !in_place) orvexsys_free(h->slot[s], 0, cmo_ctx(deal));
    h->slot[s] = nullptr;
  }
  h->shape = {};
  if (free_head) cmo_release(deal, *slot);
}
