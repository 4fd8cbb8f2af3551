// The no-writedown exemption carried across the deal's exchanges: the tranches an exchange
// produces are exempt from writedowns when every tranche given for them is.
#pragma once

#include "deal/record/deal.h"

// For every exchange of the deal's exchange vector, in order: when every original (right-hand)
// tranche has its no-writedown mark (an exchange without originals counts as exempt), each
// exchange (left-hand) tranche whose writedown option bit 1 is clear takes the mark, and so does
// every block of it; each change raises the deal's pending flag for tranche or block marks. The
// exchange tranches take the OR of the originals' writedown option bits in any case. The
// writedown option bits of a tranche are the OR of its blocks' credit-support flags, whose bit 1
// keeps a block out of this propagation. Bad tranche and block numbers fail through their
// look-ups.
void propagate_no_writedown_flags(cmop deal);
