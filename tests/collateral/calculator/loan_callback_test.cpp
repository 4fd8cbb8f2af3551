// The per-period loan callback as the calculator raises it: the codes at their places for a
// fixed, an interest-only-then-level, a balloon and an adjustable loan; a do-nothing callback
// changes nothing; the period-start answer 3 ends the loan; the end flag asked for at the
// period start brings code 27 on every return; forbearance leaves the loan with its
// prepayments and its balloon, recovered at the model's fractions.
#include "collateral/calculator/loan_callback.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "api/ocmo_cfassum.h"
#include "collateral/calculator/advancing.h"
#include "collateral/calculator/calcflows.h"
#include "collateral/calculator/conversions.h"
#include "collateral/calculator/forbearance.h"
#include "collateral/calculator/period_flow.h"
#include "collateral/calculator/work_setup.h"
#include "deal/record/opened_deal.h"
#include "loan_fixture.h"

namespace {

using namespace loan_test;

// What a test callback saw and how it answers.
struct Recorder {
  std::vector<std::pair<int, int>> calls; // (period, code)
  int end_at = 0;          // period whose start answers 3 (0: never)
  bool want_end_hook = false;
};

int32_t record(cmop deal, pool *, mb *block, int32_t code, double *value, int32_t zero) {
  auto *r = reinterpret_cast<Recorder *>(deal);
  EXPECT_EQ(zero, 0);
  const int per = block->mb_workp->fx.w_per;
  r->calls.emplace_back(per, code);
  if (code == CMBS_CB_PER_START) {
    EXPECT_NE(value, nullptr);
    if (r->want_end_hook && value) *value = 1;
    if (r->end_at && per == r->end_at) return 3;
  }
  return 0;
}

void install(Loan &loan, Recorder &r) {
  loan.block.hd.mb_user_1per_fcn = record;
  loan.block.hd.mb_user_cmop = reinterpret_cast<cmop>(&r);
}

std::vector<int> codes_of(const Recorder &r, int per) {
  std::vector<int> out;
  for (const auto &c : r.calls)
    if (c.first == per) out.push_back(c.second);
  return out;
}

struct Case {
  const char *name;
  int16_t amort_start;
  int16_t balloon_age;
  int period;
  std::vector<int> codes; // codes raised in that period, in order
};

TEST(LoanCallback, CodesAtTheirPlaces) {
  const std::vector<Case> cases = {
      {"fixed: set-up raises gross rate, servicing, set-up end", 0, 0, 0, {4, 5, 0}},
      {"fixed: a period raises its start and its end", 0, 0, 7, {1, 13}},
      {"interest only, then level: the amortisation start adds no code", 25, 0, 25, {1, 13}},
      {"balloon: the balloon period asks for the extension", 0, 84, 84, {1, 6, 13}},
      {"balloon: the period after the pay-off is still computed, and ends the run", 0, 84, 85,
       {1, 13}},
      {"balloon: nothing after the ending period", 0, 84, 86, {}},
  };
  for (const Case &c : cases) {
    Loan loan;
    Recorder r;
    install(loan, r);
    loan.block.hd.mb_amort_start_age = c.amort_start;
    loan.block.hd.mb_balloon_age = c.balloon_age;
    cmbs__calcflows_limited(&loan.block, kTerm, kTerm + 1);
    EXPECT_EQ(codes_of(r, c.period), c.codes) << c.name;
  }
}

TEST(LoanCallback, DoNothingCallbackChangesNothing) {
  Loan plain, watched;
  Recorder r;
  install(watched, r);
  for (Loan *l : {&plain, &watched}) {
    l->block.hd.mb_prp_type = CMBS_PRP_CPR;
    l->block.hd.mb_prp_rate = 6;
    ASSERT_EQ(cmbs__calcflows_limited(&l->block, kTerm, kTerm + 1), kTerm);
  }
  for (int p = 0; p <= kTerm; ++p) {
    EXPECT_EQ(plain.block.mb_vcashflow[p], watched.block.mb_vcashflow[p]) << p;
    EXPECT_EQ(plain.block.mb_vbalance[p], watched.block.mb_vbalance[p]) << p;
  }
}

TEST(LoanCallback, PeriodStartAnswerThreeEndsTheLoan) {
  Loan loan;
  Recorder r;
  r.end_at = 5;
  install(loan, r);
  EXPECT_EQ(cmbs__calcflows_limited(&loan.block, kTerm, kTerm + 1), 4);
  EXPECT_EQ(loan.block.mb_vcashflow[5], 0.0) << "the ending period is not computed";
}

TEST(LoanCallback, EndFlagBringsCode27OnEveryReturn) {
  Loan loan;
  Recorder r;
  r.want_end_hook = true;
  r.end_at = 10;
  install(loan, r);
  loan.block.hd.mb_orig_term = 12;
  cmbs__calcflows_limited(&loan.block, 12, 13);
  for (int p = 1; p <= 10; ++p) {
    const std::vector<int> got = codes_of(r, p);
    ASSERT_FALSE(got.empty()) << p;
    EXPECT_EQ(got.back(), CMBS_CB_END_HOOK) << "period " << p << ", the ending one included";
  }
}

// A loan-level model of a test: at set-up it gives the loan a delayed coupon or a
// model-driven amortisation type; each period it answers the payment codes.
struct Model {
  uint8_t coupon_type = 0;  // 0: keep the loan's
  int16_t delay = 0;        // periods of the delayed coupon
  uint8_t amort_type = 0;   // 0: keep the loan's
  double pmt = 0;           // the payment (codes 15 and 24) or principal part (code 16) it sets
  bool forbearance = false; // switches forbearance on
  std::vector<std::pair<int, int>> calls;
};

int32_t model(cmop deal, pool *, mb *block, int32_t code, double *, int32_t) {
  auto *m = reinterpret_cast<Model *>(deal);
  mb_work_fixed &f = block->mb_workp->fx;
  m->calls.emplace_back(f.w_per, code);
  if (code == CMBS_CB_SETUP) {
    if (m->coupon_type) f.w_coupon_type = m->coupon_type;
    if (m->delay) f.w_rate_reset_per = m->delay;
    if (m->amort_type) f.w_amort_type = m->amort_type;
    if (m->forbearance) f.w_cb_on[0] = 1;
  }
  if (code == CMBS_CB_CURPMT || code == CMBS_CB_AMORT || code == CMBS_CB_REVERSE_PMT)
    f.w_pmt = m->pmt;
  return 0;
}

// The model's coupon and payment codes against the figures by hand: a coupon delayed by 4
// periods pays no interest in periods 1 to 3, so the whole level payment of the set-up is
// principal; then the fixed rate starts (codes 4 and 5 in period 4). Types 6 and 12 pay the
// model's payment, type 7 the model's principal plus the interest. Without a callback the
// model-driven types refuse the period.
TEST(LoanCallback, ModelDrivenCouponsAndPayments) {
  const double r = kGross / 1200, net = (kGross - kServ) / 1200;
  const double pmt0 = kBalance * r / (1 - std::pow(1 + r, -kTerm));
  {
    Loan loan;
    Model m;
    m.coupon_type = 3;
    m.delay = 4;
    loan.block.hd.mb_user_1per_fcn = model;
    loan.block.hd.mb_user_cmop = reinterpret_cast<cmop>(&m);
    ASSERT_EQ(cmbs__calcflows_limited(&loan.block, kTerm, 6), 6);
    double bal = kBalance;
    for (int p = 1; p <= 6; ++p) {
      const bool rated = p >= 4;
      const double S = pmt0 - (rated ? bal * r : 0.0);
      EXPECT_NEAR(loan.block.mb_vinterest[p], rated ? bal * net : 0.0, 1e-8) << p;
      EXPECT_NEAR(loan.block.mb_vprincipal[p], S, 1e-8) << p;
      bal -= S;
    }
    std::vector<int> at4;
    for (const auto &c : m.calls)
      if (c.first == 4) at4.push_back(c.second);
    EXPECT_EQ(at4, (std::vector<int>{CMBS_CB_PER_START, CMBS_CB_GROSS_RATE, CMBS_CB_SERV_RATE,
                                     CMBS_CB_PER_END}));
  }
  const struct {
    uint8_t type;
    double pmt;
    bool plus_interest; // the model gave the principal part
  } types[] = {{6, 900.0, false}, {7, 200.0, true}, {12, 700.0, false}};
  for (const auto &t : types) {
    Loan loan;
    Model m;
    m.amort_type = t.type;
    m.pmt = t.pmt;
    loan.block.hd.mb_user_1per_fcn = model;
    loan.block.hd.mb_user_cmop = reinterpret_cast<cmop>(&m);
    ASSERT_EQ(cmbs__calcflows_limited(&loan.block, kTerm, 3), 3) << int(t.type);
    double bal = kBalance;
    for (int p = 1; p <= 3; ++p) {
      const double S = t.plus_interest ? t.pmt : t.pmt - bal * r;
      EXPECT_NEAR(loan.block.mb_vprincipal[p], S, 1e-8) << int(t.type) << " period " << p;
      bal -= S;
    }
  }
  {
    Loan loan;
    loan.block.hd.mb_ready = 0;
    cmbs_init_workp(&loan.block, &loan.work);
    loan.work.fx.w_amort_type = 7;
    EXPECT_EQ(cmbs_calcflow_one_per(&loan.block), CMBS_PER_REFUSED) << "type 7 without callback";
  }
}

// What the model record held at each period start (code 1), and the principal figures it held
// at the start and at the end (code 13) of each period.
struct Seen {
  std::vector<double> beg_bal, perf_frac, pipe, open_princ, sched, prepaid;
};
int32_t seeing(cmop deal, pool *, mb *block, int32_t code, double *, int32_t) {
  auto *s = reinterpret_cast<Seen *>(deal);
  const wad *m = block->mb_workp->w_wadp;
  if (code == CMBS_CB_PER_START) {
    s->beg_bal.push_back(m->wad_prevbal);
    s->perf_frac.push_back(m->wad_perf_frac);
    s->pipe.push_back(m->wad_pipe_bal);
    s->open_princ.push_back(m->wad_sched_princ + m->wad_prep_amt);
  }
  if (code == CMBS_CB_PER_END) {
    s->sched.push_back(m->wad_sched_princ);
    s->prepaid.push_back(m->wad_prep_amt);
  }
  return 0;
}

// The model record hears the loan's state at set-up and at each period start: the balance
// at the start of the period and the performing fraction (1 - SMM)^(p - 1) of a level loan
// at CPR 6, no pipeline; the period's scheduled and prepaid principal start at 0 and are the
// period's own at its end.
TEST(LoanCallback, ModelRecordHearsTheLoanState) {
  Loan loan;
  wad record{};
  Seen seen;
  loan.work.w_wadp = &record;
  loan.block.hd.mb_prp_type = CMBS_PRP_CPR;
  loan.block.hd.mb_prp_rate = 6;
  ASSERT_EQ(cmbs_init_workp(&loan.block, &loan.work), 0);
  EXPECT_EQ(record.wad_prevbal, kBalance) << "set-up";
  EXPECT_EQ(record.wad_perf_frac, 1.0) << "set-up";
  loan.block.hd.mb_user_1per_fcn = seeing;
  loan.block.hd.mb_user_cmop = reinterpret_cast<cmop>(&seen);
  ASSERT_EQ(cmbs__calcflows_limited(&loan.block, kTerm, 24), 24);
  const double smm = 1 - std::pow(0.94, 1.0 / 12);
  ASSERT_EQ(seen.beg_bal.size(), 24u);
  for (int p = 1; p <= 24; ++p) {
    EXPECT_EQ(seen.beg_bal[p - 1], loan.block.mb_vbalance[p - 1]) << p;
    EXPECT_NEAR(seen.perf_frac[p - 1], std::pow(1 - smm, p - 1), 1e-12) << p;
    EXPECT_EQ(seen.pipe[p - 1], 0.0) << p;
    EXPECT_EQ(seen.open_princ[p - 1], 0.0) << p << ": the last period's figures are cleared";
    const double sched = loan.block.mb_vschedprincipal[p];
    EXPECT_DOUBLE_EQ(seen.sched[p - 1], sched) << p;
    EXPECT_NEAR(seen.prepaid[p - 1], loan.block.mb_vprincipal[p] - sched, 1e-9) << p;
    EXPECT_GT(seen.prepaid[p - 1], 0.0) << p;
  }
}

// A model that hands amounts back: 100 out of the balance in period 1 (code 20), an additional
// payment of 5 every period (code 21), and a curtailment of 50 in period 2.
int32_t handing_back(cmop, pool *, mb *block, int32_t code, double *, int32_t) {
  mb_work *w = block->mb_workp;
  if (code == CMBS_CB_SETUP) w->fx.w_cb_flags = 1 | 2;
  if (code == CMBS_CB_AFTER_SCHED && w->fx.w_per == 1) w->w_wadp->wad_liq_add = 100.0;
  if (code == CMBS_CB_ADDL_PMT) {
    w->w_wadp->wad_addl_pmt = 5.0;
    if (w->fx.w_per == 2) w->w_wadp->wad_curtail = 50.0;
  }
  return 0;
}

// The hand-backs by hand on the level loan at CPR 0: the 100 leaves the balance as liquidated
// principal (the payment stays), the additional payment joins the interest, the curtailment
// is prepaid and shrinks the next payment by its share of the balance it came out of.
TEST(LoanCallback, ModelHandBacks) {
  Loan loan;
  wad record{};
  loan.work.w_wadp = &record;
  loan.block.mb_vlossprincipal = loan.vect();
  loan.block.mb_vrecovprincipal = loan.vect();
  loan.block.loss = &loan.block;
  loan.block.hd.mb_user_1per_fcn = handing_back;
  ASSERT_EQ(cmbs__calcflows_limited(&loan.block, kTerm, 3), 3);
  const double r = kGross / 1200, net = (kGross - kServ) / 1200;
  const double pmt = kBalance * r / (1 - std::pow(1 + r, -kTerm));
  const mb &b = loan.block;
  double bal = kBalance;
  const double S1 = pmt - bal * r;
  EXPECT_NEAR(b.mb_vprincipal[1], S1, 1e-8);
  EXPECT_NEAR(b.mb_vinterest[1], bal * net + 5, 1e-8);
  EXPECT_NEAR(b.mb_vlossprincipal[1], 100.0, 1e-12);
  bal -= S1 + 100;
  EXPECT_NEAR(b.mb_vbalance[1], bal, 1e-8);
  const double S2 = pmt - bal * r, E2 = bal - S2;
  EXPECT_NEAR(b.mb_vprincipal[2], S2 + 50, 1e-8);
  EXPECT_NEAR(b.mb_vlossprincipal[2], 0.0, 1e-12);
  bal = E2 - 50;
  const double S3 = pmt * (1 - 50 / E2) - bal * r;
  EXPECT_NEAR(b.mb_vprincipal[3], S3, 1e-8);
  EXPECT_NEAR(b.mb_vinterest[3], bal * net + 5, 1e-8);
}

// A model in draw mode: no prepayment, a draw of 1% of the balance each period, under a
// balance limit of 1015.
int32_t drawing(cmop, pool *, mb *block, int32_t code, double *value, int32_t) {
  mb_work_fixed &f = block->mb_workp->fx;
  if (code == CMBS_CB_SETUP) {
    f.w_draw_mode = 1;
    f.w_negam_max_bal = 1015.0;
  }
  if (code == CMBS_CB_DRAW) {
    f.w_smm = 0;
    *value = 0.01;
  }
  return 0;
}

// Draws by hand on an interest-only 1000: period 1 draws 10 (balance 1010); period 2 would
// draw 10.10, but the limit of 1015 prepays 5.10 of it, so 5 is drawn; period 3 draws 10.15,
// all of it prepaid again.
TEST(LoanCallback, DrawModeUnderItsLimit) {
  Loan loan;
  mb_head &h = loan.block.hd;
  h.mb_balance = h.mb_orig_bal = loan.block.mb_vbalance[0] = 1000.0;
  h.mb_amort_start_age = 9999;
  loan.block.mb_vdraws = loan.vect();
  h.mb_user_1per_fcn = drawing;
  ASSERT_EQ(cmbs__calcflows_limited(&loan.block, kTerm, 3), 3);
  const mb &b = loan.block;
  const double want_draws[] = {0, 10.0, 5.0, 0.0};
  const double want_bal[] = {1000, 1010, 1015, 1015};
  for (int p = 1; p <= 3; ++p) {
    EXPECT_NEAR(b.mb_vdraws[p], want_draws[p], 1e-9) << p;
    EXPECT_NEAR(b.mb_vbalance[p], want_bal[p], 1e-9) << p;
    EXPECT_NEAR(b.mb_vprincipal[p], want_bal[p - 1] - want_bal[p], 1e-9) << p;
    EXPECT_NEAR(b.mb_vinterest[p], want_bal[p - 1] * (kGross - kServ) / 1200, 1e-9) << p;
  }
}

// The same model on a line that does not revolve: the line shrinks with the loan's own 2% SMM
// prepayment (factor 0.98 after period 1), so period 1's limit is 1015 x 0.98 = 994.70: the
// draw of 10 is prepaid again with 5.30 more, and the balance ends at 994.70.
int32_t drawing_non_revolving(cmop deal, pool *pip, mb *block, int32_t code, double *value,
                              int32_t zero) {
  if (code == CMBS_CB_SETUP) block->mb_workp->fx.w_draw_net_of_prepay = 1;
  return drawing(deal, pip, block, code, value, zero);
}

TEST(LoanCallback, NonRevolvingLineShrinksWithPrepayments) {
  for (bool revolving : {true, false}) {
    Loan loan;
    mb_head &h = loan.block.hd;
    h.mb_balance = h.mb_orig_bal = loan.block.mb_vbalance[0] = 1000.0;
    h.mb_amort_start_age = 9999;
    h.mb_prp_type = 1; // SMM
    h.mb_prp_rate = 2.0;
    loan.block.mb_vdraws = loan.vect();
    h.mb_user_1per_fcn = revolving ? drawing : drawing_non_revolving;
    ASSERT_EQ(cmbs__calcflows_limited(&loan.block, kTerm, 1), 1);
    EXPECT_NEAR(loan.work.fx.w_limit_factor, revolving ? 1.0 : 0.98, 1e-15) << revolving;
    EXPECT_NEAR(loan.block.mb_vbalance[1], revolving ? 1010.0 : 994.7, 1e-9) << revolving;
    EXPECT_NEAR(loan.block.mb_vdraws[1], revolving ? 10.0 : 0.0, 1e-9) << revolving;
  }
}

// A model that forbears 1,000 of the loan: `mode` 2 takes it out of the balance (part 2), mode
// 1 keeps it in (part 1). It answers code 26 with a recovery fraction of `paid_off` for the
// balloon and maturity and `prepaid` for prepayments, and may make the loan a defaulting one.
struct Forbearer {
  uint8_t mode = 2;
  double paid_off = 1, prepaid = 1;
  bool defaulting = false;
  std::vector<int> asked; // periods of code 26
};

int32_t forbearing(cmop deal, pool *, mb *block, int32_t code, double *io, int32_t) {
  auto *fb = reinterpret_cast<Forbearer *>(deal);
  mb_work_fixed &f = block->mb_workp->fx;
  if (code == CMBS_CB_SETUP) {
    const int part = fb->mode == 2 ? 2 : 1;
    f.w_cb_on[0] = fb->mode;
    f.w_cb_on[part] = 1;
    f.w_cb_amt[0] = f.w_cb_amt[part] = 1000;
    f.w_forb_opts[0] = 1;
    if (fb->defaulting) f.w_def_type = CMBS_DEF_CDR;
  }
  if (code == CMBS_CB_FORB_RECOV) {
    fb->asked.push_back(f.w_per);
    EXPECT_EQ(io[3], 0.0) << "the remaining total is not recovered unless the model says so";
    io[0] = fb->paid_off;
    io[1] = fb->prepaid;
  }
  return 0;
}

void install(Loan &loan, Forbearer &fb) {
  loan.block.hd.mb_user_1per_fcn = forbearing;
  loan.block.hd.mb_user_cmop = reinterpret_cast<cmop>(&fb);
}

// Forbearance taken out of the balance (part 2) on the level loan at CPR 12, against the same
// loan of 99,000 without forbearance: each period the forborne 1,000 x (1 - SMM)^(p - 1) leaves
// with the prepayments at SMM, half of it is recovered as principal, and the balance vector
// keeps what is still forborne, 1,000 x (1 - SMM)^p.
TEST(LoanCallback, ForbearanceOutOfTheBalanceLeavesWithPrepayments) {
  Loan plain;
  plain.block.hd.mb_balance = plain.block.mb_vbalance[0] = kBalance - 1000;
  Loan forborne;
  Forbearer fb;
  fb.prepaid = 0.5;
  install(forborne, fb);
  for (Loan *l : {&plain, &forborne}) {
    l->block.hd.mb_prp_type = CMBS_PRP_CPR;
    l->block.hd.mb_prp_rate = 12;
    ASSERT_EQ(cmbs__calcflows_limited(&l->block, kTerm, 24), 24);
  }
  const double smm = smm_of_cpr(12);
  for (int p = 1; p <= 24; ++p) {
    const double left = 1000 * std::pow(1 - smm, p - 1);
    EXPECT_NEAR(forborne.block.mb_vprincipal[p], plain.block.mb_vprincipal[p] + 0.5 * left * smm,
                1e-8)
        << p;
    EXPECT_NEAR(forborne.block.mb_vinterest[p], plain.block.mb_vinterest[p], 1e-8) << p;
    EXPECT_NEAR(forborne.block.mb_vbalance[p], plain.block.mb_vbalance[p] + left * (1 - smm), 1e-8)
        << p;
  }
  EXPECT_EQ(fb.asked.size(), 24u) << "asked once a period";
}

// Forbearance that stays in the balance (part 1) of a balloon loan without prepayments leaves
// whole with the balloon in period 84, where the model recovers a quarter of it; no period
// before asks for fractions, and the balance is the plain loan's.
TEST(LoanCallback, ForbearanceInTheBalanceLeavesWithTheBalloon) {
  Loan plain;
  Loan forborne;
  Forbearer fb;
  fb.mode = 1;
  fb.paid_off = 0.25;
  install(forborne, fb);
  forborne.block.mb_vforb_recov1 = forborne.vect();
  for (Loan *l : {&plain, &forborne}) {
    l->block.hd.mb_balloon_age = 84;
    cmbs__calcflows_limited(&l->block, kTerm, 85);
  }
  for (int p = 1; p <= 84; ++p) {
    const double recovered = p == 84 ? 250.0 : 0.0;
    EXPECT_NEAR(forborne.block.mb_vprincipal[p], plain.block.mb_vprincipal[p] + recovered, 1e-8)
        << p;
    EXPECT_EQ(forborne.block.mb_vforb_recov1[p], recovered) << p;
    EXPECT_EQ(forborne.block.mb_vbalance[p], plain.block.mb_vbalance[p]) << p;
  }
  EXPECT_EQ(fb.asked, std::vector<int>{84});
}

// A model that changes the forborne amount after scheduled principal (code 20): +500 in period
// 1, -300 in period 2, recovering half of what the negative change takes (event 4).
struct Changer {
  std::vector<int> asked;
};

int32_t changing(cmop deal, pool *, mb *block, int32_t code, double *io, int32_t) {
  auto *ch = reinterpret_cast<Changer *>(deal);
  mb_work *w = block->mb_workp;
  mb_work_fixed &f = w->fx;
  if (code == CMBS_CB_SETUP) {
    f.w_cb_on[0] = 2;
    f.w_cb_on[2] = 1;
    f.w_cb_amt[0] = f.w_cb_amt[2] = 1000;
    f.w_cb_flags = 1;
  }
  if (code == CMBS_CB_AFTER_SCHED && f.w_per <= 2)
    w->w_wadp->wad_cfadj[OCMOCFADJ_ADDL_FORB] = f.w_per == 1 ? 500 : -300;
  if (code == CMBS_CB_FORB_RECOV) {
    ch->asked.push_back(f.w_per);
    io[4] = 0.5;
  }
  return 0;
}

// Forbearance changes on the level loan (of 100,000 with 1,000 forborne out of the balance),
// against the plain loan of 99,000. Period 1 moves 500 of the balance after scheduled principal
// E1 into the forbearance (the balance vector is unchanged, the forbearance 1,500) and scales
// the next payment by 1 - 500 / E1, so from period 2 on the loan is the plain one scaled by
// k = (E1 - 500) / E1. Period 2 takes 300 of the 1,500 back out (a fifth), recovering 150 as
// principal; 1,200 stays forborne.
TEST(LoanCallback, ForbearanceChangesOfAPeriod) {
  Loan plain;
  plain.block.hd.mb_balance = plain.block.mb_vbalance[0] = kBalance - 1000;
  Loan forborne;
  wad record{};
  forborne.work.w_wadp = &record;
  Changer ch;
  forborne.block.hd.mb_user_1per_fcn = changing;
  forborne.block.hd.mb_user_cmop = reinterpret_cast<cmop>(&ch);
  for (int k : {CMBS_ADDL_FORB_AMT, CMBS_ADDL_FORB_RECOV, CMBS_ADDL_FORB_ACCUM})
    forborne.block.mb_vaddl[k] = forborne.vect();
  forborne.block.mb_addlvect_mask = 1023;
  for (Loan *l : {&plain, &forborne}) ASSERT_EQ(cmbs__calcflows_limited(&l->block, kTerm, 6), 6);
  const mb &b = forborne.block;
  const mb &a = plain.block;
  const double E1 = a.mb_vbalance[1];
  const double k = (E1 - 500) / E1;
  EXPECT_NEAR(b.mb_vprincipal[1], a.mb_vprincipal[1], 1e-8);
  EXPECT_NEAR(b.mb_vbalance[1], a.mb_vbalance[1] + 1000, 1e-8);
  for (int p = 2; p <= 6; ++p) {
    SCOPED_TRACE(p);
    EXPECT_NEAR(b.mb_vprincipal[p], a.mb_vprincipal[p] * k + (p == 2 ? 150 : 0), 1e-8);
    EXPECT_NEAR(b.mb_vinterest[p], a.mb_vinterest[p] * k, 1e-8);
    EXPECT_NEAR(b.mb_vbalance[p], a.mb_vbalance[p] * k + 1200, 1e-8);
  }
  EXPECT_DOUBLE_EQ(b.mb_vaddl[CMBS_ADDL_FORB_AMT][1], 500);
  EXPECT_DOUBLE_EQ(b.mb_vaddl[CMBS_ADDL_FORB_AMT][2], 0);
  EXPECT_DOUBLE_EQ(b.mb_vaddl[CMBS_ADDL_FORB_RECOV][2], 150);
  EXPECT_DOUBLE_EQ(b.mb_vaddl[CMBS_ADDL_FORB_ACCUM][1], 1500);
  EXPECT_DOUBLE_EQ(b.mb_vaddl[CMBS_ADDL_FORB_ACCUM][2], 1200);
  EXPECT_EQ(ch.asked, std::vector<int>{2}) << "asked only when forbearance leaves the loan";
}

// A positive change scales the next payment down by the change over the balance before it, in
// both modes: mode 1 keeps the change in the balance, mode 2 takes it out.
TEST(LoanCallback, APositiveForbearanceChangeScalesThePaymentByTheBalanceBeforeIt) {
  struct ChangeCase {
    uint8_t mode;
    double balance_after;
  } cases[] = {{1, 1000}, {2, 900}};
  for (const ChangeCase &c : cases) {
    mb_work w{};
    wad record{};
    record.wad_cfadj[OCMOCFADJ_ADDL_FORB] = 100;
    w.w_wadp = &record;
    w.fx.w_cb_flags = 1;
    w.fx.w_cb_on[0] = c.mode;
    w.fx.w_pmt_factor2 = 1.0;
    forb_period fp{};
    double E = 1000;
    cmbs_forbearance_change(&w, fp, E);
    EXPECT_DOUBLE_EQ(w.fx.w_pmt_factor2, 0.9) << "mode " << int{c.mode};
    EXPECT_DOUBLE_EQ(E, c.balance_after) << "mode " << int{c.mode};
    EXPECT_DOUBLE_EQ(w.fx.w_cb_amt[0], 100) << "mode " << int{c.mode};
  }
}

// A model that forbears 100 out of the balance of a defaulting loan and answers code 26 with
// `remaining` for the remaining total and `liquidated` for liquidated forbearance.
struct DefaultingForbearer {
  bool second_option = false;
  double remaining = 0, liquidated = 1;
};

int32_t forbearing_defaults(cmop deal, pool *, mb *block, int32_t code, double *io, int32_t) {
  auto *fb = reinterpret_cast<DefaultingForbearer *>(deal);
  mb_work_fixed &f = block->mb_workp->fx;
  if (code == CMBS_CB_SETUP) {
    f.w_cb_on[0] = 2;
    f.w_cb_on[2] = 1;
    f.w_cb_amt[0] = f.w_cb_amt[2] = 100;
    f.w_forb_opts[1] = fb->second_option ? 1 : 0;
  }
  if (code == CMBS_CB_FORB_RECOV) {
    io[2] = fb->liquidated;
    io[3] = fb->remaining;
  }
  return 0;
}

// An interest-only loan of 1,000 defaulting 1 % a month with severity 40 % and a recovery lag of
// 2, with 100 of it forborne out of the balance, against the plain loan of 900. The forbearance
// of period p, A_p = 100 x 0.99^(p - 1), defaults 1 % with the loan: x_p = 0.01 A_p waits for
// the loan's liquidation at p + 2, which liquidates it (counted in the liquidated principal) and
// recovers 60 % of it, or under the second forbearance option the model's fraction of it. The
// balance vector keeps what is forborne and what of it waits. With the pipeline-recovery vector
// the expected recovery also holds the forborne recoveries pending at p + 1 and p + 2 (without
// the second option) and the model's fraction of the remaining forborne total.
TEST(LoanCallback, ForbearanceOfADefaultingLoan) {
  struct Forborne {
    const char *what;
    bool second_option, pipe_recov;
    double remaining, liquidated, recovered; // fractions; recovered: of a liquidation
  } cases[] = {
      {"pending recovery", false, false, 0, 1, 0.6},
      {"second option: the model's fraction", true, false, 0, 0.5, 0.5},
      {"pipeline recovery", false, true, 0.25, 1, 0.6},
      {"pipeline recovery, second option", true, true, 0.25, 0.5, 0.5},
  };
  for (const Forborne &c : cases) {
    SCOPED_TRACE(c.what);
    auto credit_loan = [&](Loan &l, double bal) {
      for (double **v : {&l.block.mb_vlossprincipal, &l.block.mb_vrecovprincipal,
                         &l.block.mb_vlossinterest, &l.block.mb_vintshortfall, &l.block.mb_vdraws})
        *v = l.vect();
      if (c.pipe_recov) l.block.mb_vpipe_recov = l.vect();
      l.block.loss = &l.block;
      mb_head &h = l.block.hd;
      h.mb_balance = h.mb_orig_bal = l.block.mb_vbalance[0] = bal;
      h.mb_amort_start_age = 9999;
      h.mb_def_type = CMBS_DEF_MDR;
      h.mb_def_rate = 1.0;
      h.mb_severity = 40;
      h.mb_rec_lag = 2;
    };
    Loan plain, forborne;
    credit_loan(plain, 900);
    credit_loan(forborne, 1000);
    DefaultingForbearer fb{c.second_option, c.remaining, c.liquidated};
    forborne.block.hd.mb_user_1per_fcn = forbearing_defaults;
    forborne.block.hd.mb_user_cmop = reinterpret_cast<cmop>(&fb);
    for (Loan *l : {&plain, &forborne}) ASSERT_EQ(cmbs__calcflows_limited(&l->block, 24, 12), 12);
    const mb &a = plain.block;
    const mb &b = forborne.block;
    auto A = [](int p) { return 100 * std::pow(0.99, p - 1); };
    auto x = [&](int p) { return p >= 1 ? 0.01 * A(p) : 0.0; };
    for (int p = 1; p <= 12; ++p) {
      SCOPED_TRACE(p);
      const double liq = x(p - 2);
      EXPECT_NEAR(b.mb_vinterest[p], a.mb_vinterest[p], 1e-9);
      EXPECT_NEAR(b.mb_vprincipal[p], a.mb_vprincipal[p] + c.recovered * liq, 1e-9);
      EXPECT_NEAR(b.mb_vrecovprincipal[p], a.mb_vrecovprincipal[p] + c.recovered * liq, 1e-9);
      EXPECT_NEAR(b.mb_vlossprincipal[p], a.mb_vlossprincipal[p] + liq, 1e-9);
      EXPECT_NEAR(b.mb_vbalance[p], a.mb_vbalance[p] + A(p + 1) + x(p - 1) + x(p), 1e-9);
      if (!c.pipe_recov) continue;
      const double pending = c.second_option ? 0.0 : 0.6 * (x(p - 1) + x(p));
      EXPECT_NEAR(b.mb_vpipe_recov[p], a.mb_vpipe_recov[p] + pending + c.remaining * A(p + 1),
                  1e-9);
    }
  }
}

// A default rate of 1 % of the original 1,000 a month spreads over the loan's 900 and the 100
// forborne out of it: in period 1 the rate is 10 / 1,000, so 9 of the balance and 1 of the
// forbearance default, both waiting for period 3.
TEST(LoanCallback, OriginalBalanceDefaultsSpreadOverTheForbearance) {
  Loan loan;
  for (double **v : {&loan.block.mb_vlossprincipal, &loan.block.mb_vrecovprincipal,
                     &loan.block.mb_vintshortfall, &loan.block.mb_vdraws})
    *v = loan.vect();
  loan.block.loss = &loan.block;
  mb_head &h = loan.block.hd;
  h.mb_balance = h.mb_orig_bal = loan.block.mb_vbalance[0] = 1000;
  h.mb_amort_start_age = 9999;
  h.mb_def_type = CMBS_DEF_ORIGMDR;
  h.mb_def_rate = 1.0;
  h.mb_severity = 40;
  h.mb_rec_lag = 2;
  DefaultingForbearer fb;
  h.mb_user_1per_fcn = forbearing_defaults;
  h.mb_user_cmop = reinterpret_cast<cmop>(&fb);
  ASSERT_EQ(cmbs__calcflows_limited(&loan.block, 24, 1), 1);
  EXPECT_NEAR(loan.block.mb_vlossprincipal[3], 9, 1e-12);
  EXPECT_NEAR(loan.block.mb_vintshortfall[3], 1, 1e-12);
  EXPECT_NEAR(loan.block.mb_vdraws[3], 0.6, 1e-12);
}

// Forbearance the calculator cannot project yet stops the run with a message instead of a
// projection that leaves forborne amounts out: the defaults of a loan whose forbearance is in
// neither part, or whose block lacks the cells that hold them until their liquidation.
Forbearer refused_model;
bool refused_without_part = false;

int32_t refused_forbearing(cmop, pool *pip, mb *block, int32_t code, double *io, int32_t zero) {
  const int32_t r =
      forbearing(reinterpret_cast<cmop>(&refused_model), pip, block, code, io, zero);
  if (code == CMBS_CB_SETUP && refused_without_part) block->mb_workp->fx.w_cb_on[2] = 0;
  return r;
}

TEST(LoanCallback, ForbearanceNotBuiltIsRefused) {
  const struct {
    bool without_part;
    const char *msg;
  } cases[] = {
      {true, "Loan calculator forbearance of a defaulting loan outside both parts is not "
             "supported yet"},
      {false, "Loan calculator forbearance of a defaulting loan without its pending-liquidation "
              "vectors is not supported yet"},
  };
  for (const auto &c : cases) {
    OCMOMISC settings = zero_settings();
    OpenedDeal d;
    ASSERT_EQ(d.setup(&settings), 0) << d.msg();
    Loan loan;
    refused_model = Forbearer{};
    refused_model.defaulting = true;
    refused_without_part = c.without_part;
    loan.block.hd.mb_user_1per_fcn = refused_forbearing;
    loan.block.hd.mb_user_cmop = d.deal;
    int32_t n = 0;
    EXPECT_NE(d.run([&] { n = cmbs__calcflows_limited(&loan.block, kTerm, kTerm); }), 0);
    EXPECT_EQ(d.msg(), c.msg);
  }
}

} // namespace

