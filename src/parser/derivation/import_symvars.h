// The binding of a deal's DEFINE IMPORT variables to the EXPORT variables of its child deals, and
// the level-12 checks on the deal's define-variables that run in the same walk.
#pragma once

#include "deal/items/dealrefs.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_IMPORT_NOT_IN_COLLATERAL[]; // "Deal \"%s\" referenced ... collateral "
extern const char CMO_MSG_IMPORT_NO_CHILD[];   // "Deal \"%s\" referenced ... DEFINE DEALREF "
extern const char CMO_MSG_IMPORT_NO_SYMVAR[];  // "Symvar \"%s\" ... but not defined in deal ..."
extern const char CMO_MSG_IMPORT_NOT_EXPORT[]; // "Symvar \"%s\" ... not defined as EXPORT ..."
extern const char CMO_MSG_COLLAT_VAR_UNUSED[]; // "For deal %.200s DEFINE COLLAT variable ..."
extern const char CMO_MSG_QUOTE_IN_VARNAME[];  // "For deal %.200s quote should not be used ..."

// Binds the deal's IMPORT variables: every one with no reference given, only those naming the
// reference's child (again, from that reference's child) with one. A bound variable takes the
// child's EXPORT value vector, the period offset to the child and the child's symbol-variable
// values, and marks the child as exporting (2 to a direct parent, 3 to a deeper one). A child
// that the parse skipped leaves its IMPORT variables unbound. At level 12 and above every
// define-variable's name is checked for a double quote, and at level 20 (or for the
// closing-schedule case 8) an unused DEFINE COLLAT variable is reported. A missing child, a
// missing child variable and one not declared EXPORT are fatal.
void cm_setup_import_symvars(cmop deal, cmo_dealref *ref);
