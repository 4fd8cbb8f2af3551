// The parse of referenced deals (see parser/children/child_deal_parse.h).
#include "parser/children/child_deal_parse.h"

#include <memory>

#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/errors/parse_errors.h"
#include "deal/errors/user_callback.h"
#include "deal/items/dealref_pending.h"
#include "deal/items/group_record.h"
#include "deal/record/child_links.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/teardown.h"
#include "deal/threads/pool_worker_list.h"
#include "deal/threads/thread_access.h"
#include "deal/threads/thread_control.h"
#include "expr/parseval.h"
#include "parser/children/cdocollat_plug.h"
#include "parser/children/child_pool_link.h"
#include "parser/children/child_reuse.h"
#include "parser/children/child_terms.h"
#include "parser/children/child_tranche_lookup.h"
#include "parser/children/child_validation.h"
#include "parser/children/deal_data_child_checks.h"
#include "parser/children/deal_tree_links.h"
#include "parser/children/override_asset_parse.h"
#include "parser/collateral/pool_line_values.h"
#include "parser/derivation/collat_terms.h"
#include "parser/define/define_child_data.h"
#include "parser/driver/deal_drive.h"
#include "parser/driver/merge_buffers.h"
#include "parser/driver/predefined_vars.h"
#include "parser/tranches/pseudo_tranches.h"
#include "util/lists.h"

const char CMO_MSG_UNHANDLED_RECURSIVE_REF[] = "unhandled recursive reference from %s to %s";
const char CMO_MSG_UNKNOWN_CF_ACCESS[] = "unknown CM_ALLOW_CF_ACCESS_xxx";
// SCHEDPRINCIPAL, OPTIMALINTEREST, COLLAT_OPTIMALINTEREST, COLLAT_LIQUIDATED, COLLAT_RECOVERED,
// WRITEDOWN, INTSHORTTOACCUM, INTSHORTPAIDBACK, INTSHORTACCUM, INTSHORTLOST, COUPONCAPSHORT,
// PAYBACKCPCAPSHORT, PREPAYPENALTY, COUPON, DAYS_ACCRUED, PRINCSHORTPAIDBACK.
const int32_t ocmotv_addl_reremic_list[] = {4,  14, 65, 50, 51, 12, 17, 15,
                                            18, 16, 25, 27, 20, 38, 37, 39, -1};

