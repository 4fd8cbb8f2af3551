// Deal-name formulation: the requested deal name becomes the deal's name and the path of its
// deal file, and its prefix gives the deal's name kind, master kind, family and source kind.
//
// Rules: the directory part and a ".CDI" extension of the request are dropped and the name is
// upper-cased. The prefix table (kind, marks):
//   FN#  1 agency pool        FH#  2 agency pool        GN#  3 agency pool   G2#  4 agency pool
//   FNM# 5 mega (is_mega)     FHG# 6 giant (is_mega)    GNM# 7 mega          SBA# 12 agency pool
//   B#   8 bond deal ("B#MASTER": master kind 6)        BDC# 9 bond-data deal (family 6)
//   USER# 10 generic debt instrument: the rest is the instrument description, the deal is "USER"
//   PM#  11 pool master (master kind 1)
// Agency pool names (kinds 1-7, 12) mark the deal an agency pool deal with source kind 6. The
// deal file is <deal-file directory>/<NAME>.CDI; update files follow the deal name
// (clock/update_files.h).
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Formulates the deal's name and deal-file path from the request (NULL: the deal's name).
void cm_formulate_deal_name(cmop deal, const char *requested);
