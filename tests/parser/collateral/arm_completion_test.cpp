// The ARM step phase of the completion: defaults of unset terms, the reset floor that follows
// the cap, rates brought net of the servicing fee, sub-names from the lookback, the life-floor
// check, the negative-amortisation flag, and the index registration with its update-line
// checks.
#include "parser/collateral/arm_completion.h"

#include <gtest/gtest.h>

#include <string>

#include "api/writer/cdu_pool_conversion.h"
#include "deal/items/group_setup.h"
#include "deal/items/loandata_requests.h"
#include "deal/items/pool_side_records.h"
#include "parser/collateral/collateral_lines.h"
#include "util/hash_table.h"
#include "parser/collateral/arm_line_fixture.h"
#include "parser/features/arm_fields.h"
#include "parser/features/arm_stages.h"
#include "parser/lexer/keywords.h"
#include "support/taking_trap.h"

namespace {

constexpr const char *kArm = "ARM LIBOR_6MO 2.75 3 6 3 6 12 1 0 0 0 ";

// A full keyword pass: the completion runs at its end. A live pool unless the text says else.
int complete(ArmLine &l, int32_t line_kind = 'M', int is_new = 1, pool *prev = nullptr) {
  l.pip->pi_origbal = 100000.0;
  l.pip->pi_factor = 1.0;
  l.pip->pi_remterm = 300;
  l.pip->pi_origterm = 360;
  return l.run(CMO_PK_MODE_FULL, line_kind, is_new, prev);
}

// A step whose line set nothing ('U' lines make such a record) ends with the defaults: no index,
// no caps or limits, monthly nothing, reset floor following the cap, payment floor the payment
// cap, sub-name from the lookback.
TEST(ArmCompletion, DefaultsOfUnsetTerms) {
  struct Case {
    const char *terms;
    double reset_cap, reset_floor;
    const char *reason;
  } cases[] = {
      {"", 99999, 99999, "no caps at all"},
      {"INTRESET_CAP 1", 1, 1, "the floor follows the cap"},
      {"INTRESET_CAP 1 INTRESET_FLOOR 0.5", 1, 0.5, "a floor of its own stays"},
  };
  for (const Case &c : cases) {
    ArmLine l(c.terms);
    pool *pip = l.pip;
    ASSERT_EQ(l.land([&] { cm_pars_loan_arm(&l.deal, pip, 1, CMO_ARM_MODE_PLAIN, 'U'); }), 0);
    ASSERT_EQ(complete(l), 0) << c.terms << ": " << l.msg();
    const pi_arm &a = *l.arm();
    EXPECT_EQ(a.piarm_index_code, -999) << c.reason;
    EXPECT_DOUBLE_EQ(a.piarm_max_negam, 99999) << c.reason;
    EXPECT_DOUBLE_EQ(a.piarm_life_cap, 99999) << c.reason;
    EXPECT_DOUBLE_EQ(a.piarm_life_floor, 0) << c.reason;
    EXPECT_DOUBLE_EQ(a.piarm_reset_cap, c.reset_cap) << c.reason;
    EXPECT_DOUBLE_EQ(a.piarm_reset_floor, c.reset_floor) << c.reason;
    EXPECT_DOUBLE_EQ(a.piarm_margin, 0) << c.reason;
    EXPECT_DOUBLE_EQ(a.piarm_index_mult, 1) << c.reason;
    EXPECT_EQ(a.piarm_lookback, 0) << c.reason;
    EXPECT_EQ(a.piarm_intreset_freq, 0) << c.reason;
    EXPECT_EQ(a.piarm_ntill_intreset, 0) << c.reason;
    EXPECT_EQ(a.piarm_ntill_pmtreset, 0) << c.reason;
    EXPECT_EQ(a.piarm_pmtreset_freq, 0) << c.reason;
    EXPECT_EQ(a.piarm_init_resetper, 0) << c.reason;
    EXPECT_STREQ(a.piarm_index_name, "LOOKBK00") << c.reason;
  }
}

// Payment resets left unset follow the rate resets.
TEST(ArmCompletion, PaymentResetsFollowRateResets) {
  ArmLine l("ARM LIBOR_6MO 2 7 12 SYNC_INT 12 1 0 0 0 NEXT_PMTRESET 0");
  ASSERT_EQ(complete(l), 0) << l.msg();
  EXPECT_EQ(l.arm()->piarm_ntill_pmtreset, 7);
  EXPECT_EQ(l.arm()->piarm_pmtreset_freq, 12);
}

// With a gross coupon (WAC given) the margin and the life limits are taken net of the fee; a
// cap of 99999 is none and stays, a floor that falls below 0 becomes 0.
TEST(ArmCompletion, NetRates) {
  struct Case {
    const char *caps; // life cap, reset cap, life floor, max negam, lookback
    const char *coupon;
    double margin, life_cap, life_floor;
    const char *name;
  } cases[] = {
      {"12 1 0 0 0", "WAC 7 SERVFEE 0.5", 2.25, 11.5, 0, "LOOKBK00"},
      {"0 1 0.25 0 45", "WAC 7 SERVFEE 0.5", 2.25, 99999, 0, "LOOKBK45"},
      {"12 1 3 0 3", "WAC 7 SERVFEE 0.5", 2.25, 11.5, 2.5, "LOOKBK03"},
      {"12 1 3 0 3", "SERVFEE 0.5", 2.75, 12, 3, "LOOKBK03"}, // no coupon given: nothing to net
  };
  for (const Case &c : cases) {
    const std::string text = std::string("ARM LIBOR_6MO 2.75 3 6 3 6 ") + c.caps + " " + c.coupon;
    ArmLine l(text.c_str());
    ASSERT_EQ(complete(l), 0) << text << ": " << l.msg();
    EXPECT_DOUBLE_EQ(l.arm()->piarm_margin, c.margin) << text;
    EXPECT_DOUBLE_EQ(l.arm()->piarm_life_cap, c.life_cap) << text;
    EXPECT_DOUBLE_EQ(l.arm()->piarm_life_floor, c.life_floor) << text;
    EXPECT_STREQ(l.arm()->piarm_index_name, c.name) << text;
  }
}

// The loan's additional servicing fees (MASTER_SERV 0.1 and TRUSTEE 0.05 here) leave its coupon
// for its servicing fee. A gross line's step loses them with the whole fee (0.5 + 0.15); a net
// line's step loses them alone, the next rate too, so that after a reset the loan is as net as
// its coupon. Converted for writing back to an update file, the line's own numbers come back:
// a net line's as they stand, a gross line's once the writer adds the fee left (0.5).
TEST(ArmCompletion, AdditionalFeesLeaveTheMarginOfNetAndGrossLines) {
  struct Case {
    const char *caps;   // life cap, reset cap, life floor, max negam, lookback
    const char *coupon; // WAC given: gross
    double margin, life_cap, life_floor, next_rate;
    double written_margin, written_cap, written_floor, written_next; // net of the fee left
    const char *why;
  } cases[] = {
      {"12 1 3 0 0", "SERVFEE 0.5", 2.6, 11.85, 2.85, 4.85, 2.75, 12, 3, 5, "net: 0.15 off each"},
      {"0 1 0 0 0", "SERVFEE 0.5", 2.6, 99999, 0, 4.85, 2.75, 99999.15, 0.15, 5,
       "net: no life cap and a 0 floor stay; written back they read in as before"},
      {"12 1 3 0 0", "WAC 7 SERVFEE 0.5", 2.1, 11.35, 2.35, 5, 2.25, 11.5, 2.5, 5.15,
       "gross: 0.65 off; a net next rate stays"},
  };
  for (const Case &c : cases) {
    const std::string text = std::string("ARM LIBOR_6MO 2.75 3 6 3 6 ") + c.caps +
                             " NEXTRATE 5 MASTER_SERV 0.1 TRUSTEE 0.05 " + c.coupon;
    ArmLine l(text.c_str());
    ASSERT_EQ(complete(l), 0) << text << ": " << l.msg();
    const pi_arm &a = *l.arm();
    EXPECT_NEAR(a.piarm_margin, c.margin, 1e-12) << c.why;
    EXPECT_NEAR(a.piarm_life_cap, c.life_cap, 1e-9) << c.why;
    EXPECT_NEAR(a.piarm_life_floor, c.life_floor, 1e-12) << c.why;
    EXPECT_NEAR(a.piarm_next_rate, c.next_rate, 1e-12) << c.why;
    EXPECT_NEAR(l.pip->pi_servfee, 0.65, 1e-12) << c.why;
    {
      cm_pool_converted_for_write w(&l.deal, l.pip);
      EXPECT_NEAR(l.pip->pi_servfee, 0.5, 1e-12) << c.why;
      EXPECT_NEAR(a.piarm_margin, c.written_margin, 1e-12) << c.why;
      EXPECT_NEAR(a.piarm_life_cap, c.written_cap, 1e-9) << c.why;
      EXPECT_NEAR(a.piarm_life_floor, c.written_floor, 1e-12) << c.why;
      EXPECT_NEAR(a.piarm_next_rate, c.written_next, 1e-12) << c.why;
    }
    EXPECT_NEAR(a.piarm_margin, c.margin, 1e-12) << c.why << ": converted back";
  }
}

// A servicing-fee formula is the fee the net rates take off (the line's SERVFEE formula leaves
// the pool's fee unset): its value at the current period, 0.5 here.
TEST(ArmCompletion, NetRatesTakeTheFeeFormula) {
  ArmLine l("ARM LIBOR_6MO 2.75 3 6 3 6 12 1 0 0 0 WAC 7 SERVFEE (CURMONTH+0.5)");
  ASSERT_EQ(complete(l), 0) << l.msg();
  ASSERT_NE(l.pip->pi_cmpiservp, nullptr);
  ASSERT_NE(l.pip->pi_cmpiservp->cmpiserv_expr_servfee, nullptr) << "the fee is a kept formula";
  EXPECT_DOUBLE_EQ(l.arm()->piarm_margin, 2.25);
  EXPECT_DOUBLE_EQ(l.arm()->piarm_life_cap, 11.5);
}

// Formulas of the loan are read again at the completion, in the loan's own month (CURMONTH of a
// loan's formula): an unset
// margin takes the loan's margin formula; each step's minimum payment percentage takes the
// formula of its own servicing record (the loan's for the first step, the stage's for a later
// one), after the minimum-payment mark saw the value it had. (A ";" ends the index, so that the
// bracket after it is the margin and not the index's sub-name.)
TEST(ArmCompletion, FormulasAtTheCurrentPeriod) {
  ArmLine l("ARM LIBOR_6MO; (CURMONTH+2.5) 3 6 3 6 12 1 0 0 0 MINPMT_PCT (CURMONTH+95) "
            "NEXTARM 60 DUMMY 1 3 6 3 6 12 1 0 0 0 MINPMT_PCT (CURMONTH+90)");
  ASSERT_EQ(l.run(), 0) << l.msg();
  EXPECT_DOUBLE_EQ(l.arm()->piarm_margin, 2.5) << "read at the loan's month 0";
  EXPECT_DOUBLE_EQ(l.arm()->piarm_minpmt_pct, 95);
  l.arm()->piarm_margin = CMO_PI_UNSET_DBL; // as a line that leaves the margin to the formula
  l.pip->pi_wala = 2;
  l.next("");
  ASSERT_EQ(complete(l), 0) << l.msg();
  EXPECT_DOUBLE_EQ(l.arm()->piarm_margin, 4.5);
  EXPECT_DOUBLE_EQ(l.arm()->piarm_minpmt_pct, 97);
  EXPECT_DOUBLE_EQ(l.arm(1)->piarm_margin, 1) << "a margin of its own stays";
  EXPECT_DOUBLE_EQ(l.arm(1)->piarm_minpmt_pct, 92);
}

// A next rate given gross loses the fee; an original rate given net gains it.
TEST(ArmCompletion, RateBasesOfNextAndOriginalRate) {
  struct Case {
    bool wl;
    double next, orig;
  } cases[] = {{true, 5.5, 4.0}, {false, 6.0, 4.5}};
  for (const Case &c : cases) {
    ArmLine l((std::string(kArm) + "SERVFEE 0.5 NEXTRATE 6 ORIGRATE 4").c_str());
    l.deal.run.deal_category = c.wl ? CMO_CATEGORY_WL : 0;
    ASSERT_EQ(complete(l), 0) << l.msg();
    EXPECT_DOUBLE_EQ(l.arm()->piarm_next_rate, c.next) << c.wl;
    EXPECT_DOUBLE_EQ(l.arm()->piarm_orig_rate, c.orig) << c.wl;
  }
}

TEST(ArmCompletion, LifeFloorAboveCapIsReported) {
  struct Case {
    const char *caps;
    int32_t level;
    bool reported;
    double floor;
  } cases[] = {
      {"5 1 6 0 0", 10, true, 6},
      {"5 1 6 0 0", 1, false, 6},
      {"0 1 6 0 0", 10, false, 6}, // a cap of 0 is no cap
      {"6 1 5 0 0", 10, false, 5},
  };
  for (const Case &c : cases) {
    const std::string text = std::string("ARM LIBOR_6MO 2.75 3 6 3 6 ") + c.caps;
    ArmLine l(text.c_str(), c.level);
    TakingTrap trap(&l.deal, true);
    ASSERT_EQ(complete(l), 0) << text << ": " << l.msg();
    EXPECT_EQ(trap.took("Loan (P1) ARM life floor higher than life cap"), c.reported) << text;
    EXPECT_DOUBLE_EQ(l.arm()->piarm_life_floor, c.floor) << "not repaired";
  }
}

// The negative-amortisation flag and the minimum-payment mark of the line.
TEST(ArmCompletion, NegativeAmortisationFlag) {
  struct Case {
    const char *max_negam;
    const char *terms;
    int32_t negam;
  } cases[] = {
      {"-1", "", 0},             // payments reset with the rate, no cap, no minimum, no limit
      {"99999", "", 1},          // a limit above 100 percent of the balance
      {"-1", "PMTCAP 7.5", 1},   // a payment cap
      {"-1", "MINPMT_PCT 95", 1}, // a minimum payment below the full one
  };
  for (const Case &c : cases) {
    ArmLine l((std::string("ARM LIBOR_6MO 2.75 3 6 SYNC_INT 12 1 0 ") + c.max_negam + " 0 " +
               c.terms)
                  .c_str());
    ASSERT_EQ(complete(l), 0) << c.terms << ": " << l.msg();
    EXPECT_EQ(l.arm()->piarm_negam, c.negam) << c.terms;
  }
}

// The settings clear the negative-amortisation limit on request.
TEST(ArmCompletion, SettingsClearTheNegamLimit) {
  ArmLine l((std::string("ARM LIBOR_6MO 2.75 3 6 3 6 12 1 0 125 0")).c_str());
  OCMOMISC_ALTERCOLLAT alter{};
  alter.altc_clear_arm_params = CMO_CLEAR_ARM_NEGAM_BIT;
  l.deal.cmo_altercollatp = &alter;
  const int jump = complete(l);
  l.deal.cmo_altercollatp = nullptr;
  ASSERT_EQ(jump, 0) << l.msg();
  EXPECT_DOUBLE_EQ(l.arm()->piarm_max_negam, 0);
}

// A reset that follows the pay date takes the loan's payment interval (monthly without FREQ),
// and the payment reset follows the rate reset.
TEST(ArmCompletion, ResetWithThePayDateFollowsThePayments) {
  ArmLine l("ARM LIBOR_6MO 2.75 SYNC_PAYDATE SYNC_INT 12 1 0 0 0");
  ASSERT_EQ(complete(l), 0) << l.msg();
  EXPECT_EQ(l.arm()->piarm_intreset_freq, 1);
  EXPECT_EQ(l.arm()->piarm_pmtreset_freq, 1);
  EXPECT_EQ(l.arm()->piarm_ntill_pmtreset, l.arm()->piarm_ntill_intreset);
  EXPECT_GE(l.arm()->piarm_ntill_intreset, 1);
}

// The index of a live pool is registered; a paid-down pool's only when it is EQUITY; never
// with the settings' bit, the deal's no-index switch, or for DUMMY.
TEST(ArmCompletion, IndexRegistration) {
  struct Case {
    const char *index;
    double factor;
    int8_t category;
    int32_t alter_bits;
    bool no_index;
    bool registered;
  } cases[] = {
      {"LIBOR_6MO", 1.0, 0, 0, false, true},
      {"LIBOR_6MO", 0.0, 0, 0, false, false},
      {"LIBOR_6MO", 0.0, 10, 0, false, true},
      {"LIBOR_6MO", 1.0, 0, 0x1000, false, false},
      {"LIBOR_6MO", 1.0, 0, 0, true, false},
      {"DUMMY", 1.0, 0, 0, false, false},
  };
  for (const Case &c : cases) {
    const std::string text = std::string("ARM ") + c.index + " 2.75 3 6 3 6 12 1 0 0 0";
    ArmLine l(text.c_str());
    OCMOMISC_ALTERCOLLAT alter{};
    alter.altc_clear_arm_params = c.alter_bits;
    l.deal.cmo_altercollatp = &alter;
    l.deal.coll.no_index = c.no_index ? 1 : 0;
    l.pip->pi_category = c.category;
    l.pip->pi_origbal = 100000.0;
    l.pip->pi_factor = c.factor;
    l.pip->pi_remterm = 300;
    l.pip->pi_origterm = 360;
    const int jump = l.run(CMO_PK_MODE_FULL);
    l.deal.cmo_altercollatp = nullptr;
    ASSERT_EQ(jump, 0) << text << ": " << l.msg();
    EXPECT_EQ(l.deal.coll.index_used, c.registered ? 1 : 0) << text << " factor " << c.factor;
  }
}

// An update line of a REAL_COLLAT deal keeps the deal file's index and sub-name (LIGHT).
TEST(ArmCompletion, UpdateLineKeepsTheDealFilesIndex) {
  struct Case {
    const char *index;
    int32_t lookback;
    int32_t level;
    const char *message; // nullptr: none
  } cases[] = {
      {"LIBOR_6MO", 0, 20, nullptr},
      {"CMT_1YR", 0, 20,
       "For REAL_COLLAT deal D1 loan P1 ARM index don't match in CDI(LIBOR_6MO) and CDU(CMT_1YR) "},
      {"LIBOR_6MO", 3, 20,
       "For REAL_COLLAT deal D1 loan P1 ARM index subname don't match in CDI(LOOKBK00) and "
       "CDU(LOOKBK03) "},
      {"CMT_1YR", 0, 12, nullptr},
  };
  for (const Case &c : cases) {
    const std::string text =
        std::string("ARM ") + c.index + " 2.75 3 6 3 6 12 1 0 0 " + std::to_string(c.lookback);
    ArmLine l(text.c_str(), c.level, CMO_PARSE_UPDATE_FILE);
    l.deal.deal_name = "D1";
    pool prev = *l.pip;
    pi_arm before{};
    before.piarm_index_code = kLibor6mo;
    std::snprintf(before.piarm_index_name, sizeof before.piarm_index_name, "LOOKBK00");
    prev.pi_armp = &before;
    TakingTrap trap(&l.deal, true);
    ASSERT_EQ(complete(l, 'M', 1, &prev), 0) << text << ": " << l.msg();
    expect_first_message(trap, c.message, text);
  }
}

} // namespace

