// The BLOCK record of deal files: the old declaration of a block, one value per line (number and
// payment markers, coupon, original balance, factor, coupon type with the floater lines, pay and
// reset frequencies, delay, dated and next pay dates), closed by an optional start-payment line.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Message texts.
extern const char CMO_MSG_BLOCK_OUT_OF_SEQUENCE[]; // "Block # is out of sequence"

// Appends a new block to the deal and reads the BLOCK record at the cursor (after the keyword)
// into it, then the start-payment line. The reader is left on the record after the block. The
// integer is not read.
void cm_pars_block(cmop deal, int32_t unused);

// Reads the next record; when it does not begin with "!", reads two numbers from it (not kept)
// and reads one more record. The block is not read.
void cm_pars_start_blockpay(cmop deal, blkp block);

// The block's next pay date joins the deal's earliest one (cmo_first_block_paydate, 0 unset);
// when it moves earlier and the deal clock has no explicit first pay date, the first date index
// values are needed from is that date moved back by the clock's IDX_DEAL_OFFSET months.
void cm_note_block_paydate(cmop deal, int32_t next);

// The block's pay lag: its months per period plus the whole months between its next pay date
// and the date its delay lies before it; the deal keeps the largest.
void cm_set_block_pay_lag(cmop deal, blkp block);

// The dispatcher's BLOCK handler: the deal-file form while no update file has begun
// (cmo_cdu_blocks_read 0), else the update-file form, which counts each block it updates in
// cmo_cdu_blocks_read. Returns 1: the record after the block is pending.
int cm_pars_block_record(cmop deal, int32_t rectype);
