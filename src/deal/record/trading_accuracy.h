// The trading-accuracy mark of a deal: a deal that uses a feature this engine does not model to
// trading accuracy may be opened only when the caller's settings say trading accuracy is not
// required; the deal then carries the mark, where it was met and why.
#pragma once

#include "deal/record/deal.h"

// Message text: "%s %s " with the feature text and the hint below.
extern const char CMO_MSG_NOT_AT_TRADING_ACCURACY[];
extern const char CMO_MSG_TRADING_ACCURACY_HINT[]; // "To access, set ocmomisc_trading_accuracy..."

// Marks the deal as not at trading accuracy because of the feature (a text for the caller).
// Without the settings' trading_accuracy_not_required the fatal "%s %s " (feature, hint), the
// deal left unmarked. In the deal file: mark 1, source bit 1. In the latest update file: with
// the setting at 2 the mark becomes 2 while it is 0; otherwise 1 with source bit 2. Older update
// files leave the mark alone. The feature text is kept as the reason whenever the deal is marked.
void cm_set_not_at_trading_accuracy(cmop deal, const char *feature);
