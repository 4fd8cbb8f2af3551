// A deal for the posting tests: the residual (tranche 0, no blocks) and tranches whose blocks
// the test sets by hand as a period's rules would leave them, a store for every tranche and
// periods 0..12, the clock on period 3 of a run of periods 1..12 with the rules paid every
// period, and cash left in the collection account (so the collateral is not paid down).
//
// The posting's paid-down tests of blocks and tranches come from the block paid-down code; a
// tranche with paid-down mode 0 is never paid down by them. `post` runs the posting with every
// fatal error (and graded report) taken and returns the messages.
#pragma once

#include <string>
#include <vector>

#include "deal/runstate/period_run_fields.h"
#include "payment/interest/store_fixture.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"
#include "payment/posting/pay_tranches.h"
#include "deal/threads/thread_access.h"
#include "support/taking_trap.h"
#include "util/error_record.h"

struct PostingDeal : StoreDeal {
  static constexpr int32_t kLastPer = 12;

  explicit PostingDeal(int32_t ntranches = 3) : StoreDeal(std::string(ntranches, 'R')) {
    want({0, 1, 2, 3, 44}); // and CF_ATTRIB
    build(ntranches, kLastPer);
    deal.clock.startper = 1;
    deal.clock.endper = kLastPer;
    deal.clock.collatper = 3;
    deal.curper = 3;
    deal.items.rules.run.cmo_deal_cash = 1.0;
  }

  // A block of the tranche as the rules leave it: principal and interest paid this period and
  // the balance after them.
  block &paid_block(tranche &t, double prin_paid, double int_paid, double balance,
                    double prin_share = 1.0, double int_share = 1.0) {
    block &b = add_block(t, balance + prin_paid, balance, 5.0, prin_share, int_share);
    b.blk_prin_paid = prin_paid;
    b.blk_int_paid = int_paid;
    b.blk_latest_bal = b.blk_origbal;
    return b;
  }

  std::vector<std::string> post(int32_t *result = nullptr, int32_t level = CMO_ERRCHK_MODERATE) {
    cm_thread_get_cmoerrp(&deal)->errchk_level = level;
    TakingTrap trap(&deal, true);
    const int32_t r = pay_tranches(&deal);
    if (result) *result = r;
    return trap.messages;
  }

  // The stored record of the tranche and period.
  std::vector<double> stored(int32_t trno, int32_t period) {
    cm_read_tranche_extended(&deal, trno, period, 1.0, 0);
    return {std::begin(deal.store.dskio_rec), std::end(deal.store.dskio_rec)};
  }

  // Every public vector but the collateral groups' excess interest and the blocks' scheduled
  // and unscheduled principal, which read collateral vectors the fixture does not make.
  void want_all_built() {
    want_all();
    for (int32_t code = 0; ocmotv_name_list[code]; ++code) {
      const std::string name = ocmotv_name_list[code];
      if (name == "COLLAT_EXCESS_INT" || name == "SCHEDPRINCIPAL" || name == "UNSCHEDPRINCIPAL")
        deal.store.vect_level[code] = 0;
    }
  }

  cm_tranche_period_marks &marks(int32_t trno) { return cm_tranche_marks(&deal, &tranches[trno]); }
  cmo_posting_fields &switches() { return cm_period_run(&deal).posting; }
};

// The deal with tranches 0 and 1 and a store that keeps every public vector the posting fills.
struct AllWantedDeal : PostingDeal {
  AllWantedDeal() : PostingDeal(2) {
    want_all_built();
    build(2, kLastPer);
  }
  // Posts and reads back tranche 1's record of the current period.
  std::vector<double> posted() {
    EXPECT_EQ(post(), std::vector<std::string>{});
    return stored(1, deal.curper);
  }
};
