// The tranches' index dependencies after parse.
#include "parser/derivation/tranche_index_dependencies.h"

#include <cmath>
#include <string>

#include "collateral/groups/group_associations.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/runstate/engine_services.h"
#include "deal/items/credits.h"
#include "deal/items/definevar.h"
#include "deal/items/group_record.h"
#include "deal/items/hedges.h"
#include "deal/items/int_sets.h"
#include "deal/items/lookups.h"
#include "deal/items/pools.h"
#include "deal/items/record_vectors.h"
#include "deal/items/symvar_table.h"
#include "deal/items/tranche_index_deps.h"
#include "deal/items/zone_indrefs.h"
#include "deal/record/deal_vectors.h"
#include "deal/runstate/index_subnames.h"
#include "parser/collateral/partial_groups.h"
#include "parser/tranches/block_paid_down.h"

namespace {

constexpr const char *kNoName = "NONAME";
constexpr const char *kIac = "IAC"; // the sub-name of dependencies on the deal as a whole
constexpr int32_t kNotionalOnTranches = 2; // blk_notional: NOTIONAL WITH TRANCHE
constexpr int32_t kNotionalOnBlocks = 3;   // blk_notional: NOTIONAL WITH BLOCK
constexpr int32_t kUsedWithoutUser = 3;    // cmi_used: registered, but nothing active uses it
constexpr int32_t kPoolKindNoFace = 9;     // a pool of this cash-flow type has no face alone

// The deal's record of the index; NULL for a number outside the table (a dummy or unset index)
// or a slot without a record, which counts as unused.
cmo_vindex_info *index_record(cmop deal, int32_t index) {
  if (index < 0 || index > deal->cmo_nindex_info || !deal->vindex_info) return nullptr;
  return deal->vindex_info[index];
}

// A tranche standing for collateral: the whole collateral in any view, a group, an XRS band.
bool collateral_tranche_kind(const tranche *t) {
  return t->t_kind == CMO_TK_COLLATERAL || t->t_kind == CMO_TK_XRS_GROUP ||
         t->t_kind >= CMO_TK_COLLAT_NET;
}

// The proxy of an index, or CMO_NO_PROXY.
int32_t proxy_of(cmop deal, int32_t index) {
  const cmo_vindex_info *rec = index_record(deal, index);
  const int32_t *p = rec ? rec->use.cmi_proxyp : nullptr;
  return p && *p >= 0 ? *p : CMO_NO_PROXY;
}

template <class F> void each_block(cmop deal, trp t, F f) {
  for (trblk *link = t->t_blocks; link; link = link->next) {
    blkp b = cmo_link_blockp(deal, link);
    if (!b) continue; // the look-up raised the fatal error
    f(b, link);
  }
}

void push_all(cmop deal, trp t, const int32_t *indexes, int32_t n, const char *subname) {
  for (int32_t i = 0; i < n; ++i) cmo_push_index_dependency(deal, t, indexes[i], subname);
}

void push_block_indexes(cmop deal, trp t, const block *b, const char *subname) {
  push_all(deal, t, b->blk_index_deps, b->blk_nindex_deps, subname);
}

// Into every tranche, or every tranche that is not a collateral tranche.
void push_everywhere(cmop deal, int32_t index, const char *subname, bool skip_collateral) {
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next)
    if (!skip_collateral || !collateral_tranche_kind(t))
      cmo_push_index_dependency(deal, t, index, subname);
}

// The whole collateral's tranche (group 0, plain view), or NULL when the deal made none.
trp collateral_tranche(cmop deal) {
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) {
    if (t->t_kind != CMO_TK_COLLATERAL) continue;
    const blkp b = t->t_blocks ? cmo_link_blockp(deal, t->t_blocks) : nullptr;
    if (!b || b->blk_groupno == 0) return t;
  }
  return nullptr;
}

// A block or pool of a group the partial update leaves out is no user of anything.
bool outside_partial_groups(cmop deal, int32_t groupno) {
  return deal->grp.has_independent_groups && cm_partial_groups_in_force(deal) && groupno != 0 &&
         !cm_group_in_partial_groups_list(deal, groupno);
}

bool stage_uses(cmop deal, const stage &s, int32_t index) {
  return s.stage_index == index || proxy_of(deal, s.stage_index) == index;
}

