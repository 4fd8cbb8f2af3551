// BENEFIT_PROGRAM and STL_BENEFIT_PROGRAM: the deal's benefit programs, which loans then name.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

extern const char CMO_MSG_BENEFIT_PROGRAM_TWICE[]; // "BENEFIT_PROGRAM %s declared twice"

// "[STL_]BENEFIT_PROGRAM "name" RATE_REDUCTION | BALANCE_REDUCTION [START_MONTH n]
// [RECAST | NONE] [FRONT | BACK]": a program of the deal (a student-loan program with the STL_
// form); defaults: start month 0, NONE, FRONT. A name given twice is refused. Returns 0.
int cm_pars_benefit_program(cmop deal, int32_t rectype);
