// Writeups reverse earlier writedowns, senior classes first, each block within its room: the
// class writeup and its pro-rata, by-group and combine-class companions, and the payback of a
// class tree as additional principal.
#pragma once

#include <cstdint>
#include <vector>

#include "deal/items/classes.h"
#include "deal/record/deal.h"

// Bits of the writeup options' flags.
enum : int32_t {
  CMO_WU_PAID_DOWN_TOO = 2, // blocks marked paid down take writeups too
  CMO_WU_ROOM_BASIS = 4,    // a member of a non-MACR combine class sizes by room below its
                            // balance at issue
};

// What the caller (a bond-amortisation rule) gives a writeup: its flags and the writeup assigned
// to each collateral group, by group number (empty: none).
struct cm_writeup_options {
  int32_t flags = 0;
  std::vector<double> group_amounts;
};

// With `amount`: writes the class up by at most *amount, lowers *amount by what was written up
// and returns what a leaf class wrote up (0 on the pro-rata paths). Without: returns how much
// the class could be written up and changes nothing. `group_total` is the total of the groups'
// writeups the by-group path divides by.
double cm_writeup_class(cmop deal, classp c, double group_total, double *amount,
                        const cm_writeup_options *opts);

// The subclasses pro rata by their capacities.
void cm_writeup_subclass_prorata(cmop deal, classp c, double group_total, double *amount,
                                 const cm_writeup_options *opts);

// The subclasses by their collateral groups' writeups, the rest pro rata.
void cm_writeup_subclass_prorata_by_group(cmop deal, classp c, double group_total, double *amount,
                                          const cm_writeup_options *opts);

// The first non-MACR combine class listing `member` follows the member's writeup *x; what it
// cannot follow stays in *x. `capacity_only` measures without writing up.
void cm_writeup_combclass(cmop deal, const cmo_class *member, double *x,
                          const cm_writeup_options *opts, int32_t capacity_only);

// Pays *amount back to the class's tree as additional principal, most junior subclass first,
// each leaf up to its balance; *amount keeps what is left.
void cm_payback_classes(cmop deal, classp c, double *amount);