// A floating block whose coupon (base stage or a NEXTSTAGE template) reads the index, leaving
// out blocks paid down before the run that no rule names.
bool block_uses(cmop deal, const block *b, int32_t index) {
  if (outside_partial_groups(deal, b->blk_groupno) || b->blk_float == 0) return false;
  if (!(b->blk_factor > 0.0) && deal->clock.has_cdu_files &&
      cmo_addl_check_block_paid_down(deal, b, 1, 0) == CMO_BLOCK_PAID_DOWN && !b->blk_rule_arg)
    return false;
  for (const stage *s = &b->blk_base_stage; s; s = s->stage_next)
    if (stage_uses(deal, *s, index)) return true;
  return false;
}

bool pool_active(const pool *p) {
  const double balance = p->pi_factor == 0.0 && p->pi_cftype != kPoolKindNoFace
                             ? p->pi_origbal
                             : p->pi_origbal * p->pi_factor;
  return std::fabs(balance) >= CMO_PAID_DOWN_BALANCE;
}

bool pool_uses(cmop deal, const pool *p, int32_t index) {
  if (outside_partial_groups(deal, p->pi_groupno) || !pool_active(p)) return false;
  for (const pi_arm *a = p->pi_armp; a; a = a->piarm_next)
    if (a->piarm_index_code == index) return true;
  return false;
}

bool has_real_user(cmop deal, int32_t index) {
  for (const block *b = deal->items.cmo_blkp_list; b; b = b->blk_next)
    if (block_uses(deal, b, index)) return true;
  if (!deal->has_arm_loans && !deal->has_student_loans) return false;
  for (const pool *p = deal->run.pools; p; p = p->pi_next)
    if (pool_uses(deal, p, index)) return true;
  return false;
}

// The stored missing-index note is a format of two texts, both empty here.
std::string without_arguments(const char *format) {
  std::string out;
  int dropped = 0;
  for (const char *c = format; *c; ++c) {
    if (dropped < 2 && c[0] == '%' && c[1] == 's') {
      ++c;
      ++dropped;
      continue;
    }
    out += *c;
  }
  return out;
}

// Which indexes are used; each used one goes to the collateral tranche and its block.
// Returns whether any was.
bool mark_used_indexes(cmop deal, trp collat) {
  const blkp collat_block =
      collat && collat->t_blocks ? cmo_link_blockp(deal, collat->t_blocks) : nullptr;
  bool any = false;
  for (int32_t i = 0; i <= deal->cmo_nindex_info; ++i) {
    cmo_vindex_info *rec = index_record(deal, i);
    if (rec && rec->use.cmi_used != 0) {
      if (rec->use.cmi_referenced_by_flag == CMI_USE_COUPON && !has_real_user(deal, i))
        rec->use.cmi_used = kUsedWithoutUser;
      any = true;
      if (collat) cmo_push_index_dependency(deal, collat, i, kNoName);
      if (collat_block)
        cmo_add_int_to_vector(deal, i, &collat_block->blk_index_deps,
                              &collat_block->blk_nindex_deps, 4);
      const char *missing = rec->fc.ix_missing_msg;
      if (missing && rec->use.cmi_used != kUsedWithoutUser && deal->nuservals == 0)
        cm_graded_errdief(deal, 1, "%s", without_arguments(missing).c_str());
    }
    if (cmo_ppmdl_index_dep(deal, i)) push_everywhere(deal, i, kNoName, false);
  }
  return any;
}

// The coupons of floating blocks (and of the collateral's block).
void block_coupon_dependencies(cmop deal, const block *collat_block) {
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next)
    each_block(deal, t, [&](blkp b, trblk *) {
      if (b->blk_float == 0 && b != collat_block) return;
      for (const stage *s = &b->blk_base_stage; s; s = s->stage_next)
        if (s->stage_index != CMO_INDEX_DUMMY) push_block_indexes(deal, t, b, s->stage_index_subname);
    });
}

// The tranche of type SYMVAR that stands for the variable, or NULL.
trp symvar_tranche(cmop deal, const definevar *v) {
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) {
    if (t->t_kind != CMO_TK_SYMVAR || t->t_symvar_bucket < 0) continue;
    const symvar *sv = cm_symvar_entry(deal, t->t_symvar_bucket);
    if (sv && sv->sv_definevar == v) return t;
  }
  return nullptr;
}

