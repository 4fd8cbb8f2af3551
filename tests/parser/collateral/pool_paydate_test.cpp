// The pool's own pay date in a collateral period: the loan's pay day placed in the collateral
// pay date's month (or the month before, for a day after the collateral pay day), moved by the
// loan's business-day rule (that of the stage in force when the conventions change by stage); no
// date for a pseudo pool or for a child tranche without a block.
// Weekdays of 2024 (no holiday calendar): Sat 1 June, Fri 31 May, Mon 3 June, Tue 28 May,
// Thu 29 February.
#include "parser/collateral/pool_paydate.h"

#include <gtest/gtest.h>

#include <memory>

#include "api/ocmo_cfassum.h"
#include "deal/items/pool_child_deal.h"
#include "deal/items/pool_side_records.h"
#include "parser/collateral/keyword_line_fixture.h"
#include "parser/features/loan_dates.h"

namespace {

constexpr int32_t kCollPayday = 25;

struct Case {
  int32_t coll_paydate;
  int32_t loan_payday;  // 0: the loan has no pay day of its own
  int8_t primary;       // -1: no primary rule
  int8_t secondary;     // -1: no secondary rule
  int32_t want;
  const char *why;
};

void set_rule(cmop deal, pool *pip, std::unique_ptr<businessday> cmpiserv::*slot, int8_t conv) {
  if (conv < 0) return;
  cmpiserv *s = cm_get_piserv(deal, pip);
  s->*slot = std::make_unique<businessday>();
  (s->*slot)->convention = conv;
}

TEST(PoolPaydate, LoanPayDayMovedByItsRule) {
  const Case cases[] = {
      {20240625, 0, -1, -1, 20240601, "day 1 in the same month; a Saturday without a rule stays"},
      {20240625, 0, BD_FOLLOWING, -1, 20240603, "FOLLOWING moves the Saturday to Monday"},
      {20240625, 0, BD_PRECEDING, -1, 20240531, "PRECEDING moves it back into May"},
      {20240625, 0, BD_NONE, BD_FOLLOWING, 20240601, "a primary rule of NONE is still the rule"},
      {20240625, 0, -1, BD_FOLLOWING, 20240603, "the secondary rule serves without a primary"},
      {20240625, 10, BD_FOLLOWING, -1, 20240610, "a Monday loan day is a business day"},
      {20240625, 28, BD_FOLLOWING, -1, 20240528, "a day after the 25th falls in the month before"},
      {20240325, 31, -1, -1, 20240229, "the 31st of February is its last day"},
  };
  for (const Case &c : cases) {
    KeywordLine l("");
    l.deal.clock.coll_payday = kCollPayday;
    if (c.loan_payday > 0) cm_pars_make_loanattrp(&l.deal, l.pip)->la_payday = c.loan_payday;
    set_rule(&l.deal, l.pip, &cmpiserv::cmpiserv_businessday, c.primary);
    set_rule(&l.deal, l.pip, &cmpiserv::cmpiserv_businessday2, c.secondary);
    int32_t got = -1;
    ASSERT_EQ(l.land([&] { got = cm_coll_paydate_to_bd_adj_pool_paydate(&l.deal, l.pip, c.coll_paydate); }),
              0)
        << c.why << ": " << l.text();
    EXPECT_EQ(got, c.want) << c.why;
  }
}

// A term loan whose remaining term was given as a date pays on that date, unadjusted, in the
// period the date belongs to; its other periods pay on its pay day by its rule. The special
// date counts only for a TERMLOAN given by date, and a date on the pay day is no special date.
TEST(PoolPaydate, TermLoanPaysOnItsMaturityDate) {
  const struct {
    int8_t category;
    bool by_date;
    int32_t maturity;
    int32_t coll_paydate;
    int32_t want;
    const char *why;
  } cases[] = {
      {CMO_POOL_CAT_TERMLOAN, true, 20240615, 20240625, 20240615, "the maturity's period: its date"},
      {CMO_POOL_CAT_TERMLOAN, true, 20240615, 20240525, 20240501, "an earlier period: the pay day"},
      {CMO_POOL_CAT_TERMLOAN, true, 20240601, 20240625, 20240603, "on the pay day: the rule moves it"},
      {CMO_POOL_CAT_TERMLOAN, false, 20240615, 20240625, 20240603, "a term in months: no date"},
      {0, true, 20240615, 20240625, 20240603, "not a term loan"},
      {CMO_POOL_CAT_TERMLOAN, true, 20240629, 20240725, 20240629,
       "a day after the collateral day: the next collateral period, a Saturday unmoved"},
  };
  for (const auto &c : cases) {
    KeywordLine l("");
    l.deal.clock.coll_payday = kCollPayday;
    l.pip->pi_category = c.category;
    set_rule(&l.deal, l.pip, &cmpiserv::cmpiserv_businessday, BD_FOLLOWING);
    cmpiserv *s = l.pip->pi_cmpiservp;
    s->serv_maturity_date = c.maturity;
    if (c.by_date) s->cmpiserv_flags |= CMO_SERV_MATURITY_DATE;
    int32_t got = -1;
    ASSERT_EQ(l.land([&] { got = cm_coll_paydate_to_bd_adj_pool_paydate(&l.deal, l.pip, c.coll_paydate); }),
              0)
        << c.why << ": " << l.text();
    EXPECT_EQ(got, c.want) << c.why;
  }
}

// A loan whose conventions change by stage takes the rule of the stage in force at its age on
// the date: the months from the latest update (January 2024) to the date's month, plus the
// loan's age. The later stage starts at month 12 and pays FOLLOWING; the loan's own record
// has no rule.
TEST(PoolPaydate, StageInForceGivesTheRule) {
  const struct {
    int32_t wala;
    int32_t want;
    const char *why;
  } cases[] = {
      {0, 20240601, "age 5 in June: the loan's own record, no rule"},
      {10, 20240603, "age 15: the later stage's FOLLOWING"},
  };
  for (const auto &c : cases) {
    KeywordLine l("");
    l.deal.clock.coll_payday = kCollPayday;
    l.deal.clock.latest_cdu_date = 20240101;
    l.pip->pi_wala = c.wala;
    cm_get_piserv(&l.deal, l.pip)->cmpiserv_flags |= CMO_SERV_STAGE_CONVENTIONS;
    pi_arm first{}, later{};
    first.piarm_next = &later;
    later.piarm_stage_start = 12;
    cm_malloc_arm_piservp(&l.deal, &later);
    later.piarm_cmpiservp->cmpiserv_businessday = std::make_unique<businessday>();
    later.piarm_cmpiservp->cmpiserv_businessday->convention = BD_FOLLOWING;
    l.pip->pi_armp = &first;
    int32_t got = -1;
    EXPECT_EQ(l.land([&] { got = cm_coll_paydate_to_bd_adj_pool_paydate(&l.deal, l.pip, 20240625); }),
              0)
        << l.text();
    EXPECT_EQ(got, c.want) << c.why;
    l.pip->pi_armp = nullptr;
    cm_free_cmpiserv(&l.deal, later.piarm_cmpiservp);
  }
}

TEST(PoolPaydate, PseudoPoolHasNoPayDateOfItsOwn) {
  KeywordLine l("");
  l.deal.clock.coll_payday = kCollPayday;
  l.pip->pi_category = CMO_POOL_CAT_PSEUDO;
  EXPECT_EQ(cm_coll_paydate_to_bd_adj_pool_paydate(&l.deal, l.pip, 20240625), 0);
}

// A pool backed by a child deal pays when the child tranche's first block pays; a tranche the
// child does not have gives no pay date. (The child's block dates are run by the re-REMIC runs.)
TEST(PoolPaydate, ChildBackedPoolWithoutItsTrancheHasNone) {
  KeywordLine l("");
  l.deal.clock.coll_payday = kCollPayday;
  l.pip->pi_cmop = &l.deal; // a deal record without tranches stands for the child
  int32_t got = -1;
  EXPECT_EQ(l.land([&] { got = cm_coll_paydate_to_bd_adj_pool_paydate(&l.deal, l.pip, 20240625); }),
            0)
      << l.text();
  EXPECT_EQ(got, 0);
  l.pip->pi_cmop = nullptr;
}

// The own-name marker stands for re-securitised collateral whose child deal is not parsed: no
// child tranche to pay by, and the loan's own pay day and rule serve it only while it runs as its
// own collateral (saved-schedule mode, a saved period, the top deal).
TEST(PoolPaydate, OwnNameMarkerPaysOnlyAsItsOwnCollateral) {
  const struct {
    bool marker;
    int32_t bits, saved;
    bool child_deal;
    int32_t want;
    const char *why;
  } cases[] = {
      {false, 0, 0, false, 20240610, "no link: the loan's Monday pay day"},
      {true, 0, 0, false, 0, "the marker: no pay date"},
      {true, OCMORCFS_USE_SAVED_SCHEDULED, 0, false, 0, "the marker without a saved period"},
      {true, OCMORCFS_USE_SAVED_SCHEDULED, 2, false, 20240610, "the marker run from its schedule"},
      {true, OCMORCFS_USE_SAVED_SCHEDULED, 2, true, 0, "the marker in a child deal"},
      {true, CMO_RCFS_SAVE_SCHEDULED, 2, false, 0, "the marker while schedules are saved"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.why);
    KeywordLine l("");
    cfassum cfa{};
    cfa.cfa_reremic_cfs_special = c.bits;
    l.deal.run.ocmo_cfassump = &cfa;
    l.deal.parent = c.child_deal ? &l.deal : nullptr; // any deal above it
    l.deal.clock.coll_payday = kCollPayday;
    cm_pars_make_loanattrp(&l.deal, l.pip)->la_payday = 10;
    set_rule(&l.deal, l.pip, &cmpiserv::cmpiserv_businessday, BD_FOLLOWING);
    l.pip->pi_cmpiservp->serv_saved_sched.count = c.saved;
    if (c.marker) l.pip->pi_cmop = reinterpret_cast<cmo *>(l.pip->pi_pnum);
    int32_t got = -1;
    EXPECT_EQ(l.land([&] { got = cm_coll_paydate_to_bd_adj_pool_paydate(&l.deal, l.pip, 20240625); }),
              0)
        << l.text();
    EXPECT_EQ(got, c.want);
    l.pip->pi_cmop = nullptr;
    l.deal.parent = nullptr;
    l.deal.run.ocmo_cfassump = nullptr;
  }
}

} // namespace
