// BVINFO, the additional bond-value definitions and BV_REINV_RATES: every field of the
// grammar, the refusals with their messages, and a refused record leaving nothing behind.
#include "parser/records/bond_value_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deal/items/bond_values.h"
#include "parser/lexer/keywords.h"
#include "parser/records/records_fixture.h"
#include "support/taking_trap.h"

namespace {

// Feeds bond-value records to a deal with groups 0 and 1 and reads the stored results back. BVINFO
// and the additional definitions end up as bvinfo entries found by group and scenario, while the
// cash, pay and reinvestment settings are fields of the deal itself. Accepted records are compared
// field by field through Fields; refused ones are checked by their message and by what the deal
// still holds.
struct BondValueDeal : RecordDeal {
  BondValueDeal() {
    add_group(0);
    add_group(1);
  }
  // Scenario 0 is the main BVINFO record, and additional definitions count from 1. The final 0
  // makes a missing entry come back as null, which several tests rely on.
  const bvinfo *record(int32_t g, int32_t scenario) {
    return cm_get_group_bvip(&deal, g, scenario, 0);
  }
};

// The fields a case checks, in the record's order.
struct Fields {
  int32_t zero_ppy, freq;
  double rate;
  int32_t plus_fee, cmp;
  double threshold, gross, net, servfee;
  int32_t remterm, pair_given, pair_value, cpn, nosent;
  double basis, explicit_value;
  int32_t last, amort, amort_freq;
  double amort_rate;
};

// The braces fill Fields by position, as do the rows of BvinfoFields. A new member must go in the
// same place in all of them, since two swapped members of one type would still compile, and it
// needs its own line in expect_fields or it goes unchecked.
Fields fields_of(const bvinfo &b) {
  return {b.zero_ppy,       b.freq,          b.rate,         b.plus_fee,         b.cmp,
          b.threshold,      b.gross_override, b.net_override, b.servfee_override, b.remterm_override,
          b.pair_given,     b.pair_value,    b.cpn_to_cpn,   b.no_sentinel,      b.basis,
          b.explicit_value, b.last_flag,     b.amort_fact,   b.amort_freq,       b.amort_rate};
}

// Plain equality works for the doubles because the rows use values exact in binary, such as 6.5,
// 7.25 and 0.25.
void expect_fields(const Fields &got, const Fields &want, const std::string &why) {
  EXPECT_EQ(got.zero_ppy, want.zero_ppy) << why;
  EXPECT_EQ(got.freq, want.freq) << why;
  EXPECT_EQ(got.rate, want.rate) << why;
  EXPECT_EQ(got.plus_fee, want.plus_fee) << why;
  EXPECT_EQ(got.cmp, want.cmp) << why;
  EXPECT_EQ(got.threshold, want.threshold) << why;
  EXPECT_EQ(got.gross, want.gross) << why;
  EXPECT_EQ(got.net, want.net) << why;
  EXPECT_EQ(got.servfee, want.servfee) << why;
  EXPECT_EQ(got.remterm, want.remterm) << why;
  EXPECT_EQ(got.pair_given, want.pair_given) << why;
  EXPECT_EQ(got.pair_value, want.pair_value) << why;
  EXPECT_EQ(got.cpn, want.cpn) << why;
  EXPECT_EQ(got.nosent, want.nosent) << why;
  EXPECT_EQ(got.basis, want.basis) << why;
  EXPECT_EQ(got.explicit_value, want.explicit_value) << why;
  EXPECT_EQ(got.last, want.last) << why;
  EXPECT_EQ(got.amort, want.amort) << why;
  EXPECT_EQ(got.amort_freq, want.amort_freq) << why;
  EXPECT_EQ(got.amort_rate, want.amort_rate) << why;
}

} // namespace

