// DELINQUENCY_LOSS, SPECIAL_HAZARD, BANKRUPTCY, FRAUD, INTEREST_SHORTFALL, MASTER_SERVICE_FEE and
// TRUSTEE_FEE through the dispatcher, with their refusals.
#include "parser/records/loss_fee_records.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/items/group_record.h"
#include "parser/records/records_fixture.h"
#include "support/taking_trap.h"

namespace {

// Groups 0 and 1.
struct LossDeal : RecordDeal {
  // Group 0 receives the records that name no GROUP. No other groups than these two exist, which
  // is why the refusal cases can use GROUP 3, 4 and 9 as unknown ones.
  explicit LossDeal(int32_t level = 0) : RecordDeal(level) {
    add_group(0);
    add_group(1);
  }
  // The number indexes v_groups directly with no check, so pass only 0 or 1. The reference reaches
  // into the deal, and changes made by a later dispatch show through it.
  cmo_group_sections &gs(int32_t g) { return deal.v_groups[g]->sect; }
};

constexpr uint8_t kUpdateFile = CMO_PARSE_UPDATE_FILE;

} // namespace

TEST(LossFeeRecords, DelinquencyLoss) {
  LossDeal d;
  // Both dates are set alike so that this file counts as the latest update. Moving cdu_date back
  // further down, with latest_cdu_date left at 20200301, is what turns the second dispatch into an
  // older file.
  d.deal.clock.cdu_date = d.deal.clock.latest_cdu_date = 20200301;
  ASSERT_EQ(d.dispatch("DELINQUENCY_LOSS GROUP 1 ACCUM 12.5\n"
                       "DELINQUENCY_LOSS GROUP 1 ACCUM_LIQUIDATE 7\n"
                       "DELINQUENCY_LOSS ACCUM_DEFAULT 8\n"
                       "DELINQUENCY_LOSS GROUP 1 DELINQ_HIST 1 2 3 4 5 6 7 8 9 10 11 12\n"
                       "DELINQUENCY_LOSS GROUP 1 PMTDUE_HIST 0 0 0 0 0 0 0 0 0 0 0 3\n",
                       kUpdateFile),
            0)
      << d.msg();
  const cmo_group_sections &g1 = d.gs(1);
  EXPECT_EQ(g1.grp_delinq_accum, 12.5);
  EXPECT_EQ(g1.grp_accum_liquidate, 7.0);
  EXPECT_EQ(d.gs(0).grp_accum_default, 8.0) << "no GROUP: group 0";
  ASSERT_NE(g1.grp_vdelinq_hist, nullptr);
  // The twelve numbers are stored in the order written, so entry 0 holds 1 and entry 11 holds 12.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(g1.grp_vdelinq_hist[i], i + 1.0);
  ASSERT_NE(g1.grp_vpmtdue_hist, nullptr);
  EXPECT_EQ(g1.grp_vpmtdue_hist[11], 3.0);

  // An older update file reads the ACCUM_ amounts and drops them; ACCUM is kept.
  d.deal.clock.cdu_date = 20200201;
  ASSERT_EQ(d.dispatch("DELINQUENCY_LOSS GROUP 1 ACCUM_LIQUIDATE 99\n"
                       "DELINQUENCY_LOSS GROUP 1 ACCUM 1\n",
                       kUpdateFile),
            0)
      << d.msg();
  // The 99 was read without error but not stored, so the 7 of the first dispatch stands, while the
  // plain ACCUM went from 12.5 to 1.
  EXPECT_EQ(g1.grp_accum_liquidate, 7.0);
  EXPECT_EQ(g1.grp_delinq_accum, 1.0);
}

