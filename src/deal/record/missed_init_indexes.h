// The text that names the indexes a deal uses without an initial value, for the messages of a
// new deal whose index history does not reach back far enough.
#pragma once

#include <string>

#include "deal/record/deal.h"

// " For DEAL_NEW mode need INITIAL INDEX for " and the names (", " between them) of the indexes
// the deal uses (other than only as references of kinds 32, 64 or 96) whose record in the top
// deal has no initial value; then " and INITIAL INDEX UNKNOWN" when one of them asked for the
// initial value of UNKNOWN, " in topmost deal " and the top deal's name. Empty when every used
// index has an initial value.
std::string cm_missed_init_indexes_msg(cmop deal);
