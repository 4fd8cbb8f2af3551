// The tranche list requests (see api/addlinfo/tranche_lists.h).
#include "api/addlinfo/tranche_lists.h"

#include <algorithm>
#include <vector>

#include "api/addlinfo/addl_info.h"
#include "api/addlinfo/addl_info_results.h"
#include "api/addlinfo/tranche_input.h"
#include "api/support/block_info.h"
#include "api/support/pac_collars.h"
#include "deal/errors/entity_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/dealrefs.h"
#include "deal/items/exchanges.h"
#include "deal/items/lookups.h"
#include "deal/items/make_whole.h"
#include "deal/items/payrules.h"
#include "deal/record/deal_alloc.h"
#include "util/lists.h"

namespace {

constexpr int32_t kAllInputs = CM_INPVAL_INT | CM_INPVAL_PTR | CM_INPVAL_STR | CM_INPVAL_DATE |
                               CM_INPVAL_DBL | CM_INPVAL_PIP;
constexpr int32_t kAllButInt = kAllInputs & ~CM_INPVAL_INT;
constexpr uint8_t kLastScheduleSubject = 2; // SUBJECT clauses 0-2 follow a schedule

const char kNotMasterTrust[] = "Deal is not a master trust";
const char kNoZero[] = "addl_info_no must be 0";
const char kBlocksPtr[] = "OCMOADDLINFO_TR_BLOCKS: Invalid inpval_ptr value passed  ";
const char kBlocksStrFmt[] = "OCMOADDLINFO_TR_BLOCKS: Invalid inpval_str=%.100s%s  value passed ";
const char kBlocksNotIrr[] =
    "For OCMOADDLINFO_INPVAL_TR_BLOCKS_IRR tranche number must correspond to an IRR tranche";

using request = cm_addlinfo_request;

// Releases the deal's block information list; left with the list for the deal's teardown.
void release_block_list(cmo *deal, void **head) {
  blockinfo *list = static_cast<blockinfo *>(*head);
  cmo_free_tranche_block_list(deal, &list);
  *head = nullptr;
}

// Codes 162 and 136: the block information records of the tranche's blocks (mode 0 under the
// terms in force now, 1 under the declared terms, 2 one record per block of an IRR tranche),
// kept as the deal's list in place of the last one.
int tranche_blocks(const request &c) {
  const int32_t mode = c.type == OCMOADDLINFO_TR_IRR_BLOCKS ? CMO_BLOCKLIST_DEPENDENT
                                                            : c.info->inpval_int;
  const trp t = cm_addlinfo_tranche(c.deal, c.info, c.no);
  if (!t) return 1;
  if (c.info->inpval_ptr) return cm_addlinfo_fail_text(c.deal, c.info, kBlocksPtr);
  if (const char *text = c.info->inpval_str)
    return cm_addlinfo_fail(c.deal, c.info, kBlocksStrFmt, text, cm_addlinfo_cut_mark(text));
  if (mode == CMO_BLOCKLIST_DEPENDENT && !t->t_irrp)
    return cm_addlinfo_fail_text(c.deal, c.info, kBlocksNotIrr);
  cmo_retval_buffs &kept = c.deal->retval_buffs;
  blockinfo *head = static_cast<blockinfo *>(kept.blockinfo_list);
  kept.blockinfo_release = release_block_list;
  // The builder frees the list it is given and fills the head again, also when it stops on an
  // error, so the head goes back to the deal on every way out.
  struct head_keeper {
    cmo_retval_buffs &kept;
    blockinfo *&head;
    ~head_keeper() { kept.blockinfo_list = head; }
  } keeper{kept, head};
  c.info->retval_int = cmo_make_tranche_block_list(c.deal, t->t_trno, mode,
                                                   c.ocmop->ocmo_blockinfo_option, &head, 0);
  c.info->retval_ptr2 = head;
  return 0;
}

bool names_tranche(const cmo_exchange &x, int32_t trno) {
  const auto in = [trno](const std::vector<int32_t> &v) {
    return std::find(v.begin(), v.end(), trno) != v.end();
  };
  return trno < 0 || in(x.xd_vleft) || in(x.xd_vright);
}

bool from_section(const cmop deal, const cmo_exchange *x) {
  for (const cmo_exchange *s = deal->pseudo.cmo_exchange_list; s; s = s->xd_next)
    if (s == x) return true;
  return false;
}

// The records in the order they are handed out: the section's, then the classes' (the
// generalized exchange vector holds the section's other than REFI, then the classes').
std::vector<cmo_exchange *> exchange_records(cmop deal) {
  std::vector<cmo_exchange *> all;
  for (cmo_exchange *x = deal->pseudo.cmo_exchange_list; x; x = x->xd_next) all.push_back(x);
  if (cmo_exchange *const *v = deal->pseudo.cmo_vexchanges)
    for (; *v; ++v)
      if (!from_section(deal, *v)) all.push_back(*v);
  return all;
}

bool linked_to_loaded_child(const tranche &t) {
  return t.t_cs_childref && t.t_cs_childref->dr_child;
}

// Code 179: the exchanges of the tranche, or of the whole deal for -1.
int exchanges(const request &c) {
  trp t = nullptr;
  if (c.no != -1 && !(t = cm_addlinfo_tranche(c.deal, c.info, c.no))) return 1;
  int32_t count = 0;
  cmo_exchange **list = nullptr;
  if (cm_get_tr_exchanges(c.deal, t, &count, &list) != 0) return 1;
  c.info->retval_int = count;
  void **out = count > 0 ? cm_addlinfo_vptr(c.deal, c.info, count) : nullptr;
  if (out)
    for (int32_t k = 0; k < count; ++k) out[k] = list[k];
  cmo_release(c.deal, list);
  return count > 0 && !out ? 1 : 0;
}

// Code 203: the indexes the tranche's cash flows depend on, ascending.
int index_deps(const request &c) {
  if (cm_addlinfo_inputs_zero(c.deal, c.info, CM_INPVAL_INT | CM_INPVAL_STR)) return 1;
  const trp t = cm_addlinfo_tranche(c.deal, c.info, c.no);
  if (!t) return 1;
  const int32_t n = t->t_nidx_deps;
  c.info->retval_int = n;
  if (n <= 0 || !t->t_idx_deps) return 0;
  int32_t *v = cm_addlinfo_vint(c.deal, c.info, n);
  if (!v) return 1;
  std::copy(t->t_idx_deps, t->t_idx_deps + n, v);
  std::sort(v, v + n);
  return 0;
}

// Code 204 with tranche 0: the tranches, in list order, that name an issuance deal.
int issuing_tranches(const request &c) {
  int32_t *v = cm_addlinfo_vint(c.deal, c.info, c.deal->items.cmo_ntranches + 1);
  if (!v) return 1;
  int32_t n = 0;
  for (trp t = c.deal->items.cmo_trp_list; t; t = t->t_next)
    if (t->t_csi_dealname && n <= c.deal->items.cmo_ntranches) v[n++] = t->t_trno;
  c.info->retval_int = n;
  return 0;
}

// Code 204: a master trust's series issuance of one tranche (its deal in retval_ptr and its
// tranche in retval_vstr), or with tranche 0 the tranches that have one.
int series_issuance(const request &c) {
  if (cm_addlinfo_inputs_zero(c.deal, c.info, kAllInputs)) return 1;
  if (!c.deal->hdr.master_trust) return cm_addlinfo_fail_text(c.deal, c.info, kNotMasterTrust);
  if (c.no == 0) return issuing_tranches(c);
  const trp t = cm_addlinfo_tranche(c.deal, c.info, c.no);
  if (!t) return 1;
  c.info->retval_int = 0;
  if (!t->t_csi_dealname) return 0;
  cm_addlinfo_text(c.deal, c.info, t->t_csi_dealname);
  char **names = cm_addlinfo_vstr(c.deal, c.info, 1);
  if (!names) return 1;
  names[0] = const_cast<char *>(cm_longname(&t->t_csi_trname));
  c.info->retval_int = 1;
  return 0;
}

// The definition applies to the tranche: it names no block, or a block of the tranche.
bool applies_to(const cmo_mwa &m, const tranche &t) {
  if (m.mwa_blockno <= 0) return true;
  for (const trblk *l = t.t_blocks; l; l = l->next)
    if (l->blk_no == m.mwa_blockno) return true;
  return false;
}

// Code 240: the make-whole definitions in declaration order, those of one tranche when
// inpval_int names one.
int make_whole_defs(const request &c) {
  if (c.no != 0) return cm_addlinfo_fail_text(c.deal, c.info, kNoZero);
  if (cm_addlinfo_inputs_zero(c.deal, c.info, kAllButInt)) return 1;
  const int32_t filter = c.info->inpval_int;
  trp t = nullptr;
  if (filter > 0 && !(t = cm_addlinfo_tranche(c.deal, c.info, filter))) return 1;
  int32_t count = 0;
  for (const cmo_mwa *m = c.deal->items.records.mwas; m; m = m->mwa_next) ++count;
  c.info->retval_int = 0;
  void **v = cm_addlinfo_vptr(c.deal, c.info, count);
  if (!v) return 1;
  int32_t n = 0;
  for (cmo_mwa *m = c.deal->items.records.mwas; m; m = m->mwa_next)
    if (!t || applies_to(*m, *t)) v[n++] = m;
  c.info->retval_int = n;
  return 0;
}

// Code 209: the schedules of the schedule SUBJECT clauses that pay the tranche.
int pac_tac_schedules(const request &c) {
  if (cm_addlinfo_inputs_zero(c.deal, c.info, kAllInputs)) return 1;
  if (!cm_addlinfo_tranche(c.deal, c.info, c.no)) return 1;
  const int32_t n = c.deal->items.n_schedules;
  if (n <= 0) return 0;
  int32_t *v = cm_addlinfo_vint(c.deal, c.info, n + 1);
  if (!v) return 1;
  c.info->retval_int = get_trno_pac_tac_schedules(c.deal, v, c.no);
  return 0;
}

} // namespace

