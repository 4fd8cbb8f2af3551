// A plain deal's collateral section through the record dispatcher: keyword lines and a
// positional line with the loan keywords of fixed-rate, prefunded and scheduled loans, a CASH
// line and a SCHEDULE AMORT block give pool records whose fields are worked out by hand; the
// set-once rule (SERIOUS in deal files, LIGHT in update files), the coupon tolerance, the CUSIP
// and the zero-remaining-term checks give their messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deal/items/pool_side_records.h"
#include "parser/collateral/collat_fixture.h"
#include "parser/features/forbearance.h"
#include "parser/features/prefunding.h"
#include "support/taking_trap.h"

namespace {

// A deal issued 20240115 whose collateral pays on the 25th.
struct SectionDeal : CollatDeal {
  explicit SectionDeal(int32_t level = 0) : CollatDeal(level) {
    deal.deal_name = "D";
    deal.deal_category = 1; // PRIVATE: CUSIPs are allowed
    deal.losses_flag = 1;   // forbearance as a loss needs a deal that models losses
    deal.hdr.deal_file_settle_date = 20240115;
    deal.clock.coll_payday = 25;
    deal.deal_payday = 25;
  }
  pool *named(const char *name) {
    for (pool *p : pools())
      if (std::string(p->pi_pnum) == name) return p;
    return nullptr;
  }
};

const char kSection[] =
    "COLLATERAL\n"
    "FNMA 20240101 1 0\n"
    "U ID ABCDEF CUSIP 31371KAB7 AGENCY FNMA WAC 6.5 FACTOR 0.5 ORIGBAL 1000000 "
    "SERVFEE ACTUAL360 0.25 REMTERM 357 ORIGTERM 360 FREQ Q MASTER_SERV 0.02 TRUSTEE 0.01\n"
    "U ID L2 AGENCY FNMA WAC 7 FACTOR 1 ORIGBAL 500000 SERVFEE 0.5 PREFUND 3 REMTERM 20540101 "
    "ORIGTERM 360 ARREARAGE (CURBAL 1200 CURPMT 80 ORIG_PI 75 REMTERM 12) "
    "DEFERINT (CURAMT 50 COMPOUND TRUE SACTERM 24 REPAY INSTALLMENT NEXT_REPAY_DATE 36) "
    "FORBEARANCE_AMOUNT 300 AS_LOSS\n"
    "M C1 CASH 00 0 0.3 500\n"
    "M L4 FNMA 00 6 1 1000 0.25 0.25 12 360 AMORT SCHEDULE ;\n"
    "SCHEDULE AMORT\n"
    "100\n"
    "200\n"
    "700\n"
    "\n";

TEST(LoanKeywordSection, PoolRecordsByHand) {
  SectionDeal d;
  ASSERT_EQ(d.parse(kSection), 0) << d.msg();
  ASSERT_EQ(d.pools().size(), 4u);

  // A keyword line: CUSIP packed behind the 6-character name; SERVFEE with its own day count;
  // FREQ Q pays every third month.
  const pool *p = d.named("ABCDEF");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->pi_pnum[7], '@');
  EXPECT_STREQ(p->pi_pnum + 8, "31371KAB7");
  EXPECT_EQ(p->pi_agency, 1);
  // WAC is the gross coupon: 6.5 net of the 0.25 fee and of the loan's MASTER_SERV and TRUSTEE
  // fees, which join its servicing fee.
  EXPECT_DOUBLE_EQ(p->pi_wac, 6.5 - 0.25 - 0.03);
  EXPECT_DOUBLE_EQ(p->pi_factor, 0.5);
  EXPECT_DOUBLE_EQ(p->pi_origbal, 1000000.0);
  EXPECT_DOUBLE_EQ(p->pi_curbal, 500000.0);
  EXPECT_DOUBLE_EQ(p->pi_servfee, 0.25 + 0.03);
  EXPECT_EQ(p->pi_serv_daycount, DC_ACTUAL360);
  EXPECT_EQ(p->pi_remterm, 357);
  EXPECT_EQ(p->pi_origterm, 360);
  EXPECT_EQ(p->pi_pars_wala, 3);
  ASSERT_NE(p->pi_cmpiservp, nullptr);
  const cmpiserv &s = *p->pi_cmpiservp;
  ASSERT_NE(s.cmpiserv_daycount_servfee, nullptr);
  EXPECT_EQ(s.cmpiserv_daycount_servfee->method, DC_ACTUAL360);
  EXPECT_EQ(s.cmpiserv_pmts_per_year, 4);
  EXPECT_DOUBLE_EQ(s.cmpiserv_master_serv, 0.02);
  EXPECT_DOUBLE_EQ(s.cmpiserv_trustee, 0.01);

