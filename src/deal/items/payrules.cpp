// The payment-rule records: appending records and calc-variable nodes, the per-segment work
// vectors, the section and PAYRULE_OK questions of a block, and the teardown of holders.
#include "deal/items/payrules.h"

#include <cstring>
#include <initializer_list>

#include "deal/input/macros.h"
#include "deal/input/temp_buffers.h"
#include "deal/items/prp_cleanup.h"
#include "deal/items/symvar_table.h"
#include "deal/record/deal.h"
#include "deal/record/deal_alloc.h"
#include "parser/sections/shifting_interest.h"

namespace {

// The record reader takes its records from macro contents (rec_source 3).
constexpr int32_t kFromMacro = 3;
// SUBJECT PAYRULE_OK: its code in subject_list.
constexpr uint8_t kSubjectPayruleOk = 8;
// The symbol-variable mark of a variable that payment rules set.
constexpr uint8_t kAssignedByRules = 2;

// The larger vector is made before the old one is given up, so a failed allocation leaves v and
// its entries as they were.
void grow_one(cmo *deal, double *&v, int32_t old_n, int32_t new_n) {
  double *grown = cmo_alloc_vector<double>(deal, new_n);
  if (!grown) return;
  // v is NULL on the first growth, when there is nothing to carry over; later only the old_n
  // entries are copied and the rest stay 0.
  if (v) std::memcpy(grown, v, sizeof(double) * static_cast<size_t>(old_n));
  cmo_release(deal, v);
  v = grown;
}

// Each node owns its index expression, so that goes before the node, and the link is read before
// the node is released.
void free_calcvars(cmo *deal, prcalcvar *c) {
  while (c) {
    prcalcvar *next = c->next;
    free_expr_unlink(c->cv_index);
    cmo_free_record(deal, c);
    c = next;
  }
}

// cm_free_pr_calcs takes a rule, so the chain is wrapped in one on the stack for the call; the
// first record is then released separately.
void free_alloc_records(cmo *deal, cmo_pr_calc *first) {
  if (!first) return;
  cmo_pr_rule clause{first};
  cm_free_pr_calcs(deal, &clause, first);
  cmo_free_record(deal, first);
}

// What a record owns is released before the record itself, as the segment count and the pointers
// are read from it.
void free_prp_list(cmo *deal, prp *r) {
  while (r) {
    prp *next = r->pr_next;
    cm_free_argsects(deal, r->pr_segs, r->pr_nsegs);
    free_calcvars(deal, r->pr_calcvar);
    free_prp_cleanup(deal, r);
    free_alloc_records(deal, r->pr_alloc);
    free_expr_unlink(r->pr_expr);
    cmo_release(deal, r->pr_where);
    cmo_free_record(deal, r);
    r = next;
  }
}

void free_label(cmo *deal, prlabel *&label) {
  if (!label) return;
  for (char **text : {&label->lb_text, &label->lb_from, &label->lb_to, &label->lb_what,
                      &label->lb_as})
    cmo_release(deal, *text);
  cmo_free_record(deal, label);
}

} // namespace

// The capacity only rises: at 4, a request for 3 returns at once, while one for 6 makes vectors of
// 6 and carries over 4 entries.
void cm_grow_segment_work_vectors(cmo *deal, int32_t nsegs) {
  cmo_rule_fields &rf = deal->items.rules;
  if (nsegs <= rf.seg_work_cap) return;
  grow_one(deal, rf.seg_work1, rf.seg_work_cap, nsegs);
  grow_one(deal, rf.seg_work2, rf.seg_work_cap, nsegs);
  if (rf.seg_work1 && rf.seg_work2) rf.seg_work_cap = nsegs;
}

// The comparison is case-sensitive and block sections are kept in upper case, so the name passed
// in must be upper case too. NULL matches only NULL; an empty string does not count as unnamed.
int cm_applicable_rule(cmo *, const char *section, const payrule *block) {
  const char *own = block->pb_section;
  if (!section || !own) return !section && !own ? 1 : 0;
  return std::strcmp(section, own) == 0 ? 1 : 0;
}

