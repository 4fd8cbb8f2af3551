// Freezing, thawing and freeing deal-state snapshots.
//
// The run-state heads of the tranches, blocks, classes, symbol variables, redemptions,
// schedules, credit enhancements, the deal head, hedge legs, triggers and expenses are streams
// (deal/runstate/snapshot_heads.h). The pool lines (current balance, work record and, in
// payment-by-payment mode, a copy of the pool's engine through the collateral layer's hooks), the
// groups' loan-status tables and shifting-interest state, group 0's value at the current period,
// the indexes' use marks with their forecast counts and the child snapshots are kept here. The aggregation-union slots
// stay empty: the deal has no aggregation unions. The groups' per-period vectors are not kept:
// the collateral run fills them before the payments, and only a whole run's collateral trades
// post into them afterwards, so a thaw after such a trade is refused. A run paid period by
// period keeps its trades in the pools' engines and the run's trading state, which are kept; the
// pools it bought after the freeze are cut off the list by the thaw.
#include "deal/runstate/snapshots.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "deal/record/deal_alloc.h"
#include "deal/record/deal_vectors.h"
#include "deal/record/index_forecast_fields.h"
#include "deal/errors/entity_errors.h"
#include "deal/items/lookups.h"
#include "deal/errors/error_frame.h"
#include "deal/errors/errdie.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/group_copies.h"
#include "deal/items/group_record.h"
#include "deal/runstate/index_subnames.h"
#include "deal/runstate/loan_work.h"
#include "deal/items/pool_record.h"
#include "deal/items/pools.h"
#include "deal/items/block_records.h"
#include "deal/items/definevar_sticky.h"
#include "deal/record/teardown.h"
#include "deal/runstate/snapshot_heads.h"
#include "deal/errors/not_supported.h"
#include "deal/runstate/period_run_fields.h"
#include "payment/trading/trading_state.h"

