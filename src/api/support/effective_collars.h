// The effective-collars search: per tranche, the band of constant prepayment speeds over which
// the tranche's WAL does not move, found by running the deal again and again on the caller's
// handle, or copied from the collars the deal file gave.
#pragma once

#include <cstdint>
#include <vector>

// Most flat spots one search keeps.
constexpr int32_t kMaxFlatSpots = 600;

// One stretch of speeds over which one tranche's WAL stays within the tolerance.
struct flat_spot {
  int32_t trno = 0;
  double wal = 0.0;
  double lower = 0.0;
  double upper = 0.0;
  int32_t open = 0;   // 1: still flat at the end of the coarse grid
  int32_t merged = 1; // 1 when made, +1 for every flat spot of the tranche merged into it
};

// Puts a new flat spot in front of the tranche's first entry (or at the end when the tranche has
// none). False, leaving the table alone, when it already holds kMaxFlatSpots entries.
bool add_flat_spot(std::vector<flat_spot> &spots, int32_t trno, double wal, double lower,
                   double upper, int32_t open);

// Merges neighbouring entries of one tranche until each tranche has one: the wider stays, on
// equal widths the second of the pair (the one found at lower speeds).
void dedup_flat_spot(std::vector<flat_spot> &spots);
