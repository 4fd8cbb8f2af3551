// The clean-up list of a PAY record: the blocks that receive what the record's pay action leaves
// over (built when the rules are validated). Each entry's owned record starts with the block's
// number.
#pragma once

#include <cstdint>

#include "deal/items/payrules.h"

// The block number of a clean-up entry; 0 for an entry without its record.
inline int32_t cm_prp_cleanup_blockno(const prcleanup *entry) {
  return entry && entry->block ? *static_cast<const int32_t *>(entry->block) : 0;
}

// Releases every entry of the record's clean-up list and nulls its head.
void free_prp_cleanup(cmo *deal, prp *record);