// Each case ends in one cover record, found by group and loss kind. A WHEN that compares the
// kind's own accumulator with a number becomes a limit and leaves no formula; one such as "1 > 0"
// is kept as a formula with limit 0. NO_LIMIT is stored as 1e29, not as a flag.
TEST(LossFeeRecords, LossCoverage) {
  struct Case {
    const char *text;
    int32_t kind; // CMO_LOSS_*
    double limit;
    double accum;
    bool has_when;
    const char *reason;
  };
  const Case cases[] = {
      {"SPECIAL_HAZARD WHEN HAZARD_LOSS_ACCUM >= 250000\n", CMO_LOSS_HAZARD, 250000.0, 0.0, false,
       "the kind's own name against a number is the limit"},
      {"SPECIAL_HAZARD WHEN HAZARD_LOSS_ACCUM > 1000 * 2\n", CMO_LOSS_HAZARD, 2000.0, 0.0, false,
       "more text after the number: evaluated once"},
      {"BANKRUPTCY LIMIT NO_LIMIT\n", CMO_LOSS_BANKRUPT, 1e29, 0.0, false, "no limit"},
      {"BANKRUPTCY NO_LIMIT\n", CMO_LOSS_BANKRUPT, 1e29, 0.0, false, "NO_LIMIT alone"},
      {"FRAUD GROUP 1 LIMIT 5000\nFRAUD GROUP 1 ACCUM 300\n", CMO_LOSS_FRAUD, 5000.0, 300.0, false,
       "limit and accumulated loss"},
      {"FRAUD GROUP 1 WHEN 1 > 0\n", CMO_LOSS_FRAUD, 0.0, 0.0, true,
       "another condition is a formula, limit 0"},
      {"SPECIAL_HAZARD WHEN HAZARD_LOSS_ACCUM >= 10\nSPECIAL_HAZARD WHEN 1 > 0\n"
       "SPECIAL_HAZARD WHEN HAZARD_LOSS_ACCUM >= 20\n",
       CMO_LOSS_HAZARD, 20.0, 0.0, false, "a new WHEN drops the formula"},
  };
  for (const Case &c : cases) {
    LossDeal d;
    ASSERT_EQ(d.dispatch(c.text, kUpdateFile), 0) << c.reason << ": " << d.msg();
    // The group to inspect is taken from the case's own text, so a case must keep to one group:
    // "FRAUD GROUP 1 ..." is looked up in group 1 and a text without GROUP in group 0.
    const int32_t g = std::string(c.text).find("GROUP 1") != std::string::npos ? 1 : 0;
    const cmo_loss_cover &cover = d.gs(g).grp_loss[c.kind];
    // The limit may come out of an evaluated expression, as 1000 * 2 = 2000 does, so it is
    // compared with a tolerance of a few units in the last place.
    EXPECT_DOUBLE_EQ(cover.limit, c.limit) << c.reason;
    EXPECT_EQ(cover.accum, c.accum) << c.reason;
    // In the last case the limit 10 is followed by a formula and then by the limit 20. The formula
    // pointer must be null again, or the old condition would live on beside the new limit.
    EXPECT_EQ(cover.when != nullptr, c.has_when) << c.reason;
  }
}

TEST(LossFeeRecords, Fees) {
  LossDeal d;
  ASSERT_EQ(d.dispatch("MASTER_SERVICE_FEE GROUP 1 0.25 ADDL_AMT 100 + 5\n"
                       "TRUSTEE_FEE 0.01\n"),
            0)
      << d.msg();
  EXPECT_EQ(d.gs(1).grp_master_serv.has, 1);
  EXPECT_EQ(d.gs(1).grp_master_serv.rate, 0.25);
  // ADDL_AMT is held as a formula, not as the number 105, so only its presence is checked.
  EXPECT_NE(d.gs(1).grp_master_serv.addl_amt, nullptr);
  EXPECT_EQ(d.gs(0).grp_trustee.has, 1);
  EXPECT_EQ(d.gs(0).grp_trustee.rate, 0.01);
  EXPECT_EQ(d.gs(0).grp_master_serv.has, 0);
  // These two flags belong to the whole deal: a fee in one group sets them, as group 1 does for
  // the master servicing fee and group 0 for the trustee fee.
  EXPECT_EQ(d.deal.sect.cmo_has_master_serv_fee, 1);
  EXPECT_EQ(d.deal.sect.cmo_has_trustee_fee, 1);

  // A second fee of the same kind for the group: reported at level 12, then replaced.
  LossDeal strict(12);
  expect_refused(strict, [&] { return strict.dispatch("TRUSTEE_FEE 0.1\nTRUSTEE_FEE 0.2\n"); },
                 "For deal TESTDEAL duplicated TRUSTEE_FEE for the same group", "duplicated trustee fee");
  LossDeal lenient;
  ASSERT_EQ(lenient.dispatch("MASTER_SERVICE_FEE 0.1\nMASTER_SERVICE_FEE 0.2\n"), 0);
  // At level 0 the duplicate passes and the later rate wins: 0.1 is overwritten by 0.2.
  EXPECT_EQ(lenient.gs(0).grp_master_serv.rate, 0.2);
}

