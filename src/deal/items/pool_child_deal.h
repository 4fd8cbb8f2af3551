// The child-deal link of a pool record. It holds NULL, a parsed child deal, or the own-name
// marker: the address of the pool's own name field, standing for re-securitised collateral whose
// child deal is not parsed (or no longer used). Every reader takes the marker as no child deal.
#pragma once

#include "deal/items/pools.h"

// The link is the own-name marker.
inline bool cm_pi_has_own_name_marker(const pool *pip) {
  return static_cast<const void *>(pip->pi_cmop) == static_cast<const void *>(pip->pi_pnum);
}

// The parsed child deal behind the pool; NULL without a link or for the own-name marker.
inline cmo *cm_pi_parsed_child(const pool *pip) {
  return cm_pi_has_own_name_marker(pip) ? nullptr : pip->pi_cmop;
}
