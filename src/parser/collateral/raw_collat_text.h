// The raw collateral text of a loan: while the deal keeps it, every collateral record of the
// loan (its line and the schedule and strat blocks after it) is kept on the loan's servicing
// record, in the letter case as read, records joined by a line break.
#pragma once

#include "deal/items/pools.h"
#include "deal/record/deal.h"

// When the deal keeps raw collateral text (deal->coll.keep_raw_collat): appends the current
// record (its copy in the letter case as read when the reader made one, else the text at the
// cursor) to the loan's raw text, after a line break unless the text is still empty. The
// servicing record is made when missing and loses its averaged-record mark. Nothing otherwise.
void cm_pip_add_rec_to_raw_collat_string(cmop deal, pool *pip);

// Takes the last record back off the loan's raw text: a block that ends at a record of no row
// (the next collateral line) has read that record, which is not the loan's.
void cm_pip_drop_last_raw_collat_record(cmop deal, pool *pip);
