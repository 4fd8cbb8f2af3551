// The pool workers' copies of a deal at parse time (see parser/children/worker_copy_parse.h).
#include "parser/children/worker_copy_parse.h"

#include "clock/index_inheritance.h"
#include "deal/errors/entity_errors.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/dealrefs.h"
#include "deal/items/definevar.h"
#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/items/pools.h"
#include "deal/items/standardized_vars.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/index_registry.h"
#include "deal/threads/pool_worker_list.h"
#include "deal/threads/thread_access.h"
#include "deal/threads/thread_control.h"
#include "parser/lexer/item_names.h"
#include "util/lists.h"

// Gives a deal's pool workers complete copies of the deal by registering references from the deal
// to itself and adopting the children parsed from them. Registration must come first, then the
// parse of the references, then the fini step, which moves each child from the deal tree to the
// worker-copy list and checks its collateral variables. The update step walks that list and brings
// groups and indexes over from the deal. The deal's reference list and its thread control block
// carry the state between these steps.
const char CMO_MSG_POOLSCF_VAR_MISMATCH[] = "CFCORE bug: #var \"%s\" not match with poolscf_cmop";

namespace {

constexpr int32_t kMaxSelectionPieces = 256;

int32_t pool_count(const cmo *deal) {
  int32_t n = 0;
  for (const pool *p = deal->run.pools; p; p = p->pi_next) ++n;
  return n;
}

// Tests 1 to 9 of the registration.
bool deal_gets_copies(cmop deal) {
  const cmoth_ctrl *c = deal->thctrl;
  // A copy is itself a deal parsed from the same files, so the parent and worker-parent tests keep
  // copies from registering copies of their own.
  if (!c || deal->parent || deal->th.worker_parent) return false;
  // Registration adds to this same list, so a second call on a registered deal also stops here.
  if (!deal->coll.dealrefs.empty()) return false;
  if (deal->run.class_pv_mode != 0) return false;
  const uint8_t clock = deal->clock.clock_info_kind;
  if (clock != CMO_CLOCK_INFO_UNSET && clock != CMO_CLOCK_INFO_DEFAULT) return false;
  const int32_t n = c->n_pool_workers;
  if (n < 1) return false;
  // Unless forced, 4 workers with 1999 pools get no copies and with 2000 pools they do; a forced
  // count of 1 gets its copy whatever the number of pools. The pool list is walked only when this
  // limit matters.
  if (c->not_forced && (n == 1 || pool_count(deal) < CMO_POOLSCF_MIN_POOLS)) return false;
  return true;
}

// The deal's tranche selection when it names one tranche; several names select none.
bool single_selection(cmop deal) {
  if (!deal->single_tranche || !*deal->single_tranche) return false;
  int32_t n = 0;
  // The pieces serve only for the count and are freed at once; a selection such as "A1,A2" gives
  // 2, so the copies are then registered without a selection.
  char **pieces =
      orvexsys_split_string2(" ,", deal->single_tranche, kMaxSelectionPieces, &n, &deal->ctx);
  Orvexsys_free_vector_of_strings(&pieces, n, &deal->ctx);
  return n == 1;
}

void take_off_chain(cmop deal, cmop copy) {
  cmoth_ctrl *c = deal->thctrl;
  // The tree chain is shared while the deal's threads are parsing, so the child-link lock is held
  // for the walk and the unlinking in that mode only.
  thlock *lock = c->mode == CMOTH_MODE_PARSE ? &c->locks[CMOTH_LOCK_CHILD_LINK] : nullptr;
  if (lock) cm_thread_get_thlock(lock, 1, orvexsys_thread_self());
  // The walk starts at the top of the tree because the chain runs through all its deals, and the
  // copy's predecessor need not be this deal.
  for (cmop d = deal->matriarch ? deal->matriarch : deal; d; d = d->next_in_tree) {
    if (d->next_in_tree == copy) {
      d->next_in_tree = copy->next_in_tree;
      break;
    }
  }
  copy->next_in_tree = nullptr;
  if (lock) cm_thread_release_thlock(lock);
}

// The copy stops being a child of the deal: it is the top of a tree of its own, linked to the
// deal only through its owner link.
void release_parent_links(cmop copy) {
  copy->parent = nullptr;
  copy->matriarch = copy;
}

void move_copy(cmop deal, cmo_dealref &ref) {
  // Marked before anything can fail, so a later fini call passes over this reference even when it
  // has no child or the child could not be listed.
  ref.dr_inactive = 1;
  cmop copy = ref.dr_child;
  if (!copy) return;
  // Listing comes before unlinking: if it fails, the copy stays an ordinary child in the tree and
  // is not lost from both.
  if (!cm_thread_add_poolscf(deal, copy)) return;
  take_off_chain(deal, copy);
  ref.dr_child = nullptr;
  ref.dr_kept_child = copy;
  release_parent_links(copy);
  cm_consistency_check_poolcf_cmop(deal, copy);
}

bool collat_with_values(const definevar *dv) {
  return dv && dv->kind == CMO_DEFVAR_COLLAT && dv->vvals;
}

const char *symvar_name(const cmo *deal, int32_t slot) {
  const auto &names = deal->symtab.names;
  // A slot out of range or without a name gives an empty text, so the error format always has a
  // string to print.
  return slot >= 0 && slot < static_cast<int32_t>(names.size()) && names[slot] ? names[slot] : "";
}

} // namespace

