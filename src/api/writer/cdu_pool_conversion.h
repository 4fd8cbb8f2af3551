// The conversion of a parsed pool for writing it as a collateral line, and back. A parsed line
// carries its add-on fee (the loan's and its group's master servicing and trustee fees) as
// servicing fee, taken off its coupon, and a prefunded loan carries its terms shifted to its
// purchase. A written line must state the coupon and terms as the line gave them, since reading
// it back applies both again; so the pool is converted before it is written and converted back
// after, and the deal in memory is left as it was.
#pragma once

#include "deal/items/pools.h"
#include "deal/record/deal.h"

// Directions of cm_conv_pip_for_write_cdu.
constexpr int CMO_CONV_FOR_WRITE = 1;  // before writing: the line's own coupon and terms
constexpr int CMO_CONV_AFTER_WRITE = 0; // after writing: back to the parsed pool

// With CMO_CONV_FOR_WRITE puts the pool's add-on fee back on its coupon (and off its servicing
// fees), raises the margin, life cap and life floor of every record of its ARM chain by the fee
// (the next rate too when it is above 0) and takes a prefunded loan's shift off its terms;
// CMO_CONV_AFTER_WRITE does the reverse.
void cm_conv_pip_for_write_cdu(cmop deal, pool *pip, int direction);

// The conversion for the length of a scope: converted for writing on entry, converted back when
// the scope is left, an error passing through included. A writer that converts a pool itself
// writes it with cm_write_cdu_1pool, which does not convert.
class cm_pool_converted_for_write {
public:
  cm_pool_converted_for_write(cmop deal, pool *pip) : deal_(deal), pip_(pip) {
    cm_conv_pip_for_write_cdu(deal_, pip_, CMO_CONV_FOR_WRITE);
  }
  ~cm_pool_converted_for_write() { cm_conv_pip_for_write_cdu(deal_, pip_, CMO_CONV_AFTER_WRITE); }
  cm_pool_converted_for_write(const cm_pool_converted_for_write &) = delete;
  cm_pool_converted_for_write &operator=(const cm_pool_converted_for_write &) = delete;

private:
  cmop deal_;
  pool *pip_;
};
