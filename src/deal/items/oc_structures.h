// The overcollateralisation structure of a collateral group, as formulas reach it: the group it
// belongs to and the classes that take part, in the order of the structure's class list. The
// structure is owned by its group (`group::g_oc`); the OC_STRUCTURE declaration fills the rest
// of the record when it is built.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct cmo_oc_struct {
  int32_t oc_groupno = 0;
  int32_t oc_nclasses = 0;
  classp *oc_classes = nullptr; // owned vector of oc_nclasses entries
};

// Attaches a new structure with that class list to the group (which must have none).
cmo_oc_struct *cm_add_oc_struct(cmop deal, group *g, const classp *classes, int32_t n);
// The class's position in the structure's class list (from 0), or -1.
int32_t cm_oc_struct_classpos(const cmo_oc_struct *oc, const cmo_class *c);
// Releases a structure with its class list and nulls the slot.
void cm_free_oc_struct(cmop deal, cmo_oc_struct **slot);
