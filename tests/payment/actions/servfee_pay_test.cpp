// The SERVFEE pay action on a rule deal with the groups 0 (the whole deal), 1, 2 and 3, where
// group 3 is made of group 1: the fee paid to group 1 is taken whole out of the rule's NOWHERE
// source and counts as paid by group 1 and by the groups that hold it (0 and 3), not by group 2.
#include "payment/actions/servfee_pay.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "payment/actions/pay_fixture.h"

namespace {

using ::testing::HasSubstr;

constexpr double kTol = 1e-9;

struct ServfeeDeal : PayDeal {
  prap group_arg;
  argsect segs[1] = {&group_arg};
  prp clause;

  ServfeeDeal() : PayDeal("") {
    for (int32_t g : {0, 1, 2}) add_group(g);
    add_group(3, "", CMO_GROUP_ORDINARY, {1});
    for (int32_t g : {0, 1, 2, 3}) groups[static_cast<size_t>(g)].gp_servfee_paid = 1;
    clause.pr_nsegs = 1;
    clause.pr_segs = segs;
  }
  ~ServfeeDeal() { clause.pr_segs = nullptr; }
  int pay(int32_t groupno, double cash) {
    group_arg.pra_code = groupno;
    run().cmo_from_amt = cash;
    run().src.src_nowhere = 1;
    run().src.src_nowhere_amt = cash;
    return land([&] { servfee_pay(&deal, &clause); });
  }
};

} // namespace

TEST(ServfeePay, TheGroupAndTheGroupsHoldingItPayTheFee) {
  ServfeeDeal d;
  ASSERT_EQ(d.pay(1, 40), 0) << d.msg();
  struct Case {
    size_t group;
    double paid;
    const char *reason;
  } cases[] = {
      {0, 41, "the whole deal holds every group"},
      {1, 41, "the group named"},
      {2, 1, "a group beside it"},
      {3, 41, "a group made of it"},
  };
  for (const Case &c : cases)
    EXPECT_NEAR(d.groups[c.group].gp_servfee_paid, c.paid, kTol) << c.reason;
  EXPECT_NEAR(d.run().cmo_from_amt, 0, kTol) << "the whole source is offered";
  EXPECT_NEAR(d.run().src.src_nowhere_amt, 0, kTol);
}

TEST(ServfeePay, AGroupWithoutRecordPaysNothing) {
  ServfeeDeal d;
  EXPECT_NE(d.pay(5, 40), 0);
  EXPECT_THAT(d.msg(), HasSubstr("can't find GROUP# 5 "));
  EXPECT_NEAR(d.run().cmo_from_amt, 40, kTol);
  EXPECT_NEAR(d.groups[1].gp_servfee_paid, 1, kTol);
}
