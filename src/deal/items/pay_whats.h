// Questions about the pay-what of a PAY rule (what a payment pays: principal, interest, a kind
// of shortfall, ...), as the rule parser and the pay actions ask them.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// The pay-whats by code (PRINCIPAL 0 ... WDBAL_ENTIRETY 28), NULL-terminated.
extern const char *const paywhat_list[];

// 1 when a PAY rule of this pay-what (its code in paywhat_list) is paid block pro rata: the
// loss and shortfall kinds (LOSS_INTEREST, INTSHORT_LOSS, the five INTSHORT_NSINT kinds,
// PRINCSHORT_LOSS, COUPONCAP_SHORT, WRITEUP_PRINCSHORT_LOSS, INTSHORT_COMPOUND, INTSHORT),
// PREPAYPENALTY, NEGAM, NOTIONAL_BALANCE and UNPIK_BALANCE; else 0.
int cm_paywhat_use_block_prorata_pay(cmop deal, int32_t paywhat);
