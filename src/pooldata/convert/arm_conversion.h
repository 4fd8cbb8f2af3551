// The conversions of a raw record's ARM stages, rate steps and components into the connection's
// ARM entries, and the index codes of index names.
#pragma once

#include <cstdint>
#include <string>

struct mpl;
struct rpi;

// Fills the ARM entries from the raw ARM stages and, for a pool with one stage, the next stage
// of the record's NEXTSTAGE fields: 0, or 1 after "ERROR: unknown INDEX name %s".
int32_t pool_arm_rpi_to_mpl(mpl *m, rpi *r);

// Replaces the ARM entries by one step-up entry built from the raw rate steps; 0.
int32_t pool_step_rpi_to_mpl(mpl *m, rpi *r);
// Replaces the single ARM entry by one entry per raw component, each a copy of it with the
// component's share and terms; 0.
int32_t pool_armc_rpi_to_mpl(mpl *m, rpi *r);

// The index code of a name: -999 for "DUMMY", the position in index_list, else -1.
int32_t pool_index_name2no(mpl *m, const char *name);

// A formula text as it is kept: trailing blanks and control characters stripped, and trailing
// semicolons removed one at a time with the stripping repeated.
std::string pool_formula_text(const char *text);
