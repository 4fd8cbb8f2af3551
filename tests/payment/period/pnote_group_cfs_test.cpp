// The note group of PNOTEDEAL through a whole run: loan L1 (10,000,000 at 6.5 %) is split into
// notes NA and NB, which back tranches A (6,000,000 at 7 %) and B (4,000,000 at 8 %); group 3 names
// the two notes. At the end of every period the group holds what the two tranches were paid,
// while group 1 keeps the loan's own flows. PNOTEMAIN runs the same notes as its collateral in
// place of L1 (NB with 300 months left where L1 has 360). A caller's pool cash-flow hook is
// handed each note's period.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "api/handle/period_watch.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/runstate/period_run_fields.h"
#include "deal/threads/thread_access.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"
#include "payment/period/pnote_group_cfs.h"

namespace {

constexpr int32_t kNoteGroup = 3;
constexpr int32_t kLoanGroup = 1;

struct Cells {
  int32_t period;
  double balance, principal, interest;
  double loan_balance; // group 1's
};

Cells cells_of(cmop deal, int32_t period) {
  const int32_t q = deal->clock.collatper;
  const mb &notes = cm_group_at(deal, kNoteGroup)->run.gp_mb;
  const mb &loan = cm_group_at(deal, kLoanGroup)->run.gp_mb;
  return {period, notes.mb_vbalance[q], notes.mb_vprincipal[q], notes.mb_vinterest[q],
          loan.mb_vbalance[q]};
}

// Field `f` of tranches A and B's stored records of the period, added.
double both_tranches(cmop deal, int32_t period, int32_t f) {
  double sum = 0.0;
  for (int32_t trno : {1, 2}) {
    cm_read_tranche_extended(deal, trno, period, 1.0, 0);
    sum += deal->store.dskio_rec[f];
  }
  return sum;
}

// The note group holds its tranches' flows whether the loan or its notes are the collateral.
TEST(PnoteGroupCfs, TheNoteGroupHoldsWhatItsTranchesWerePaid) {
  for (const char *name : {"PNOTEDEAL", "PNOTEMAIN"}) {
    SCOPED_TRACE(name);
    OpenedDeal d(name);
    ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
    std::vector<Cells> seen;
    run_watching_periods(d, 6.0, [&](cmop deal, int32_t period) {
      seen.push_back(cells_of(deal, period));
    });
    ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
    cmop deal = d.deal();
    ASSERT_GT(seen.size(), 12u);
    // By hand, the first period: a month of each tranche's coupon on its whole balance.
    EXPECT_NEAR(seen[0].interest, 6'000'000 * 0.07 / 12 + 4'000'000 * 0.08 / 12, 0.005);
    for (const Cells &c : seen) {
      SCOPED_TRACE(c.period);
      EXPECT_NEAR(c.balance, both_tranches(deal, c.period, DSKIOFLD_BALANCE), 1e-6);
      EXPECT_NEAR(c.principal, both_tranches(deal, c.period, DSKIOFLD_PRINCIPAL), 1e-6);
      EXPECT_NEAR(c.interest, both_tranches(deal, c.period, DSKIOFLD_INTEREST), 1e-6);
      if (c.balance > 1.0) {
        EXPECT_GT(std::fabs(c.loan_balance - c.balance), 1.0) << "group 1 keeps its own flows";
      }
    }
    EXPECT_NEAR(cm_group_at(deal, kNoteGroup)->run.gp_mb.mb_vbalance[0], 10'000'000.0, 1e-6)
        << "period 0 holds the tranches' balances at settlement, once";
  }
}

// The note group's rate comes from its tranches: each note is posted with the coupon its
// tranche earned in the period (its interest over its balance before), not with the note pool's
// own coupon, so the group's rate-weighted amount of a period is the tranches' interest of it.
// The pool block in use says whether its rate vectors hold the period's values; the rebuild sets
// that byte only while it posts the notes and leaves the block as it found it.
TEST(PnoteGroupCfs, TheGroupsRateIsTheCouponItsTranchesEarned) {
  OpenedDeal d("PNOTEDEAL");
  ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  struct Seen {
    int32_t period;
    double rate_amount;
    uint8_t block_byte;
  };
  std::vector<Seen> seen;
  run_watching_periods(d, 6.0, [&](cmop deal, int32_t period) {
    const group *g = cm_group_at(deal, kNoteGroup);
    seen.push_back({period, g->run.GP_vnetrate_amt[deal->clock.collatper],
                    cm_thread_get_pool_mbp(deal)->hd.mb_rec_coupons});
  });
  ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  ASSERT_GT(seen.size(), 12u);
  // By hand, the first period: 7 % on 6,000,000 and 8 % on 4,000,000 for a month; the note pools
  // carry the loan's 6.5 %, which would give 54,166.67.
  EXPECT_NEAR(seen[0].rate_amount, 35'000.0 + 26'666.666667, 0.005);
  for (const Seen &s : seen) {
    SCOPED_TRACE(s.period);
    EXPECT_NEAR(s.rate_amount, both_tranches(d.deal(), s.period, DSKIOFLD_INTEREST), 1e-6);
    EXPECT_EQ(s.block_byte, seen[0].block_byte) << "the pool block's byte is put back";
  }
}

// A deal whose re-posting byte is set would post its tranches again once the note groups are
// rebuilt. That posting mode is not built: the run stops with the seam's message, and the byte
// is cleared.
TEST(PnoteGroupCfs, RePostingAfterTheNoteGroupsIsASeam) {
  OpenedDeal d("PNOTEDEAL");
  ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  int32_t last = 0;
  run_watching_periods(d, 6.0, [&](cmop deal, int32_t period) {
    last = period;
    if (period == 2) cm_period_run(deal).posting.repost = 1;
  });
  EXPECT_NE(d.h->ocmo_run_stage, 4);
  EXPECT_EQ(last, 2) << "the next period's rebuild stops the run";
  EXPECT_NE(d.last_error().find(
                "Re-posting of the tranches after the note groups pay_tranches is not supported yet"),
            std::string::npos)
      << d.last_error();
  EXPECT_EQ(cm_period_run(d.deal()).posting.repost, 0);
}

// Group balances of a run by period (period 0 the settlement).
using GroupBalances = std::map<int32_t, double>;

GroupBalances run_group_balances(const char *name, int32_t groupno) {
  OpenedDeal d(name);
  EXPECT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  GroupBalances out;
  if (!d.h) return out;
  run_watching_periods(d, 6.0, [&](cmop deal, int32_t period) {
    out[period] = cm_group_at(deal, groupno)->run.gp_mb.mb_vbalance[deal->clock.collatper];
  });
  EXPECT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  out[0] = cm_group_at(d.deal(), groupno)->run.gp_mb.mb_vbalance[0];
  return out;
}

// With its main notes as collateral the deal runs NA and NB in place of L1: group 1 starts from
// the same 10,000,000, then pays down faster, NB amortising over 300 months where L1 takes 360;
// group 2 (L2, untouched) runs as before.
TEST(PnoteGroupCfs, MainNotesRunAsCollateralInPlaceOfTheirLoan) {
  const GroupBalances loan = run_group_balances("PNOTEDEAL", kLoanGroup);
  const GroupBalances notes = run_group_balances("PNOTEMAIN", kLoanGroup);
  ASSERT_GT(notes.size(), 12u);
  EXPECT_NEAR(notes.at(0), 10'000'000.0, 1e-6);
  EXPECT_NEAR(loan.at(0), 10'000'000.0, 1e-6);
  for (int32_t period = 1; period <= 12; ++period) {
    SCOPED_TRACE(period);
    EXPECT_LT(notes.at(period), loan.at(period) - 1.0);
  }
  const GroupBalances other_loan = run_group_balances("PNOTEDEAL", 2);
  const GroupBalances other_notes = run_group_balances("PNOTEMAIN", 2);
  ASSERT_EQ(other_loan.size(), other_notes.size());
  for (const auto &[period, balance] : other_loan)
    EXPECT_NEAR(other_notes.at(period), balance, 1e-6) << period;
}

// One call of the caller's pool cash-flow hook.
struct Handed {
  std::string pool;
  int32_t pool_no, period, stage;
  int32_t collatper, curper; // the deal's clock at the call
  double balance, principal, interest;
};

std::vector<Handed> &handed() {
  static std::vector<Handed> calls;
  return calls;
}

int32_t recording_hook(OCMO *h, mb *block, int32_t pool_no, pool *pip, int32_t period, int32_t) {
  cmop deal = h->ocmo_cmop;
  handed().push_back({pip->pi_pnum, pool_no, period, cm_collat_run(deal).ovrd.poolcf_stage,
                      deal->clock.collatper, deal->curper, block->mb_vbalance[period],
                      block->mb_vprincipal[period], block->mb_vinterest[period]});
  return 0;
}

// Field `f` of the tranche's stored record of the period.
double tranche_field(cmop deal, int32_t trno, int32_t period, int32_t f) {
  cm_read_tranche_extended(deal, trno, period, 1.0, 0);
  return deal->store.dskio_rec[f];
}

// The hook is handed each note's current period from the note group's rebuild (pool number 0,
// stage 2), with the tranche's amounts of the period; a note that stands in the collateral list
// (PNOTEMAIN) is handed over by the collateral run instead, and not again from the note group.
TEST(PnoteGroupCfs, ThePoolCashFlowHookIsHandedEachNotesPeriod) {
  struct Case {
    const char *deal;
    bool from_note_group;
  } cases[] = {{"PNOTEDEAL", true}, {"PNOTEMAIN", false}};
  const std::map<std::string, int32_t> tranche_of = {{"N1", 1}, {"N2", 2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.deal);
    OpenedDeal d(c.deal);
    ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
    cmop deal = d.deal();
    handed().clear();
    cm_collat_run(deal).ovrd.ipool_cf_fcn = &recording_hook;
    int32_t periods = 0;
    run_watching_periods(d, 6.0, [&](cmop, int32_t) { ++periods; });
    cm_collat_run(deal).ovrd.ipool_cf_fcn = nullptr;
    ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
    ASSERT_GT(periods, 12);
    std::map<std::string, int32_t> from_group, from_run; // hand-overs by note pool
    for (const Handed &h : handed()) {
      if (!tranche_of.count(h.pool)) continue;
      if (h.pool_no != 0) {
        ++from_run[h.pool];
        continue;
      }
      SCOPED_TRACE(h.pool + " period " + std::to_string(h.period));
      ++from_group[h.pool];
      EXPECT_EQ(h.stage, 2);
      EXPECT_EQ(h.period, h.collatper) << "the current collateral period";
      EXPECT_EQ(h.period, from_group[h.pool]) << "every period once, in order";
      const int32_t trno = tranche_of.at(h.pool);
      EXPECT_NEAR(h.balance, tranche_field(deal, trno, h.curper, DSKIOFLD_BALANCE), 1e-6);
      EXPECT_NEAR(h.principal, tranche_field(deal, trno, h.curper, DSKIOFLD_PRINCIPAL), 1e-6);
      EXPECT_NEAR(h.interest, tranche_field(deal, trno, h.curper, DSKIOFLD_INTEREST), 1e-6);
    }
    for (const auto &[note, trno] : tranche_of) {
      SCOPED_TRACE(note);
      EXPECT_EQ(from_group[note], c.from_note_group ? periods : 0);
      EXPECT_EQ(from_run[note] > 0, !c.from_note_group) << "a note of the collateral list";
    }
    handed().clear();
  }
}

} // namespace
