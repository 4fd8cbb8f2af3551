// Identity and sharing keywords of pool lines: mega pools and their prefix letters, interest and
// principal shares, groups (also after parsing), NO_CHECK, asset categories, descriptive items,
// LTVs, prepayment histories, book-value amounts and the actual factor.
#include "parser/collateral/identity_keywords.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/items/pool_side_records.h"
#include "parser/collateral/collat_fixture.h"
#include "parser/collateral/keyword_line_fixture.h"
#include "parser/collateral/keyword_mutations.h"
#include "parser/collateral/pool_keyword_lists.h"
#include "parser/records/prepayment_history.h"

namespace {

using Check = std::function<void(const KeywordLine &)>;

// One keyword run in plain mode; graded reports are skipped so the values after them show.
struct Case {
  const char *text;
  // Severity level of the run; checks graded above it are not made, so the same text can be silent
  // at 0 and reported at 1.
  int32_t level;
  const char *message; // nullptr: none
  // Called after the message check on the line as the run left it; nullptr when the message is all
  // that matters.
  Check check;
  const char *why;
};

// Runs each case on a fresh line, so no value carries over from one case to the next. An expected
// message only has to occur somewhere in the text, but a case without one demands an empty text,
// so an unexpected report fails it too.
void run_cases(const Case *begin, const Case *end,
               const std::function<void(KeywordLine &)> &prep = {}) {
  for (const Case *c = begin; c != end; ++c) {
    KeywordLine l(c->text, c->level);
    l.skip_non_fatal();
    cm_setup_group(&l.deal, 0);
    // An empty std::function tests false, so tables that need no starting values leave the
    // argument out. The preparation has to come before the run to be visible to the keywords.
    if (prep) prep(l);
    l.run(CMO_PK_MODE_PLAIN);
    if (c->message)
      EXPECT_NE(l.msg().find(c->message), std::string::npos) << c->why << ": " << l.msg();
    else
      EXPECT_EQ(l.msg(), "") << c->why;
    if (c->check) c->check(l);
  }
}

// The keywords that set a pool's interest and principal shares, and the mega pool forms with their
// optional list of fee, remaining term and age in parentheses.
TEST(IdentityKeywords, SharesAndMegaPools) {
  const Case cases[] = {
      {"MEGA", 0, nullptr,
       [](const KeywordLine &l) {
         EXPECT_EQ(l.pip->pi_mega, 1);
         EXPECT_EQ(l.deal.coll.has_mega_pools, 1);
         EXPECT_EQ(l.pip->pi_mega_prefix, 0);
       },
       "a mega pool marks the deal"},
      {"GIANT (0.25 300 :24)", 0, nullptr,
       [](const KeywordLine &l) {
         // The unset markers, not 0.25, 300 and 24, prove that the list was read past without
         // being stored; the exploded case further down is the counterpart.
         EXPECT_EQ(l.pip->pi_servfee, CMO_PI_UNSET_DBL);
         EXPECT_EQ(l.pip->pi_remterm, CMO_PI_UNSET_INT);
         EXPECT_EQ(l.pip->pi_wala, CMO_PI_UNSET_INT);
       },
       "the three items are dropped unless pools are exploded"},
      {"FULL (0.25 300 :SEASONED)", 0, nullptr,
       [](const KeywordLine &l) {
         // A failed ASSERT returns from this lambda only: the flag is not read through a null
         // record, and the remaining cases still run.
         ASSERT_NE(l.pip->pi_cmpiservp, nullptr);
         EXPECT_TRUE(l.pip->pi_cmpiservp->cmpiserv_flags & CMO_SERV_SEASONED);
       },
       "SEASONED marks the servicing record even when the items are dropped"},
      {"MEGA (0.25 300 :24", 0, "Expecting: \")\"", nullptr, "the closing parenthesis"},
      {"IO", 0, nullptr,
       [](const KeywordLine &l) {
         // Only the principal share moves, from the prepared 100 to 0; the interest share is the
         // 100 it started with.
         EXPECT_EQ(l.pip->pi_pct, 0.0);
         EXPECT_EQ(l.pip->pi_int_pct, 100.0);
       },
       "interest only"},
      {"PO", 0, nullptr,
       [](const KeywordLine &l) {
         EXPECT_EQ(l.pip->pi_pct, 100.0);
         EXPECT_EQ(l.pip->pi_int_pct, 0.0);
       },
       "principal only"},
      {"PCT 40 60 TRUE FALSE XEND", 0, nullptr,
       [](const KeywordLine &l) {
         EXPECT_EQ(l.pip->pi_pct, 40.0);
         EXPECT_EQ(l.pip->pi_int_pct, 60.0);
       },
       "both shares; the ignored words change nothing"},
      {"NO_CHECK", 0, nullptr, [](const KeywordLine &l) { EXPECT_EQ(l.pip->pi_gtpm_val2, 0.0); },
       "an M line that is no mega pool keeps its third GPM number"},
      {"MEGA NO_CHECK", 0, nullptr,
       [](const KeywordLine &l) { EXPECT_EQ(l.pip->pi_gtpm_val2, CMO_PI_NO_CHECK_MARK); },
       "a mega pool takes the NO_CHECK marker"},
  };
  // Both shares start at 100 so that IO and PO each show a change: whichever share the keyword
  // must zero would otherwise not be distinguishable from one that was 0 all along.
  run_cases(std::begin(cases), std::end(cases),
            [](KeywordLine &l) { l.pip->pi_pct = l.pip->pi_int_pct = 100.0; });
}

// FULL_ (full mode only) gives its prefix letter; a later mega keyword clears it.
TEST(IdentityKeywords, PrefixLetters) {
  struct PrefixCase {
    const char *text;
    char prefix;
  } cases[] = {{"FULL_B", 'B'}, {"FULL_B MEGA", 0}, {"MEGA FULL_Z", 'Z'}};
  for (const PrefixCase &c : cases) {
    KeywordLine l(c.text);
    l.complete_terms();
    NotSupportedTrap trap(&l.deal);
    ASSERT_EQ(l.run(CMO_PK_MODE_FULL), 0) << c.text << ": " << l.msg();
    // The order of the keywords decides: FULL_B followed by MEGA ends at 0, while MEGA followed by
    // FULL_Z ends at Z.
    EXPECT_EQ(l.pip->pi_mega_prefix, c.prefix) << c.text;
    // Clearing the letter does not undo the mega mark, so this holds for each order.
    EXPECT_EQ(l.pip->pi_mega, 1) << c.text;
  }
}

TEST(IdentityKeywords, ExplodedMegaPoolKeepsItsItems) {
  KeywordLine l("MEGA (0.25 300 :24)");
  // Must be set before the run, because the list's items are kept or dropped while the keyword is
  // being read.
  l.deal.explode_pools = 2;
  ASSERT_EQ(l.run(CMO_PK_MODE_PLAIN), 0) << l.msg();
  EXPECT_EQ(l.pip->pi_servfee, 0.25);
  EXPECT_EQ(l.pip->pi_remterm, 300);
  EXPECT_EQ(l.pip->pi_wala, 24);
  // The one age in the list, 24, lands in two fields, the current age and the age at parse; a
  // change to how the list is stored has to keep both in step.
  EXPECT_EQ(l.pip->pi_pars_wala, 24);
}

TEST(IdentityKeywords, NoCheckOnReremicLine) {
  KeywordLine l("NO_CHECK");
  // The final 'C' makes this a re-securitisation line. There NO_CHECK sets the marker without a
  // MEGA before it, whereas the M line in the table above keeps 0.0.
  ASSERT_EQ(l.run(CMO_PK_MODE_PLAIN, nullptr, 1, nullptr, 'C'), 0) << l.msg();
  EXPECT_EQ(l.pip->pi_gtpm_val2, CMO_PI_NO_CHECK_MARK);
}

// A group takes the pool and becomes ground; once the group tree is final only a group that is
// ground already may take one.
TEST(IdentityKeywords, Groups) {
  struct GroupCase {
    const char *text;
    bool final_tree;
    // Matters once the tree is final: with true the pool is accepted, with false it is refused.
    // Before that, a group that is not ground becomes so by taking the pool.
    bool ground_before;
    const char *message;
    int32_t groupno;
  } cases[] = {
      {"GROUP 2", false, false, nullptr, 2},
      {"CLASS 2", false, false, nullptr, 2},
      {"GROUP 2", true, true, nullptr, 2},
      {"GROUP 2", true, false,
       "Loan P1 with non-GROUND group (GROUP 2) could not be added to the collateral after parsing",
       2},
  };
  for (const GroupCase &c : cases) {
    KeywordLine l(c.text);
    cm_setup_group(&l.deal, 0);
    // The group is made before the keyword runs and its pointer kept, so its ground state can be
    // read afterwards whether or not the pool was accepted.
    group *g = cm_setup_group(&l.deal, 2);
    ASSERT_NE(g, nullptr);
    // Bit 1 of gp_skip is the ground mark, set by hand here as if the group had already taken a
    // pool.
    if (c.ground_before) g->gp_skip |= 1;
    l.deal.groups_final = c.final_tree ? 1 : 0;
    const int value = l.run(CMO_PK_MODE_PLAIN);
    // Checked ahead of the branch because it holds for a refusal as well: the pool already carries
    // group 2 when the error is raised, so its group number alone does not prove that it joined.
    EXPECT_EQ(l.pip->pi_groupno, c.groupno) << c.text;
    if (c.message) {
      EXPECT_NE(value, 0);
      EXPECT_NE(l.msg().find(c.message), std::string::npos) << l.msg();
      // A refusal must leave the group as it was, without the ground mark that a successful GROUP
      // would set.
      EXPECT_FALSE(cm_group_is_ground(g));
      continue;
    }
    EXPECT_EQ(value, 0) << l.msg();
    EXPECT_TRUE(cm_group_is_ground(g)) << c.text;
  }
}

// The second CATEGORY on a line wins, and the conflict check only decides whether a report comes
// first. The stored numbers seen here are 0 for POOL, 1 for LOAN, 2 for REMIC and 14 for REVENUE.
TEST(IdentityKeywords, Categories) {
  const Case cases[] = {
      {"CATEGORY LOAN CATEGORY POOL", 1, "conflicting Asset Category",
       [](const KeywordLine &l) { EXPECT_EQ(l.pip->pi_category, 0); },
       "a LOAN replaced by POOL is reported, then replaced"},
      {"CATEGORY POOL CATEGORY LOAN", 1, nullptr,
       [](const KeywordLine &l) { EXPECT_EQ(l.pip->pi_category, 1); }, "POOL is replaced silently"},
      {"CATEGORY LOAN CATEGORY LOAN", 1, nullptr,
       [](const KeywordLine &l) { EXPECT_EQ(l.pip->pi_category, 1); }, "the same again"},
      {"CATEGORY LOAN CATEGORY REMIC", 0, nullptr,
       [](const KeywordLine &l) { EXPECT_EQ(l.pip->pi_category, 2); },
       "below SERIOUS the check is not made"},
      {"CATEGORY REVENUE", 0, nullptr,
       [](const KeywordLine &l) { EXPECT_EQ(l.pip->pi_category, 14); }, "the last name"},
      {"CATEGORY LOANS", 0, "Not a valid keyword", nullptr, "whole words only"},
  };
  run_cases(std::begin(cases), std::end(cases));
}

// TERMLOAN after a remaining term given as a date: the date's day must be the pay day.
TEST(IdentityKeywords, TermloanAfterRemtermDate) {
  struct TermCase {
    // With 0 the loan attributes are not created at all, which exercises the default: day 1
    // matches 20300101 but not 20300115.
    int32_t pay_day;  // 0: no loan attributes
    int32_t maturity; // the remaining term's date
    int32_t level;
    bool reported;
  } cases[] = {
      {0, 20300101, 10, false}, // no attributes: pay day 1
      {0, 20300115, 10, true},  {15, 20300115, 10, false},
      {15, 20300101, 10, true}, {15, 20300101, 1, false}, // below MODERATE
  };
  for (const TermCase &c : cases) {
    KeywordLine l("CATEGORY TERMLOAN ACCRUE_ON_NONPAY_BALRED", c.level);
    // The report is graded, so skipping it lets the run reach ACCRUE_ON_NONPAY_BALRED and the
    // values checked at the end.
    l.skip_non_fatal();
    cm_malloc_piservp(&l.deal, l.pip);
    // The flag says that the remaining term came as a date. It is set directly, with the date
    // beside it, in place of a REMTERM keyword earlier on the line.
    l.pip->pi_cmpiservp->cmpiserv_flags |= CMO_SERV_MATURITY_DATE;
    l.pip->pi_cmpiservp->serv_maturity_date = c.maturity;
    if (c.pay_day) cm_pars_make_loanattrp(&l.deal, l.pip)->la_payday = c.pay_day;
    l.run(CMO_PK_MODE_PLAIN);
    // Compared with the flag in both directions, so an unwanted report fails as well as a missing
    // one. With pay day 15 and maturity 20300101, day 1 differs from 15: reported at level 10,
    // silent at level 1.
    EXPECT_EQ(l.msg().find("For deal") != std::string::npos &&
                  l.msg().find("loan P1 CATEGORY TERMLOAN must be placed before REMTERM date") !=
                      std::string::npos,
              c.reported)
        << c.maturity << ": " << l.msg();
    // The category and the accrual fields are expected for reported cases too: the report does not
    // stop the keywords from taking effect.
    EXPECT_EQ(l.pip->pi_category, CMO_POOL_CAT_TERMLOAN);
    EXPECT_EQ(l.pip->pi_cmpiservp->serv_accrue_nonpay_balred, 1);
    EXPECT_EQ(l.pip->pi_cmpiservp->serv_accrual_conv, 1);
  }
}

TEST(IdentityKeywords, DescriptiveItemsAndAmounts) {
  const Case cases[] = {
      {"USERSTR \"first lien\"", 0, nullptr,
       [](const KeywordLine &l) {
         // The attribute record does not have to exist beforehand; the keyword creates it, and the
         // ASSERT guards the read that follows.
         ASSERT_NE(l.pip->pi_loanattrp, nullptr);
         EXPECT_STREQ(l.pip->pi_loanattrp->la_userstr, "first lien");
       },
       "the user string goes to the loan attributes"},
      {"USERSTR \"one\" USERSTR \"two\"", 0, nullptr,
       [](const KeywordLine &l) { EXPECT_STREQ(l.pip->pi_loanattrp->la_userstr, "two"); },
       "a second string replaces the first"},
      {"USERSTR \"open", 0, "has no closing", nullptr, "an unclosed string"},
      {"MSA 1234 PCT 1 2", 0, nullptr, [](const KeywordLine &l) { EXPECT_EQ(l.pip->pi_pct, 1.0); },
       "four characters pass"},
      {"MSA 12345", 0, "identifier is too long (max length=4)", nullptr, "five do not"},
      {"LTV 80 90", 0, nullptr,
       [](const KeywordLine &l) {
         EXPECT_FLOAT_EQ(l.pip->pi_ltv, 80.0f);
         EXPECT_FLOAT_EQ(l.pip->pi_ltv2, 90.0f);
       },
       "both LTVs"},
      {"LTV 75.5 PCT 1 2", 0, nullptr,
       [](const KeywordLine &l) {
         // PCT after a single LTV shows that the search for an optional second number stops at a
         // word and leaves it for the next keyword; the second LTV stays 0.
         EXPECT_FLOAT_EQ(l.pip->pi_ltv, 75.5f);
         EXPECT_FLOAT_EQ(l.pip->pi_ltv2, 0.0f);
       },
       "one LTV; a keyword follows"},
      {"CPR 1.5 2 NA 4 5 6.25", 0, nullptr,
       [](const KeywordLine &l) {
         // NA fills a position of its own: the third slot gets the marker and 4 stays in the
         // fourth, so later months do not shift forward.
         const float want[] = {1.5f, 2.0f, CMO_PREPHIST_NA, 4.0f, 5.0f, 6.25f};
         for (int i = 0; i < 6; ++i)
           EXPECT_FLOAT_EQ(l.pip->pi_cpr_hist[i], want[i]) << i;
       },
       "CPR history with NA"},
      {"MHP NA 100 150 200 250 300", 0, nullptr,
       [](const KeywordLine &l) {
         const float want[] = {CMO_PREPHIST_NA, 100, 150, 200, 250, 300};
         for (int i = 0; i < 6; ++i)
           EXPECT_FLOAT_EQ(l.pip->pi_psa_hist[i], want[i]) << i;
       },
       "MHP fills the PSA history"},
      {"CPR 1 2 3", 0, "Invalid floating-point number", nullptr, "a short history"},
      {"REINV_DAYS 12 INIT_BV 99.5 BVCAP 101 PREPAY_GROUP 3", 0, nullptr,
       [](const KeywordLine &l) {
         EXPECT_EQ(l.pip->pi_reinv_days, 12);
         EXPECT_EQ(l.pip->pi_init_bv, 99.5);
         EXPECT_EQ(l.pip->pi_bvcap, 101.0);
       },
       "book-value amounts; PREPAY_GROUP is read and dropped"},
      {"REINV_DAYS 127 PCT 1 2", 0, nullptr,
       [](const KeywordLine &l) { EXPECT_EQ(l.pip->pi_reinv_days, 127); }, "the largest byte"},
      {"REINV_DAYS 200", 0, "For deal TESTDEAL loan P1 REINV_DAYS 200 is outside -128 to 127",
       [](const KeywordLine &l) { EXPECT_EQ(l.pip->pi_reinv_days, 0); },
       "a value that would wrap is refused"},
  };
  run_cases(std::begin(cases), std::end(cases));
}

// An update line keeps a known LTV, and in a REAL_COLLAT deal's update file a missing second
// LTV clears the old one.
TEST(IdentityKeywords, LtvOnUpdateLines) {
  struct LtvCase {
    const char *text;
    uint8_t real_collat;
    // Expected values after the run, starting from 70 and 50.
    float ltv, ltv2;
  } cases[] = {
      {"LTV 80", 1, 70.0f, 0.0f},
      {"LTV 80", 0, 70.0f, 50.0f},
      {"LTV 80 60", 1, 70.0f, 60.0f},
  };
  for (const LtvCase &c : cases) {
    KeywordLine l(c.text, 0, CMO_PARSE_UPDATE_FILE);
    l.deal.hdr.real_collat = c.real_collat;
    // The starting values differ from those on the lines, so kept, replaced and cleared can be
    // told apart: 70 stays despite LTV 80, while 50 becomes 60 when given, 0 when missing in a
    // REAL_COLLAT deal, and otherwise stays 50.
    l.pip->pi_ltv = 70.0f;
    l.pip->pi_ltv2 = 50.0f;
    ASSERT_EQ(l.run(CMO_PK_MODE_PLAIN, nullptr, 0), 0) << l.msg();
    EXPECT_FLOAT_EQ(l.pip->pi_ltv, c.ltv) << c.text;
    EXPECT_FLOAT_EQ(l.pip->pi_ltv2, c.ltv2) << c.text;
  }
}

// ACTFACTOR: GNMA pools keep it in the record, others in the loan attributes; the child-deal
// mark and the descriptive-information switch drop it.
TEST(IdentityKeywords, ActualFactor) {
  struct FactorCase {
    int32_t agency;
    // Affects GNMA pools only: the marked FNMA case still stores 0.75 in its attributes.
    uint8_t drop_mark;
    // A bit mask, of which bit 1 drops the factor; bit 2 alone leaves it stored.
    int32_t ignore_bits;
    double record, attribute; // -1: no loan attributes
  } cases[] = {
      {CMO_AGENCY_GNMA, 0, 0, 0.75, -1}, {CMO_AGENCY_GNM2, 0, 0, 0.75, -1},
      {CMO_AGENCY_GNMA, 1, 0, 0.0, -1},  {CMO_AGENCY_FNMA, 1, 0, 0.0, 0.75},
      {CMO_AGENCY_FNMA, 0, 1, 0.0, -1},  {CMO_AGENCY_FNMA, 0, 2, 0.0, 0.75},
  };
  for (const FactorCase &c : cases) {
    KeywordLine l("ACTFACTOR 0.75");
    OCMOMISC_ALTEROPT opt{};
    opt.alto_ignore_descriptive_info = c.ignore_bits;
    l.deal.alteropt = &opt;
    l.pip->pi_agency = c.agency;
    l.deal.coll.drop_agency_actfactor = c.drop_mark;
    EXPECT_EQ(l.run(CMO_PK_MODE_PLAIN), 0) << l.msg();
    // The options record is declared after the line and so is destroyed first; detaching it here
    // keeps the deal from holding a dangling pointer while the line is torn down.
    l.deal.alteropt = nullptr;
    // A 0.0 in the record means either that the factor was dropped or that it went to the
    // attributes; the next check tells which.
    EXPECT_DOUBLE_EQ(l.pip->pi_actfactor, c.record) << c.agency;
    // The -1 marker asks for more than a zero factor: the attribute record must not have been
    // created at all.
    if (c.attribute < 0)
      EXPECT_EQ(l.pip->pi_loanattrp, nullptr) << c.agency;
    else
      EXPECT_DOUBLE_EQ(l.pip->pi_loanattrp->la_actfactor, c.attribute) << c.agency;
  }
}

} // namespace

namespace {

// Starts from well-formed lines that combine many of the keywords tested singly above, and adds
// STATE and PSA, which have no case of their own here. A new identity keyword has to be added to
// one of these lines to be included.
TEST(IdentityKeywords, MutatedLines) {
  run_mutated_lines({"MEGA (0.25 300 :24) IO PCT 40 60", "FULL_B GIANT NO_CHECK TRUE FALSE XEND",
                     "GROUP 2 CLASS 3 CATEGORY TERMLOAN ACCRUE_ON_NONPAY_BALRED",
                     "USERSTR \"first lien\" STATE CA 94105 MSA 1234 LTV 80 90",
                     "CPR 1.5 2 NA 4 5 6 PSA 100 NA 150 200 250 300 MHP 1 2 3 4 5 6",
                     "REINV_DAYS 12 INIT_BV 99.5 BVCAP 101 PREPAY_GROUP 3 ACTFACTOR 0.5"},
                    20261227, 2000);
}

} // namespace
