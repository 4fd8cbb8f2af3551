// The overcollateralisation structure of a collateral group, as formulas reach it: the group it
// belongs to and the classes that take part, in the order of the structure's class list. The
// structure is owned by its group (`group::g_oc`); the OC_STRUCTURE declaration fills the rest
// of the record when it is built.
#pragma once

#include <cstdint>
#include <vector>

#include "deal/record/deal.h"

struct cmo_trigger;

// STEPDOWN_TEST modes.
enum : int32_t { CMO_OC_SLIPPERY = 0, CMO_OC_STICKY = 1 };

struct cmo_oc_struct {
  int32_t oc_groupno = 0;
  int32_t oc_nclasses = 0;
  classp *oc_classes = nullptr; // owned vector of oc_nclasses entries (room for one more)
  int32_t oc_classes_room = 0;  // entries the class vector holds
  // Per listed class, sized when the class list is complete: the initial target and the
  // dynamic target formula (owned expression handles; NULL when not given).
  std::vector<double> oc_init_targ;
  std::vector<exprp> oc_dyn_targ;
  double oc_init_oct = 0.0;             // INIT_OCT
  double oc_floor_oct = 0.0;            // FLOOR_OCT
  int32_t oc_stepdown_month = 0;        // STEPDOWN_MONTH
  exprp oc_stepdown_test = nullptr;     // STEPDOWN_TEST formula (owned)
  int32_t oc_stepdown_test_mode = CMO_OC_SLIPPERY;
  exprp oc_stepdown_oct = nullptr;      // STEPDOWN_OCT (owned)
  cmo_trigger *oc_stepup_trigger = nullptr; // STEPUP_TRIGGER (the deal's trigger, not owned)
  exprp oc_stepup_oct_init = nullptr;   // STEPUP_OCT_INIT (owned)
  exprp oc_stepup_oct_stepdown = nullptr; // STEPUP_OCT_STEPDOWN (owned)
};

// Appends a class to the structure's class list, growing its room 0, 10, 30, 70, ... (twice the
// room plus 10, one slot more allocated); false when the allocation failed.
bool cm_oc_struct_add_class(cmop deal, cmo_oc_struct *oc, classp c);

// Attaches a new structure with that class list to the group (which must have none).
cmo_oc_struct *cm_add_oc_struct(cmop deal, group *g, const classp *classes, int32_t n);
// The class's position in the structure's class list (from 0), or -1.
int32_t cm_oc_struct_classpos(const cmo_oc_struct *oc, const cmo_class *c);
// Releases a structure with its class list and formulas and nulls the slot.
void cm_free_oc_struct(cmop deal, cmo_oc_struct **slot);