namespace {

// Kinds of reference that need a parsed child: collateral, IMPORT, payment rule, worker copy and
// credit support. DEFINE DEALREF alone declares options only, and an IMPORT alone parses nothing.
constexpr int32_t kKindsNeedingChild = 1 | 4 | 8 | 16 | 64;
constexpr int32_t kKindImport = 4;
// The most tranche names a child's partial tranche list is split into.
constexpr int32_t kMaxPartialTranches = 256;
// Public tranche-vector codes a child keeps for its parents' pools.
constexpr int32_t kTvSchedPrincipal = 4;
constexpr int32_t kTvOptimalInterest = 14;
constexpr int32_t kTvCoupon = 38;
constexpr int32_t kTvCollatOptimalInterest = 65;
// Deal modes of the open: pricing at issue (0 and 5) and the ordinary mode (1).
constexpr int32_t kModePricing = 0;
constexpr int32_t kModePricingAtIssue = 5;
constexpr int32_t kModeOrdinary = 1;
// Child cash-flow access codes of the deal record: none for a child, through DEFINE
// DEAL_DATA_FROM_CHILD, and full access.
constexpr uint8_t kCfAccessNone = 0;
constexpr uint8_t kCfAccessTopNone = 1;
constexpr uint8_t kCfAccessDealData = 2;
constexpr uint8_t kCfAccessAll = 3;
// A child's access when its parent's DEFINE DEAL_DATA_FROM_CHILD names it.
constexpr uint8_t kCfAccessNamed = 1;

bool is_worker_copy(const cmo_dealref &ref) { return ref.dr_kinds == CMO_DEALREF_KIND_POOLSCF; }

// How a child is opened for its parent: its deal mode, the settlement date requested and whether
// it runs from its issue.
struct child_open {
  int32_t mode = 0;
  int32_t settle_date = 0;
  bool at_issue = false;
};

// A parent opened for pricing (modes 0 and 5) prices its children from the parent deal file's
// settlement date, from issue; a mode-0 parent's reference with USE_PRICING_SETTINGS keeps the
// child in mode 0. Any other parent hands down its determined settlement date and its deal mode
// (or the one its parse-control callback set for children); a payment-rule reference under a
// closing schedule runs the child away from its issue.
child_open open_for(const cmo *deal, const cmo_dealref &ref) {
  if (is_worker_copy(ref)) return {deal->open_mode, deal->settle_date, deal->no_settlement != 0};
  const int32_t file_settle = deal->hdr.deal_file_settle_date;
  if (deal->open_mode == kModePricing)
    return {ref.dr_use_pricing_settings ? kModePricing : kModeOrdinary, file_settle, true};
  if (deal->open_mode == kModePricingAtIssue) return {kModeOrdinary, file_settle, true};
  const bool closing_payrule =
      (ref.dr_kinds & CMO_DEALREF_KIND_SAMEAS) && deal->closing_sched_case != 0;
  const int32_t mode = deal->deal_mode_for_children ? deal->deal_mode_for_children : deal->open_mode;
  return {mode, deal->settle_date, deal->no_settlement != 0 && !closing_payrule};
}

// The settings the child is set up from: the deal's, without thread counts, so that the child
// makes no control block of its own, and with the child's tranche list in place of the deal's
// (a worker copy keeps the deal's).
OCMOMISC child_settings(const cmo *deal, const cmo_dealref &ref, const std::string &tranches) {
  static const OCMOMISC zero_settings{};
  OCMOMISC s = deal->ocmomiscp ? *deal->ocmomiscp : zero_settings;
  for (int32_t &n : s.ocmomisc_alteruse.altu_v_max_threads) n = 0;
  if (!is_worker_copy(ref))
    s.ocmomisc_alteruse.altu_single_tranche_only =
        tranches.empty() ? nullptr : const_cast<char *>(tranches.c_str());
  return s;
}

// The child shares the deal's environment: its share is counted before set-up, which then keeps
// it.
void share_environment(cmop deal, cmop child) {
  cmoth_resource_guard guard(deal, CMOTH_MUTEX_ENV_USE_COUNT);
  child->envp = deal->envp;
  if (child->envp) ++child->envp->use_count;
}

// The child answers errors through the deal's error record; its own, made with the record, goes.
void share_error_record(cmop deal, cmop child) {
  if (child->errp) child->errp->~cmoerr();
  orvexsys_free(child->errp, 0, nullptr);
  child->errp = deal->errp;
}

void set_up(cmop deal, cmop child, const char *name, const std::string &tranches,
            const cmo_dealref &ref) {
  child->thctrl = deal->thctrl;
  child->ctx.hooks = deal->ctx.hooks;
  share_error_record(deal, child);
  share_environment(deal, child);
  OCMOMISC s = child_settings(deal, ref, tranches);
  const child_open open = open_for(deal, ref);
  auto handle = std::make_unique<OCMO>();
  handle->ocmo_cmop = child;
  cm_setup_cmop(handle.get(), &s, 0, 0, nullptr, nullptr, deal->dirpair, name, open.mode,
                open.settle_date);
  // The settings' tranche list was the caller's text; the child reads its own copy.
  if (child->altu) child->altu->altu_single_tranche_only = child->single_tranche;
  child->no_settlement = open.at_issue ? 1 : 0;
  child->ocmomiscp = deal->ocmomiscp;
  child->ocmop = deal->ocmop;
  if (deal->cluster && child->cluster) *child->cluster = *deal->cluster;
  child->clock.hist_services = deal->clock.hist_services;
  child->run.ocmo_cfassump = deal->run.ocmo_cfassump;
  child->drive_slots = deal->drive_slots;
  cm_init_cmop_with_thread(child);
}

// A worker copy is parsed as a top deal of its own, the deal's files read once more: it is no
// child of the deal (nothing of the deal tree's child handling applies to it) and is linked to it
// only through its owner link. Any other child joins the tree under the deal.
// The reference records the child as pending until it is linked (a worker copy at once).
void link_into_tree(cmop deal, cmop child, cmo_dealref &ref) {
  child->own_dealref = &ref;
  if (is_worker_copy(ref)) {
    child->th.worker_parent = deal;
    ref.dr_child = child;
    return;
  }
  cm_add_mommy_cmop(child, deal);
  child->matriarch = cm_thread_get_matriarch_cmop(deal);
  cm_append_to_deal_chain(child->matriarch, child);
  cm_add_dealref_pending_cmop(deal, &ref, child);
}

// A child named by DEFINE DEAL_DATA_FROM_CHILD (for the whole deal: group 0; per group; or
// found for each ground group) may have its cash flows read.
bool named_for_deal_data(cmop deal, const std::string &child_name) {
  const uint8_t mode = deal->define.deal_data_from_child_mode;
  for (int32_t g = 0; g <= deal->top_groupno; ++g) {
    group *gp = deal->v_groups ? deal->v_groups[g] : nullptr;
    if (!gp) continue;
    if (mode == CMO_DDFC_AUTO && cm_group_is_ground(gp))
      cm_set_auto_group_deal_data_from_child_dealname(deal, gp);
    if (gp->deal_data_child_name == child_name) return true;
    if (mode == CMO_DDFC_DEAL) return false;
  }
  return false;
}

// The child's cash-flow access from its parent's: full access passes down; access through DEFINE
// DEAL_DATA_FROM_CHILD reaches the child that a group names.
void set_cf_access(cmop deal, cmop child) {
  switch (deal->child_access) {
  case kCfAccessNone:
  case kCfAccessTopNone: child->child_access = kCfAccessNone; return;
  case kCfAccessDealData:
    child->child_access = kCfAccessNone;
    if (deal->define.deal_data_from_child_mode == CMO_DDFC_NONE) return;
    if (!named_for_deal_data(deal, child->deal_name)) return;
    child->child_access = kCfAccessNamed;
    return;
  case kCfAccessAll: child->child_access = kCfAccessAll; return;
  default: cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_UNKNOWN_CF_ACCESS);
  }
}

