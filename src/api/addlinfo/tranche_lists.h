// The tranche list requests: lists that relate a tranche to other parts of the deal. Built: the
// block information records of its blocks, the exchanges it takes part in, the indexes its
// coupon depends on, its corresponding series issuance in a master trust, the make-whole
// definitions that apply to it and the PAC/TAC schedules that pay it. The deal part answers
// "OCMOADDLINFO type %d is not supported yet".
#pragma once

#include <cstdint>

#include "api/ocmo_addl_info.h"
#include "deal/record/deal.h"

// The schedule numbers, each once in the order met, of the schedule SUBJECT clauses of the pay
// rules whose argument sections name a block of the tranche with a principal share; `out` holds
// the deal's number of schedules + 1 entries, all cleared first. Returns their count; a tranche
// number outside the deal raises the tranche error.
int32_t get_trno_pac_tac_schedules(cmop deal, int32_t *out, int32_t trno);

struct cmo_exchange;

// The exchange records naming the tranche on either side (every record for NULL): the exchange
// section's records in their order, then the exchanges the COMBINE_CLASSES classes stand for.
// `*list` becomes a new vector of `*count` record pointers that the caller releases (NULL when
// the count is 0). A tranche linked to a loaded child deal by CREDIT_SUPPORT_FROM_CHILD_DEAL
// would add the synthetic record of that link, which is not built yet: it raises "Exchange
// record of a child-deal credit-support link is not supported yet" and returns 1 (nothing
// listed); else returns 0.
int32_t cm_get_tr_exchanges(cmop deal, trp tranche, int32_t *count, cmo_exchange ***list);

// The family's handler (CM_ADDLINFO_TRANCHE_LISTS).
int cm_addlinfo_tranche_lists(OCMO *ocmop, cmop deal, OCMO_ADDL_INFO *info, int32_t type,
                              int32_t no);
