// Deal amount and REAL_COLLAT, the two switches, the servicer-advance and delinquency codes and
// the original balances of the groups, and the crossover formula with its refusal of a second
// one.
#include "parser/records/deal_facts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parser/records/records_fixture.h"

namespace {

struct FactsDeal : RecordDeal {
  OCMOMISC_ALTERCOLLAT alter{};
  FactsDeal() {
    add_group(0);
    add_group(1);
    add_group(2);
  }
};

} // namespace

TEST(DealFacts, DealAmountByFile) {
  struct Case {
    const char *deal_file;   // the deal file's records
    const char *update_file; // then the update file's, or NULL
    int ignore_real_collat;  // the caller's altc_ignore_real_collat
    double amount;
    int real_collat;
    const char *reason;
  };
  const Case cases[] = {
      {"DEAL 1000000 REAL_COLLAT\n", nullptr, 0, 1000000.0, 1, "the deal file's amount and flag"},
      {"DEAL 1000000 REAL_COLLAT\n", nullptr, 1, 1000000.0, 0, "the caller ignores REAL_COLLAT"},
      {"DEAL 1000000\n", "DEAL 950000.5\n", 0, 950000.5, 0, "a positive update amount replaces"},
      {"DEAL 1000000\n", "DEAL 0\n", 0, 1000000.0, 0, "an update amount of 0 does not"},
      {"DEAL 1000000\n", "DEAL 5 REAL_COLLAT\n", 0, 5.0, 0, "REAL_COLLAT of the deal file only"},
  };
  for (const Case &c : cases) {
    FactsDeal d;
    d.alter.altc_ignore_real_collat = c.ignore_real_collat;
    d.deal.cmo_altercollatp = &d.alter;
    ASSERT_EQ(d.dispatch(c.deal_file), 0) << c.reason << d.msg();
    if (c.update_file) {
      ASSERT_EQ(d.dispatch(c.update_file, CMO_PARSE_UPDATE_FILE), 0) << c.reason;
    }
    EXPECT_EQ(d.deal.hdr.deal_amount, c.amount) << c.reason;
    EXPECT_EQ(d.deal.hdr.real_collat, c.real_collat) << c.reason;
    d.deal.cmo_altercollatp = nullptr;
  }
}

TEST(DealFacts, SwitchesAndGroupCodes) {
  FactsDeal d;
  ASSERT_EQ(d.dispatch("MEGA_IS_WAVG\n"
                       "CHILD_HAS_INDEPENDENT_GROUP\n"
                       "SERVICER_ADVANCE ALWAYS\n"
                       "SERVICER_ADVANCE GROUP 2 LIKELY\n"
                       "DELINQ_AVAIL_CODE LOANLEVEL = 3\n"
                       "DELINQ_AVAIL_CODE AGGREGATE GROUP 1 = 2\n"),
            0)
      << d.msg();
  const cmo_deal_header &h = d.deal.hdr;
  EXPECT_EQ(h.mega_is_wavg, 1);
  EXPECT_EQ(h.child_has_indep_group, 1);
  EXPECT_EQ(h.servicer_advance, (std::vector<int8_t>{1, 0, 3})) << "group 1 left UNKNOWN";
  ASSERT_EQ(h.delinq_avail_codes.size(), 2u);
  EXPECT_EQ(h.delinq_avail_codes[0], (cmo_delinq_avail{3, -1}));
  EXPECT_EQ(h.delinq_avail_codes[1], (cmo_delinq_avail{-1, 2}));
}

// The groups' original balances of an update file, by number and by the quoted name the update
// writer uses for a named group; a group without a record keeps its balance. DELINQ_AVAIL_CODE
// takes the named form too.
TEST(DealFacts, CollateralOriginalBalances) {
  FactsDeal d;
  FactsDeal::set_name(d.deal.v_groups[2]->gp_name, "SECOND");
  d.deal.v_groups[1]->gp_orig_bal = 4000000.0;
  ASSERT_EQ(d.dispatch(" COLLAT_ORIGBAL GROUP 0 10000250.50\n"
                       " COLLAT_ORIGBAL GROUP \"SECOND\" 2500000\n"
                       " DELINQ_AVAIL_CODE AGGREGATE GROUP \"SECOND\" = 4\n",
                       CMO_PARSE_UPDATE_FILE),
            0)
      << d.msg();
  EXPECT_EQ(d.deal.v_groups[0]->gp_orig_bal, 10000250.5);
  EXPECT_EQ(d.deal.v_groups[1]->gp_orig_bal, 4000000.0) << "no record, kept";
  EXPECT_EQ(d.deal.v_groups[2]->gp_orig_bal, 2500000.0);
  ASSERT_EQ(d.deal.hdr.delinq_avail_codes.size(), 3u);
  EXPECT_EQ(d.deal.hdr.delinq_avail_codes[2], (cmo_delinq_avail{-1, 4}));
}

TEST(DealFacts, Refusals) {
  struct Case {
    const char *records;
    const char *message;
  };
  const Case cases[] = {
      {"CROSSOVER_WHEN 1+1\nCROSSOVER_WHEN 2\n", "CROSSOVER_WHEN already defined"},
      {"SERVICER_ADVANCE GROUP 5 NEVER\n", "SERVICER_ADVANCE: unknown group 5"},
      {"DELINQ_AVAIL_CODE AGGREGATE GROUP 9 = 1\n", "DELINQ_AVAIL_CODE: unknown group 9"},
      {"SERVICER_ADVANCE SOMETIMES\n", "Not a valid keyword"},
      {"COLLAT_ORIGBAL GROUP 7 1000\n", "COLLAT_ORIGBAL: unknown group 7"},
      {"COLLAT_ORIGBAL GROUP \"NONE\" 1000\n", "COLLAT_ORIGBAL: unknown group \"NONE\""},
  };
  for (const Case &c : cases) {
    FactsDeal d;
    expect_refused(d, [&] { return d.dispatch(c.records); }, c.message, c.records);
  }
  FactsDeal one;
  ASSERT_EQ(one.dispatch("CROSSOVER_WHEN DBAL < 1000\n"), 0) << one.msg();
  EXPECT_STREQ(one.deal.hdr.crossover_when.get(), "DBAL<1000") << "the stored formula";
}
