// The loan-feature keywords through the pool keyword dispatcher: a line of basic fields with
// PREFUND, ARREARAGE, DEFERINT and FORBEARANCE_AMOUNT into one pool record, and mutated lines.
#include "parser/collateral/loan_field_keywords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "parser/collateral/pool_keywords.h"
#include "parser/features/forbearance.h"
#include "parser/features/loan_feature_fixture.h"
#include "parser/features/prefunding.h"
#include "support/random_pick.h"

namespace {

// A private deal issued 20240115 that models losses; the record is the keyword text of one line
// of loan "P1" whose terms are unset as the line parser leaves them.
struct KeywordLine : LoanLine {
  int32_t prefund_kind = 2;

  explicit KeywordLine(const char *text, int32_t level = 0,
                       uint8_t file_kind = CMO_PARSE_DEAL_FILE)
      : LoanLine(text, level, file_kind) {
    deal.deal_category = 1; // PRIVATE
    deal.losses_flag = 1;
    deal.coll.forb_default_treatment = 2;
    std::snprintf(pip->pi_pnum, sizeof pip->pi_pnum, "P1");
  }

  int run() {
    return land([&] {
      cm_pars_pool_keywords(&deal, &pip, 0, 1, nullptr, 'M', nullptr, nullptr, nullptr,
                            &prefund_kind, CMO_PK_MODE_PLAIN);
    });
  }
};

// Every field worked out by hand. PREFUND 3 comes before the date-form maturity, which the
// prefund offset then shortens: 20540101 is 360 months from the issue, less 3.
TEST(LoanFieldKeywords, OneLineIntoThePoolRecord) {
  KeywordLine l("ID ABCDEF CUSIP 31371KAB7 \"Main Street Plaza\" AGENCY FNMA WAC 6.5 FACTOR 0.5 "
                "ORIGBAL 1000000 SERVFEE 0.25 PREFUND 3 REMTERM 20540101 ORIGTERM 360 "
                "ARREARAGE (CURBAL 1200 CURPMT 80 ORIG_PI 75 REMTERM 12) "
                "DEFERINT (CURAMT 50 COMPOUND TRUE SACTERM 24 REPAY INSTALLMENT "
                "NEXT_REPAY_DATE 36) FORBEARANCE_AMOUNT 300 AS_LOSS 200 AS_NONPBAL "
                "ADDL_FORBEARANCE_METHOD AS_NONPBAL");
  ASSERT_EQ(l.run(), 0) << l.msg();
  const pool &p = *l.pip;
  EXPECT_STREQ(p.pi_pnum, "ABCDEF");
  EXPECT_EQ(p.pi_pnum[7], '@');
  EXPECT_STREQ(p.pi_pnum + 8, "31371KAB7");
  ASSERT_NE(p.pi_loanattrp, nullptr);
  EXPECT_STREQ(p.pi_loanattrp->la_comm_name, "Main Street Plaza");
  EXPECT_EQ(p.pi_agency, 1);
  EXPECT_DOUBLE_EQ(p.pi_wac, 6.5);
  EXPECT_DOUBLE_EQ(p.pi_factor, 0.5);
  EXPECT_DOUBLE_EQ(p.pi_origbal, 1000000.0);
  EXPECT_DOUBLE_EQ(p.pi_servfee, 0.25);
  EXPECT_EQ(p.pi_gtpm_kind, CMO_LOAN_KIND_PREFUND);
  EXPECT_EQ(p.pi_prefund_mos, 3);
  EXPECT_EQ(l.prefund_kind, 0);
  EXPECT_EQ(p.pi_remterm, 357);
  EXPECT_EQ(p.pi_origterm, 360);
  EXPECT_EQ(l.deal.coll.maturity_date, 20540101);
  ASSERT_NE(p.pi_cmpiservp, nullptr);
  const cmpiserv &s = *p.pi_cmpiservp;
  EXPECT_EQ(s.cmpiserv_prefund_nmos, 3);
  EXPECT_EQ(s.serv_maturity_date, 20540101);
  EXPECT_TRUE(s.cmpiserv_flags & CMO_SERV_MATURITY_DATE);
  ASSERT_NE(s.cmpiserv_arrearagep, nullptr);
  EXPECT_DOUBLE_EQ(s.cmpiserv_arrearagep->arr_curbal, 1200.0);
  EXPECT_DOUBLE_EQ(s.cmpiserv_arrearagep->arr_curpmt, 80.0);
  EXPECT_DOUBLE_EQ(s.cmpiserv_arrearagep->arr_orig_pi, 75.0);
  EXPECT_EQ(s.cmpiserv_arrearagep->arr_remterm, 12);
  EXPECT_EQ(l.deal.coll.has_arrearage, 1);
  ASSERT_NE(s.cmpiserv_deferintp, nullptr);
  EXPECT_DOUBLE_EQ(s.cmpiserv_deferintp->di_curamt, 50.0);
  EXPECT_EQ(s.cmpiserv_deferintp->di_compound, 1);
  EXPECT_EQ(s.cmpiserv_deferintp->di_sacterm, 24);
  EXPECT_EQ(s.cmpiserv_deferintp->di_repay, 2);
  EXPECT_EQ(s.cmpiserv_deferintp->di_next_repay, 36);
  EXPECT_DOUBLE_EQ(s.serv_forb_loss, 300.0);
  EXPECT_DOUBLE_EQ(s.serv_forb_nonpbal, 200.0);
  EXPECT_DOUBLE_EQ(s.serv_forb_amount, 500.0);
  EXPECT_EQ(s.serv_forb_treatment, CMO_FORB_AS_NONPBAL);
}

// A cash pool: category CASH, all three terms 1, and a factor of 1 whatever the line says; a
// second loan gives its maturity in months.
TEST(LoanFieldKeywords, CashPoolAndMonths) {
  KeywordLine cash("AGENCY CASH FACTOR 0.3 ORIGBAL 500");
  ASSERT_EQ(cash.run(), 0) << cash.msg();
  EXPECT_EQ(cash.pip->pi_agency, 4);
  EXPECT_EQ(cash.pip->pi_category, 9);
  EXPECT_EQ(cash.pip->pi_origterm, 1);
  EXPECT_EQ(cash.pip->pi_remterm, 1);
  EXPECT_EQ(cash.pip->pi_bv_remterm, 1);
  EXPECT_DOUBLE_EQ(cash.pip->pi_factor, 1.0);
  KeywordLine months("REMTERM 357 ORIGTERM 360");
  ASSERT_EQ(months.run(), 0) << months.msg();
  EXPECT_EQ(months.pip->pi_remterm, 357);
  EXPECT_EQ(months.deal.coll.maturity_date, 0);
  EXPECT_FALSE(months.pip->pi_cmpiservp->cmpiserv_flags & CMO_SERV_MATURITY_DATE);
}

// The basic fields' own checks, reached through their keywords.
TEST(LoanFieldKeywords, BasicFieldMessages) {
  struct Case {
    const char *text;
    int32_t level;
    uint8_t file_kind;
    uint8_t category;
    const char *message;
  };
  const Case cases[] = {
      {"WAC 6.5 WAC 7", CMO_ERRCHK_SERIOUS, CMO_PARSE_DEAL_FILE, 1,
       "COUPON set too late or twice. If referred in the preceding formula, use INIT there"},
      {"ORIGTERM 360 ORIGTERM 180", CMO_ERRCHK_LIGHT, CMO_PARSE_UPDATE_FILE, 1,
       "ORIGTERM set too late or twice. If referred in the preceding formula, use INIT there"},
      {"WAC 100.0001", 0, CMO_PARSE_DEAL_FILE, 1,
       "Pool P1's coupon (100.000100) exceeds tolerance (100.000000).  To override this error "
       "message, set TOLERANCE COLLAT_WAC value"},
      {"ID ABCDEFGH CUSIP 31371KAB7", CMO_ERRCHK_SERIOUS, CMO_PARSE_DEAL_FILE, 1,
       "For deal D pool ABCDEFGH CUSIP allowed only for 6 char pool number "},
      {"ID ABCDEF CUSIP 31371KAB7", CMO_ERRCHK_SERIOUS, CMO_PARSE_DEAL_FILE, 2,
       "For deal D pool ABCDEF CUSIP allowed only for AGENCY_ADMIN or PRIVATE deals "},
      {"FACTOR 0.5 REMTERM 0", CMO_ERRCHK_MODERATE, CMO_PARSE_DEAL_FILE, 1,
       "Loan P1 has zero remterm and non-zero factor 0.500000"},
      {"REMTERM -3", CMO_ERRCHK_SERIOUS, CMO_PARSE_DEAL_FILE, 1,
       "For deal D loan P1 has negative remterm -3"},
      {"WAC COMPONENT 1", 0, CMO_PARSE_DEAL_FILE, 1, "Component loan only works in commercial deals"},
      {"REMTERM 20540101 PREFUND 3", 0, CMO_PARSE_DEAL_FILE, 1,
       "For deal D loan P1 with loan terms in date format PREFUND/XPREFUND set too late. For "
       "proper date conversion PREFUND/XPREFUND should be set before first date format ( or "
       "before REMTERM:WALA field)"},
  };
  for (const Case &c : cases) {
    KeywordLine l(c.text, c.level, c.file_kind);
    l.deal.deal_category = c.category;
    EXPECT_NE(l.run(), 0) << c.text;
    EXPECT_EQ(l.head(), c.message) << c.text;
  }
}

// Below their levels the set-once and CUSIP checks pass: the later value is stored, the CUSIP is
// dropped; a REMTERM of 0 before any factor is not checked.
TEST(LoanFieldKeywords, SkippedChecksStoreTheLaterValue) {
  struct Case {
    const char *text;
    uint8_t file_kind;
    int32_t level;
    double wac;
    int32_t remterm;
    const char *pnum;
  };
  const Case cases[] = {
      {"WAC 6.5 WAC 7", CMO_PARSE_UPDATE_FILE, CMO_ERRCHK_MODERATE, 7.0, CMO_PI_UNSET_INT, "P1"},
      {"WAC 6.5 WAC 6.5", CMO_PARSE_DEAL_FILE, CMO_ERRCHK_SERIOUS, 6.5, CMO_PI_UNSET_INT, "P1"},
      {"ID ABCDEFGH CUSIP 31371KAB7", CMO_PARSE_DEAL_FILE, 0, CMO_PI_UNSET_DBL, CMO_PI_UNSET_INT,
       "ABCDEFGH"},
      {"REMTERM 0 FACTOR 0.5", CMO_PARSE_DEAL_FILE, CMO_ERRCHK_MODERATE, CMO_PI_UNSET_DBL, 0, "P1"},
  };
  for (const Case &c : cases) {
    KeywordLine l(c.text, c.level, c.file_kind);
    ASSERT_EQ(l.run(), 0) << c.text << ": " << l.msg();
    EXPECT_EQ(l.pip->pi_wac, c.wac) << c.text;
    EXPECT_EQ(l.pip->pi_remterm, c.remterm) << c.text;
    EXPECT_STREQ(l.pip->pi_pnum, c.pnum) << c.text;
    EXPECT_EQ(l.pip->pi_pnum[std::strlen(c.pnum) + 1], '\0') << c.text << ": no CUSIP packed";
  }
}

// SERVFEE's own conventions: a day count hangs on the servicing record with its code on the pool
// (a later one replaces it; 30360 leaves none), a business day keeps only its code.
TEST(LoanFieldKeywords, ServicingFeeConventions) {
  struct Case {
    const char *text;
    int8_t dc_code;
    int dc_record; // method of the servicing record's fee day count; -1 none
    int8_t bd_code;
    double fee;
  } cases[] = {
      {"SERVFEE 0.25", 0, -1, 0, 0.25},
      {"SERVFEE ACTUAL360 0.25", DC_ACTUAL360, DC_ACTUAL360, 0, 0.25},
      {"SERVFEE 30360 0.25", 0, -1, 0, 0.25},
      {"SERVFEE BOND ACTUAL365 0.5", DC_ACTUAL365, DC_ACTUAL365, 0, 0.5},
      {"SERVFEE ACTUAL365 FOLLOWING 0.3", DC_ACTUAL365, DC_ACTUAL365, BD_FOLLOWING, 0.3},
      {"SERVFEE ACTUAL360 0.25 SERVFEE 30360 0.25", 0, -1, 0, 0.25},
      {"SERVFEE ACTUAL360 0.25 SERVFEE ACTUALACTUAL 0.25", DC_ACTUALACTUAL, DC_ACTUALACTUAL, 0,
       0.25},
  };
  for (const Case &c : cases) {
    KeywordLine l(c.text);
    ASSERT_EQ(l.run(), 0) << c.text << ": " << l.msg();
    EXPECT_EQ(l.pip->pi_serv_daycount, c.dc_code) << c.text;
    EXPECT_EQ(l.pip->pi_serv_businessday, c.bd_code) << c.text;
    EXPECT_DOUBLE_EQ(l.pip->pi_servfee, c.fee) << c.text;
    const cmpiserv *s = l.pip->pi_cmpiservp;
    const daycount *dc = s ? s->cmpiserv_daycount_servfee.get() : nullptr;
    EXPECT_EQ(dc ? dc->method : -1, c.dc_record) << c.text;
    if (dc) {
      EXPECT_TRUE(s->cmpiserv_flags & CMO_SERV_INFO) << c.text;
    }
    EXPECT_EQ(s ? s->cmpiserv_daycount.get() : nullptr, nullptr) << c.text << ": not the loan's";
  }
}

// A commercial whole-loan deal takes COMPONENT loans at coupon 99.
TEST(LoanFieldKeywords, ComponentLoan) {
  KeywordLine l("WAC COMPONENT");
  l.deal.deal_category = 2;
  l.deal.hdr.asset_types = {9};
  ASSERT_EQ(l.run(), 0) << l.msg();
  EXPECT_DOUBLE_EQ(l.pip->pi_wac, 99.0);
  EXPECT_EQ(l.pip->pi_component, 1);
  EXPECT_EQ(l.deal.coll.has_component_loans, 1);
  EXPECT_EQ(l.deal.coll.collat_timing, 1);
  KeywordLine pv("WAC COMPONENT");
  pv.deal.deal_category = 2;
  pv.deal.hdr.asset_types = {9};
  pv.deal.items.uses_pv_class_generic = 1;
  EXPECT_NE(pv.run(), 0);
  EXPECT_EQ(pv.head(), "Deal with CLASS_FORECAST()/PV_CLASS() can't use COMPONENT loans.");
}

// Cut and changed lines end in a message or in success, never a crash or a leak (ASan).
TEST(LoanFieldKeywords, MutatedLines) {
  const std::vector<std::string> good = {
      "ID ABCDEF CUSIP 31371KAB7 \"Plaza\" AGENCY FNMA WAC 6.5 FACTOR 0.5 ORIGBAL 1000",
      "PREFUND 3 AT NET 5.5 REMTERM 20540101 ORIGTERM 360 SERVFEE (CURMONTH+1) INIT 0.25",
      "ARREARAGE (CURBAL 1200 CURPMT 80 ORIG_PI 75 REMTERM 12) AGENCY CASH FACTOR 0.3",
      "DEFERINT (CURAMT ROLL_FROM_ISSUE COMPOUND AMORTTRUE SACTERM FULL REPAY SCHEDULE "
      "NEXT_REPAY_DATE 20250101)",
      "FORBEARANCE_AMOUNT 300 AS_LOSS 200 AS_NONPBAL ADDL_FORBEARANCE_METHOD AS_LOSS",
      "WAC (5.25) INIT 5.25 REMTERM 1/1/2054 ORIGTERM 20540101 PREFUND STAGE 2",
  };
  const char bytes[] = "()0123456789 .-/\"ASNX";
  Rng rng(20240115);
  for (int round = 0; round < 600; ++round) {
    std::string text = pick_of(rng, good);
    if (chance(rng, 50)) text.resize(pick(rng, text.size() + 1));
    for (int n = static_cast<int>(pick(rng, 4)); n > 0 && !text.empty(); --n)
      text[pick(rng, text.size())] = bytes[pick(rng, sizeof bytes - 1)];
    KeywordLine l(text.c_str(), static_cast<int32_t>(pick(rng, 21)));
    const int got = l.run();
    if (got != 0) {
      EXPECT_FALSE(l.msg().empty()) << text;
    }
  }
}

} // namespace