// DEFINE variables.
void definevar_dependencies(cmop deal) {
  for (const definevar *v = deal->definevars; v; v = v->next) {
    for (int32_t i = 0; i < v->dv_n_indrefs; ++i)
      if (v->dv_indrefs[i].index >= 0) push_everywhere(deal, v->dv_indrefs[i].index, kIac, true);
    if (v->n_ref_blocks == 0) continue;
    trp t = symvar_tranche(deal, v);
    for (int32_t i = 0; t && i < v->n_ref_blocks; ++i) {
      const blkp b = cmo_blockno_p(deal, v->ref_blocks[i]);
      if (!b) continue; // the look-up raised the fatal error
      push_block_indexes(deal, t, b, nullptr);
    }
  }
}

// Credit enhancements.
void credit_dependencies(cmop deal) {
  for (int32_t c = 0; c < deal->items.n_credits && deal->items.credits[c]; ++c) {
    const cmo_credit *cr = deal->items.credits[c];
    for (int32_t i = 0; i < cr->cr_n_index_deps; ++i)
      push_everywhere(deal, cr->cr_index_deps[i], kIac, true);
  }
}

// Collateral groups, into every tranche with a block not independent of the group.
void group_dependencies(cmop deal) {
  for (int32_t g = 0; g <= deal->top_groupno; ++g) {
    const group *gp = cm_group_at(deal, g);
    if (!gp || gp->gp_nindex_deps <= 0) continue;
    for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) {
      bool takes = t->t_blocks == nullptr;
      if (!takes)
        each_block(deal, t, [&](blkp b, trblk *) {
          takes = takes || !cm_independent_groups(deal, b->blk_groupno, g);
        });
      if (!takes) continue;
      for (int32_t i = 0; i < gp->gp_nindex_deps; ++i) {
        const auto k = static_cast<size_t>(i);
        const char *name =
            k < gp->gp_index_dep_names.size() ? gp->gp_index_dep_names[k].c_str() : nullptr;
        cmo_push_index_dependency(deal, t, gp->gp_index_deps[i], name);
      }
    }
  }
}

// Notional balances and blocks whose coupon formulas read other blocks.
void notional_dependencies(cmop deal) {
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next)
    each_block(deal, t, [&](blkp b, trblk *) {
      for (const int32_t *n = b->blk_notional_list; n && *n >= 0; ++n) {
        if (b->blk_notional == kNotionalOnTranches) notional_tr_dependency(deal, t, *n);
        if (b->blk_notional == kNotionalOnBlocks) notional_blk_dependency(deal, t, *n);
      }
      for (int32_t i = 0; i < b->n_coupon_ref_blocks; ++i) {
        const blkp other = cmo_blockno_p(deal, b->coupon_ref_blocks[i]);
        if (other) push_block_indexes(deal, t, other, nullptr);
      }
    });
}

trp leg_tranche(cmop deal, const hleg *leg) {
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next)
    if (t->t_hedge_legp == leg) return t;
  return nullptr;
}

void push_both(cmop deal, trp a, trp b, int32_t index, const char *subname) {
  if (a) cmo_push_index_dependency(deal, a, index, subname);
  cmo_push_index_dependency(deal, b, index, subname);
}

// Hedges: a leg's indexes, and those of the tranche it follows, go to the leg's tranche
// and the hedge's.
void hedge_dependencies(cmop deal) {
  for (hedge *h = deal->items.records.hedges; h; h = h->hg_next) {
    if (h->hg_balance_block < 1) continue;
    trp ht = cmo_trancheno_p(deal, h->hg_balance_block);
    if (!ht) continue; // the look-up raised the fatal error
    for (hleg *leg = h->hg_legs; leg; leg = leg->hl_next) {
      trp lt = leg_tranche(deal, leg);
      for (int32_t i = 0; i < leg->hl_n_index_deps; ++i)
        push_both(deal, lt, ht, leg->hl_index_deps[i], kNoName);
      if (leg->hl_tranche < 1) continue;
      const trp related = cmo_trancheno_p(deal, leg->hl_tranche);
      if (!related) continue; // the look-up raised the fatal error
      for (int32_t i = 0; i < related->t_nidx_deps; ++i)
        push_both(deal, lt, ht, related->t_idx_deps[i], related->t_idx_subname);
      if (leg->hl_n_index_deps == 1) leg->hl_index = leg->hl_index_deps[0];
      if (leg->hl_n_index_deps > 1) leg->hl_index = CMO_INDEX_SEVERAL;
    }
  }
}

