// The linking of a parent's pools with their child deals (see parser/children/child_pool_link.h).
#include "parser/children/child_pool_link.h"

#include <algorithm>

#include "clock/child_clock.h"
#include "clock/deal_clock.h"
#include "clock/child_updates.h"
#include "clock/index_inheritance.h"
#include "collateral/run/run_setup.h"
#include "deal/errors/entity_errors.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/int_sets.h"
#include "deal/items/group_setup.h"
#include "deal/items/lookups.h"
#include "deal/items/pool_side_records.h"
#include "deal/items/record_vectors.h"
#include "deal/record/index_registry.h"
#include "deal/runstate/arm_coupons.h"
#include "deal/runstate/index_subnames.h"
#include "deal/threads/thread_access.h"
#include "parser/children/child_deal_parse.h"
#include "parser/children/fixed_child_collat.h"
#include "parser/children/child_pool_values.h"
#include "parser/children/child_terms.h"
#include "parser/children/child_tranche_lookup.h"
#include "parser/children/child_validation.h"
#include "parser/define/define_queries.h"
#include "parser/collateral/group_accumulation.h"
#include "util/calendar.h"

const char CMO_MSG_CHILD_INDEP_GROUPS[] =
    "Deal %.200s without independent groups backed by deal %.200s with independent groups.  "
    "Please put: CHILD_HAS_INDEPENDENT_GROUP keyword into %s.CDI file. ";
const char CMO_MSG_PSEUDO_BACKING[] =
    "Deal %.200s could not be backed by %s tranche ( deal %.200s tranche %s ";

namespace {

// Reference kinds after which every tranche of the child keeps its cash-flow records: a payment
// rule or a tranche's credit support names a tranche of the child.
constexpr int32_t kKindsAllTranches = CMO_DEALREF_KIND_SAMEAS | CMO_DEALREF_KIND_CS_FROM_CHILD;
constexpr uint8_t kAllTranchesKeepRecords = 2;
constexpr double kMinOrigBal = 0.0005;
// Room a new currency list starts with.
constexpr int32_t kCurrencyListRoom = 4;
// Trading-accuracy reasons a child hands up: met in a deal file (bits 1, 4) or in an update file
// (bits 2, 8).
constexpr uint8_t kWhyFile = 1 | 4;
constexpr uint8_t kWhyUpdate = 2 | 8;
constexpr uint8_t kWhyChildFile = 4;
constexpr uint8_t kWhyChildUpdate = 8;


bool seeks_collat_assumption(const cmo *deal) {
  return deal->seek_collat_assumption == 2 || deal->seek_collat_assumption == 3;
}

int32_t keep_independent(const cmo *deal) {
  return deal->alteropt ? deal->alteropt->alto_keep_independent_groups : 0;
}

// The pool takes the child; the parent's first pool becomes the child's up-link
// and prepares the child as collateral. The child's reduced public handle is made once the tree
// is parsed (the interface then hands it to the pool). The pool knows its deal: the child's
// flows are handed to it there.
void attach(cmop deal, pool *pip, cmop child) {
  pip->pi_cmop = child;
  pip->pi_owner = deal;
  pip->pi_ocmop_child = child->ocmop && child->ocmop->ocmo_cmop == child ? child->ocmop : nullptr;
  if (child->up_pip || child->parent != deal) return;
  child->up_pip = pip;
  cm_setup_picmop_as_collat(deal, child, pip);
}

// The marks a parent takes over from every child it links.
void take_child_marks(cmop deal, cmop child) {
  if (child->hdr.asset_types_declared || child->child_asset_types) {
    deal->child_asset_types = 1;
    deal->yield_maint_used = 1;
  }
  if (child->has_student_loans || child->child_student_loans) deal->child_student_loans = 1;
  deal->credsupp_recalc = 1;
  cm_thread_get_matriarch_cmop(deal)->credsupp_recalc = 1;
}

bool has_independent_groups(const cmo *deal) {
  return deal->grp.has_independent_groups && !keep_independent(deal);
}

// The backing must be legal; each failure is a graded check of level 1.
void check_backing(cmop deal, cmop child, const tranche *t) {
  if (!cm_errchk_applies(deal, CMO_ERRCHK_SERIOUS)) return;
  const bool parent_indep =
      has_independent_groups(deal) || (deal->hdr.child_has_indep_group && !keep_independent(deal));
  if (has_independent_groups(child) && !parent_indep)
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_CHILD_INDEP_GROUPS,
                      deal->deal_name.c_str(), child->deal_name.c_str(), deal->deal_name.c_str());
  if (t->t_credp || t->t_expp)
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_PSEUDO_BACKING, deal->deal_name.c_str(),
                      t->t_credp ? "CREDIT" : "EXPENSE", child->deal_name.c_str(),
                      cm_longname(&t->t_name));
}