TEST(LossFeeRecords, InterestShortfallRules) {
  LossDeal d;
  // The fee record has to come first, because COMPENSATE MASTER_SERVICING is refused for a group
  // with no master servicing fee. The comma after "10 * 2" ends the amount expression, so that
  // SUBORDINATED is read as the allocation.
  ASSERT_EQ(d.dispatch("MASTER_SERVICE_FEE GROUP 1 0.2\n"
                       "INTEREST_SHORTFALL GROUP 1 FULL_PREPAY COMPENSATE MASTER_SERVICING "
                       "SUBORDINATED PARTIAL_PREPAY ALL_COMPENSATE NO_ACCUM LOSS NO_COMPENSATE "
                       "PRO_RATA SSRA COMPENSATE PCT 50 PRO_RATA ACCUM\n"
                       "INTEREST_SHORTFALL FULL_PREPAY COMPENSATE AMOUNT 10 * 2, SUBORDINATED "
                       "PART_PREPAY SUBORDINATED BOND PRO_RATA\n"),
            0)
      << d.msg();
  struct Case {
    int32_t group, part;
    uint8_t compensation, allocation;
    double pct;
    bool amount;
  };
  // Each row is one part of a rule as written. "SSRA COMPENSATE PCT 50 PRO_RATA" gives
  // compensation by percentage, pro rata allocation and 50. PARTIAL_PREPAY and PART_PREPAY fill
  // the same slot, and a part that goes straight to its allocation gets CMO_INTSHORT_NO_WORD.
  const Case cases[] = {
      {1, CMO_INTSHORT_FULL_PREPAY, CMO_INTSHORT_FROM_MASTER_SERV, CMO_INTSHORT_SUBORDINATED, 0.0, false},
      {1, CMO_INTSHORT_PART_PREPAY, CMO_INTSHORT_ALL_COMPENSATE, CMO_INTSHORT_PRO_RATA, 0.0, false},
      {1, CMO_INTSHORT_BOND_LOSS, CMO_INTSHORT_NO_COMPENSATE, CMO_INTSHORT_PRO_RATA, 0.0, false},
      {1, CMO_INTSHORT_SSRA, CMO_INTSHORT_BY_PCT, CMO_INTSHORT_PRO_RATA, 50.0, false},
      {0, CMO_INTSHORT_FULL_PREPAY, CMO_INTSHORT_BY_AMOUNT, CMO_INTSHORT_SUBORDINATED, 0.0, true},
      {0, CMO_INTSHORT_PART_PREPAY, CMO_INTSHORT_NO_WORD, CMO_INTSHORT_SUBORDINATED, 0.0, false},
  };
  for (const Case &c : cases) {
    // The slot index is the part number, which the rule also carries in its own part field. A part
    // the record didn't name has a null slot, as SSRA in group 0 shows below.
    const cmo_intshort_rule *r = d.gs(c.group).grp_intshort_rules[c.part];
    ASSERT_NE(r, nullptr) << c.group << "/" << c.part;
    EXPECT_EQ(r->part, c.part);
    EXPECT_EQ(r->compensation, c.compensation) << c.group << "/" << c.part;
    EXPECT_EQ(r->allocation, c.allocation) << c.group << "/" << c.part;
    EXPECT_EQ(r->percentage, c.pct) << c.group << "/" << c.part;
    EXPECT_EQ(r->amount != nullptr, c.amount) << c.group << "/" << c.part;
  }
  EXPECT_EQ(d.gs(0).grp_intshort_rules[CMO_INTSHORT_SSRA], nullptr);
  // Set for the deal although only group 1 has an SSRA rule.
  EXPECT_EQ(d.deal.sect.cmo_uses_ssra, 1);
}