bool holds(const int32_t *v, int32_t n, int32_t x) {
  for (int32_t i = 0; i < n; ++i)
    if (v[i] == x) return true;
  return false;
}

// Some block of U has a group not independent of g and reads index x.
bool shares_group_reading(cmop deal, trp u, int32_t g, int32_t x) {
  bool found = false;
  each_block(deal, u, [&](blkp b, trblk *) {
    found = found || (b->blk_groupno != 0 && !cm_independent_groups(deal, b->blk_groupno, g) &&
                      holds(b->blk_index_deps, b->blk_nindex_deps, x));
  });
  return found;
}

// Whether tranche T takes the collateral index x: some block of T lies in a group that a third
// tranche's block reading x is not independent of.
bool reached_through_groups(cmop deal, trp t, trp collat, int32_t x) {
  bool reached = false;
  each_block(deal, t, [&](blkp b, trblk *) {
    for (trp u = deal->items.cmo_trp_list; u && !reached; u = u->t_next)
      if (u != t && u != collat && u->t_blocks)
        reached = shares_group_reading(deal, u, b->blk_groupno, x);
  });
  return reached;
}

// The collateral's indexes reach the other tranches, when the caller or the deal asks.
void spread_collateral_indexes(cmop deal, trp collat) {
  const bool asked = deal->nuservals != 0 || deal->define.tr_indexdeps_all;
  if (!asked || !collat) return;
  for (int32_t k = 0; k < collat->t_nidx_deps; ++k) {
    const int32_t x = collat->t_idx_deps[k];
    for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) {
      if (holds(t->t_idx_deps, t->t_nidx_deps, x)) continue;
      if (!deal->grp.has_independent_groups || !t->t_blocks ||
          reached_through_groups(deal, t, collat, x))
        cmo_push_index_dependency(deal, t, x, nullptr);
    }
  }
}

} // namespace

void notional_tr_dependency(cmop deal, trp tranche, int32_t other_trno) {
  trp other = cmo_trancheno_p(deal, other_trno);
  if (!other) return; // the look-up raised the fatal error
  each_block(deal, other, [&](blkp b, trblk *) {
    if (b->blk_base_stage.stage_multiplier == 0.0)
      push_all(deal, tranche, other->t_idx_deps, other->t_nidx_deps, other->t_idx_subname);
  });
}

void notional_blk_dependency(cmop deal, trp tranche, int32_t blockno) {
  const blkp b = cmo_blockno_p(deal, blockno);
  if (!b) return; // the look-up raised the fatal error
  if (b->blk_base_stage.stage_multiplier == 0.0)
    push_block_indexes(deal, tranche, b, b->blk_base_stage.stage_index_subname);
}

void check_script_index_dependency(cmop deal, const uint8_t *index_use, int32_t nuse) {
  for (int32_t i = 0; index_use && i < nuse; ++i)
    if (index_use[i]) push_everywhere(deal, i, kNoName, false);
}

int cmo_ppmdl_index_dep(cmop deal, int32_t index) {
  if (auto dep = cm_engine_services_table().ppmdl_index_dep) return dep(deal, index);
  if (deal->altu && deal->altu->altu_ppmdl_type != 0)
    cm_not_supported(deal, "Prepayment-model index use", "cmo_ppmdl_index_dep");
  return 0;
}

void cm_tranches_index_dependency(cmop deal) {
  trp collat = collateral_tranche(deal);
  if (!mark_used_indexes(deal, collat)) return;
  const blkp collat_block =
      collat && collat->t_blocks ? cmo_link_blockp(deal, collat->t_blocks) : nullptr;
  block_coupon_dependencies(deal, collat_block);
  if (deal->run.has_prepay_script)
    cm_not_supported(deal, "Script index use", "check_script_index_dependency");
  definevar_dependencies(deal);
  credit_dependencies(deal);
  group_dependencies(deal);
  notional_dependencies(deal);
  hedge_dependencies(deal);
  spread_collateral_indexes(deal, collat);
}
