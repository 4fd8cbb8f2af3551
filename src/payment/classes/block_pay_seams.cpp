// Seams of the block payment and the whole-loan reporter (see block_pay_seams.h).
#include "payment/classes/block_pay_seams.h"

#include "deal/errors/not_supported.h"

// Each service only passes its name to cm_not_supported and moves no money; the block payment
// hands back the whole amount as unpaid, so a caller working from the remainder counts nothing as
// paid.
double pay_one_block_prap(cmop deal, const prp *, const prap *, blkp, double amount, int32_t) {
  cm_not_supported(deal, "Paying one block by one pay action", "pay_one_block_prap");
  return amount;
}

void cm_cleanup_blocks_with_bv(cmop deal, int32_t) {
  cm_not_supported(deal, "Clean-up of leftover bond value", "cm_cleanup_blocks_with_bv");
}

void test_whole_loan_if_xxxx(cmop deal, const char *, int32_t, int32_t) {
  cm_not_supported(deal, "Whole-loan diagnostic", "test_whole_loan_if_xxxx");
}