// A child below trading accuracy leaves its parent below it too, for the child's file or
// update reasons.
void take_trading_accuracy(cmop deal, const cmo *child) {
  const cmo_deal_header &k = child->hdr;
  if (!k.not_at_trading_accuracy_mark) return;
  cmo_deal_header &p = deal->hdr;
  if (!p.not_at_trading_accuracy_mark) {
    p.not_at_trading_accuracy_mark = k.not_at_trading_accuracy_mark;
    if (p.not_at_trading_accuracy.empty()) p.not_at_trading_accuracy = k.not_at_trading_accuracy;
  }
  if (k.not_at_trading_accuracy_source & kWhyFile) p.not_at_trading_accuracy_source |= kWhyChildFile;
  if (k.not_at_trading_accuracy_source & kWhyUpdate)
    p.not_at_trading_accuracy_source |= kWhyChildUpdate;
}

// The parent uses every currency its child uses. The deals of a tree share one environment, so
// a currency's index means the same in both; each list keeps an index once.
void inherit_currencies(cmop deal, const cmo *child) {
  cmo_run_fields &r = deal->run;
  for (int32_t i = 0; i < child->run.cmo_ncurrencies[0]; ++i)
    for (int k = 0; k < 2; ++k)
      cmo_add_int_to_vector(deal, child->run.cmo_vcurrencies[0][i], &r.cmo_vcurrencies[k],
                            &r.cmo_ncurrencies[k], kCurrencyListRoom);
}

// A pass-through backing tranche is not carried between deals yet.
void refuse_pass_thru(cmop deal, cmop child, const tranche *t) {
  if (t->t_pass_thru)
    cm_not_supported(deal, "PASS_THRU tranche backing a pool, of child deal",
                     child->deal_name.c_str());
}

// The child's record of index `i`: its numbers run from 0 to its highest known one.
const cmo_vindex_info *child_index_record(cmop deal, const cmo *child, int32_t i) {
  if (i < 0 || i > child->cmo_nindex_info || !child->vindex_info || !child->vindex_info[i]) {
    cm_index_errdieno(deal, i);
    return nullptr;
  }
  return child->vindex_info[i];
}

// While the child is not paid down, the parent uses every index its backing tranche depends
// on as the child uses it (inherited with the child-deal use), and the pool's group depends on
// each of them under the tranche's sub-series name.
void inherit_backing_indexes(cmop deal, const pool *pip, cmop child, const tranche *t) {
  if (cm_child_paid_down(child) || t->t_nidx_deps <= 0) return;
  group *g = cm_resolve_groupno(deal, pip->pi_groupno);
  if (!g) return;
  for (int32_t k = 0; k < t->t_nidx_deps; ++k) {
    const int32_t i = t->t_idx_deps[k];
    const cmo_vindex_info *own = child_index_record(deal, child, i);
    if (!own) continue;
    cmo_vindex_info *rec = cm_get_cmip(deal, i);
    if (!rec) continue;
    if (own->use.cmi_used != 0)
      inherit_daughters_indexes(deal, i, rec, child, own, CMI_USE_CHILD);
    cm_add_group_index_dep(deal, g, i, t->t_idx_subname);
  }
}

