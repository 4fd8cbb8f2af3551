/*
 * Releases the records that callbacks hand over, together with the texts and sub-lists they own.
 * Everything goes through std::free, so callers must allocate with malloc or its relatives. The
 * chain walkers read a node's link before freeing the node, and a null chain is accepted.
 */
#include "api/instruct/instruct_chains.h"

#include <cstdlib>

void cm_free_ibdp(INSTRUCT_BODY_INFO *body) {
  if (!body) return;
  std::free(body->ibd_dealer);
  std::free(body->ibd_business_center);
  std::free(body->ibd_optredeem);
  std::free(body->ibd_payrules);
  std::free(body->ibd_comment);
  std::free(body);
}

namespace {

void free_blocks(INSTRUCT_BLK_INFO *b) {
  while (b) {
    INSTRUCT_BLK_INFO *next = b->iblk_next;
    std::free(b->iblk_formula);
    std::free(b->iblk_notional_text);
    std::free(b->iblk_bd_center);
    std::free(b->iblk_use_pct_of);
    std::free(b);
    b = next;
  }
}

// `next` names the link member, so one loop serves several record types. It frees the nodes alone;
// whatever they own must be released beforehand.
template <typename T> void free_list(T *p, T *T::*next) {
  while (p) {
    T *following = p->*next;
    std::free(p);
    p = following;
  }
}

} // namespace

void cm_free_itrp(INSTRUCT_TRBLK_INFO *t) {
  while (t) {
    INSTRUCT_TRBLK_INFO *next = t->itr_next;
    std::free(t->itr_type);
    free_blocks(t->itr_blkp);
    std::free(t);
    t = next;
  }
}

void cm_free_itrup(INSTRUCT_TRBLKU_INFO *u) {
  INSTRUCT_MISC_INFO *misc = u ? u->itru_miscp : nullptr;
  while (u) {
    INSTRUCT_TRBLKU_INFO *next = u->itru_next;
    free_list(u->itru_blkup, &INSTRUCT_BLKU_INFO::iblku_next);
    // Later records may point at the same misc record as the first: it is released once.
    if (u->itru_miscp != misc) std::free(u->itru_miscp);
    std::free(u);
    u = next;
  }
  // Released last because the loop compares each record's pointer with it.
  std::free(misc);
}

void cm_free_isap(INSTRUCT_SCHED_INFO *s) {
  while (s) {
    INSTRUCT_SCHED_INFO *next = s->isa_next;
    std::free(s->isa_dates);
    std::free(s->isa_values);
    std::free(s);
    s = next;
  }
}

void cm_free_ipip(INSTRUCT_POOL_INFO *p) {
  while (p) {
    INSTRUCT_POOL_INFO *next = p->ipi_next;
    std::free(p->ipi_text);
    std::free(p->ipi_extra);
    // The index blocks go first, as free_list drops the ARM records without looking inside.
    for (INSTRUCT_ARM_INFO *a = p->ipi_armp; a; a = a->iarm_next) std::free(a->iarm_indexval);
    free_list(p->ipi_armp, &INSTRUCT_ARM_INFO::iarm_next);
    if (p->ipi_servp)
      for (char *text : p->ipi_servp->iserv_texts) std::free(text);
    std::free(p->ipi_servp);
    std::free(p);
    p = next;
  }
}
