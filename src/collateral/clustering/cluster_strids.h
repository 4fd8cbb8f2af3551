// The string numbering that turns the text parts of pools (formula texts, penalty vectors,
// loan-attribute vectors) into integer cluster keys. Ids are only compared within one key, so
// every key starts its own numbering (cm_init_cluster_strid) and the numbering lives as long as
// the key is being applied.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "deal/record/deal.h"

extern const char CM_MSG_CLUSTER_STRID_LIMIT[]; // "Limit on # of strings exceeded - %d"

struct cluster_strid {
  std::unordered_map<std::string, int32_t> ids;
};

// Starts the numbering again: ids handed out afterwards start at 1.
void cm_init_cluster_strid(cluster_strid &table);
// The 1-based id of the string, a new one getting the next id; 0 for no string. With `loose`
// strings that differ only in runs of blanks (a run counts as one blank) and trailing blanks
// are the same. More than 99,999 strings in one numbering fail with the limit message.
int32_t cm_cluster_strid(cmop deal, cluster_strid &table, const char *text, int32_t loose);
// The id of a pair of vectors of `n` entries (either may be absent): position 0 with its type
// and value, then every later position where the type or the value changes (a NaN value always
// changes), while the description stays below 330 characters; changes beyond that are not seen.
int32_t cm_cluster_vectid(cmop deal, cluster_strid &table, const double *values,
                          const int32_t *types, int32_t n);
