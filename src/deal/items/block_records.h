// Making and linking the block and tranche records of a deal: a new block appended to the deal's
// block list, the current-stage pointers of a block, the basic clock information one block takes
// from another, the ring of tranches, and the printable names of blocks in messages.
#pragma once

#include <cstdint>
#include <string>

#include "deal/record/deal.h"

// Appends a new zero-filled block to the deal's block list (numbered in order by the caller),
// adds 1 to cmo_nblocks and points its current stage at its base stage.
blkp cmo_append_block(cmop deal);

// Points the block's current-stage fields at its base stage (stage, coupon, business-day record)
// and copies the base stage's months per period into blk_cur_freq.
void cm_init_current_stagep(cmop deal, blkp block);

// The target takes the source's basic clock information: the base-stage frequency (its current
// stage reset to the base stage, its reset frequency taken from it), delay, dated date, last
// interest pay date, next pay date and pay day, interest-balance delay and settlement date.
// A NULL source is the deal's first block; with no block at all, "No blocks yet declared".
void copy_basic_block_info(cmop deal, blkp target, blkp source);

// The tranche ring: every tranche numbered above 0 points at the next of the list, the last
// (numbered cmo_ntranches) back at the residual at the head; tranche 1 is recorded in
// cmo_first_trp. The residual's own ring link is left alone.
void cm_make_rtranches(cmop deal);

// The tranche of the block of that number and the block's 1-based position in it (written to
// *position when given): the tranche a linked block record points at, else the first tranche of
// the list that links the block number. Not found: NULL, with `fail` set after the fatal
// "TRP_FROM_BLOCKNO: no tranche for block# (n)". The trailing arguments of the longer call form
// are not read.
trp trp_from_blockno(cmop deal, int32_t blockno, int32_t fail = 0, int32_t *position = nullptr,
                     int32_t unused3 = 0, int32_t unused4 = 0);

// Writes the block's name into the buffer of `size` bytes, cut to fit: the tranche's name for a
// tranche of one block, "name#k" for the k-th block of a tranche of several, and "Block n" for a
// block no tranche links. Returns the number of characters written.
constexpr int32_t CMO_BLOCK_NAME_SIZE = 300;
int32_t cm_sprintf_block_name(cmop deal, int32_t blockno, char *buffer, int32_t size);

// The block's printable name for messages (as cm_sprintf_block_name writes it).
std::string dbgname_from_blockno(cmop deal, int32_t blockno);
