// Payment delays by agency, settlement type and pool type, with and without a pool.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "deal/record/opened_deal.h"
#include "parser/collateral/pool_delay_days.h"
#include "support/taking_trap.h"

namespace {

// The rows share one opened deal, so the loop sets each input a row names before every call; an
// input added to the table must be set there too, or it carries over from the row before.
TEST(PoolDelayDays, FollowTheAgencyAndTheSettlementType) {
  struct Case {
    int32_t agency;
    const char *pooltype;
    int32_t settltype;
    uint8_t name_test, rule;
    bool with_pool;
    int32_t expected;
    // Needed beside the days: "G1" with type 7 and rule 1 gives 45 with a pool and without one,
    // and only the warning tells the fallback from the rule.
    bool warns;
  } cases[] = {
      {CMO_AGENCY_GNMA, "", 0, 0, 0, true, 45, false},
      {CMO_AGENCY_GNMA, "", 0, 0, 0, false, 46, false},
      {CMO_AGENCY_FNMA, "", 0, 0, 0, true, 55, false},
      {CMO_AGENCY_FNMA, "", 0, 0, 0, false, 55, false},
      {CMO_AGENCY_GNM2, "", 0, 0, 0, true, 50, false},
      {CMO_AGENCY_GNM2, "", 0, 0, 0, false, 50, false},
      {27, "", 0, 0, 0, true, 45, false},
      {27, "", 0, 0, 0, false, 45, false},
      {CMO_AGENCY_WL, "", 0, 0, 0, true, 55, false},
      {CMO_AGENCY_CASH, "", 0, 0, 0, false, 55, false},
      // FHLMC by settlement type, with and without a pool.
      {CMO_AGENCY_FHLMC, "", 0, 0, 0, true, 45, false},
      {CMO_AGENCY_FHLMC, "", 1, 0, 0, true, 75, false},
      {CMO_AGENCY_FHLMC, "", 2, 0, 0, true, 45, false},
      {CMO_AGENCY_FHLMC, "", 3, 0, 0, true, 50, false},
      {CMO_AGENCY_FHLMC, "", 1, 0, 0, false, 75, false},
      {CMO_AGENCY_FHLMC, "", 3, 0, 0, false, 50, false},
      // The name test wins over the settlement type; without a pool it does not apply.
      {CMO_AGENCY_FHLMC, "XGOLD", 1, 1, 0, true, 45, false},
      {CMO_AGENCY_FHLMC, "ARM", 0, 1, 0, true, 75, false},
      {CMO_AGENCY_FHLMC, "ARM", 1, 1, 0, false, 75, false},
      // An unknown settlement type: the rule switch reads the pool type, else a warning and 45.
      {CMO_AGENCY_FHLMC, "G1", 7, 0, 1, true, 45, false},
      {CMO_AGENCY_FHLMC, "71", 7, 0, 2, true, 75, false},
      {CMO_AGENCY_FHLMC, "71", 7, 0, 0, true, 45, true},
      {CMO_AGENCY_FHLMC, "G1", 7, 0, 1, false, 45, true},
  };
  OpenedDeal d;
  OCMOMISC s = zero_settings();
  // At level 0 the bad-type warning is not made, and the rows that expect it would fail.
  s.ocmomisc_error_checking_level = 1;
  ASSERT_EQ(d.setup(&s), 0) << d.msg();
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.agency) + " " + c.pooltype + " settltype " +
                 std::to_string(c.settltype) + (c.with_pool ? " with a pool" : " without"));
    pool p{};
    p.pi_agency = c.agency;
    // The copy stops one byte short, and the zeroed pool supplies the terminator.
    std::strncpy(p.pi_pooltype, c.pooltype, sizeof p.pi_pooltype - 1);
    // The deal gets the agency as well as the pool, since a row without a pool passes null and
    // leaves only the deal to read it from.
    d.deal->coll.collat_agency = c.agency;
    d.deal->coll.settltype = c.settltype;
    d.deal->coll.fhlmc_name_test = c.name_test;
    d.deal->coll.fhlmc_rule_switch = c.rule;
    // Made anew for each row, so a warning taken in one row cannot count for the next. Taking it
    // also lets the call return its 45 instead of ending in an error.
    TakingTrap trap(d.deal, true);
    // No row expects -1, so a result that was never stored shows up.
    int32_t days = -1;
    ASSERT_EQ(d.run([&] { days = cm_pool_delay_days(d.deal, c.with_pool ? &p : nullptr); }), 0);
    EXPECT_EQ(days, c.expected);
    const std::string warning = "CM_POOL_DELAY_DAYS: bad cmo_settltype " +
                                std::to_string(c.settltype);
    EXPECT_EQ(trap.took(warning), c.warns);
  }
}

TEST(PoolDelayDays, TheWarningIsMadeOnlyFromCheckingLevel1) {
  OpenedDeal d;
  OCMOMISC s = zero_settings();
  ASSERT_EQ(d.setup(&s), 0) << d.msg();
  // With no pool passed, neither the name test nor the pool type can settle type 9.
  d.deal->coll.settltype = 9;
  d.deal->coll.collat_agency = CMO_AGENCY_FHLMC;
  int32_t days = -1;
  ASSERT_EQ(d.run([&] { days = cm_pool_delay_days(d.deal, nullptr); }), 0) << d.msg();
  EXPECT_EQ(days, 45);
  cm_thread_get_cmoerrp(d.deal)->errchk_level = 1;
  // No trap is set here, so the warning ends the run with an error, and the text is read from the
  // deal's message.
  EXPECT_NE(d.run([&] { cm_pool_delay_days(d.deal, nullptr); }), 0);
  EXPECT_NE(d.msg().find("CM_POOL_DELAY_DAYS: bad cmo_settltype 9"), std::string::npos);
}

} // namespace
