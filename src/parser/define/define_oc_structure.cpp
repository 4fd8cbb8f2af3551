// DEFINE OC_STRUCTURE (see parser/define/define_oc_structure.h).
#include "parser/define/define_oc_structure.h"

#include <cstring>
#include <string>

#include "deal/errors/graded_errors.h"
#include "deal/items/classes.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/oc_structures.h"
#include "deal/items/rootlist_groups.h"
#include "deal/items/triggers.h"
#include "deal/record/deal_alloc.h"
#include "expr/parseval.h"
#include "parser/define/define_names.h"
#include "parser/front/expr_wrappers.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/lexer/quoted_strings.h"
#include "parser/sections/group_refs.h"

const char CMO_MSG_OC_TWICE[] = "OC_STRUCTURE for group %d already defined";
const char CMO_MSG_OC_LIST_TWICE[] = "OC class list already defined for group %d";
const char CMO_MSG_OC_UNKNOWN_CLASS[] = "Unknown class name: %s";
const char CMO_MSG_OC_CLASS_NOT_LISTED[] = "class %s is not part of the OC class list";
const char CMO_MSG_OC_CLASS_TWICE[] = "class %s defined twice in CO class list";
const char CMO_MSG_OC_UNKNOWN_TRIGGER[] = "Unknown trigger name: %s";
const char CMO_MSG_OC_NOT_ROOTLIST[] =
    "Can't create default OC class list: group %d is not a rootlist group";
const char CMO_MSG_OC_NOT_GROUND[] =
    "Can't create default OC class list: class %s is not an ground or allocation class";
const char CMO_MSG_OC_NO_TOP_CLASS[] =
    "Can't create default OC class list: no top class for group %d";

namespace {

constexpr int32_t kWholeWord = 2;

enum : int32_t {
  kClassList,
  kClassTargpct,
  kInitOct,
  kFloorOct,
  kStepdownMonth,
  kStepdownTest,
  kStepdownOct,
  kStepupTrigger,
  kStepupOctInit,
  kStepupOctStepdown,
};
const char *const oc_keyword_list[] = {
    "CLASS_LIST",          // kClassList
    "CLASS_TARGPCT",       // kClassTargpct
    "INIT_OCT",            // kInitOct
    "FLOOR_OCT",           // kFloorOct
    "STEPDOWN_MONTH",      // kStepdownMonth
    "STEPDOWN_TEST",       // kStepdownTest
    "STEPDOWN_OCT",        // kStepdownOct
    "STEPUP_TRIGGER",      // kStepupTrigger
    "STEPUP_OCT_INIT",     // kStepupOctInit
    "STEPUP_OCT_STEPDOWN", // kStepupOctStepdown
    nullptr,
};
// STEPDOWN_TEST modes by code (CMO_OC_SLIPPERY, CMO_OC_STICKY).
const char *const oc_test_mode_list[] = {"SLIPPERY", "STICKY", nullptr};

// The class of a quoted name; an unknown one is fatal (NULL when the error comes back).
classp pars_oc_class(cmop deal, std::string &name) {
  name = cm_pars_define_quoted(deal);
  classp c = get_class_classp_choice(deal, name.c_str());
  if (!c) cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_OC_UNKNOWN_CLASS, name.c_str());
  return c;
}

// A formula and its terminator, replacing the slot's formula.
void pars_oc_formula(cmop deal, exprp &slot) {
  free_expr_slot(slot);
  slot = cm_pars_define_formula(deal);
  cm_pars_end_expr(deal);
}

void size_class_vectors(cmo_oc_struct &oc) {
  oc.oc_init_targ.assign(static_cast<size_t>(oc.oc_nclasses), 0.0);
  oc.oc_dyn_targ.assign(static_cast<size_t>(oc.oc_nclasses), nullptr);
}

void pars_explicit_list(cmop deal, cmo_oc_struct &oc) {
  do {
    std::string name;
    classp c = pars_oc_class(deal, name);
    if (!c) return;
    if (cm_oc_struct_classpos(&oc, c) >= 0) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_OC_CLASS_TWICE, name.c_str());
      return;
    }
    if (!cm_oc_struct_add_class(deal, &oc, c)) return;
    pars_skip_blanks(deal);
  } while (pars_block_separator(deal));
}

// The class whose members form the DEFAULT list of the group: the top class for group 0, its
// g-th member for a group g of a ROOTLIST deal; NULL after the error.
classp default_list_base(cmop deal, int32_t groupno) {
  classp top = deal->items.cmo_root_classp;
  if (groupno == 0) {
    if (!top) cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_OC_NO_TOP_CLASS, groupno);
    return top;
  }
  // The list is the group's member of the top class: a root-list group needs one.
  if (!cm_is_rootlist_group(deal, groupno) || top->class_nsub < groupno) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_OC_NOT_ROOTLIST, groupno);
    return nullptr;
  }
  return top->class_vsub[groupno - 1];
}

