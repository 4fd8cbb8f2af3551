// OC structures of collateral groups: attaching, class positions, release.
#include "deal/items/oc_structures.h"

#include <cstring>

#include "deal/record/deal_alloc.h"
#include "deal/items/group_record.h"
#include "expr/parseval.h"

// Builds and releases the record that ties a collateral group to an ordered list of classes.
// Attaching copies the caller's array into a vector the structure owns, while the classes
// themselves are only pointed to. Later additions go to the end, so positions already handed out
// stay valid.
cmo_oc_struct *cm_add_oc_struct(cmop deal, group *g, const classp *classes, int32_t n) {
  cmo_oc_struct *oc = cmo_alloc_record<cmo_oc_struct>(deal);
  if (!oc) return nullptr;
  oc->oc_groupno = g->gp_no;
  if (n > 0) {
    oc->oc_classes = cmo_alloc_vector<classp>(deal, n + 1);
    // The counts are set only once the vector exists, so they never promise entries that are not
    // there.
    if (oc->oc_classes) {
      std::memcpy(oc->oc_classes, classes, sizeof(classp) * static_cast<size_t>(n));
      oc->oc_nclasses = oc->oc_classes_room = n;
    }
  }
  g->g_oc = oc;
  return oc;
}

int32_t cm_oc_struct_classpos(const cmo_oc_struct *oc, const cmo_class *c) {
  for (int32_t i = 0; i < oc->oc_nclasses; ++i)
    if (oc->oc_classes[i] == c) return i;
  return -1;
}

bool cm_oc_struct_add_class(cmop deal, cmo_oc_struct *oc, classp c) {
  if (oc->oc_nclasses >= oc->oc_classes_room) {
    // A structure attached with 3 classes has room 3; a fourth raises it to 2 * 3 + 10 = 16, with
    // 17 slots allocated.
    const int32_t room = 2 * oc->oc_classes_room + 10;
    classp *grown = cmo_alloc_vector<classp>(deal, room + 1);
    if (!grown) return false;
    if (oc->oc_nclasses)
      std::memcpy(grown, oc->oc_classes, sizeof(classp) * static_cast<size_t>(oc->oc_nclasses));
    // The old vector goes only after its entries are copied; a failed allocation has already
    // returned with the list intact.
    cmo_release(deal, oc->oc_classes);
    oc->oc_classes = grown;
    oc->oc_classes_room = room;
  }
  oc->oc_classes[oc->oc_nclasses++] = c;
  return true;
}

void cm_free_oc_struct(cmop deal, cmo_oc_struct **slot) {
  if (!*slot) return;
  cmo_oc_struct *oc = *slot;
  for (exprp &e : oc->oc_dyn_targ) free_expr_slot(e);
  for (exprp *e : {&oc->oc_stepdown_test, &oc->oc_stepdown_oct, &oc->oc_stepup_oct_init,
                   &oc->oc_stepup_oct_stepdown})
    free_expr_slot(*e);
  cmo_release(deal, (*slot)->oc_classes);
  cmo_free_record(deal, *slot);
}
