// The OPTREDEEM record of the deal file, which declares an optional redemption, and the
// redemption state that an update file gives for it.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Message texts.
extern const char CMO_MSG_OPTR_CONDITION_MISSING[]; // "OPTREDEEM condition missing"
extern const char CMO_MSG_OPTR_PRICE_P_MISSING[];   // "OPTREDEEM price_p missing"
extern const char CMO_MSG_OPTR_WATERFALL[];         // DISTR_P WATERFALL without BEFORE_PAYRULES
extern const char CMO_MSG_OPTR_WATERFALL_ALL[];     // ... WATERFALL_ALL_BLOCKS, not TARGET DEAL
extern const char CMO_MSG_OPTR_RULES_BEFORE[];      // DISTR_P RULES with BEFORE_PAYRULES
extern const char CMO_MSG_OPTR_TERMINATE[];         // SUBTYPE TERMINATE not MANDATORY
extern const char CMO_MSG_OPTR_MAX_TARGETS[];       // "OPTR_MAX_TARGETS exceeded"
extern const char CMO_MSG_OPTRWTF_MAX_TRANCHES[];   // "OPTRWTF_MAX_TRANCHES exceeded"
extern const char CMO_MSG_OPTR_TWICE[];             // "OPTREDEEM %s declared twice"

// The most tranches a TRANCHE_FRAC condition names.
constexpr int32_t OPTRWTF_MAX_TRANCHES = 256;

// The OPTREDEEM record: "OPTREDEEM "name" keyword value ..." in the deal file (the grammar is in
// docs/deal-language.md). In an update file the record gives the run state of a declared
// redemption (cm_pars_cduoptredeem). Returns 0.
int cm_pars_optredeem(cmop deal, int32_t rectype);

// The update file's form: "OPTREDEEM "name" [FSTDATE d] [EXCDATE [PARTIAL d] [FULL d]]
// [PRICE_P_PAID x] [PRICE_I_PAID x] [PRICE_FEE_PAID x]" for a redemption the deal file declared.
// A FULL exercise date sets the deal's redemption update date: the first update month after
// the deal pay date that follows it.
void cm_pars_cduoptredeem(cmop deal);
