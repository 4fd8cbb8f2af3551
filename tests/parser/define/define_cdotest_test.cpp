// DEFINE CDOTEST: built-in and deal-defined tests by group, their codes, the test limit, the
// redefinition report, and the loan data the built-in tests register when referenced.
#include "parser/define/define_cdotest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deal/items/cdo_tests.h"
#include "deal/items/item_records.h"
#include "deal/items/loandata_requests.h"
#include "parser/define/define_fixture.h"
#include "support/taking_trap.h"

namespace {

constexpr int32_t kModerate = CMO_ERRCHK_MODERATE;

// The names of the built-in tests have to be entered before a record is read, as definitions are
// matched against them. The flags belong to this fixture and the deal holds only a raw pointer to
// them, so the vector must not be resized after the constructor.
struct CdoDeal : DefineDeal {
  explicit CdoDeal(int32_t level = kModerate) : DefineDeal(level) {
    cm_init_cdotest_names(&deal);
    cdotest_flags.assign(112, 0);
    deal.cdotest_flags = cdotest_flags.data();
  }
  // The pointer is cleared here because the vector is destroyed before the base class, whose
  // cleanup would otherwise see freed memory.
  ~CdoDeal() {
    cm_free_cdotests(&deal);
    deal.cdotest_flags = nullptr;
  }
  std::vector<uint8_t> cdotest_flags;
  const cmo_cdotest *entry(int32_t groupno, int32_t code) {
    return cm_group_cdotestp(&deal, groupno, code, 0, 0);
  }
  // The lookup answers with an index, so 0 is a hit and a negative value means not requested.
  bool requested(const char *name) { return cmo_is_req_loandata(&deal, name, nullptr) >= 0; }
};

} // namespace

TEST(CdotestDefine, CodesGroupsAndFormulas) {
  CdoDeal d;
  // The trap collects the redefinition message so it can be checked, and the dispatch still ends
  // with 0.
  TakingTrap trap(&d.deal, true);
  ASSERT_EQ(d.dispatch("DEFINE CDOTEST \"MY_TEST\" = 1\n"
                       "DEFINE CDOTEST \"MY_TEST\" GROUP \"G1\" = 2\n"
                       "DEFINE CDOTEST \"AVG_LIFE\" GROUP \"G1\" = 3\n"
                       "DEFINE CDOTEST \"OTHER\" = 4\n"),
            0)
      << d.msg();
  const cmo_cdotest *own0 = d.entry(0, 10);
  ASSERT_NE(own0, nullptr);
  EXPECT_STREQ(own0->cdotest_name, "MY_TEST") << "the first test of the deal's own is code 10";
  EXPECT_EQ(own0->cdotest_type, 10);
  EXPECT_EQ(own0->cdotest_referenced, 1);
  EXPECT_NE(own0->cdotest_expr, nullptr);
  const cmo_cdotest *own1 = d.entry(1, 10);
  ASSERT_NE(own1, nullptr);
  // Compares the pointers, not the text: both groups must share the one stored name.
  EXPECT_EQ(own1->cdotest_name, own0->cdotest_name) << "one name in the deal's list";
  EXPECT_NE(d.entry(1, 3)->cdotest_expr, nullptr) << "a built-in test with a formula";
  // A built-in test carries its name from the table's creation, so its definition counts as a
  // redefinition.
  ASSERT_EQ(trap.messages.size(), 1u);
  EXPECT_NE(trap.messages[0].find("CDOTEST \"AVG_LIFE\" for group 1 already defined"),
            std::string::npos)
      << trap.messages[0];
  EXPECT_EQ(d.entry(0, 11)->cdotest_type, 11) << "the next new name";
  // Ten built-in tests, codes 0 to 9, plus MY_TEST and OTHER make 12. AVG_LIFE adds none, as it is
  // built in, and MY_TEST counts once for its two groups.
  EXPECT_EQ(d.deal.items.records.n_cdotest_names, 12);
  EXPECT_EQ(d.deal.items.records.cdotests_on, 1);
  EXPECT_EQ(d.cdotest_flags[10], 1);
}

TEST(CdotestDefine, TheHundredthOwnTestIsTheLast) {
  CdoDeal d;
  std::string records;
  // T0 gets code 10, so T99 gets 109, the last below the limit of 110. T100 would need 110 and is
  // refused.
  for (int i = 0; i < 100; ++i) records += "DEFINE CDOTEST \"T" + std::to_string(i) + "\" = 1\n";
  ASSERT_EQ(d.dispatch(records), 0) << d.msg();
  EXPECT_EQ(d.entry(0, 109)->cdotest_type, 109);
  EXPECT_NE(d.dispatch("DEFINE CDOTEST \"T100\" = 1\n"), 0);
  EXPECT_NE(d.msg().find("too many CDOTEST defined, CDOTEST_MAX_N_TYPES (110) exceeded."),
            std::string::npos)
      << d.msg();
}

