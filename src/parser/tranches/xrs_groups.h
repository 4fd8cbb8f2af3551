// The pass-through rate bands of collateral groups as the declarations see them: a group's band
// records, the block keyword XRS that links a block to bands (at once, or after the deal file
// when the group gets its bands later), and the balance of the blocks that stand on one band.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct group;
struct xrs_band;

extern const char CMO_MSG_XRS_NO_BAND[]; // "XRS %d for group %d does not exist"

// Appends a band of the given rate to the group: number gp_nxrs + 1, owned by the group, its
// vectors made at the deal's size. NULL (nothing changed) when the group has its 10 bands.
// The pass-through rate declarations make a group's bands; an XRS pseudo group gets its one
// band from its declaration.
xrs_band *cm_add_group_band(cmop deal, group *g, double rate);

// The block keyword XRS: "(XRS n [OF GROUP g] & ...)" links the block to band n of each group
// named (its own by default); a plain band number n names its own group's band, linked at once
// when the group has bands and else after the deal file (cm_setup_delayed_blk_vxrsp). A block
// linked to several bands gets blk_xrs_strip -3.
void cm_pars_blkkey_xrs(cmop deal, blkp b);
// Links the block to band n of the group. A group made of groups passes the link to each of
// them (a subset group to none); a group without bands first gets its default strips. A
// group that its own constituents contain is refused ("... is dependent directly/indirectly on
// itself") rather than walked for ever.
void cm_add_blk_xrs_group(cmop deal, blkp b, int32_t n, group *g);
// After the deal file: each block that named a band of its own group before the group had bands
// and has no link yet is linked to it.
void cm_setup_delayed_blk_vxrsp(cmop deal);
// The sum of factor x original balance of the deal's declared, non-notional blocks whose only
// band link is the given band.
double cm_xrsbal_from_blks(cmop deal, const xrs_band *band);
