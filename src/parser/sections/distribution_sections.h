// Distribution sections of update files: per tranche, what the trustee distributed in the
// period, read into the tranche's distribution items (t_dist).
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Number of distribution items of a tranche (t_dist).
constexpr int32_t CMO_N_DIST_ITEMS = 26;

// The distribution column names of tranche tables, by the item each fills (matched without
// regard to case), closed by NULL.
extern const char *const ocmodist_name_list[CMO_N_DIST_ITEMS + 1];

// Section kinds, as the dispatcher passes them.
enum : int32_t {
  CMO_DIST_TRANCHE = 0,
  CMO_DIST_COLLATERAL = 1,
  CMO_DIST_CREDIT = 2,
  CMO_DIST_EXPENSE = 3,
  CMO_DIST_HEDGE = 4,
};

// Reads the section whose header record is current, up to the record that begins with "!"
// (left current) or the end of the data.
void pars_distribution(cmop deal, int32_t kind);

// Parses the rest of one data record into the tranche: `items` gives, by column, the item the
// column fills (-1 read and dropped).
void pars_one_tranche_distribution(cmop deal, trp t, int32_t kind, int32_t version,
                                   int32_t ncolumns, const int32_t *items);

// The group a collateral name stands for: COLLAT is group 0; COLLAT_<name> the group of that
// name, else, when the rest is a number n, group n if it exists (1 to the highest group number);
// -1 for anything else.
int32_t cm_collat_name_to_groupno(cmop deal, const char *name);

// The dispatcher's handler for the five section headers.
int cm_pars_distribution_record(cmop deal, int32_t rectype);
