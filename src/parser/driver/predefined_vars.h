// The caller's predefined variables (`altu_predefined_vars`): switches of the deal debugger and
// of the parse that the caller sets from outside the deal file, and "#" variables defined for
// the deal as if the deal file had defined them.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

extern const char CMO_MSG_PREDEFINED_VAR[]; // "Predefined variable %s is not supported yet"

// Applies the text: entries separated by blanks or commas; an entry "/pattern/name" applies
// only to the deal of that name ("*": every deal), a plain "name" to every deal. The names:
//   $_DBG_ON, $_DBG_ON=IO_FCN=address, $_DBG_ON=META, $_DBG_ON=NOSTOP, $_DBG_ON=TOPDEAL,
//   $_DBG_OFF                     the debugger and its modes (hdr.predefined.dbg_*)
//   $_ROLLING_IRRBAL_FOR_MAKECDU, $_REREMIC_ORDER_REVERSE, $_POOL_TO_COLL_SHIFT=YES|NO
//   #_SHIFTINT_LIMIT_ALLOW_NEGTIVE, #_IGNORE_ASSETINF_IDL, #_CONVERT_SPECIAL_CHAR_IN_TRNAME
// and any other "#" name, which is defined as a variable of the deal (IFDEF finds it); the "#"
// names above also set their switch. Any other "$" name is refused as not supported yet.
void cm_setup_predefined_vars(cmop deal, const char *text);
