// The check of a rule block's GOTO target after parsing: a label that exists once, a RETURN
// with a labelled block above it that some goto calls, and forward jumps only while the
// waterfall report is enabled.
#pragma once

#include "deal/items/payrules.h"
#include "deal/record/deal.h"

// Message texts.
extern const char CMO_MSG_GOTO_NOT_UNIQUE[];    // "For \"goto:\" rule label: %s not unique "
extern const char CMO_MSG_GOTO_LABEL_MISSING[];     // "For \"goto:\" rule label: %s not found "
extern const char CMO_MSG_GOTO_BACKWARD[];      // "\"goto: %s\" rule label not allowed to be ..."
extern const char CMO_MSG_RETURN_NO_LABEL[];    // "For \"goto: RETURN\" one of the above ..."
extern const char CMO_MSG_RETURN_NO_CALLER[];   // "For \"goto: RETURN\" for payrule segment(s) ..."
extern const char CMO_MSG_RETURN_WATERFALL[];   // "\"goto: RETURN\" not allowed when ..."

// Checks the GOTO target of `block`; `waterfall_report` is the deal's report switch.
void validate_goto_rules(cmop deal, const payrule *block, bool waterfall_report);
