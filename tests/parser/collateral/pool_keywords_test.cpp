// The pool keyword dispatcher: its three modes, permitted lists, UNMODIFIED, the XRS_ and FULL_
// prefixes, unknown words, and the once-only rule of the basic pool terms.
#include "parser/collateral/pool_keywords.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/items/pool_record.h"
#include "deal/items/tolerances.h"
#include "deal/items/pool_side_records.h"
#include "parser/collateral/keyword_line_fixture.h"
#include "parser/collateral/pool_keyword_lists.h"
#include "parser/lexer/cursor_fixture.h"
#include "support/taking_trap.h"
#include "parser/collateral/keyword_line_fixture.h"

namespace {

TEST(PoolKeywords, BasicTermsFillTheirFields) {
  KeywordLine l("ID LOAN7 AGENCY FNMA TYPE 00 WAC 6.5 ORIGBAL 1000 FACTOR 0.5 SERVFEE 0.25 "
                "REMTERM 300 AGE 60 ORIGTERM 360 MIN_ORIGTERM 120 CFMAX 0");
  ASSERT_EQ(l.run(CMO_PK_MODE_PLAIN), 0) << l.msg();
  const pool &p = *l.pip;
  EXPECT_STREQ(p.pi_pnum, "LOAN7");
  EXPECT_EQ(p.pi_agency, 1);
  EXPECT_STREQ(p.pi_pooltype, "00");
  EXPECT_EQ(p.pi_coupon_type, 1);
  EXPECT_DOUBLE_EQ(p.pi_wac, 6.5);
  EXPECT_DOUBLE_EQ(p.pi_origbal, 1000.0);
  EXPECT_DOUBLE_EQ(p.pi_factor, 0.5);
  EXPECT_DOUBLE_EQ(p.pi_factor_pars, 0.5);
  EXPECT_DOUBLE_EQ(p.pi_servfee, 0.25);
  EXPECT_EQ(p.pi_remterm, 300);
  EXPECT_EQ(p.pi_origterm, 360);
  EXPECT_EQ(p.pi_pars_wala, 60);
  EXPECT_EQ(p.pi_wala, 60);
  EXPECT_EQ(p.pi_bv_wala, 60);
  ASSERT_NE(p.pi_cmpiservp, nullptr);
  EXPECT_EQ(p.pi_cmpiservp->serv_min_origterm, 120);
  EXPECT_TRUE(p.pi_cmpiservp->cmpiserv_flags & CMO_SERV_MIN_ORIGTERM);
  EXPECT_DOUBLE_EQ(p.pi_cftype32_val, -1e-10);
}

// The once-only rule: in the deal file the check is SERIOUS, in update files LIGHT; an equal value
// passes; a skipped check stores the new value.
TEST(PoolKeywords, OnceOnlyRule) {
  struct Case {
    const char *text;
    uint8_t file_kind;
    int32_t level;
    const char *message; // nullptr: none
    int32_t wala;        // pi_pars_wala afterwards (with the report skipped)
    double wac;
  } cases[] = {
      {"WALA 12 AGE 12 WAC 6 COUPON 6", CMO_PARSE_DEAL_FILE, 20, nullptr, 12, 6.0},
      {"WALA 12 AGE 13", CMO_PARSE_DEAL_FILE, 1,
       "WALA/AGE/ISSUE set too late or twice. If referred in the preceding formula, use INIT there",
       13, CMO_PI_UNSET_DBL},
      {"WALA 12 AGE 13", CMO_PARSE_DEAL_FILE, 0, nullptr, 13, CMO_PI_UNSET_DBL},
      {"WAC 6 COUPON 7", CMO_PARSE_DEAL_FILE, 1,
       "COUPON set too late or twice. If referred in the preceding formula, use INIT there",
       CMO_PI_UNSET_INT, 7.0},
      {"WAC 6 COUPON 7", CMO_PARSE_UPDATE_FILE, 10, nullptr, CMO_PI_UNSET_INT, 7.0},
      {"WAC 6 COUPON 7", CMO_PARSE_UPDATE_FILE, 20, "COUPON set too late or twice",
       CMO_PI_UNSET_INT, 7.0},
      {"REMTERM 300 MATURITY 299", CMO_PARSE_DEAL_FILE, 1, "REMTERM/MATURITY set too late",
       CMO_PI_UNSET_INT, CMO_PI_UNSET_DBL},
      {"ORIGBAL 5 ORIGBAL 6", CMO_PARSE_DEAL_FILE, 1, "ORIGBAL set too late", CMO_PI_UNSET_INT,
       CMO_PI_UNSET_DBL},
      {"FACTOR 1 FACTOR 0.5", CMO_PARSE_DEAL_FILE, 1, "FACTOR set too late", CMO_PI_UNSET_INT,
       CMO_PI_UNSET_DBL},
      {"SERVFEE 0.25 SERVFEE 0.5", CMO_PARSE_DEAL_FILE, 1, "SERVFEE set too late",
       CMO_PI_UNSET_INT, CMO_PI_UNSET_DBL},
      {"ORIGTERM 360 ORIGTERM 180", CMO_PARSE_DEAL_FILE, 1, "ORIGTERM set too late",
       CMO_PI_UNSET_INT, CMO_PI_UNSET_DBL},
  };
  for (const Case &c : cases) {
    KeywordLine l(c.text, c.level, c.file_kind);
    l.skip_non_fatal();
    EXPECT_EQ(l.run(CMO_PK_MODE_PLAIN), 0) << c.text;
    if (c.message)
      EXPECT_NE(l.msg().find(c.message), std::string::npos) << c.text << ": " << l.msg();
    else
      EXPECT_EQ(l.msg(), "") << c.text;
    EXPECT_EQ(l.pip->pi_pars_wala, c.wala) << c.text;
    EXPECT_EQ(l.pip->pi_wac, c.wac) << c.text;
  }
}

// Mode 0 stops silently at the first word that is no keyword; modes 1 and 2 report it. Only mode
// 1 offers the word to the loan-attribute reader first (whose code readers are not built yet).
TEST(PoolKeywords, ModesAndUnknownWords) {
  struct Case {
    const char *text;
    int32_t mode;
    const char *message; // nullptr: none
    const char *rest;    // the cursor afterwards (mode 0)
  } cases[] = {
      {"FACTOR 0.5 357 360", CMO_PK_MODE_UNTIL_WORD, nullptr, "357 360"},
      {"FACTOR 0.5 XRS_PO 0.5", CMO_PK_MODE_UNTIL_WORD, nullptr, "XRS_PO 0.5"},
      {"FACTOR 0.5 FULL_B", CMO_PK_MODE_UNTIL_WORD, nullptr, "FULL_B"},
      {"FACTOR 0.5 BOGUS 1", CMO_PK_MODE_PLAIN, "Not a valid keyword: \"BOGUS\" for loan P1", ""},
      {"XRS_PO 0.5", CMO_PK_MODE_PLAIN, "Not a valid keyword: \"XRS_PO\" for loan P1", ""},
      {"FACTOR 0.5 BOGUS", CMO_PK_MODE_FULL, "Not a valid keyword: \"BOGUS\" for loan P1", ""},
      {"STUDENT_LOAN 5", CMO_PK_MODE_PLAIN, "Expecting: \"(\"", ""},
      {"FACTOR 0.5 LIEN 2", CMO_PK_MODE_UNTIL_WORD, nullptr, "LIEN 2"},
      {"FACTOR 0.5 LIEN 2", CMO_PK_MODE_PLAIN, "Not a valid keyword: \"LIEN\" for loan P1", ""},
      {"FACTOR 0.5 LIEN 2", CMO_PK_MODE_FULL,
       "Loan attribute item of LOAN_ATTR: cm_pars_maybe_loanattrp is not supported yet", ""},
      {"FACTOR 0.5 LIENS 2", CMO_PK_MODE_FULL, "Not a valid keyword: \"LIENS\" for loan P1", ""},
  };
  for (const Case &c : cases) {
    KeywordLine l(c.text);
    const int value = l.run(c.mode);
    if (c.message) {
      EXPECT_NE(value, 0) << c.text;
      EXPECT_NE(l.msg().find(c.message), std::string::npos) << c.text << ": " << l.msg();
    } else {
      EXPECT_EQ(value, 0) << c.text << ": " << l.msg();
      EXPECT_EQ(l.rest(), c.rest) << c.text;
      EXPECT_DOUBLE_EQ(l.pip->pi_factor, 0.5) << c.text;
    }
  }
}

TEST(PoolKeywords, UnknownWordIsQuotedUpTo1900Characters) {
  const std::string word(2000, 'Q');
  KeywordLine l(word.c_str());
  EXPECT_NE(l.run(CMO_PK_MODE_PLAIN), 0);
  const std::string expected = "Not a valid keyword: \"" + std::string(1900, 'Q') + "\" for loan P1";
  EXPECT_NE(l.msg().find(expected), std::string::npos);
}

// A taken report of an unknown word goes on with the next item.
TEST(PoolKeywords, TakenUnknownWordReportGoesOn) {
  KeywordLine l("BOGUS FACTOR 0.5");
  TakingTrap trap(&l.deal);
  EXPECT_EQ(l.run(CMO_PK_MODE_PLAIN), 0);
  EXPECT_TRUE(trap.took("Not a valid keyword: \"BOGUS\""));
  EXPECT_DOUBLE_EQ(l.pip->pi_factor, 0.5);
}

// A keyword outside the caller's list is reported from MODERATE on and parsed all the same when
// the report comes back.
TEST(PoolKeywords, PermittedListIsCheckedFromModerate) {
  struct Case {
    int32_t level;
    bool reported;
  } cases[] = {{1, false}, {10, true}, {20, true}};
  for (const Case &c : cases) {
    KeywordLine l("FACTOR 0.5", c.level);
    l.skip_non_fatal();
    EXPECT_EQ(l.run(CMO_PK_MODE_UNTIL_WORD, allowed_collat_keywords_before_remterm_list), 0);
    EXPECT_EQ(l.msg() == "For deal TESTDEAL loan P1 keyword \"FACTOR\" is not allowed ",
              c.reported)
        << c.level << ": " << l.msg();
    EXPECT_DOUBLE_EQ(l.pip->pi_factor, 0.5) << c.level;
  }
}

// UNMODIFIED takes WAC and ORIGTERM into the pre-modification record only.
TEST(PoolKeywords, UnmodifiedTermsGoToThePreModificationRecord) {
  KeywordLine l("UNMODIFIED WAC 7.5 UNMODIFIED ORIGTERM 240 WAC 6");
  ASSERT_EQ(l.run(CMO_PK_MODE_PLAIN), 0) << l.msg();
  EXPECT_DOUBLE_EQ(l.pip->pi_wac, 6.0);
  EXPECT_EQ(l.pip->pi_origterm, CMO_PI_UNSET_INT);
  pool *u = cm_get_unmodified_pip(&l.deal, l.pip, 0);
  ASSERT_NE(u, nullptr);
  EXPECT_DOUBLE_EQ(u->pi_wac, 7.5);
  EXPECT_DOUBLE_EQ(u->pi_servfee, 0.0);
  EXPECT_EQ(u->pi_origterm, 240);
  EXPECT_EQ(l.deal.coll.unmodified_coupon, 1);

  KeywordLine refused("UNMODIFIED SERVFEE 0.25");
  EXPECT_NE(refused.run(CMO_PK_MODE_PLAIN), 0);
  EXPECT_NE(refused.msg().find("For deal TESTDEAL loan P1 keyword \"SERVFEE\" is not allowed "),
            std::string::npos)
      << refused.msg();
  EXPECT_EQ(cm_get_unmodified_pip(&refused.deal, refused.pip, 0), nullptr);
}

// FULL_ with one capital letter marks the line a mega pool with that prefix letter (the guide's
// example).
TEST(PoolKeywords, FullPrefixMarksAMegaPool) {
  KeywordLine l("FACTOR 0.5 FULL_Q");
  l.complete_terms();
  ASSERT_EQ(l.run(CMO_PK_MODE_FULL), 0) << l.msg();
  EXPECT_EQ(l.pip->pi_mega, 1);
  EXPECT_EQ(l.pip->pi_mega_prefix, 'Q');
  EXPECT_EQ(l.deal.coll.has_mega_pools, 1);
}

// XRS_ items and FULL_ prefixes (full mode only).
TEST(PoolKeywords, XrsAndFullPrefixes) {
  struct Case {
    const char *text;
    const char *message; // nullptr: none
    int slot;            // 1 to 10, the fraction's slot; 0: none
    double fraction;
  } cases[] = {
      {"XRS_PO 0.5", nullptr, 1, 0.5},
      {"XRS_IO 0.25", nullptr, 3, 0.25},
      {"XRS_2 0.3", nullptr, 2, 0.3},
      {"XRS_10 0.7", nullptr, 10, 0.7},
      {"XRS_PO 0.5 XRS_2 0.3", "old and new syntax of XRS_xx can't be mixed", 0, 0},
      {"XRS_2 0.3 XRS_PO 0.1", "Expecting an integer", 0, 0},
      {"XRS_11 0.1", "invalid XRS no", 0, 0},
      {"XRS_0 0.1", "invalid XRS no", 0, 0},
      {"FULL_q", "FULL_ expects a prefix letter between A to Z", 0, 0},
      {"FULL_QX", "FULL_ expects single char prefix letter between A to Z", 0, 0},
      {"FULL_1", "FULL_ expects a prefix letter between A to Z", 0, 0},
  };
  for (const Case &c : cases) {
    KeywordLine l(c.text);
    l.complete_terms();
    TakingTrap trap(&l.deal);
    l.run(CMO_PK_MODE_FULL);
    if (c.message) {
      EXPECT_TRUE(trap.took(c.message)) << c.text << ": " << l.msg();
      continue;
    }
    EXPECT_FALSE(trap.took("XRS")) << c.text;
    ASSERT_NE(l.pip->pi_xrs_frac, nullptr) << c.text;
    // In the old syntax (PO slot 1, IO slot 3) the completion gives the middle strip the rest.
    const bool old_syntax = c.slot == 1 || c.slot == 3;
    for (int s = 1; s <= 10; ++s) {
      const double middle = old_syntax && s == 2 ? 1.0 - c.fraction : 0.0;
      EXPECT_DOUBLE_EQ(l.pip->pi_xrs_frac[s - 1], s == c.slot ? c.fraction : middle) << c.text;
    }
  }
}

} // namespace
