// Prepayment penalties handed to the calculator block by the run's penalty switch, the
// rule-of-78 fraction and the deal's default balloon schedule.
#include "collateral/conversion/prepay_penalties.h"

#include <gtest/gtest.h>

#include <cmath>

#include "deal/items/pool_side_records.h"
#include "deal/items/pools.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/assumptions.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/runstate/run_fixture.h"

namespace {

// The rule of 78: the sum of the digits 1 to 12 is 78 (= 156 / 2), so three payments left of
// twelve carry 1 + 2 + 3 = 6 of the 78 parts.
TEST(Rule78, SumOfTheDigits) {
  struct Case {
    int32_t n, k;
    double x;
  } cases[] = {{12, 3, 6.0 / 78}, {12, 12, 1.0}, {12, 13, 1.0}, {12, 0, 0.0},
               {12, -1, 0.0},    {0, 5, 0.0},   {1, 1, 1.0},   {360, 1, 2.0 / (360.0 * 361)}};
  for (const Case &c : cases) EXPECT_DOUBLE_EQ(Rule78_X(c.n, c.k), c.x) << c.n << " " << c.k;
}

// The rule-of-78 penalty per unit of balance: at a zero rate the level payment is 1/term, so
// nothing is left to charge; in the last payment period nothing either; at 12% a year on a
// 12-month loan prepaid with 3 payments left, the interest still scheduled on one unit
// (3 level payments less the unit) less 6/78 of the loan's finance charge on that unit.
TEST(Rule78, PenaltyPerUnitOfBalance) {
  pool p{};
  p.pi_origterm = 12;
  p.pi_remterm = 12;
  p.pi_wac = 0;
  p.pi_servfee = 0;
  EXPECT_NEAR(cm_eval_ym_rule78(nullptr, &p, 9), 0.0, 1e-12) << "zero rate";
  p.pi_wac = 11.5;
  p.pi_servfee = 0.5;
  EXPECT_EQ(cm_eval_ym_rule78(nullptr, &p, 12), 0.0) << "the last payment period";
  const double r = 0.01;
  const double Pk = r / (1 - std::pow(1 + r, -3)), Pn = r / (1 - std::pow(1 + r, -12));
  const double expected = (3 * Pk - 1) - 6.0 / 78 * (12 * Pk - Pk / Pn);
  EXPECT_NEAR(cm_eval_ym_rule78(nullptr, &p, 9), expected, 1e-12);
}

struct PenaltyTerms : RunFixture {
  cfassum cfa{};
  pool p{};
  mb *block = nullptr;
  ymp *y = nullptr;