// What a child takes over from its parent besides its settings: the depth limit one generation
// down, the fraction held of it, the collateral-tranche request of the reference, the parent's
// PREPAY scripts (merged into the child's deal file) and, for a child made for a recursive
// reference, the bullet plug of CDO collateral.
// The texts the parent merges into this child (named for it or for every child), each ended by a
// new line. (A child parsed outside any deal-tree partition supersedes no copies, so no lower
// plug level of theirs applies.)
void merge_child_texts(cmop deal, cmop child) {
  for (const cmo_child_merge_text &m : deal->child_merge_texts)
    if (m.dealname == child->deal_name || m.dealname == "*")
      cm_addto_cmomerge(child, 0, (m.text + "\n").c_str());
}

// A top deal whose settlement comes from its deal file drops the actual factors of agency pools
// in the children its references do not parse with CDP_USE_ACTFACTOR.
void set_actfactor_use(cmop deal, cmop child) {
  cmop top = cm_thread_get_matriarch_cmop(deal);
  if (top->clock.settle_from_request) return;
  const cmo_dealref *first = cm_find_dealref(top, child->deal_name.c_str());
  if (first && !first->dr_cdp_use_actfactor) child->coll.drop_agency_actfactor = 1;
}

void hand_down(cmop deal, cmop child, const cmo_dealref &ref, cmop ancestor) {
  child->topdeal_only = cm_child_topdeal_only_depth(deal->topdeal_only);
  child->topdeal_only_mark = deal->topdeal_only_mark;
  child->coll.held_frac = deal->coll.held_frac;
  if (ref.dr_make_collat_tr) child->make_collat_tranche = 1;
  set_actfactor_use(deal, child);
  set_cf_access(deal, child);
  merge_child_texts(deal, child);
  if (!deal->pps.prepay_script.empty()) {
    cm_addto_cmomerge(child, 0, "DEFINE PREPAY SCRIPT\n");
    cm_addto_cmomerge(child, 0, deal->pps.prepay_script.c_str());
  }
  if (ancestor) {
    cm_setup_predefined_vars(child, "/*/#CDOCOLLAT_BULLET_REREMIC");
    cm_thread_get_matriarch_cmop(deal)->recursive_child_seen |= 1;
  }
}

