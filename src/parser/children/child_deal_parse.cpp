// The parse of referenced deals (see parser/children/child_deal_parse.h).
#include "parser/children/child_deal_parse.h"

#include <memory>

#include "deal/errors/errdie.h"
#include "deal/errors/not_supported.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/teardown.h"
#include "deal/threads/pool_worker_list.h"
#include "deal/threads/thread_control.h"
#include "expr/parseval.h"
#include "parser/driver/deal_drive.h"

namespace {

// The settings the copy is set up from: the deal's, without thread counts, so that the copy
// makes no control block of its own.
OCMOMISC settings_without_threads(const cmo *deal) {
  static const OCMOMISC zero_settings{};
  OCMOMISC s = deal->ocmomiscp ? *deal->ocmomiscp : zero_settings;
  for (int32_t &n : s.ocmomisc_alteruse.altu_v_max_threads) n = 0;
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

void set_up(cmop deal, cmop child) {
  child->thctrl = deal->thctrl;
  child->ctx.hooks = deal->ctx.hooks;
  share_error_record(deal, child);
  share_environment(deal, child);
  OCMOMISC s = settings_without_threads(deal);
  auto handle = std::make_unique<OCMO>();
  handle->ocmo_cmop = child;
  cm_setup_cmop(handle.get(), &s, 0, 0, nullptr, nullptr, deal->dirpair, deal->deal_name.c_str(),
                deal->open_mode, deal->settle_date);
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
void link_into_tree(cmop deal, cmop child, const cmo_dealref &ref) {
  if (ref.dr_kinds == CMO_DEALREF_KIND_POOLSCF) {
    child->th.worker_parent = deal;
    return;
  }
  child->parent = deal;
  child->matriarch = deal->matriarch ? deal->matriarch : deal;
  cmop last = child->matriarch;
  while (last->next_in_tree) last = last->next_in_tree;
  last->next_in_tree = child;
}

} // namespace

cmop cm_alloc_pars_ch__cmop(cmop deal, const char *, const char *, cmo_dealref *ref) {
  cmop child = cmo_allocate_cmop();
  if (!child) {
    cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, "out of memory", "", "");
    return nullptr;
  }
  try {
    set_up(deal, child);
  } catch (...) {
    cm_thread_free_poolscf_copy(child);
    throw;
  }
  link_into_tree(deal, child, *ref);
  ref->dr_child = child;
  return child;
}

int32_t cm_do_pars_ch__cmop(cmop child, int32_t) {
  cmop deal = child->th.worker_parent ? child->th.worker_parent : child->parent;
  void *host = deal->envp && deal->envp->expr ? parseval_ufcn_sysp(deal->envp->expr) : nullptr;
  const int32_t rc = cm_deal_drive(child);
  // The shared built-in expression answers for the deal again, whichever record last set it.
  if (host && parseval_ufcn_sysp(deal->envp->expr) != host)
    parseval_set_sysp(deal->envp->expr, host, &deal->ctx);
  return rc;
}

void cm_pars_all_dealref(cmop deal, int32_t) {
  for (const auto &ref : deal->coll.dealrefs) {
    if (ref->dr_child || ref->dr_inactive) continue;
    if (ref->dr_kinds != CMO_DEALREF_KIND_POOLSCF) {
      cm_not_supported(deal, "Child-deal parse of", ref->dr_name.c_str());
      continue;
    }
    cmop child = cm_alloc_pars_ch__cmop(deal, ref->dr_name.c_str(), nullptr, ref.get());
    if (child) cm_do_pars_ch__cmop(child, 0);
  }
}
