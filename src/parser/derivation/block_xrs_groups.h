// The BLOCK_XRS_GROUPNO stage of the parse driver: every block's excess-servicing (XRS) group
// number is settled once, after the class-tree check.
#pragma once

#include "deal/record/deal.h"

// In a deal without excess-servicing bands and without XRS or WAC IO pseudo groups no block can
// have an XRS group: every block gets 0. Any other deal takes the band-by-band assignment
// (cm_setup_block_xrs_groupno).
void cm_drive_block_xrs_groupno(cmop deal);