// A child is made for a recursive reference when it bears the name of the deal or one of its
// ancestors; a worker copy, and a reference that holds its child, are never recursive.
cmop ancestor_of(cmop deal, const char *name, const cmo_dealref &ref) {
  if (is_worker_copy(ref) || ref.dr_child) return nullptr;
  return cm_deal_in_recursive_hierarchy(deal, name);
}

// The tranches the child is parsed for back its parent: each is marked, and the first missing
// one is reported. The error is the parent's, whose parse asked for them. False when it was.
bool mark_backing_tranches(cmop deal, cmop child) {
  if (!child->single_tranche || !*child->single_tranche) return true;
  int32_t n = 0;
  char **names = orvexsys_split_string2(" ,", child->single_tranche, kMaxPartialTranches, &n,
                                        &child->ctx);
  struct names_guard {
    char ***v;
    int32_t n;
    orvexsys *ctx;
    ~names_guard() { Orvexsys_free_vector_of_strings(v, n, ctx); }
  } guard{&names, n, &child->ctx};
  for (int32_t i = 0; i < n; ++i) {
    if (cmo_set_child_trp_backing_parent_deal(child, names[i], 0)) continue;
    const std::string message = child->errp->msgbuf;
    cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, message.c_str(), "", "");
    return false;
  }
  return true;
}

// The tranche vectors a child keeps for its parents: without cash-flow access the backing
// tranches keep the few their parents' pools read (more with extended re-REMIC vectors); with it
// every tranche keeps its cash-flow records.
void request_parent_vectors(cmop child) {
  int8_t *req = child->tranche_vect_requests;
  if (child->child_access == kCfAccessNone) {
    child->child_tranche_cf_mode = 0;
    if (!child->hdr.extended_reremic_vectors) {
      req[kTvSchedPrincipal] = 3;
      for (int32_t code : {kTvCollatOptimalInterest, kTvCoupon, kTvOptimalInterest}) req[code] = 2;
    } else {
      for (const int32_t *code = ocmotv_addl_reremic_list; *code >= 0; ++code) req[*code] = 2;
    }
  } else {
    child->child_tranche_cf_mode = 2;
  }
}

// Only a child made for this very reference may serve it when the caller keeps duplicated
// re-REMICs, for a deal built by ocmo_make_struct, for a worker copy, and for an IMPORT whose
// child gets merge texts of its own.
bool no_share(const cmo *deal, const cmo_dealref &ref) {
  if (deal->alteropt && deal->alteropt->alto_keep_duplicated_reremics) return true;
  if (deal->synthetic || is_worker_copy(ref)) return true;
  if (!(ref.dr_kinds & kKindImport)) return false;
  for (const cmo_child_merge_text &m : deal->child_merge_texts)
    if (m.dealname == ref.dr_name || m.dealname == "*") return true;
  return false;
}

