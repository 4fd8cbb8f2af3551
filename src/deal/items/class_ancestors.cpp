// Ancestry in the class tree (see deal/items/class_ancestors.h).
#include "deal/items/class_ancestors.h"

#include "deal/items/classes.h"

int cm_class_is_ancestor(const cmo_class *a, const cmo_class *c) {
  if (!a) return 0;
  for (const cmo_class *k = c; k; k = k->class_parent)
    if (k == a) return 1;
  return 0;
}

classp cm_find_smallest_superclassp(cmop, classp const *classes, int32_t n) {
  if (n <= 0 || !classes) return nullptr;
  classp s = classes[0];
  // Moving to a parent can only widen what s holds, so the classes already passed stay covered;
  // when the parents run out, both loops stop and NULL is returned.
  for (int32_t i = 1; i < n && s; ++i)
    while (s && !cm_class_is_ancestor(s, classes[i])) s = s->class_parent;
  return s;
}