// The child's history must reach back to the parent's collateral cutoff; every copy of
// the child on the tree's chain reads that far.
void history_need(cmop deal, cmop child) {
  const int32_t base = child->clock.base_cdu_date;
  const int32_t months = cm_child_required_use_hist_from_parent_cutoff_date(child, deal, base);
  if (months <= 0) return;
  const int32_t date = addmo_yyyymmdd(base, months);
  child->hist_needed_date = std::max(child->hist_needed_date, date);
  for (cmop d = cm_thread_get_matriarch_cmop(deal); d; d = d->next_in_tree)
    if (d->deal_name == child->deal_name) d->hist_needed_date = std::max(d->hist_needed_date, date);
}

// The child's pools carry the largest share of the child that a linked pool holds (the
// first link sets it). A top deal holds its own pools whole.
void propagate_share(cmop deal, const pool *pip, cmop child, const tranche *t, bool first) {
  const double held = deal->parent ? pip->deal_share : 1.0;
  double x = 0.0;
  if (t->t_origbal >= kMinOrigBal) x = t->t_pass_thru ? held : held * pip->pi_origbal / t->t_origbal;
  for (pool *p = child->run.pools; p; p = p->pi_next)
    if (first || p->deal_share < x) p->deal_share = x;
}

bool tranche_has_couponcap(cmop child, const tranche *t) {
  for (trblk *l = t->t_blocks; l; l = l->next) {
    blkp b = cmo_link_blockp(child, l);
    if (b && b->blk_cpncap_expr) return true;
  }
  return false;
}

// The marks that make the collateral run keep more of the child tranche's detail; the
// tranche cash-flow store does not take requests from a parent yet. (No block of this engine
// pays in kind.)
void refuse_unbuilt_detail(cmop deal, cmop child, const tranche *t) {
  const char *name = child->deal_name.c_str();
  if (t->t_no_writedown) cm_not_supported(deal, "Writedown-exempt tranche backing a pool, of child deal", name);
  if (tranche_has_couponcap(child, t))
    cm_not_supported(deal, "COUPONCAP tranche backing a pool, of child deal", name);
  if (cm_t_princshort_payback_as_int(child, const_cast<trp>(t)))
    cm_not_supported(deal,
                     "Principal-shortfall paybacks paid as interest by the tranche backing a pool, "
                     "of child deal",
                     name);
}

bool in_v_picmop(const cmo *deal, const pool *pip) {
  return std::find(deal->v_picmop->begin(), deal->v_picmop->end(), pip) != deal->v_picmop->end();
}

} // namespace

void cm_set_v_picmop(cmop deal) {
  if (!deal->v_picmop) deal->v_picmop.emplace();
}

void cm_add_pip_to_v_picmop(cmop deal, pool *pip, int32_t append_always) {
  if (!deal->v_picmop) return;
  if (append_always || !in_v_picmop(deal, pip)) deal->v_picmop->push_back(pip);
}

void cm_build_v_picmop(cmop deal) {
  if (deal->v_picmop) return;
  cm_set_v_picmop(deal);
  if (!deal->run.cmo_coll_has_cmo) return;
  for (pool *p = deal->run.pools; p; p = p->pi_next)
    if (p->pi_cmop) deal->v_picmop->push_back(p);
}

cmop cm_reparse_ch__cmop(cmop deal, cmop child) {
  cmo_dealref *held = nullptr;
  for (const auto &ref : deal->coll.dealrefs)
    if (!ref->dr_inactive && ref->dr_child == child) held = ref.get();
  if (!held) {
    cm_not_supported(deal, "Re-parse of child deal without a reference", child->deal_name.c_str());
    return nullptr;
  }
  return cm_pars_ch__cmop(deal, child->deal_name.c_str(), nullptr, held);
}

