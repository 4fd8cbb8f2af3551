// Hedges as formulas reach them: the deal's list of hedge records in order of creation, each
// with its number (from 0), name and legs (numbered from 0 within the hedge), the look-ups of a
// hedge and of a leg by name, and the creation of a hedge and of a leg. The hedge section fills
// the rest of the records when it is built.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// The most hedges a deal may have.
constexpr int32_t OCMO_MAX_N_HEDGES = 1000;

struct hleg {
  hleg *hl_next = nullptr;
  char *hl_name = nullptr; // owned
  int32_t hl_number = 0;   // from 0 within its hedge
};

struct hedge {
  hedge *hg_next = nullptr;
  char *hg_name = nullptr; // owned
  int32_t hg_number = 0;   // from 0 in order of creation
  int32_t hg_n_legs = 0;
  hleg *hg_legs = nullptr; // in order of declaration
};
using hedgep = hedge *;

// The first hedge whose name equals the text exactly, or NULL.
hedgep cm_hedge_namep(cmop deal, const char *name);
// The first leg of the hedge whose name equals the text, or NULL.
hleg *cm_hedge_leg_namep(cmop deal, hedgep h, const char *name);
// Appends a hedge with a copy of the name, numbered with the deal's hedge count. More than
// OCMO_MAX_N_HEDGES hedges is a graded check at EXTENDED; when it is skipped the hedge stays.
hedgep cm_add_new_hedge(cmop deal, const char *name);
// Appends a leg with a copy of the name to the hedge, numbered with the hedge's leg count.
hleg *cm_add_hedge_leg(cmop deal, hedgep h, const char *name);
// Releases the deal's hedges with their legs and clears the list and the current hedge.
void cm_free_hedges(cmop deal);