// A child's errors land in the trap of the deal that parses it, for the time of its parse only:
// the parent's trap may be gone once the parse is over.
struct parent_trap {
  cmop child;
  parent_trap(cmop deal, cmop c) : child(c) {
    if (!child->parent) return;
    child->errtrap = deal->errtrap;
    child->errtrap_arg = deal->errtrap_arg;
  }
  ~parent_trap() {
    if (!child->parent) return;
    child->errtrap = nullptr;
    child->errtrap_arg = nullptr;
  }
  parent_trap(const parent_trap &) = delete;
  parent_trap &operator=(const parent_trap &) = delete;
};

// The caller's parse-progress callback: (handle, 0, 4, references done, top-deal flag, live
// references, 0, 0, 0, 0).
using parse_progress_fcn = int (*)(OCMO *, void *, int32_t, int32_t, int32_t, int32_t, int32_t,
                                   int32_t, int32_t, int32_t);
constexpr int32_t kProgressChildDeals = 4;

// Reports the child-deal progress to the caller, when the caller gave a callback; a stop the
// callback asks for is raised in the deal once the call is over.
void report_progress(cmop deal, int32_t done, int32_t n_refs) {
  if (!deal->parse_progress_fcn) return;
  const auto fcn = reinterpret_cast<parse_progress_fcn>(deal->parse_progress_fcn);
  {
    cm_user_callback_scope scope(deal);
    fcn(deal->ocmop, nullptr, kProgressChildDeals, done, deal->parent ? 0 : 1, n_refs, 0, 0, 0, 0);
  }
  cm_after_user_callback(deal);
}

int32_t live_refs(const cmo *deal) {
  int32_t n = 0;
  for (const auto &ref : deal->coll.dealrefs)
    if (!ref->dr_inactive) ++n;
  return n;
}

// A child whose every collateral line the caller's override-asset parse callback took over is
// not parsed, whatever else names it.
bool needs_child(cmop deal, const cmo_dealref &ref) {
  return !ref.dr_child && !ref.dr_inactive && (ref.dr_kinds & kKindsNeedingChild) &&
         ref.dr_kinds != kKindImport &&
         !cm_is_child_skipped_by_override_asset_parse_fcn(deal, ref.dr_name.c_str());
}

// At a depth limit of 1 the deal's children are not parsed: the deal and its ancestors carry
// skipped collateral, unless the caller seeks collateral assumptions.
void skip_children(cmop deal) {
  if (!cm_has_child_dealrefs(deal)) return;
  if (deal->seek_collat_assumption == 2 || deal->seek_collat_assumption == 3) return;
  for (cmop d = deal; d; d = d->parent) d->coll.collat_skipped = 1;
}

} // namespace

cmop cm_alloc_pars_ch__cmop(cmop deal, const char *name, const char *tranche, cmo_dealref *ref) {
  if (cm_recursive_ancestor(deal)) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_UNHANDLED_RECURSIVE_REF, deal->deal_name.c_str(),
               name);
    return nullptr;
  }
  cmop ancestor = ancestor_of(deal, name, *ref);
  const std::string tranches = cm_child_partial_trnames(*ref, tranche);
  cmop child = cmo_allocate_cmop();
  if (!child) {
    cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, "out of memory", "", "");
    return nullptr;
  }
  try {
    set_up(deal, child, is_worker_copy(*ref) ? deal->deal_name.c_str() : name, tranches, *ref);
  } catch (...) {
    cm_thread_free_poolscf_copy(child);
    throw;
  }
  link_into_tree(deal, child, *ref);
  if (!is_worker_copy(*ref)) hand_down(deal, child, *ref, ancestor);
  return child;
}

int32_t cm_do_pars_ch__cmop(cmop child, int32_t) {
  cmop deal = child->th.worker_parent ? child->th.worker_parent : child->parent;
  void *host = deal->envp && deal->envp->expr ? parseval_ufcn_sysp(deal->envp->expr) : nullptr;
  int32_t rc = 0;
  {
    parent_trap trap(deal, child);
    rc = cm_deal_drive(child);
  }
  // The shared built-in expression answers for the deal again, whichever record last set it.
  if (host && parseval_ufcn_sysp(deal->envp->expr) != host)
    parseval_set_sysp(deal->envp->expr, host, &deal->ctx);
  if (rc != 0) return 1;
  if (child->parent && !mark_backing_tranches(deal, child)) return 0;
  request_parent_vectors(child);
  return 0;
}