TEST(CdotestDefine, RedefinitionKeepsTheNewFormula) {
  CdoDeal d;
  TakingTrap trap(&d.deal, true);
  // The same name in the same group is reported once, but the record is still accepted and the
  // entry has a formula afterwards.
  ASSERT_EQ(d.dispatch("DEFINE CDOTEST \"MY_TEST\" GROUP \"G1\" = 1\n"
                       "DEFINE CDOTEST \"MY_TEST\" GROUP \"G1\" = 2\n"),
            0)
      << d.msg();
  ASSERT_EQ(trap.messages.size(), 1u);
  EXPECT_NE(trap.messages[0].find("CDOTEST \"MY_TEST\" for group 1 already defined"),
            std::string::npos)
      << trap.messages[0];
  const cmo_cdotest *e = d.entry(1, 10);
  ASSERT_NE(e->cdotest_expr, nullptr);
  EXPECT_EQ(e->cdotest_referenced, 1);
}

// The loan data a referenced built-in test reads (the table of the test codes).
TEST(CdotestDefine, BuiltInTestsRegisterTheirLoanData) {
  struct Case {
    int32_t code;
    std::vector<const char *> data;
    std::vector<const char *> absent;
  };
  // The absent lists matter as much as the others: a test must not request data it doesn't read.
  // Code 3 shows this best, with nothing expected and three names ruled out.
  const Case cases[] = {
      {0, {"INDUSTRY_MOODY", "ISSUER_CODE", "COUNTRY", "TIER2FLAG", "ASSET_TYPE"}, {"PRIORITY"}},
      {1, {"DEFAULT_FLAG", "ADJ_RATING_MOODY"}, {"COUNTRY"}},
      {2, {"DEFAULT_FLAG", "PRIORITY"}, {}},
      {3, {}, {"DEFAULT_FLAG", "PRIORITY", "COUNTRY"}},
      {5, {"ADJ_RATING_MOODY"}, {"DEFAULT_FLAG"}},
      {6, {"PRIORITY"}, {"DEFAULT_FLAG"}},
      {8, {"DEFAULT_FLAG", "RATING_FITCH"}, {}},
      {9, {"RATING_FITCH"}, {"DEFAULT_FLAG"}},
  };
  for (const Case &k : cases) {
    CdoDeal d;
    // References the test directly, without a DEFINE, so the requests can come only from the
    // built-in table.
    ASSERT_EQ(d.land([&] { cm_set_cdotest_ref(&d.deal, 0, k.code); }), 0) << d.msg();
    for (const char *name : k.data) EXPECT_TRUE(d.requested(name)) << k.code << " " << name;
    for (const char *name : k.absent) EXPECT_FALSE(d.requested(name)) << k.code << " " << name;
  }
  // MD_DIVERSITY_NP takes MD_DIVERSITY along when the caller asked for it.
  for (const uint8_t flag : {uint8_t{0}, uint8_t{2}}) {
    CdoDeal d;
    // Must be set before the reference, which reads it. With 2, referencing code 4 also marks code
    // 0 as referenced; with 0 it doesn't. TIER2FLAG is requested either way.
    d.cdotest_flags[0] = flag;
    ASSERT_EQ(d.land([&] { cm_set_cdotest_ref(&d.deal, 0, 4); }), 0) << d.msg();
    EXPECT_EQ(d.entry(0, 0)->cdotest_referenced, flag == 2 ? 1 : 0);
    EXPECT_TRUE(d.requested("TIER2FLAG"));
  }
}

// A test defined for one group and named for another is fatal.
TEST(CdotestDefine, ReferenceOfAnUndefinedTest) {
  CdoDeal d;
  ASSERT_EQ(d.dispatch("DEFINE CDOTEST \"MY_TEST\" GROUP \"G1\" = 1\n"), 0) << d.msg();
  // The name has code 10 in the whole deal, but its formula exists for group 1 only, so the
  // reference from group 0 fails.
  EXPECT_NE(d.land([&] { cm_set_cdotest_ref(&d.deal, 0, 10); }), 0);
  EXPECT_NE(d.msg().find("CDOTEST \"MY_TEST\" for group 0 not defined yet."), std::string::npos)
      << d.msg();
}