namespace {

constexpr const char *kFreezeMsg = "CMCPY_FREEZE needs malloc'ed states";
constexpr const char *kThawMsg = "CMCPY_THAW needs malloc'ed states";

struct pool_state {
  double cur_balance;
  double curbal; // the pool's current balance as its collateral periods move it (pi_curbal)
  mb_work *workp;
  cmcpy_engine_copy *engine; // payment-by-payment mode only
};

// The collateral layer's engine copies; written once while the library starts.
std::atomic<const cmcpy_engine_hooks *> g_engine_hooks{nullptr};

// Where a group's shifting-interest fraction stood: the fraction of the pass, its value at the
// latest SHIFT% schedule step, the last REDUCE_WHEN outcome, the sticky stop and whether the
// pass computed it. The group's initial state and user step-down are inputs, not run state.
struct shiftint_run {
  double frac;
  double prior_end;
  uint8_t last_test;
  uint8_t stuck;
  uint8_t computed;
};

// A group's loan-status tables and shifting-interest state.
struct group_state {
  loanstat *ls[CMO_GP_NLOANSTATS];
  shiftint_run shift;
};

shiftint_run shiftint_of(const cmo_shiftint_state &s) {
  return {s.frac, s.prior_end, s.last_test, s.stuck, s.computed};
}

void put_shiftint(cmo_shiftint_state &s, const shiftint_run &r) {
  s.frac = r.frac;
  s.prior_end = r.prior_end;
  s.last_test = r.last_test;
  s.stuck = r.stuck;
  s.computed = r.computed;
}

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
  const cmo_items &it = deal->items;
  s.n_tranches = it.cmo_ntranches;
  s.n_blocks = it.cmo_nblocks;
  s.n_classes = it.cmo_nclasses + it.cmo_npseudo_classes;
  s.n_symvars = deal->symtab.n_symvars;
  s.n_optredeems = it.records.n_optredeems;
  s.n_schedules = it.n_schedules;
  s.n_credits = it.n_credits;
  s.n_claims = it.credit.cmo_n_claim_buckets;
  s.n_hedge_legs = it.records.n_hedge_legs;
  s.n_triggers = it.n_triggers;
  s.n_expenses = it.cmo_max_expno;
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

// What the run's trades so far did to the traded pools (none before the run's first trade).
std::vector<cmcpy_trade_mark> trade_marks_of(cmop deal) {
  std::vector<cmcpy_trade_mark> marks;
  const cmo_trading_state *t = cm_period_run(deal).trading.get();
  if (!t) return marks;
  for (const cmo_traded_pool &p : t->traded_pools)
    marks.push_back({p.pip, p.scales.size(), p.scales.empty() ? 1.0 : p.scales.back().second,
                     p.restart_per});
  return marks;
}

// The run's trading state as a thaw puts it back: all but the trade-list records, which stay
// as they are (the caller's lists and the run's own records may still point at them).
std::shared_ptr<const cmo_trading_state> trading_of(cmop deal) {
  const cmo_trading_state *t = cm_period_run(deal).trading.get();
  if (!t) return nullptr;
  auto c = std::make_shared<cmo_trading_state>();
  c->cmo_buy_per = t->cmo_buy_per;
  c->cmo_parse_as_is = t->cmo_parse_as_is;
  c->cmo_hold_flag = t->cmo_hold_flag;
  c->cmo_held_cash = t->cmo_held_cash;
  c->cmo_reremic_scaled = t->cmo_reremic_scaled;
  c->groups = t->groups;
  c->traded_pools = t->traded_pools;
  c->made_by_interface = t->made_by_interface;
  return c;
}

// The frozen trading state put back; none at the freeze: the trades since are undone.
void put_trading(cmop deal, const cmo_trading_state *frozen) {
  if (!frozen && !cm_period_run(deal).trading) return;
  const cmo_trading_state none;
  const cmo_trading_state &from = frozen ? *frozen : none;
  cmo_trading_state &t = cm_trading_state(deal);
  t.cmo_buy_per = from.cmo_buy_per;
  t.cmo_parse_as_is = from.cmo_parse_as_is;
  t.cmo_hold_flag = from.cmo_hold_flag;
  t.cmo_held_cash = from.cmo_held_cash;
  t.cmo_reremic_scaled = from.cmo_reremic_scaled;
  t.groups = from.groups;
  t.traded_pools = from.traded_pools;
  t.made_by_interface = from.made_by_interface;
}

// The pools the rules bought in this run: those after the deal's own pools.
int32_t bought_in_run(cmop deal) {
  int32_t n = 0;
  const pool *own_last = cm_collat_run(deal).traded_after;
  for (const pool *p = own_last ? own_last->pi_next : nullptr; p; p = p->pi_next) ++n;
  return n;
}

// The pools bought after the freeze leave the list and are freed with their engines. The deal's
// count of purchases tells how many they are: the last ones of the list.
void cut_purchases_since(cmop deal, const cmcpy_mod *h) {
  cmo_collat_run &run = cm_collat_run(deal);
  pool *kept = run.traded_after;
  for (int32_t i = 0; kept && i < h->n_bought; ++i) kept = kept->pi_next;
  if (!kept) return;
  pool *cut = kept->pi_next;
  kept->pi_next = nullptr;
  if (h->n_bought == 0) run.traded_after = nullptr;
  const cmcpy_engine_hooks *hooks = g_engine_hooks.load();
  while (cut) {
    pool *next = cut->pi_next;
    cut->pi_next = nullptr;
    if (hooks && hooks->drop) hooks->drop(deal, cut);
    cm_free_pip(deal, cut);
    cut = next;
  }
}

// Whether the deal can be thawed across the trades made since the freeze; false after the
// seam. A whole run's trades posted into the groups' later periods, which a snapshot does not
// keep. A run paid period by period keeps its trades in the pools' engines and its trading
// state, which are put back, and the pools it bought since the freeze are cut; but when the
// pools bought before the freeze are gone (the run was set up again since), they cannot be
// put back.
bool trades_thawable(cmop deal, const cmcpy_mod *h) {
  if (!deal->pmt2pmt_mode) {
    if (trade_marks_of(deal) == h->trade_marks) return true;
    return cm_not_supported(deal, "Thawing a snapshot across collateral trades of the rules",
                            "cmcpy_thaw") != 0;
  }
  const int64_t since = static_cast<int64_t>(cm_collat_run(deal).pools_bought) - h->pools_bought;
  if (since < 0 || bought_in_run(deal) - since != h->n_bought)
    return cm_not_supported(deal, "Thawing a snapshot of a run set up again since", "cmcpy_thaw") != 0;
  if (since > 0) cut_purchases_since(deal, h);
  return true;
}

// The engine hooks that copy a payment-by-payment deal's pool engines; NULL for a deal in
// another mode, whose pools run without them.
const cmcpy_engine_hooks *engine_hooks(cmop deal) {
  return deal->pmt2pmt_mode ? g_engine_hooks.load() : nullptr;
}

// False, after the seam, for a payment-by-payment deal when the collateral layer installed no
// engine hooks: a snapshot without the engines would thaw into the state of the last month paid.
bool engines_copyable(cmop deal) {
  if (!deal->pmt2pmt_mode || g_engine_hooks.load()) return true;
  cm_not_supported(deal, "Snapshots of the payment-by-payment pool engines", "cmcpy_freeze");
  return false;
}

void freeze_pools(cmop deal, cmcpy_mod *h) {
  auto *ps = slot_of<pool_state>(h, CMCPY_POOLS);
  auto *children = slot_of<cmcpy_mod *>(h, CMCPY_CHILDREN);
  const cmcpy_engine_hooks *hooks = engine_hooks(deal);
  int32_t i = 0;
  h->trade_marks = trade_marks_of(deal);
  h->trading = trading_of(deal);
  h->pools_bought = cm_collat_run(deal).pools_bought;
  h->n_bought = bought_in_run(deal);
  for (pool *p = deal->run.pools; p && i < h->shape.n_pool_lines; p = p->pi_next, ++i) {
    ps[i].cur_balance = p->run.pr_cur_balance;
    ps[i].curbal = p->pi_curbal;
    cmombwork_free(deal, &ps[i].workp);
    if (p->run.pi_workp) ps[i].workp = cmo_cpymalloc_mbworkp(deal, nullptr, p->run.pi_workp, 1);
    if (hooks) ps[i].engine = hooks->freeze(deal, p, ps[i].engine);
    if (children && p->pi_cmop) {
      if (!children[i])
        children[i] = cmcpy_malloc_mod(p->pi_cmop, nullptr);
      else
        cmcpy_freeze(p->pi_cmop, children[i]);
    }
  }
}

int32_t month_of(int32_t date) { return date / 100; }

// A block's stages of the current scenario that started in a month after the deal's current
// date are cut off its list and freed.
void cut_later_stages(cmop deal, block &b) {
  const int32_t scen = deal->store.ith_scen;
  if (scen < 0 || static_cast<size_t>(scen) >= b.b_scen_stages.size()) return;
  stagep *link = &b.b_scen_stages[static_cast<size_t>(scen)];
  while (*link && month_of((*link)->stage_start_date) <= month_of(deal->curdate))
    link = &(*link)->stage_next;
  stagep cut = *link;
  if (!cut) return;
  *link = nullptr;
  for (const stage *s = cut; s; s = s->stage_next)
    if (s == b.blk_cur_stage) {
      cm_init_current_stagep(deal, &b);
      break;
    }
  cmo_free_stages_list(deal, cut);
}

void thaw_blocks(cmop deal, cmcpy_mod *h) {
  cmcpy_thaw_slot(deal, h, CMCPY_BLOCKS);
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next)
    if (!b->b_scen_stages.empty()) cut_later_stages(deal, *b);
}

