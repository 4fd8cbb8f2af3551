// The tranche list requests: lists that relate a tranche to other parts of the deal. Built: the
// indexes its coupon depends on, its corresponding series issuance in a master trust, the
// make-whole definitions that apply to it and the PAC/TAC schedules that pay it. The block
// information lists, the exchanges and the deal part answer "OCMOADDLINFO type %d is not
// supported yet".
#pragma once

#include <cstdint>

#include "api/ocmo_addl_info.h"
#include "deal/record/deal.h"

// The schedule numbers, each once in the order met, of the schedule SUBJECT clauses of the pay
// rules whose argument sections name a block of the tranche with a principal share; `out` holds
// the deal's number of schedules + 1 entries, all cleared first. Returns their count; a tranche
// number outside the deal raises the tranche error.
int32_t get_trno_pac_tac_schedules(cmop deal, int32_t *out, int32_t trno);

// The family's handler (CM_ADDLINFO_TRANCHE_LISTS).
int cm_addlinfo_tranche_lists(OCMO *ocmop, cmop deal, OCMO_ADDL_INFO *info, int32_t type,
                              int32_t no);