int cm_is_payrule_ok(cmo *, const payrule *block, int32_t n) {
  for (const prp *r = block->pb_subject; r; r = r->pr_next) {
    // A record without segments is passed over before pr_segs[0] is read; codes in later segments
    // do not count.
    if (r->pr_subtype != kSubjectPayruleOk || r->pr_nsegs < 1) continue;
    for (const prap *a = r->pr_segs[0]; a; a = a->pra_next)
      if (a->pra_code == n) return 1;
  }
  return 0;
}

// The record is linked in only after its fields are set, and a failed allocation leaves the list
// untouched.
prp *cm_append_prp(cmo *deal, prp **list) {
  prp *r = cmo_alloc_record<prp>(deal);
  if (!r) return nullptr;
  r->pr_lineno = deal->rec_no;
  if (deal->rec_source == kFromMacro && deal->block_macro_stack) {
    char *trail = cm_alloc_tmpbuff(deal);
    // The positions are appended to the text already in the buffer, so it must start empty.
    trail[0] = '\0';
    cm_append_linenum_buff_msp(deal, deal->block_macro_stack, trail);
    // The record keeps a copy of its own because the temporary buffer is given back on the next
    // line.
    r->pr_where = cmo_copy_text(deal, trail);
    cm_free_tmpbuff(deal, &trail);
  }
  while (*list) list = &(*list)->pr_next;
  *list = r;
  return r;
}

// Takes over the index expression even on failure: without a node to hold it, it is released here
// and the variable stays unmarked.
void cm_addto_prcalcvar_list(cmo *deal, prp *record, int32_t var, exprp index) {
  prcalcvar *node = cmo_alloc_record<prcalcvar>(deal);
  if (!node) {
    free_expr_unlink(index);
    return;
  }
  node->cv_var = var;
  node->cv_index = index;
  prcalcvar **tail = &record->pr_calcvar;
  while (*tail) tail = &(*tail)->next;
  *tail = node;
  cm_mark_payrule_var(deal, var);
}

void cm_mark_payrule_var(cmo *deal, int32_t var) {
  // Records such as SET and PRINT carry -1 for no variable.
  if (var < 0) return;
  if (symvar *v = cm_symvar_entry(deal, var)) v->sv_payrule_mark = kAssignedByRules;
}

// The block is not unlinked from its chain, so the caller must read pb_next beforehand, as
// cm_free_paysect does.
void cm_free_payrule(cmo *deal, payrule *block) {
  for (prp **list : {&block->pb_when, &block->pb_calc, &block->pb_from, &block->pb_subject,
                     &block->pb_pay}) {
    free_prp_list(deal, *list);
    *list = nullptr;
  }
  free_label(deal, block->pb_label);
  cmo_release(deal, block->pb_section);
  cmo_release(deal, block->pb_goto);
  cmo_free_record(deal, block);
}

void cm_free_paysect(cmo *deal, paysect **slot) {
  paysect *holder = *slot;
  if (!holder) return;
  payrule *b = holder->ps_blocks;
  while (b) {
    payrule *next = b->pb_next;
    cm_free_payrule(deal, b);
    b = next;
  }
  cmo_free_record(deal, holder);
  *slot = nullptr;
}

void cm_free_deal_payrules(cmo *deal) {
  cmo_rule_fields &rf = deal->items.rules;
  for (paysect **chain : {&rf.main, &rf.pending_payrules}) {
    while (*chain) {
      // cm_free_paysect releases the holder and nulls the slot, so the next holder is saved first
      // and then put in the slot to carry the loop on.
      paysect *next = (*chain)->ps_next;
      cm_free_paysect(deal, chain);
      *chain = next;
    }
  }
  cmo_release(deal, rf.seg_work1);
  cmo_release(deal, rf.seg_work2);
  // With the vectors gone, a capacity left above 0 would make cm_grow_segment_work_vectors return
  // early without making new ones.
  rf.seg_work_cap = 0;
}

void free_prp_cleanup(cmo *deal, prp *record) {
  for (prcleanup *c = record->pr_cleanup; c;) {
    prcleanup *next = c->next;
    orvexsys_free(c->block, 0, cmo_ctx(deal));
    cmo_free_record(deal, c);
    c = next;
  }
  record->pr_cleanup = nullptr;
}
