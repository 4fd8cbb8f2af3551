// The special redemption of a deal with bond-value information, run in a month without payment
// rules: when the interest the bonds have earned since their last payment and the decline of the
// collateral bond value since then exceed the cash the deal will have at the next payment (the
// collection account, next month's collateral interest and what both earn meanwhile), bonds are
// redeemed early, block by block, until the excess is gone. A redeemed block is paid its
// principal and the interest accrued on it, out of the deal's cash; the principal is taken off
// the collateral bond value the next payment measures its decline from.
#pragma once

#include "deal/record/deal.h"

// The period's special redemption (see above). The blocks' principal paid by credit and
// paybacks of the period and their additional interest start at 0; a redeemed block keeps its
// redeemed principal there and its interest part as additional interest. Nothing is redeemed
// in the deal's first payment interval, in a deal opened as new, or with `closing_sched_flag` set
// and no collateral override.
void cm_pay_special_redemption(cmop deal);

// At a period's start: takes off the blocks' period credits what the last special redemption
// redeemed (it was paid in its own month), and nothing else, so that what a month without
// payment rules left there (a writedown covered by credit, a payback) reaches the next payment
// month's payout of roundings.
void cm_drop_special_redemption_credits(cmop deal);