  void SetUp() override {
    RunFixture::SetUp();
    deal->run.ocmo_cfassump = &cfa;
    deal->vect_len = 40;
    ASSERT_EQ(d.run([&] { block = cmomb_alloc_realloc(deal, nullptr, CMO_MB_POOL, 0); }), 0)
        << d.msg();
    ASSERT_EQ(d.run([&] { y = cm_pars_make_ymp(deal, &p); }), 0) << d.msg();
    // Locked out at ages 1 and 2, 5 points at age 3, free from age 4.
    y->ym_n = 3;
    y->ym_flags = cmo_alloc_vector<int32_t>(deal, 4);
    const int32_t codes[] = {CMO_YM_LOCKOUT, CMO_YM_LOCKOUT, CMO_YM_LOCKOUT, CMO_YM_PCT};
    std::copy(std::begin(codes), std::end(codes), y->ym_flags);
    y->ym_penalties = cmo_alloc_vector<double>(deal, 4);
    y->ym_penalties[3] = 5.0;
  }
  void TearDown() override {
    deal->run.ocmo_cfassump = nullptr;
    cm_free_ymp(deal, p.pi_ymp);
    cmo_mb_free_record(deal, &block);
  }
  int convert() { return d.run([&] { cm_pi_to_mbs_ym(deal, &p, block); }); }
};

TEST_F(PenaltyTerms, BySwitch) {
  struct Case {
    const char *reason;
    int32_t M;
    uint8_t class_pv_mode;
    int16_t nppterms;
    bool codes, points, ym_out;
    uint8_t ignore_lockout, ppen_cb, next_code, code4;
    bool callback;
  } cases[] = {
      {"2: penalties off", 2, 0, 0, false, false, false, 0, 0, 0, 0, false},
      {"0: lock-outs only", 0, 0, 3, true, false, false, 0, 0, 0, 0, false},
      {"4: points charged", 4, 0, 3, true, true, false, 0, 2, 0, 0, false},
      {"6: points, lock-outs ignored", 6, 0, 3, true, true, false, 1, 2, 0, 0, false},
      {"0x108: yield maintenance through the callback", 0x108, 0, 3, true, true, true, 0, 1, 0,
       0, true},
      {"0x10C: both", 0x10C, 0, 3, true, true, true, 0, 3, 0, 0, true},
      {"0x14: points of the next code", 0x14, 0, 3, true, true, false, 0, 2, 1, 0, false},
      {"0x24: code 4 refined", 0x24, 0, 3, true, true, false, 0, 2, 0, 1, false},
      {"0x10 without points refines nothing", 0x10, 0, 3, true, false, false, 0, 0, 0, 0, false},
      {"class present values: nothing asked or paid", 0x10C, 2, 3, true, true, false, 0, 0, 0, 0,
       false},
  };
  for (const Case &c : cases) {
    cfa.cfa_include_prepaypenalty = c.M;
    deal->run.class_pv_mode = c.class_pv_mode;
    block->hd.mb_user_1per_fcn = nullptr; // as the pool's own conversion left it
    ASSERT_EQ(convert(), 0) << c.reason << ": " << d.msg();
    const mb_head &h = block->hd;
    EXPECT_EQ(h.mb_nppterms, c.nppterms) << c.reason;
    EXPECT_EQ(h.mb_vppcodes, c.codes ? y->ym_flags : nullptr) << c.reason;
    EXPECT_EQ(h.mb_vpppoints, c.points ? y->ym_penalties : nullptr) << c.reason;
    EXPECT_EQ(h.mb_vppout != nullptr, c.ym_out) << c.reason;
    if (c.ym_out) {
      EXPECT_EQ(h.mb_vppout, y->ym_vym) << c.reason;
    }
    EXPECT_EQ(h.mb_ignore_lockout, c.ignore_lockout) << c.reason;
    EXPECT_EQ(h.mb_ppen_cb, c.ppen_cb) << c.reason;
    EXPECT_EQ(h.mb_ppen_next_code, c.next_code) << c.reason;
    EXPECT_EQ(h.mb_ppen_code4, c.code4) << c.reason;
    EXPECT_EQ(h.mb_user_1per_fcn != nullptr, c.callback) << c.reason;
  }
}

// A formula among the restrictions needs the callback unless lock-outs are ignored; a record
// without codes still gives one code entry; codes without a count are an internal error.
TEST_F(PenaltyTerms, FormulasCountsAndErrors) {
  cfa.cfa_include_prepaypenalty = 0;
  char formula[] = "coded formula"; // only its presence is read here
  y->lockout_when = formula;
  ASSERT_EQ(convert(), 0) << d.msg();
  EXPECT_NE(block->hd.mb_user_1per_fcn, nullptr);
  cfa.cfa_include_prepaypenalty = 2 | 4;
  block->hd.mb_user_1per_fcn = nullptr;
  ASSERT_EQ(convert(), 0) << d.msg();
  EXPECT_EQ(block->hd.mb_user_1per_fcn, nullptr);
  y->lockout_when = nullptr;

  cmo_release(deal, y->ym_flags);
  y->ym_n = 0;
  ASSERT_EQ(convert(), 0) << d.msg();
  EXPECT_EQ(block->hd.mb_nppterms, 1);
  EXPECT_EQ(block->hd.mb_vppcodes, nullptr);

  y->ym_flags = cmo_alloc_vector<int32_t>(deal, 1);
  EXPECT_NE(convert(), 0);
  EXPECT_EQ(d.msg(), "CM_PI_TO_MBS_YM: internal error ym_nflags vs ym_vflags");
}

} // namespace
