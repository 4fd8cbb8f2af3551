// Scenario copies of a deal's group table: for the class present-value scenarios a run works on
// a copy of every group (its inline memory block, per-period vectors, loan-status tables and
// XRS band records copied; links, expressions and subset groups shared with the source), which
// is put in place of the deal's table and released afterwards.
#pragma once

#include "deal/record/deal.h"

struct group;
struct loanstat;

// A new group table holding a scenario copy of each group of the deal.
group **cmogroup_scen_cpyalloc(cmop deal);
// Releases the group copies of a scenario table (not the table vector itself); NULL is ignored.
void cmogroup_scen_free(cmop deal, group **table);
// A copy of a loan-status table with its own band vectors (each nxrs + 2 long, the first nxrs
// values copied); NULL gives NULL, and an absent band stays absent.
loanstat *cm_copy_loanstat(cmop deal, const loanstat *src, int32_t nxrs);
// Frees a loan-status table with its band vectors and nulls the slot.
void cm_free_loanstatp(cmop deal, loanstat **slot);
