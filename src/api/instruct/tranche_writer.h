// The tranches and blocks of a deal described through the INSTRUCT tranche callback, written as
// the deal language's tranche and block records in place of the body's placeholder tranche.
#pragma once

#include <string>

#include "api/ocmo_instruct.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_INSTRUCT_TRBLK_NULL[];   // "Parsing CDI tranches in memory INSTRUCT_TRBLK_INFO = NULL "
extern const char CMO_MSG_INSTRUCT_NO_BLOCK[];     // "Parsing record in memory INSTRUCT tranche need at least one block."
extern const char CMO_MSG_INSTRUCT_BAD_BDAY[];     // "Invalid businessday method for INSTRUCT block"
extern const char CMO_MSG_INSTRUCT_BAD_DAYCOUNT[]; // "Invalid daycount method for INSTRUCT block"
extern const char CMO_MSG_INSTRUCT_BAD_CAPFLRS[];  // more cap/floor rows than the record has
extern const char CMO_MSG_INSTRUCT_BAD_FREQ[];     // a negative payment or reset frequency
extern const char CMO_MSG_INSTRUCT_BAD_INDEX[];    // an index number without a name

// What the tranche text takes from the deal: its business centre (empty: none) and the name
// of an index by number ("" for a number without one).
struct cm_instruct_tranche_env {
  std::string deal_business_center;
  std::string (*index_name)(const void *context, int32_t k) = nullptr;
  const void *context = nullptr;
};

// The first check that the tranche record fails, as its message; empty when it passes.
std::string cm_check_1tranche(const cm_instruct_tranche_env &env,
                              const INSTRUCT_TRBLK_INFO &tranche);

// Appends the text of one checked tranche record to out.
void cm_write_1tranche(const cm_instruct_tranche_env &env, const INSTRUCT_TRBLK_INFO &tranche,
                       std::string &out);

// Asks the tranche callback for its chain and writes every tranche's text as the merge text.
void cm_wrmem_tranches(cmop deal, std::string &merge);
