// The copies of the payment-by-payment pool engines that a deal-state snapshot keeps: a thaw
// inside a run paid period by period must give each pool back the calculator block of the
// frozen month (which already holds the recoveries of earlier defaults in its later cells) and
// the period at which its loan ended, or the months after the frozen one pay from the state of
// the last month paid instead.
#pragma once

// Installs the copy, restore and release of the engine state as the snapshots' engine hooks
// (deal/runstate/snapshots.h).
void cm_install_pmt2pmt_engine_snapshots();
