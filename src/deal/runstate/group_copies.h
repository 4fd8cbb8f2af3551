// Scenario copies of a deal's group table: for the class present-value scenarios a run works on
// a copy of every group (its inline memory block, per-period vectors, loan-status tables and
// XRS band records copied; links, expressions and subset groups shared with the source), which
// is put in place of the deal's table and released afterwards.
#pragma once

#include "deal/record/deal.h"

struct group;
struct group_run;
struct loanstat;
struct cmo_intshort_rec;

// A new group table holding a scenario copy of each group of the deal.
group **cmogroup_scen_cpyalloc(cmop deal);
// Releases the group copies of a scenario table (not the table vector itself); NULL is ignored.
void cmogroup_scen_free(cmop deal, group **table);
// A copy of a loan-status table with its own band vectors (each nxrs + 2 long, the first nxrs
// values copied); NULL gives NULL, and an absent band stays absent.
loanstat *cm_copy_loanstat(cmop deal, const loanstat *src, int32_t nxrs);
// Frees a loan-status table with its band vectors and nulls the slot.
void cm_free_loanstatp(cmop deal, loanstat **slot);
// A copy of an interest-shortfall record with its own per-period vector; NULL gives NULL.
cmo_intshort_rec *cm_copy_intshort(cmop deal, const cmo_intshort_rec *src);
// Frees an interest-shortfall record with its vector and nulls the slot.
void cm_free_intshort(cmop deal, cmo_intshort_rec **slot);
// The group's run record of each interest-shortfall kind it has INTEREST_SHORTFALL rules for,
// made where missing.
void cm_make_group_intshort_records(cmop deal, group *g);
// Releases what a group's run record owns: every per-period vector and vector array, the
// interest-shortfall records, the loan-status sets (a months-back slot sharing its record with
// gp_loanstat is released once) and the memory block's vectors. The curves and the currency
// are not the run vectors' and stay.
void cm_free_group_run(cmop deal, group_run &r);