void thaw_pools(cmop deal, cmcpy_mod *h) {
  auto *ps = slot_of<pool_state>(h, CMCPY_POOLS);
  auto *children = slot_of<cmcpy_mod *>(h, CMCPY_CHILDREN);
  int32_t i = 0;
  for (pool *p = deal->run.pools; p && i < h->shape.n_pool_lines; p = p->pi_next, ++i) {
    p->run.pr_cur_balance = ps[i].cur_balance;
    p->pi_curbal = ps[i].curbal;
    if (ps[i].workp) p->run.pi_workp = cmo_cpymalloc_mbworkp(deal, p->run.pi_workp, ps[i].workp, 1);
    // A copy exists only when the hooks that made it are installed.
    if (ps[i].engine) g_engine_hooks.load()->thaw(deal, p, ps[i].engine);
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
    gs[g].shift = shiftint_of(gp->shiftint);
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
    put_shiftint(gp->shiftint, gs[g].shift);
  }
}

// A named forecast's counts as frozen: its own and that of the scenario slot whose rates it
// shows, which a later change of scenario makes current again.
struct fcast_counts {
  int32_t fc_n;
  int32_t fs_n;
};

// The scenario slot whose rates the forecast shows, or NULL.
cmifcast_slot *shown_slot(cmifcast *fc) {
  for (int32_t k = 0; fc->fc_vrates && k < fc->fc_nslots; ++k)
    if (fc->fc_slots[k].fs_block == fc->fc_vrates) return &fc->fc_slots[k];
  return nullptr;
}

