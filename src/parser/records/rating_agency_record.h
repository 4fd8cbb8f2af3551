// The RATING_AGENCY record: rating agencies that the deal file declares beside the agency table.
//   RATING_AGENCY <code> = "<full name>" [COMMERCIAL_OP "<cop name>"] ...
// One record carries one or more declarations. A code the table already has keeps its names.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// The keywords of the tranche identifier records, index = code; entry 0 matches no word. A rating
// agency code may not be one of them. NULL-terminated.
extern const char *const cusips_etc_list[];

int cm_pars_rating_agency(cmop deal, int32_t rectype);