int32_t cm_get_tr_exchanges(cmop deal, trp tranche, int32_t *count, cmo_exchange ***list) {
  *count = 0;
  *list = nullptr;
  const int32_t trno = tranche ? tranche->t_trno : -1;
  std::vector<cmo_exchange *> found;
  for (cmo_exchange *x : exchange_records(deal))
    if (names_tranche(*x, trno)) found.push_back(x);
  for (trp t = tranche ? tranche : deal->items.cmo_trp_list; t; t = tranche ? nullptr : t->t_next) {
    if (t->t_trno < 1 || !linked_to_loaded_child(*t)) continue;
    cm_not_supported(deal, "Exchange record", "of a child-deal credit-support link");
    return 1;
  }
  if (found.empty()) return 0;
  cmo_exchange **v = cmo_alloc_vector<cmo_exchange *>(deal, static_cast<int64_t>(found.size()));
  if (!v) return 0;
  for (size_t k = 0; k < found.size(); ++k) v[k] = found[k];
  *count = static_cast<int32_t>(found.size());
  *list = v;
  return 0;
}

int32_t get_trno_pac_tac_schedules(cmop deal, int32_t *out, int32_t trno) {
  std::fill(out, out + deal->items.n_schedules + 1, 0);
  if (trno < 0 || trno > deal->items.cmo_ntranches) return cm_tranche_errdieno(deal, trno), 0;
  const trp t = cmo_trancheno_p(deal, trno);
  if (!t) return 0;
  int32_t n = 0;
  for (paysect *ps = deal->items.rules.main; ps; ps = ps->ps_next)
    for (payrule *rule = ps->ps_blocks; rule; rule = rule->pb_next)
      for (prp *clause = rule->pb_subject; clause; clause = clause->pr_next) {
        if (clause->pr_subtype > kLastScheduleSubject || !clause->pr_segs) continue;
        for (int32_t i = 0; i < clause->pr_nsegs; ++i) {
          int32_t sched = 0;
          if (!tranche_in_argsect(deal, t, clause->pr_segs[i], 0, &sched, 0) || sched <= 0)
            continue;
          if (!int_in_list(sched, n, out) && n < deal->items.n_schedules) out[n++] = sched;
        }
      }
  return n;
}

int cm_addlinfo_tranche_lists(OCMO *ocmop, cmop deal, OCMO_ADDL_INFO *info, int32_t type,
                              int32_t no) {
  const request c{ocmop, deal, info, type, no};
  switch (type) {
  case OCMOADDLINFO_TR_BLOCKS:
  case OCMOADDLINFO_TR_IRR_BLOCKS: return tranche_blocks(c);
  case OCMOADDLINFO_TR_EXCHANGES: return exchanges(c);
  case OCMOADDLINFO_TR_INDEX_DEPS: return index_deps(c);
  case OCMOADDLINFO_TR_SERIES_ISSUANCE: return series_issuance(c);
  case OCMOADDLINFO_TR_MAKE_WHOLE_DEFS: return make_whole_defs(c);
  case OCMOADDLINFO_TR_PAC_TAC_SCHEDULES: return pac_tac_schedules(c);
  default:
    return cm_addlinfo_fail(deal, info, "OCMOADDLINFO type %d is not supported yet", type);
  }
}