namespace {

using namespace loan_test;

// A model that governs the prepayments: by script (it turns the type to "P" at set-up and
// sets the rate from the period's speed at code 8) or as the host (code 9, asked for anew at
// each period start, and answered "F" with the rate set), or a host that does not answer.
enum class Governs { Script, Host, SilentHost };
struct Governor {
  Governs how;
  std::vector<int> script_pers, host_pers;
  std::vector<double> sched_heard;
};

int32_t governing(cmop deal, pool *, mb *block, int32_t code, double *, int32_t) {
  auto *g = reinterpret_cast<Governor *>(deal);
  mb_work_fixed &f = block->mb_workp->fx;
  if (code == CMBS_CB_SETUP && g->how == Governs::Script) f.w_prp_type = CMO_PRP_SCRIPT;
  if (code == CMBS_CB_PER_START && g->how == Governs::Host) f.w_prp_type = CMBS_PRP_HOST;
  if (code == CMBS_CB_SCRIPT && f.w_per > 0) {
    g->script_pers.push_back(f.w_per);
    g->sched_heard.push_back(block->mb_workp->w_wadp->wad_sched_princ);
    f.w_smm = smm_of_cpr(f.w_prp_rate);
  }
  if (code == CMBS_CB_HOST) {
    g->host_pers.push_back(f.w_per);
    if (g->how == Governs::Host) {
      f.w_smm = smm_of_cpr(6.0);
      f.w_prp_type = CMO_PRP_FCN;
    }
  }
  return 0;
}

// The governed rates against the recursion of a level payment on the remaining balance and
// term with SMM = 1 - (1 - CPR)^(1/12) on the balance after scheduled principal: a script on a
// speed vector of 6 for three periods (the last entry holds past its end), a host giving CPR 6
// each period, and a host that never answers on a block whose own type is host governance
// (no prepayment, and no endless asking).
TEST(LoanCallback, ModelGovernedPrepayments) {
  const struct {
    const char *name;
    Governs how;
    uint8_t block_type;
    double cpr;
  } cases[] = {
      {"script", Governs::Script, CMBS_PRP_CPR, 6.0},
      {"host", Governs::Host, CMBS_PRP_CPR, 6.0},
      {"silent host", Governs::SilentHost, CMBS_PRP_HOST, 0.0},
  };
  const double r = kGross / 1200;
  for (const auto &c : cases) {
    Loan loan;
    wad model{};
    loan.work.w_wadp = &model;
    std::vector<double> speeds(4, 6.0);
    Governor g{c.how, {}, {}, {}};
    mb_head &h = loan.block.hd;
    h.mb_prp_type = c.block_type;
    h.mb_prp_rate = 99.0; // a script or host that is asked overrides it
    h.mb_vprprate = speeds.data();
    h.mb_prp_vlen = 3;
    h.mb_user_1per_fcn = governing;
    h.mb_user_cmop = reinterpret_cast<cmop>(&g);
    ASSERT_EQ(cmbs__calcflows_limited(&loan.block, kTerm, kTerm + 1), kTerm) << c.name;
    double bal = kBalance;
    for (int p = 1; p <= kTerm; ++p) {
      const double S = annuity_pmt(bal, r, kTerm - p + 1) - bal * r;
      const double P = (bal - S) * smm_of_cpr(c.cpr);
      ASSERT_NEAR(loan.block.mb_vprincipal[p], S + P, 1e-8 * std::max(S + P, 1.0))
          << c.name << ", period " << p;
      if (c.how == Governs::Script) {
        ASSERT_NEAR(g.sched_heard[p - 1], S, 1e-8 * S) << "the script hears the period so far";
      }
      bal -= S + P;
    }
    const std::vector<int> &asked = c.how == Governs::Script ? g.script_pers : g.host_pers;
    ASSERT_EQ(asked.size(), size_t{kTerm}) << c.name << ": asked once each period";
    EXPECT_EQ(asked.back(), kTerm) << c.name;
  }
}

} // namespace
