// Ancestry in the class tree: whether a class is another's ancestor, and the smallest class that
// holds every class of a list.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// 1 when a is c or one of c's ancestors (through the parent links); 0 otherwise and for a NULL a.
int cm_class_is_ancestor(const cmo_class *a, const cmo_class *c);

// The smallest class that is c or an ancestor of every listed class: starting from the first,
// climbs until it holds each further class; NULL when none does. With one class or none listed,
// the first entry (NULL for none).
classp cm_find_smallest_superclassp(cmop deal, classp const *classes, int32_t n);
