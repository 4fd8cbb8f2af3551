// The hand-out of a tranche's credit-support record for a slot (0 latest update, 1 issue,
// 2 current period), or the reason why the tranche has none, with the reasons' messages; and the
// filling of a record that carries no information.
#pragma once

#include <cstdint>

#include "deal/items/credit_support.h"
#include "deal/record/deal.h"

// Messages by reason (index); "%s" takes the tranche name.
extern const char *const credsupp_errmsgs[9];
extern const char CMO_MSG_NULL_TRANCHE_CREDSUPP[];

// The marker 8888888 in the four words and in every amount but the basis and the defeased
// balance; nothing for NULL.
void set_cdo_credit_support_NA_values(cmo_credsupp *rec);

// The tranche's record of the slot (group-directed with flag bit 64), or NULL with the reason's
// message in *msg and in *status 0 for a deal without credit model, 1 for any other reason.
cmo_credsupp *cm_get_tranche_credsupp(cmop deal, trp t, int32_t slot, const char **msg,
                                      int32_t *status, int32_t flags);
