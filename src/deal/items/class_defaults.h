// Class setting defaults and class-tree links: after the CLASS section every class the deal file
// did not fully describe takes its settings from its parent or from fixed defaults, each class
// tree gets its writedown-subordination links, and combined classes and DISTRIB_CLASS AUTO are
// checked.
#pragma once

#include "deal/record/deal.h"

// Fills the defaults of every class tree of the deal: the top classes (the top-class vector is
// rebuilt first), then every class whose parent is absent or carries no DRF mark.
void cmo_setdef_all_classes(cmop deal);
// Fills the defaults of the class and its whole sub-tree and sets the subordination links; NULL
// does nothing.
void cmo_setdef_tree(cmop deal, classp c);
// Fills the defaults of one class.
void cmo_setdef_class(cmop deal, classp c);
// At error-check level 12 and above: a combined class whose tree holds two sub-classes that are
// not notional on one basis needs an explicit WRITEDOWN_BAL (a non-fatal level-12 error).
void cm_QA_combined_class_writedown_bal_type(cmop deal, classp combined, classp c);
