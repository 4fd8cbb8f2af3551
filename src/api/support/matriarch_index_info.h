// The top deal's view of the indexes a child deal came to use after it was opened: when a
// child deal starts to reference further indexes (an expression set through the interface, an
// index marked referenced), its handle's index arrays are refreshed and the top deal takes the
// new indexes over, so that its own index set-up and forecasts cover them.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Refreshes the deal's index values and handle arrays; in a child deal, lets the top deal (its
// thread's view when the deal runs threaded) inherit every index the child references and the
// top deal does not, records the dependency of each of the top deal's tranches on it (sub-name
// "IAC"), marks it inherited, and refreshes the top deal in turn. `old_highest` is the deal's
// highest index number before the change: a different number now first brings the top deal's
// records up to the environment. Nothing passes up once the deal's state has reached the
// update of its next pay date after an optional redemption (redeem_cdu_date).
void cm_refresh_matriarch_new_ocmo_vindex_info(cmop deal, int32_t old_highest);