void cm_setup_picmop_as_collat(cmop deal, cmop child, pool *pip) {
  const int32_t paiddown = child->clock.paiddown_cdu_date;
  if (seeks_collat_assumption(deal) && (!paiddown || child->clock.cur_cdu_date <= paiddown))
    cm_fix_tax_collat(deal, child, pip, {cm_reparse_ch__cmop, cm_setup_fixed_child_collat});
  cmo_setup_collat_cf(child, 1);
  // A deal whose credit support counts its pools' REMIC shares learns whether another copy of the
  // child backs an earlier pool.
  const bool pool_remic = deal->credit_model.cmo_credit_support_basis & CMO_CSB_POOL_REMIC;
  if (!deal->run.cmo_coll_has_cmo || !pool_remic) return;
  cm_build_v_picmop(deal);
  for (pool *p : *deal->v_picmop) {
    if (p->pi_cmop == child) return;
    if (p->pi_cmop && p->pi_cmop->deal_name == child->deal_name) {
      child->dup_instance = 1;
      return;
    }
  }
}

namespace {

// A shifting parent whose collateral is determined after it is paid needs more collateral
// periods when the child pays between the two dates: the child's cash of that stretch falls
// into the parent's next collateral period.
void take_shift_extension(cmop deal, cmop child) {
  const int32_t paid = deal->clock.coll_base_paydate;
  if (!deal->run.pool_to_coll_shift || paid <= 0) return;
  const int32_t determ = cm_coll_paydate_to_determdate_collatper(deal, paid, 0);
  if (determ <= paid) return;
  const int32_t day = cm_curper_to_deal_paydate(child, 1) % 100;
  int32_t c = cm_deal_paydate_to_child_paydate(deal, paid, child->deal_name.c_str(), day);
  for (; c > 0 && c <= determ; c = addmo_yyyymmdd(c, 1))
    if (c > paid) {
      deal->extend_coll_vects = 1;
      return;
    }
}

} // namespace

void cm_link_pip_with_pi__cmop(cmop deal, pool *pip, cmop child) {
  const bool first = !child->up_pip && child->parent == deal;
  attach(deal, pip, child);
  trp t = cmo_child_trname_to_trp(deal, child, pip->pi_pooltype, 1);
  if (!t) return;
  child->backing_trno = t->t_trno;
  take_child_marks(deal, child);
  take_shift_extension(deal, child);
  check_backing(deal, child, t);
  take_trading_accuracy(deal, child);
  inherit_backing_indexes(deal, pip, child, t);
  inherit_currencies(deal, child);
  refuse_pass_thru(deal, child, t);
  cm_fill_pip_from_child_tranche(deal, pip, child, t);
  if (deal->hdr.cutoff_date) {
    cm_take_child_pays_before_cutoff(deal, pip, child, t);
    history_need(deal, child);
  }
  deal->coll.max_origterm = std::max(deal->coll.max_origterm, pip->pi_origterm);
  deal->store.max_life_per = std::max(deal->store.max_life_per, pip->pi_remterm);
  cmo_update_group_from_pip(deal, pip);
  propagate_share(deal, pip, child, t, first);
  refuse_unbuilt_detail(deal, child, t);
  cm_add_pip_to_v_picmop(deal, pip, 0);
}

int32_t cm_post_process_dealref_cmop(cmop deal, cmo_dealref *ref, cmop child) {
  cm_fill_deal_extended_index_info(deal);
  int32_t changed = 0;
  if (!child->th.worker_parent) changed = cm_propagate_child_max_collat_terms(deal, child, 1);
  const int32_t d = cmo_diff_curper_to_child(deal, child);
  if (d + deal->clock.startper < child->clock.startper || deal->grp.cmo_nsubset_groups)
    cm_not_supported(deal, "Domain of child deal", child->deal_name.c_str());
  if (ref->dr_kinds & kKindsAllTranches) child->child_tranche_cf_mode = kAllTranchesKeepRecords;
  for (const std::string &name : ref->dr_tranches)
    if (trp t = cmo_set_child_trp_backing_parent_deal(child, name.c_str(), 1))
      child->backing_trno = t->t_trno;
  for (pool *pip : ref->dr_pools) {
    if (!pip) break;
    cm_link_pip_with_pi__cmop(deal, pip, child);
    if (seeks_collat_assumption(deal) && cm_propagate_child_max_collat_terms(deal, child, 1))
      changed = 1;
  }
  return changed;
}