int cm_thread_init_poolscf_parse(cmop deal, int32_t) {
  if (!deal_gets_copies(deal)) return 0;
  const char *selection = single_selection(deal) ? deal->single_tranche : nullptr;
  for (int32_t i = 0; i < deal->thctrl->n_pool_workers; ++i)
    if (!cm_addto_dealref(deal, deal->deal_name.c_str(), selection, nullptr,
                          CMO_DEALREF_KIND_POOLSCF))
      return 0;
  // Set only after one reference per worker has been added.
  deal->thctrl->pool_copies_ready = 1;
  return 1;
}

void cm_thread_fini_poolscf_parse(cmop deal, int32_t) {
  if (!deal->thctrl) return;
  for (const auto &ref : deal->coll.dealrefs)
    if (!ref->dr_inactive && ref->dr_kinds == CMO_DEALREF_KIND_POOLSCF) move_copy(deal, *ref);
}

void cm_consistency_check_poolcf_cmop(cmop deal, cmop copy) {
  for (const definevar *dv = deal->definevars; dv; dv = dv->next) {
    if (!collat_with_values(dv)) continue;
    definevar *mine = nullptr;
    // The deal's slot number is used to look in the copy, which relies on both parses numbering
    // their variables alike. A variable that is not found leaves the pointer null and counts as a
    // mismatch; extra variables in the copy are not reported.
    cm_definevarp_from_bucketno(copy, dv->symvar_slot, &mine, nullptr);
    if (!collat_with_values(mine))
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_POOLSCF_VAR_MISMATCH,
                 symvar_name(deal, dv->symvar_slot));
  }
}

void cm_thread_updt_poolscf_parse(cmop deal) {
  if (!deal->thctrl) return;
  cmo_poolscf *cursor = deal->pw.copies;
  while (cmop copy = cm_thread_next_poolscf_cmop(deal, &cursor)) cm_thread_updt_poolscf_cmop(deal, copy);
}

namespace {

// Every collateral group of the deal exists in the copy, with the deal's name.
void refresh_groups(cmop deal, cmop copy) {
  for (int32_t g = 0; g <= deal->top_groupno; ++g) {
    const group *mine = deal->v_groups[g];
    if (!mine) continue;
    if (g <= copy->top_groupno && copy->v_groups[g]) continue;
    // A gap within the copy's own range is an error; only numbers above its top are set up. With
    // tops of 5 in the deal and 3 in the copy, a missing group 2 is reported, while 4 and 5 are
    // made.
    if (g <= copy->top_groupno) {
      cm_group_errdieno(copy, g);
      continue;
    }
    group *made = cm_setup_group(copy, g);
    if (made) cm_trname_cpy(copy, &made->gp_name, &mine->gp_name, 1);
  }
}

// Every index the deal references reaches the copy as the deal uses it, with its histories
// (the copy skips the post-processing that fills them in the deal).
void refresh_indexes(cmop deal, cmop copy) {
  for (int32_t i = 0; i <= deal->cmo_nindex_info; ++i) {
    const cmo_vindex_info *own = cm_get_cmip(deal, i);
    if (!cm_index_referenced(own)) continue;
    cmo_vindex_info *rec = cm_get_cmip(copy, i);
    if (rec) inherit_daughters_indexes(copy, i, rec, deal, own, own->use.cmi_referenced_by_flag);
  }
}

} // namespace

void cm_thread_updt_poolscf_cmop(cmop deal, cmop copy) {
  refresh_groups(deal, copy);
  refresh_indexes(deal, copy);
}
