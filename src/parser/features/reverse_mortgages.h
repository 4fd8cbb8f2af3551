// The REVERSE_MORTGAGE clause of a collateral line: "REVERSE_MORTGAGE ( TYPE "HECM"|"PVT"
// keyword value ... )" into the loan's reverse-mortgage record. SCHED_PMT and AVAILABLE_LOC
// followed by INIT, and INIT_PER_LEN, describe an initial period whose record copies the main
// terms with its own scheduled payment and line of credit where given.
#pragma once

#include "deal/items/reverse_mortgage.h"

extern const char *const cm_reverse_mortgage_list[];

extern const char CMO_MSG_RML_SERVFEE_NEG[];      // "SERVICING_FEE can't be negative"
extern const char CMO_MSG_RML_PRINCIPAL_NEG[];    // "PRINCIPAL_LIMIT can't be negative"
extern const char CMO_MSG_RML_LOC_NEG[];          // "AVAILABLE_LOC can't be negative"
extern const char CMO_MSG_RML_INIT_PER_LEN[];     // "INIT_PER_LEN must be positive"
extern const char CMO_MSG_RML_MISSING_TYPE[];     // "missing reverse mortgage TYPE"
extern const char CMO_MSG_RML_LOC_MISSING[];      // "AVAILABLE_LOC is missing"

// The clause at the cursor (after the keyword); marks the deal as holding reverse mortgages.
void cm_pars_reverse_mortgage(cmop deal, pool *pip);