// A frozen count never passes the highest rate cell of the block shown now: a forecast stored
// since the freeze may hold fewer rates than the one frozen. Every stored forecast holds at least
// its current value (cell 0), so the cap is never below 0.
int32_t within_block(int32_t n, const cmifcast_slot *sl) {
  return sl && sl->fs_vect ? std::min(n, sl->fs_vect->iv_count - 1) : n;
}

void freeze_counts(cmifcast *fc, fcast_counts &c) {
  const cmifcast_slot *sl = shown_slot(fc);
  c = {fc->fc_n, sl ? sl->fs_n : 0};
}

void thaw_counts(cmifcast *fc, const fcast_counts &c) {
  cmifcast_slot *sl = shown_slot(fc);
  fc->fc_n = within_block(c.fc_n, sl);
  if (sl) sl->fs_n = within_block(c.fs_n, sl);
}

// The index slot: one record per index, then the forecast counts in chain order.
template <bool Freeze> void walk_indexes(cmop deal, cmcpy_mod *h) {
  auto *is = slot_of<index_state>(h, CMCPY_INDEXES);
  if (!is) return;
  auto *counts = reinterpret_cast<fcast_counts *>(is + h->shape.max_index + 1);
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
      Freeze ? freeze_counts(fc, counts[f]) : thaw_counts(fc, counts[f]);
  }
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
        deal, static_cast<int64_t>(sizeof(index_state)) * (s.max_index + 1) +
                   static_cast<int64_t>(sizeof(fcast_counts)) * s.n_fcasts);
  cmcpy_alloc_streams(deal, h);
}

// A head whose buffers exist: every snapshot has the deal head's buffer.
bool has_buffers(const cmcpy_mod *h) { return h && h->slot[CMCPY_DEAL_HEAD]; }

// The freeze; false when it was refused (no deal, no head with its buffers, no index record 0,
// or pool engines it cannot copy: errors that only an error trap returns from), with nothing
// frozen.
bool freeze(cmop deal, cmcpy_mod *h) {
  if (!deal || !has_buffers(h)) return cm_errdie(deal, 0, nullptr, kFreezeMsg, "", ""), false;
  if (!index0_present(deal) || !engines_copyable(deal)) return false;
  for (int32_t s : {CMCPY_TRANCHES, CMCPY_BLOCKS, CMCPY_CLASSES}) cmcpy_freeze_slot(deal, h, s);
  freeze_groups(deal, h);
  for (int32_t s : {CMCPY_SYMVARS, CMCPY_OPTREDEEMS}) cmcpy_freeze_slot(deal, h, s);
  freeze_pools(deal, h);
  cmcpy_freeze_slot(deal, h, CMCPY_SCHEDULES);
  walk_indexes<true>(deal, h);
  for (int32_t s : {CMCPY_CREDIT_VECTS, CMCPY_CLAIMS, CMCPY_DEAL_HEAD}) cmcpy_freeze_slot(deal, h, s);
  put_group0_slot(h, group0_cell(deal));
  for (int32_t s : {CMCPY_HEDGE_LEGS, CMCPY_TRIGGERS, CMCPY_EXPENSES}) cmcpy_freeze_slot(deal, h, s);
  return true;
}

} // namespace