namespace {

// The example of the deal-language notes, read as a collateral line of a deal file.
TEST(ArmCompletion, DocumentedExample) {
  FrontDeal d("");
  d.deal.rec_file_kind = CMO_PARSE_DEAL_FILE;
  cm_set_tolerance_defaults(&d.deal);
  cm_setup_group(&d.deal, 0);
  cm_alloc_cmo_vindex_info(&d.deal);
  d.load("M LOAN1 FNMA 00 WAC 6.5 1 1000000 0.25 0.25 357:3 357 360 ARM LIBOR_6MO 2.75 3 6 "
         "SYNC_INT 12 1:1 0 0 0 NEXTARM 60 CMT_1YR 2.5 0 12 SYNC_INT 10 2 3 0 0\n");
  d.read();
  pool *pip = cm_new_pip(&d.deal);
  ASSERT_EQ(d.land([&] { cmo_pars_collat_line_to_pip(&d.deal, &pip, 0, 1, 'M', nullptr, nullptr); }),
            0)
      << d.msg();
  const pi_arm *first = pip->pi_armp;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->piarm_index_code, kLibor6mo);
  EXPECT_DOUBLE_EQ(first->piarm_margin, 2.5);
  EXPECT_EQ(first->piarm_ntill_intreset, 3);
  EXPECT_EQ(first->piarm_intreset_freq, 6);
  EXPECT_DOUBLE_EQ(first->piarm_life_cap, 11.75);
  EXPECT_DOUBLE_EQ(first->piarm_reset_cap, 1);
  EXPECT_DOUBLE_EQ(first->piarm_reset_floor, 1);
  const pi_arm *second = first->piarm_next;
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->piarm_stage_start, 60);
  EXPECT_EQ(second->piarm_index_code, kCmt1yr);
  EXPECT_DOUBLE_EQ(second->piarm_margin, 2.25);
  EXPECT_DOUBLE_EQ(second->piarm_life_cap, 9.75);
  EXPECT_DOUBLE_EQ(second->piarm_life_floor, 2.75);
  EXPECT_DOUBLE_EQ(second->piarm_reset_floor, 2) << "the floor follows the cap";
  cm_free_pip(&d.deal, pip);
  cmo_free_loandata_table(&d.deal);
  Orvexsys_free_hash_table(&d.deal.loandata_names, &d.deal.ctx);
  cm_free_cmo_vindex_info(&d.deal);
}

} // namespace