// A member may be listed when it is no pseudo class and is a ground class or one whose first
// subclass is a dummy (an allocation class).
bool ground_or_allocation(const cmo_class *c) {
  if (c->class_role_bits & CMO_CLASS_PSEUDO) return false;
  return c->class_nsub == 0 || (c->class_vsub[0]->class_role_bits & CMO_CLASS_DUMMY);
}

void pars_default_list(cmop deal, cmo_oc_struct &oc) {
  classp base = default_list_base(deal, oc.oc_groupno);
  if (!base) return;
  for (int32_t i = 0; i < base->class_nsub; ++i) {
    classp c = base->class_vsub[i];
    if (!ground_or_allocation(c)) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_OC_NOT_GROUND, cm_longname(&c->class_name));
      return;
    }
    if (!cm_oc_struct_add_class(deal, &oc, c)) return;
  }
}

void pars_class_list(cmop deal, cmo_oc_struct &oc, bool &listed) {
  if (listed) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_OC_LIST_TWICE, oc.oc_groupno);
    return;
  }
  listed = true;
  pars_skip_blanks(deal);
  if (pars_maybe_word(deal, "DEFAULT")) pars_default_list(deal, oc);
  else pars_explicit_list(deal, oc);
  size_class_vectors(oc);
}

void pars_class_target(cmop deal, cmo_oc_struct &oc) {
  std::string name;
  classp c = pars_oc_class(deal, name);
  if (!c) return;
  const int32_t pos = cm_oc_struct_classpos(&oc, c);
  if (pos < 0 || static_cast<size_t>(pos) >= oc.oc_init_targ.size()) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_OC_CLASS_NOT_LISTED, name.c_str());
    return;
  }
  pars_skip_blanks(deal);
  if (pars_maybe_word(deal, "INIT")) oc.oc_init_targ[static_cast<size_t>(pos)] = pars_dbl(deal);
  pars_skip_blanks(deal);
  if (pars_maybe_word(deal, "DYNAMIC")) pars_oc_formula(deal, oc.oc_dyn_targ[static_cast<size_t>(pos)]);
}

void pars_stepup_trigger(cmop deal, cmo_oc_struct &oc) {
  const std::string name = cm_pars_define_quoted(deal);
  oc.oc_stepup_trigger = cm_trigname_p(deal, name.c_str());
  if (!oc.oc_stepup_trigger)
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_OC_UNKNOWN_TRIGGER, name.c_str());
}

// One keyword and its value; false when a keyword error came back.
bool pars_oc_keyword(cmop deal, cmo_oc_struct &oc, bool &listed) {
  pars_skip_blanks(deal);
  switch (pars_ith_name_from_list2(deal, oc_keyword_list, 0, 1, kWholeWord, -1)) {
  case kClassList: pars_class_list(deal, oc, listed); return true;
  case kClassTargpct: pars_class_target(deal, oc); return true;
  case kInitOct: oc.oc_init_oct = pars_dbl(deal); return true;
  case kFloorOct: oc.oc_floor_oct = pars_dbl(deal); return true;
  case kStepdownMonth: oc.oc_stepdown_month = pars_longint(deal); return true;
  case kStepdownTest: {
    pars_skip_blanks(deal);
    const int32_t mode = pars_ith_name_from_list2(deal, oc_test_mode_list, 0, 1, kWholeWord, -1);
    if (mode < 0) return false;
    oc.oc_stepdown_test_mode = mode;
    pars_oc_formula(deal, oc.oc_stepdown_test);
    return true;
  }
  case kStepdownOct: pars_oc_formula(deal, oc.oc_stepdown_oct); return true;
  case kStepupTrigger: pars_stepup_trigger(deal, oc); return true;
  case kStepupOctInit: pars_oc_formula(deal, oc.oc_stepup_oct_init); return true;
  case kStepupOctStepdown: pars_oc_formula(deal, oc.oc_stepup_oct_stepdown); return true;
  default: return false;
  }
}

// The optional group reference; a record that goes on with a keyword has none (the reference
// reader would take the CLASS that begins CLASS_LIST for its CLASS form).
int32_t pars_oc_group(cmop deal) {
  pars_skip_blanks(deal);
  if (std::strncmp(deal->rec_cursor, "CLASS_", 6) == 0) return 0;
  return cm_pars_maybe_group(deal);
}

} // namespace

void cm_pars_define_oc_struct(cmop deal) {
  const int32_t no = pars_oc_group(deal);
  group *g = cm_resolve_groupno(deal, no);
  if (!g) return;
  if (g->g_oc) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_OC_TWICE, no);
    return;
  }
  cmo_oc_struct *oc = cm_add_oc_struct(deal, g, nullptr, 0);
  if (!oc) return;
  bool listed = false;
  while (!pars_at_record_end(deal))
    if (!pars_oc_keyword(deal, *oc, listed)) return;
}
