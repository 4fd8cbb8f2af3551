// The per-period loan callback as the calculator raises it: the codes at their places for a
// fixed, an interest-only-then-level, a balloon and an adjustable loan; a do-nothing callback
// changes nothing; the period-start answer 3 ends the loan; the end flag asked for at the
// period start brings code 27 on every return.
#include "collateral/calculator/loan_callback.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "collateral/calculator/calcflows.h"
#include "collateral/calculator/conversions.h"
#include "collateral/calculator/period_flow.h"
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

} // namespace
