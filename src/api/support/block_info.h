// Block information records: the public flat copies (api/ocmo_blockinfo.h) of a tranche's
// blocks, with their stage transitions, that ocmo_tranche_blocks hands a caller. The list
// belongs to whoever holds its head (the handle's ocmo_blockinfo_list) and is released through
// the deal's allocation context.
#pragma once

#include <cstdint>

#include "api/ocmo_blockinfo.h"
#include "deal/record/deal.h"

// Modes of cmo_make_tranche_block_list.
enum : int32_t {
  CMO_BLOCKLIST_CURRENT = 0,  // the tranche's block links, terms in force now
  CMO_BLOCKLIST_DECLARED = 1, // the same links under the block's declared terms, no trigger marks
  CMO_BLOCKLIST_DEPENDENT = 2, // the tranche's dependent blocks, both shares 1.0, terms now
};

// Frees the list at `head` and builds the tranche's list in its place, returning the number of
// records: the tranche's block count in modes 0 and 1, its dependent blocks in mode 2; any other
// mode builds nothing and returns 0. The deal model keeps no separate dependent-block vector: a
// tranche's dependent blocks are its block links (as the block-notation checks count them).
// A tranche number outside 0 to the deal's tranche count raises "Bad tranche# %d " (0 when that
// error comes back). `linear` is the linear-formula switch; `spare` is not read.
int32_t cmo_make_tranche_block_list(cmop deal, int32_t trno, int32_t mode, int32_t linear,
                                    blockinfo **head, int32_t spare);

// Fills `info` from the block: with `current` the terms in force at the block's next pay date
// (stage transitions marked with their trigger state), else those at its first pay date and
// dated date. The block's current stage is the same afterwards.
void cmo_payblock_to_blockinfo(cmop deal, blkp block, int32_t linear, int32_t current,
                               blockinfo *info);

// Releases every record of the list at `head` with its stage transitions, index names and XRS
// vector, and clears the head. A NULL head pointer or an empty list only clears.
void cmo_free_tranche_block_list(cmop deal, blockinfo **head);
// Releases the record's stage transitions and their vector; the count becomes 0.
void cmo_free_v_blkstage_transitionp(cmop deal, blockinfo *info);

// The block's index lag as reported: its declared lag (-999 undeclared is 1, or the current
// stage's reset-index lag when that index is the coupon index and the lag is non-zero); a lag of
// 8800 or more counts from the pay frequency (less 10000 and the stage's months per period), a
// smaller one less 1; then less (1 - the deal's index month offset).
int32_t cmo_block_index_lag_to_report(cmop deal, blkp block);

// The three fields of one business-day record (code, count, centre number), with the centre's
// name code (0 NYC, 1 LON, 2 TKB, 3 other). A record with code 0 or none clears them.
void cm_businessdayp_to_blockinfo(cmop deal, const businessday *bd, blockinfo *info);
// The index fields of the stage: index, a copy of its name, multiplier; -1, "NONAME", 0 when
// the stage has no index.
void cm_coupon_index_to_blockinfo(cmop deal, const stage *s, blockinfo *info);
// The margin, or its schedule number when the margin is 1e7 + n.
void cm_coupon_margin_to_blockinfo(cmop deal, const stage *s, blockinfo *info);
// The index ceiling, or its schedule number when it is 1e7 + n.
void cm_coupon_index_ceiling_to_blockinfo(cmop deal, const stage *s, blockinfo *info);

// XRS fields of a deal with XRS bands: the block's band ordinal and the bands that feed it (its
// own list, else one per ground group beneath a combined group).
void fill_payblock_xrs_info(cmop deal, blkp block, blockinfo *info);
// The ground groups beneath the group: 1 for a ground group, else the sum over its constituents.
int32_t count_xrs_ground_groups(cmop deal, int32_t groupno);
// Appends the first XRS band of each ground group beneath the group to `out` at `*n`.
void fill_xrs_pointer_vec(cmop deal, int32_t groupno, int32_t *n, const void **out);
