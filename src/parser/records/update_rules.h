// The UPDATE_RULES record: each record adds its text to the deal's table of update rules, which
// the rules of an update file are taken from.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

extern const char CMO_MSG_MAX_UPDATE_RULES[]; // "MAX_UPDATE_RULES exceeded"

// The most lines the table holds; it has one slot more, which stays NULL and ends it.
constexpr int32_t CMO_MAX_UPDATE_RULES = 200;

// "UPDATE_RULES [:] text": the rest of the record, as written, becomes the table's next line
// (`run.update_rules`, made with its 201 slots on the first record). A 201st line is refused
// with "MAX_UPDATE_RULES exceeded". Returns 0.
int cm_pars_update_rules(cmop deal, int32_t rectype);