cmop cm_pars_ch__cmop(cmop deal, const char *name, const char *tranche, cmo_dealref *ref) {
  cmop child = cm_alloc_pars_ch__cmop(deal, name, tranche, ref);
  if (!child) return nullptr;
  if (cm_do_pars_ch__cmop(child, 0) != 0) {
    // The child's teardown empties the reference's pending slot.
    pass_pars_errdie(deal, child, 1, 1);
    return nullptr;
  }
  cm_add_child_cmop(deal, child);
  cm_remove_dealref_pending_cmop(deal, ref, child);
  return child;
}

cmop cm_get_dealref_cmop(cmop deal, cmo_dealref *ref) {
  if (ref->dr_child) return ref->dr_child;
  const bool one = cm_dealref_tranche_mode(*ref) == CMO_DEALREF_TRANCHE_MODE_ONE;
  cmop child = cm_get_previously_parsed_child(deal, ref, no_share(deal, *ref), 0);
  if (!child)
    child = cm_pars_ch__cmop(deal, ref->dr_name.c_str(),
                             one ? ref->dr_tranches.front().c_str() : nullptr, ref);
  if (!child) return nullptr;
  ref->dr_child = child;
  cm_add_mommy_cmop(child, deal);
  cm_add_child_cmop(deal, child);
  cm_remove_dealref_pending_cmop(deal, ref, child);
  cm_validate_dealref_cmop(deal, ref);
  return child;
}

void cm_set_auto_group_deal_data_from_child_dealname(cmop deal, group *gp) {
  if (!gp->deal_data_child_name.empty()) return;
  cmo_dealref *ref = nullptr;
  if (cm_group_has_child_collat(deal, gp->gp_no, &ref) == 1) gp->deal_data_child_name = ref->dr_name;
}

void cm_pars_all_dealref(cmop deal, int32_t) {
  const int32_t n_refs = live_refs(deal);
  report_progress(deal, 0, n_refs);
  // The pool workers' copies are the deal itself, parsed whatever the depth limit.
  const bool depth_reached = deal->topdeal_only == 1;
  if (depth_reached) skip_children(deal);
  int32_t done = 0;
  for (const auto &ref : deal->coll.dealrefs) {
    if (ref->dr_inactive) continue;
    ++done; // every live reference counts, whether it needs a child or not
    if (!needs_child(deal, *ref) || (depth_reached && !is_worker_copy(*ref))) continue;
    if (is_worker_copy(*ref)) {
      cmop copy = cm_alloc_pars_ch__cmop(deal, ref->dr_name.c_str(), nullptr, ref.get());
      if (copy) cm_do_pars_ch__cmop(copy, 0);
      report_progress(deal, done, n_refs);
      continue;
    }
    if (cmop child = cm_get_dealref_cmop(deal, ref.get())) {
      cm_post_process_dealref_cmop(deal, ref.get(), child);
      report_progress(deal, done, n_refs);
    }
  }
  cm_build_v_picmop(deal);
  for (pool *pip : *deal->v_picmop)
    if (pip->pi_cmop && !pip->pi_cmop_override) cm_calc_static_loanvals(deal, pip);
  cm_setup_collat_terms(deal, 1);
  // The top deal brings the whole tree's terms up to date: a child reused from an earlier parse
  // may have grown below a parent linked before. (The deal record keeps no mark of a pending
  // update, so the walk runs every time; terms only grow, so a walk with nothing to do changes
  // nothing.)
  if (!deal->parent && !deal->th.worker_parent) cmo_update_all_child_max_collat_terms(deal, 0);
  cm_alloc_collat_vects(deal);
  cm_check_deal_data_from_child(deal);
}