TEST(BondValueRecords, BvinfoFields) {
  struct Case {
    const char *record;
    int32_t group;
    // In the DAILY row, 7 is the rate and GT 5.5 the comparison with its threshold. The four words
    // after it are the gross, net, servicing fee and remaining term overrides: ASIS stores -1,
    // GROSS -2, then 0 and 360.
    Fields want;
    const char *reason;
  };
  // Without a comparison the overrides stay ASIS: -1.
  const Case cases[] = {
      {"BVINFO TRUE\n", 0,
       {1, 0, 0, 0, -1, 0, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       "the zero-prepayment flag alone"},
      {"BVINFO GROUP 1 FALSE SEMIANNUAL 6.5 PLUS_FEE\n", 1,
       {0, 2, 6.5, 1, -1, 0, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       "a long frequency word: 2 a year"},
      {"BVINFO TRUE DAILY 7 GT 5.5 ASIS GROSS 0 360\n", 0,
       {1, 366, 7, 0, 2, 5.5, -1, -2, 0, 360, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       "DAILY is 366; GT is 2; GROSS net with a zero servicing fee"},
      {"BVINFO FALSE M 6 LE 8 7.25 6.75 0.5 ASIS TRUE BASIS 0.25 FALSE EXPLICIT 101.5 TRUE\n", 0,
       {0, 12, 6, 0, 1, 8, 7.25, 6.75, 0.5, -1, 0, 0, 1, 0, 0.25, 101.5, 1, 0, 0, 0},
       "three flags: coupon, no-sentinel and the last one"},
      {"BVINFO TRUE FALSE TRUE FALSE TRUE AMORT_FACT Q 4.5\n", 0,
       {1, 0, 0, 0, -1, 0, -1, -1, -1, -1, 1, 0, 1, 0, 0, 0, 1, 1, 4, 4.5},
       "four flags: the first is the optional one"},
  };
  for (const Case &c : cases) {
    BondValueDeal d;
    ASSERT_EQ(d.dispatch(c.record), 0) << c.reason << ": " << d.msg();
    const bvinfo *b = d.record(c.group, 0);
    ASSERT_NE(b, nullptr) << c.reason;
    // The meaning of a flag depends on how many follow the first. Three are coupon, no-sentinel
    // and last; with four, the extra one comes first and sets pair_given. So FALSE TRUE FALSE TRUE
    // gives pair_value 0, cpn 1, nosent 0 and last 1.
    expect_fields(fields_of(*b), c.want, c.reason);
    EXPECT_EQ(d.deal.bv.has_bvinfo, 1) << c.reason;
    EXPECT_EQ(d.deal.bv.has_addl_bvinfo, 0) << c.reason;
  }
}

TEST(BondValueRecords, DealSettingsOfBvinfo) {
  struct Case {
    const char *record;
    uint8_t category;
    int cash, pay_to, pay_diff;
    double pocket;
  };
  const Case cases[] = {
      {"BVINFO CASH TRUE PAY_TO POCKET 2500\n", 1, 1, 1, 0, 2500.0},
      {"BVINFO CASH FALSE PAY_DIFF\n", CMO_CATEGORY_WL, 0, 0, 1, 0.0}, // no CASH basis for WL
      {"BVINFO FALSE POCKET 10 PAY_TO PAY_DIFF TRUE\n", 0, 0, 1, 1, 10.0},
  };
  // In the last row the setting words stand between the two flags. POCKET takes the number after
  // it, and PAY_TO and PAY_DIFF are set by being present.
  for (const Case &c : cases) {
    BondValueDeal d;
    d.deal.deal_category = c.category;
    ASSERT_EQ(d.dispatch(c.record), 0) << c.record << d.msg();
    EXPECT_EQ(d.deal.hdr.cash_basis, c.cash) << c.record;
    EXPECT_EQ(d.deal.bv.cmo_bv_pay_to, c.pay_to) << c.record;
    EXPECT_EQ(d.deal.bv.cmo_bv_pay_diff, c.pay_diff) << c.record;
    EXPECT_EQ(d.deal.bv.cmo_bv_pocket, c.pocket) << c.record;
  }
}

TEST(BondValueRecords, Refusals) {
  struct Case {
    const char *record;
    // A GROSS net rate needs a servicing fee of exactly 0, so ASIS and 0.25 are both refused. Six
    // TRUE words are the zero-prepayment flag plus five, one over the limit.
    const char *message;
  };
  const Case cases[] = {
      {"BVINFO TRUE 7 EQ 6 ASIS GROSS ASIS ASIS\n", CMO_MSG_BVINFO_GROSS_SERVFEE}, // ASIS is -1
      {"BVINFO TRUE 7 EQ 6 ASIS GROSS 0.25 ASIS\n",
       "BVINFO: netrate override GROSS must use zero servfee"},
      {"BVINFO TRUE TRUE TRUE TRUE TRUE TRUE\n",
       "BVINFO: at most 4 TRUE/FALSE flags may follow the zero-prepayment flag, found 5"},
      {"BVINFO TRUE 7 PLUS_FEES\n", "BVINFO: unexpected \"PLUS_FEES\""},
      {"BVINFO GROUP 9 TRUE\n", "BVINFO: unknown group 9"},
      {"BV_REINV_RATES DAYS 3\n", "BV_REINV_RATES needs 1 to 3 rates"},
      {"BV_REINV_RATES 0.01 0.02 0.03 0.04\n", "BV_REINV_RATES needs 1 to 3 rates"},
  };
  for (const Case &c : cases) {
    BondValueDeal d;
    expect_refused(d, [&] { return d.dispatch(c.record); }, c.message, c.record);
  }
}

TEST(BondValueRecords, TakenRefusalStoresNothing) {
  BondValueDeal d;
  // While the trap is in place a refusal is noted and reading goes on, so the dispatch returns 0
  // and all three bad records are tried in one pass.
  TakingTrap trap(&d.deal);
  ASSERT_EQ(d.dispatch("BVINFO TRUE 7 EQ 6 ASIS GROSS 0.25 ASIS\n"
                       "BVINFO GROUP 1 TRUE 7 PLUS_FEES\n"
                       "BV_REINV_RATES 0.01 0.02 0.03 0.04\n"),
            0)
      << d.msg();
  EXPECT_TRUE(trap.took(CMO_MSG_BVINFO_GROSS_SERVFEE));
  EXPECT_TRUE(trap.took("BVINFO: unexpected \"PLUS_FEES\""));
  EXPECT_EQ(d.record(1, 0), nullptr);
  EXPECT_TRUE(trap.took(CMO_MSG_BV_REINV_RATES));
  EXPECT_EQ(d.record(0, 0), nullptr);
  EXPECT_EQ(d.deal.bv.has_bvinfo, 0);
  EXPECT_EQ(d.deal.bv.reinv_rates[0], 0.0) << "a refused rate list is not kept";
}

TEST(BondValueRecords, AdditionalDefinitionsAreScenarios) {
  BondValueDeal d;
  // The definition's name is passed separately, so the text set on the deal starts after it, at
  // the optional GROUP.
  auto define = [&](const char *item, const char *rest) {
    d.set(rest);
    return d.land([&] { cm_pars_bval(&d.deal, item); });
  };
  ASSERT_EQ(define("ALT1", "GROUP 1 TRUE 5"), 0) << d.msg();
  ASSERT_EQ(define("ALT2", "FALSE 6"), 0) << d.msg();
  // ALT1 is redefined after ALT2 on purpose: had the name been appended again or moved to the end,
  // the list and the scenario numbers below would differ.
  ASSERT_EQ(define("ALT1", "GROUP 1 FALSE 8"), 0) << d.msg();
  EXPECT_EQ(d.deal.bv.bvdef_list, (std::vector<std::string>{"ALT1", "ALT2"}))
      << "a name given again keeps its place";
  // The scenario is the name's place in bvdef_list plus one: ALT1 is 1 and ALT2 is 2.
  const bvinfo *alt1 = d.record(1, 1);
  ASSERT_NE(alt1, nullptr);
  EXPECT_EQ(alt1->rate, 8.0) << "the second definition replaces the first";
  EXPECT_EQ(alt1->zero_ppy, 0);
  const bvinfo *alt2 = d.record(0, 2);
  ASSERT_NE(alt2, nullptr);
  EXPECT_EQ(alt2->rate, 6.0);
  EXPECT_EQ(d.record(0, 0), nullptr) << "no main record was given";
  // An additional definition sets both flags, even with no main record, whereas a plain BVINFO
  // leaves has_addl_bvinfo at 0.
  EXPECT_EQ(d.deal.bv.has_addl_bvinfo, 1);
  EXPECT_EQ(d.deal.bv.has_bvinfo, 1);
}

TEST(BondValueRecords, ReinvestmentRates) {
  struct Case {
    const char *record;
    double r1, r2, r3;
    // -1 means not given: days without DAYS, and agency when no agency word follows the number.
    int32_t days, agency;
    const char *reason;
  };
  const Case cases[] = {
      {"BV_REINV_RATES 0.05\n", 0.05, 0.05, 0.05, -1, -1, "one rate fills all three"},
      {"BV_REINV_RATES 0.05 0.06\n", 0.05, 0.06, 0.06, -1, -1, "two fill the first, the last two"},
      {"BV_REINV_RATES 0.05 0.06 0.07 DAYS 14\n", 0.05, 0.06, 0.07, 14, -1, "days for every agency"},
      {"BV_REINV_RATES 0.04 DAYS 10 FNMA\n", 0.04, 0.04, 0.04, 10, 1, "FNMA is agency code 1"},
  };
  for (const Case &c : cases) {
    BondValueDeal d;
    ASSERT_EQ(d.dispatch(c.record), 0) << c.reason << ": " << d.msg();
    const cmo_bond_value_fields &bv = d.deal.bv;
    // The last rate given fills the places left, so 0.05 0.06 becomes 0.05, 0.06, 0.06. The
    // comparison is exact, so the rates must be stored as read, without scaling.
    EXPECT_EQ(bv.reinv_rates[0], c.r1) << c.reason;
    EXPECT_EQ(bv.reinv_rates[1], c.r2) << c.reason;
    EXPECT_EQ(bv.reinv_rates[2], c.r3) << c.reason;
    EXPECT_EQ(bv.reinv_days, c.days) << c.reason;
    EXPECT_EQ(bv.reinv_agency, c.agency) << c.reason;
  }
}
