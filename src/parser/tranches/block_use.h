// The USE clause of a tranche's block link (the share a tranche takes of a block, of an
// expense's block or of a credit enhancement's block), and the blocks of expenses and credit
// enhancements, which are built on first use.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

extern const char CMO_MSG_USE_NO_EXPENSE[];     // "EXPENSE \"%s\" not defined yet"
extern const char CMO_MSG_USE_NO_ECE[];         // "ECE \"%s\" not defined yet"
extern const char CMO_MSG_USE_NOTIONAL_AMT[];   // "Can't use notional original balance ..."
extern const char CMO_MSG_USE_ZERO_AMT[];       // "Can't use $0 original balance ..."

// Reads a USE clause (after the word USE) into the link: an optional PO, IO, PCT p i or ALL, or
// a dollar amount with an optional PO or IO; with `with_of` 1 then OF and the source (EXPENSE
// name, ECE name, or a tranche or block name), whose block number the link takes. An amount
// above 0 scales both shares by amount / the linked block's original balance. The link's block
// pointer is not set here.
void pars_blk_use(cmop deal, trblk *link, int32_t with_of);

// The block keyword USE: the clause goes into the owning tranche's link of the block (the link
// whose block number is the block's), read without OF. A block without tranche, or one its
// tranche does not link, has no link to take the clause: refused with
// "For deal %.200s block %s: USE needs the tranche that links the block".
extern const char CMO_MSG_USE_NO_TRANCHE[]; // deal, block
void cm_pars_blk_keyword_use(cmop deal, blkp block, trp tranche);

// The expense's block: a new block at the tail of the deal's list with the clock of the first
// block of its reference tranche (block 1 without one), delay 0, the expense's group and tranche
// kind 10. The expense records it.
blkp cm_build_expense_blkp(cmop deal, cmo_expense *expense);
// The credit enhancement's block: a new block at the tail with the clock of block 1, delay 0,
// group 0 and tranche kind 5 plus the credit's kind. The credit records it.
blkp cm_build_cred_blkp(cmop deal, cmo_credit *credit);