  // Prefunded by 3 months: the maturity date 20540101 is 360 months from the issue, less the
  // 3 months to come; arrearage, deferred interest and forbearance on its servicing record.
  const pool *q = d.named("L2");
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->pi_gtpm_kind, CMO_LOAN_KIND_PREFUND);
  ASSERT_NE(q->pi_cmpiservp, nullptr);
  const cmpiserv &t = *q->pi_cmpiservp;
  EXPECT_EQ(t.cmpiserv_prefund_nmos, 3);
  EXPECT_EQ(t.serv_maturity_date, 20540101);
  ASSERT_NE(t.cmpiserv_arrearagep, nullptr);
  EXPECT_DOUBLE_EQ(t.cmpiserv_arrearagep->arr_curbal, 1200.0);
  EXPECT_DOUBLE_EQ(t.cmpiserv_arrearagep->arr_curpmt, 80.0);
  EXPECT_DOUBLE_EQ(t.cmpiserv_arrearagep->arr_orig_pi, 75.0);
  EXPECT_EQ(t.cmpiserv_arrearagep->arr_remterm, 12);
  ASSERT_NE(t.cmpiserv_deferintp, nullptr);
  EXPECT_DOUBLE_EQ(t.cmpiserv_deferintp->di_curamt, 50.0);
  EXPECT_EQ(t.cmpiserv_deferintp->di_compound, 1);
  EXPECT_EQ(t.cmpiserv_deferintp->di_sacterm, 24);
  EXPECT_EQ(t.cmpiserv_deferintp->di_next_repay, 36);
  EXPECT_DOUBLE_EQ(t.serv_forb_loss, 300.0);
  EXPECT_DOUBLE_EQ(t.serv_forb_amount, 300.0);
  EXPECT_EQ(d.deal.coll.has_arrearage, 1);

  // CASH: category 9, every term 1, factor 1 whatever the line says.
  const pool *c = d.named("C1");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->pi_agency, 4);
  EXPECT_EQ(c->pi_category, 9);
  EXPECT_EQ(c->pi_remterm, 1);
  EXPECT_EQ(c->pi_origterm, 1);
  EXPECT_DOUBLE_EQ(c->pi_factor, 1.0);

  // The positional line with its SCHEDULE AMORT block: a monthly loan of age 360 - 12 = 348
  // takes the rows in loan months 349 to 351; they sum to its balance at closing (1000).
  const pool *m = d.named("L4");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->pi_remterm, 12);
  EXPECT_EQ(m->pi_origterm, 360);
  EXPECT_EQ(m->pi_wala, 348);
  ASSERT_NE(m->pi_cmpiservp, nullptr);
  const cmpiserv &u = *m->pi_cmpiservp;
  ASSERT_NE(u.serv_amort_sched, nullptr);
  ASSERT_EQ(u.serv_amort_sched_len, 351);
  std::vector<double> want(351, 0.0);
  want[348] = 100;
  want[349] = 200;
  want[350] = 700;
  EXPECT_EQ(std::vector<double>(u.serv_amort_sched + 1, u.serv_amort_sched + 352), want);
}

// The checks of the basic fields through the section: set once (SERIOUS in the deal file, LIGHT
// in an update file, where the deal's check level decides), the coupon tolerance, the CUSIP and
// a zero remaining term on a live loan.
TEST(LoanKeywordSection, FieldChecks) {
  struct Case {
    const char *line;
    int32_t level;
    uint8_t file_kind;
    const char *message; // NULL: accepted
  } cases[] = {
      {"U ID P1 WAC 6.5 WAC 7 ORIGBAL 100 REMTERM 12", CMO_ERRCHK_SERIOUS, CMO_PARSE_DEAL_FILE,
       "COUPON set too late or twice. If referred in the preceding formula, use INIT there"},
      {"U ID P1 WAC 6.5 WAC 7 ORIGBAL 100 REMTERM 12", 0, CMO_PARSE_DEAL_FILE, nullptr},
      {"U ID P1 WAC 6.5 ORIGBAL 100 ORIGBAL 200 REMTERM 12", CMO_ERRCHK_LIGHT,
       CMO_PARSE_UPDATE_FILE,
       "ORIGBAL set too late or twice. If referred in the preceding formula, use INIT there"},
      {"U ID P1 WAC 6.5 ORIGBAL 100 ORIGBAL 200 REMTERM 12", CMO_ERRCHK_EXTENDED,
       CMO_PARSE_UPDATE_FILE, nullptr},
      {"U ID P1 WAC 100.5 ORIGBAL 100 REMTERM 12", 0, CMO_PARSE_DEAL_FILE,
       "Pool P1's coupon (100.500000) exceeds tolerance (100.000000).  To override this error "
       "message, set TOLERANCE COLLAT_WAC value"},
      {"U ID ABCDEFG CUSIP 31371KAB7 WAC 6 ORIGBAL 100 REMTERM 12", CMO_ERRCHK_SERIOUS,
       CMO_PARSE_DEAL_FILE, "For deal D pool ABCDEFG CUSIP allowed only for 6 char pool number "},
      {"U ID P1 WAC 6 ORIGBAL 100 FACTOR 0.5 REMTERM 0", CMO_ERRCHK_MODERATE,
       CMO_PARSE_DEAL_FILE, "Loan P1 has zero remterm and non-zero factor 0.500000"},
  };
  for (const Case &c : cases) {
    SectionDeal d(c.level);
    TakingTrap trap(&d.deal, true);
    const std::string text = std::string("COLLATERAL\nFNMA 20240101 1 0\n") + c.line + "\n";
    d.parse(text, c.file_kind);
    if (c.message) {
      EXPECT_TRUE(trap.took(c.message)) << c.line << ": "
                                        << (trap.messages.empty() ? d.msg() : trap.messages[0]);
    } else {
      EXPECT_TRUE(trap.messages.empty()) << c.line << ": " << trap.messages[0];
    }
  }
}

} // namespace