TEST(LossFeeRecords, Refusals) {
  struct Case {
    const char *text;
    int32_t level;
    const char *message;
  };
  // PCT, AMOUNT and MASTER_SERV are each tied to COMPENSATE. A rule must open with FULL_PREPAY,
  // and COMPENSATE with nothing after it lacks the allocation word, so both fail as an invalid
  // keyword. A history of three numbers fails because twelve are read.
  const Case cases[] = {
      {"INTEREST_SHORTFALL FULL_PREPAY NO_COMPENSATE PCT 5 PRO_RATA\n", 0,
       "PCT only with COMPENSATE"},
      {"INTEREST_SHORTFALL FULL_PREPAY AMOUNT 5, PRO_RATA\n", 0, "AMOUNT only with COMPENSATE"},
      {"INTEREST_SHORTFALL FULL_PREPAY ALL_COMPENSATE MASTER_SERV\n", 0,
       "MASTER_SERVICING only with COMPENSATE"},
      {"INTEREST_SHORTFALL FULL_PREPAY COMPENSATE MASTER_SERV PRO_RATA\n", 0,
       "MASTER_SERVICING_FEE not yet defined"},
      {"INTEREST_SHORTFALL FULL_PREPAY COMPENSATE PRO_RATA COMPOUND\n", 1,
       "Old syntax, don't use COMPOUND"},
      {"INTEREST_SHORTFALL FULL_PREPAY PRO_RATA PART_PREPAY PRO_RATA BOND PRO_RATA\n"
       "INTEREST_SHORTFALL FULL_PREPAY PRO_RATA PART_PREPAY PRO_RATA BOND PRO_RATA\n",
       1, "INTEREST_SHORTFALL rule for group 0 defined twice"},
      {"INTEREST_SHORTFALL PART_PREPAY PRO_RATA\n", 0, "Not a valid keyword"},
      {"INTEREST_SHORTFALL FULL_PREPAY COMPENSATE\n", 0, "Not a valid keyword"},
      {"DELINQUENCY_LOSS GROUP 4 ACCUM 1\n", 0, "can't find GROUP# 4"},
      {"DELINQUENCY_LOSS GROUP 1 DELINQ_HIST 1 2 3\n", 0, "Invalid floating-point number"},
      {"DELINQUENCY_LOSS SOMETHING 1\n", 0, "Not a valid keyword"},
      {"FRAUD GROUP 9 LIMIT 5\n", 0, "can't find GROUP# 9"},
      {"TRUSTEE_FEE GROUP 3 0.1\n", 0, "can't find GROUP# 3"},
  };
  for (const Case &c : cases) {
    // A new deal for each case keeps groups, fees and rules of one text from changing the outcome
    // of the next; the MASTER_SERV case relies on there being no fee yet.
    LossDeal d(c.level);
    expect_refused(d, [&] { return d.dispatch(c.text, kUpdateFile); }, c.message, c.text);
  }
}

TEST(LossFeeRecords, BadLossTypeAndTakenErrors) {
  LossDeal d;
  // With the trap in place an error is recorded and parsing goes on, which is why land gives 0
  // below although each call reports one.
  TakingTrap trap(&d.deal);
  d.set("LIMIT 5");
  // Called directly so that a loss type outside the known kinds can be passed in.
  ASSERT_EQ(d.land([&] { pars_hazbankfraud(&d.deal, 4); }), 0);
  EXPECT_TRUE(trap.took("PARS_HAZBANKFRAUD: Bad loss_type"));
  // A short history whose error the trap takes reads on safely and keeps what it read.
  d.set("GROUP 1 DELINQ_HIST 1 2");
  ASSERT_EQ(d.land([&] { pars_delinq(&d.deal); }), 0);
  EXPECT_TRUE(trap.took("Invalid floating-point number"));
  ASSERT_NE(d.gs(1).grp_vdelinq_hist, nullptr);
  // Both numbers read before the text ran out are stored, the 2 as the second entry.
  EXPECT_EQ(d.gs(1).grp_vdelinq_hist[1], 2.0);
}

// The records example of the deal-language document (collars and losses), as an update file.
TEST(LossFeeRecords, DocumentExample) {
  LossDeal d;
  // COLLARS A names a tranche, so the tranche has to be there before the records are read.
  d.add_tranche(1, "A", 1);
  ASSERT_EQ(d.dispatch("COLLARS AS_OF 20200101 CPR\n"
                       "COLLARS A PSA 100 300 CPR 6 18\n"
                       "DELINQUENCY_LOSS GROUP 1 ACCUM 12.5\n"
                       "DELINQUENCY_LOSS GROUP 1 DELINQ_HIST 1 2 3 4 5 6 7 8 9 10 11 12\n"
                       "SPECIAL_HAZARD WHEN HAZARD_LOSS_ACCUM >= 250000\n"
                       "BANKRUPTCY LIMIT NO_LIMIT\n"
                       "FRAUD GROUP 1 LIMIT 5000\n"
                       "MASTER_SERVICE_FEE GROUP 1 0.25 ADDL_AMT 100 + 5\n"
                       "TRUSTEE_FEE 0.01\n",
                       kUpdateFile),
            0)
      << d.msg();
  // The fourth number of "PSA 100 300 CPR 6 18" sits at index 3.
  EXPECT_EQ(d.tranches[0].t_collars[3], 18.0);
  EXPECT_EQ(d.gs(1).grp_delinq_accum, 12.5);
  EXPECT_EQ(d.gs(0).grp_loss[CMO_LOSS_HAZARD].limit, 250000.0);
  EXPECT_EQ(d.gs(0).grp_loss[CMO_LOSS_BANKRUPT].limit, 1e29);
  EXPECT_EQ(d.gs(1).grp_loss[CMO_LOSS_FRAUD].limit, 5000.0);
  EXPECT_EQ(d.gs(1).grp_master_serv.rate, 0.25);
  EXPECT_EQ(d.gs(0).grp_trustee.rate, 0.01);
}