void cmcpy_set_engine_hooks(const cmcpy_engine_hooks *hooks) { g_engine_hooks = hooks; }

void cmcpy_freeze(cmop deal, cmcpy_mod *h) { freeze(deal, h); }

bool cmcpy_thaw(cmop deal, cmcpy_mod *h) {
  if (!deal || !has_buffers(h)) {
    cm_errdie(deal, 0, nullptr, kThawMsg, "", "");
    return false;
  }
  if (!trades_thawable(deal, h)) return false;
  cmcpy_thaw_slot(deal, h, CMCPY_DEAL_HEAD);
  thaw_group0_slot(h, group0_cell(deal));
  cmcpy_thaw_slot(deal, h, CMCPY_TRANCHES);
  thaw_blocks(deal, h);
  cmcpy_thaw_slot(deal, h, CMCPY_CLASSES);
  thaw_groups(deal, h);
  for (int32_t s : {CMCPY_SYMVARS, CMCPY_OPTREDEEMS}) cmcpy_thaw_slot(deal, h, s);
  thaw_pools(deal, h);
  if (deal->pmt2pmt_mode) put_trading(deal, h->trading.get());
  cmcpy_thaw_slot(deal, h, CMCPY_SCHEDULES);
  if (h->slot[CMCPY_INDEXES] && index0_present(deal)) walk_indexes<false>(deal, h);
  for (int32_t s : {CMCPY_CREDIT_VECTS, CMCPY_CLAIMS}) cmcpy_thaw_slot(deal, h, s);
  // The define-variables are computed afresh from the state put back.
  cmo_reset_definevar_flags(deal, CMO_STICKY_CLEAR);
  for (int32_t s : {CMCPY_HEDGE_LEGS, CMCPY_TRIGGERS, CMCPY_EXPENSES}) cmcpy_thaw_slot(deal, h, s);
  return true;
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
      [&] { cmcpy_free_mod(deal, &h, head ? 0 : 1); });
  // A failed or refused freeze leaves no snapshot, which thawed would reset the deal: its
  // buffers are freed, and so is the head unless it is the caller's.
  if (!frozen) cmcpy_free_mod(deal, &h, head ? 0 : 1);
  return h;
}

void cmcpy_refreeze(cmop deal, cmcpy_mod *head) {
  if (deal && head && shape_of(deal) != head->shape) {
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
    for (int32_t i = 0; i < h->shape.n_pool_lines; ++i) {
      cmombwork_free(deal, &ps[i].workp);
      if (ps[i].engine) g_engine_hooks.load()->release(deal, &ps[i].engine);
    }
  if (auto *children = slot_of<cmcpy_mod *>(h, CMCPY_CHILDREN)) {
    pool *p = deal ? deal->run.pools : nullptr;
    for (int32_t i = 0; i < h->shape.n_pool_lines; ++i, p = p ? p->pi_next : nullptr)
      if (children[i]) cmcpy_free_mod(p && p->pi_cmop ? p->pi_cmop : deal, &children[i], 1);
  }
  for (int32_t s = 0; s < CMCPY_NSLOTS; ++s) {
    const bool in_place = s == CMCPY_GROUP0_VALUE || s == CMCPY_GROUP0_VALUE + 1;
    if (cmcpy_is_stream_slot(s)) {
      auto *stream = static_cast<cmcpy_stream *>(h->slot[s]);
      cmo_free_record(deal, stream);
    } else if (h->slot[s] && !in_place) {
      orvexsys_free(h->slot[s], 0, cmo_ctx(deal));
    }
    h->slot[s] = nullptr;
  }
  h->shape = {};
  h->trade_marks.clear();
  if (free_head) cmo_free_record(deal, *slot);
}
