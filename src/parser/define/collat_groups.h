// Collateral group declarations made ahead of their first reference: COLLAT_GROUPS (DECLARE,
// INDEPENDENT, VIRTUAL_REREMIC, INTEREST_ONLY), DEFINE PROSPECTUS_GROUPS, and the groups'
// loan-status tables by month (GRP_LOANSTAT, in update files too).
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

extern const char CMO_MSG_COLLATG_AFTER_RULES[]; // "For deal %.200s: COLLAT_GROUPS... should ..."
extern const char CMO_MSG_COLLATG_IO_NO_LIST[];  // "COLLAT_GROUPS INTEREST_ONLY requires list ..."
extern const char CMO_MSG_COLLATG_IO_TWICE[];    // "COLLAT_GROUPS INTEREST_ONLY defined twice ..."
extern const char CMO_MSG_COLLATG_NO_DEALNAME[]; // "dealname expected"
extern const char CMO_MSG_COLLATG_ASSOC_SIZE[];  // an INDEPENDENT association above 256 groups

// GRP_LOANSTAT month keywords by table slot: CURRENT, 1MON ... 12MON; NULL-terminated.
extern const char *const glstat_mon_back_list[];

// Modes of cm_pars_collatg_declare: what each listed group is marked as.
enum : int32_t {
  CMO_COLLATG_DECLARE = 0,
  CMO_COLLATG_INTEREST_ONLY = 1,
  CMO_COLLATG_PROSPECTUS = 2,
};

// Most groups one INDEPENDENT association may hold.
constexpr int32_t CMO_COLLATG_MAX_ASSOC = 256;

// One COLLAT_GROUPS record (the text after the keyword at the cursor).
int cm_pars_collatgroups(cmop deal, int32_t);
// A group list to the end of the record: group references, and "r .. n", which declares every
// group from the one after r up to n. Each group exists afterwards and gets the mode's mark.
void cm_pars_collatg_declare(cmop deal, int32_t mode);
// COLLAT_GROUPS INDEPENDENT: references joined by "+" form one association, registered when
// any other boundary closes it.
void cm_pars_collatg_independent(cmop deal);
// COLLAT_GROUPS VIRTUAL_REREMIC: "deal = g1, g2 ..." lists, each group named after its deal.
void cm_pars_collatg_virtual_reremic(cmop deal);
// DEFINE PROSPECTUS_GROUPS: the listed groups are prospectus groups.
void cm_pars_define_prospectus_groups(cmop deal);
// One GRP_LOANSTAT record: [GROUP g] month [ "[" n "]" ] and the table's 14 rows.
int cm_pars_grouplstat(cmop deal, int32_t);
