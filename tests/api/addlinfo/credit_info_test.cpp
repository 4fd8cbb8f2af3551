// The credit and class requests against CREDITS: the excess destination, the blocks a credit is
// ON, its accumulated payout, its coverage vector, its reinvestment rate, caps and FOR lists,
// and the failures of each, class membership's among them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/addlinfo/request_fixture.h"
#include "api/ocmo_addl_info.h"
#include "deal/items/classes.h"
#include "deal/items/credits.h"
#include "deal/record/deal.h"

namespace {

constexpr int32_t kRF = 0, kLF = 1, kMI = 2; // the credits in declaration order

struct CreditDeal : RequestDeal {
  CreditDeal() : RequestDeal("CREDITS") {}
  std::vector<int32_t> vint() {
    return {info().retval_vint, info().retval_vint + info().retval_int};
  }
  cmo_credit *credit(int32_t no) { return d.deal()->items.credits[no]; }
};

TEST(CreditInfo, CreditNumbersOutsideTheDealAreRefused) {
  CreditDeal t;
  ASSERT_EQ(t.d.deal()->items.n_credits, 3);
  for (int type : {OCMOADDLINFO_CREDIT_EXCESS_TRNO, OCMOADDLINFO_CREDIT_ON_BLOCKS,
                   OCMOADDLINFO_CREDIT_TOTAL_PAYOUT_ACCUM, OCMOADDLINFO_CREDIT_COVERS,
                   OCMOADDLINFO_CREDIT_INFO}) {
    for (int no : {3, -1}) {
      SCOPED_TRACE(type);
      EXPECT_EQ(t.ask(type, no), 1);
      EXPECT_EQ(t.msg(), "Invalid credit num passed - " + std::to_string(no));
    }
  }
}

// Excess to a block gives that block's tranche, EXTERNAL gives -1, CASH leaves the result unset.
TEST(CreditInfo, ExcessDestinationAndPayout) {
  CreditDeal t;
  struct Case {
    int32_t credit, trno;
  } cases[] = {{kRF, 2}, {kLF, -1}, {kMI, OCMOADDLINFO_RETVAL_INT_NA}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.credit);
    ASSERT_EQ(t.ask(OCMOADDLINFO_CREDIT_EXCESS_TRNO, c.credit), 0) << t.msg();
    EXPECT_EQ(t.info().retval_int, c.trno);
  }
  ASSERT_EQ(t.ask(OCMOADDLINFO_CREDIT_TOTAL_PAYOUT_ACCUM, kRF), 0);
  EXPECT_DOUBLE_EQ(t.info().retval_dbl, 1500.0);
}

// The ON list as ascending block numbers: a block named directly and through a class is listed
// once.
TEST(CreditInfo, OnBlocks) {
  CreditDeal t;
  ASSERT_EQ(t.ask(OCMOADDLINFO_CREDIT_ON_BLOCKS, kRF), 0) << t.msg();
  EXPECT_EQ(t.vint(), (std::vector<int32_t>{1, 2}));
  ASSERT_EQ(t.ask(OCMOADDLINFO_CREDIT_ON_BLOCKS, kMI), 0) << t.msg();
  EXPECT_EQ(t.vint(), (std::vector<int32_t>{3}));
}

// The nine coverage entries: a FOR list gives 2, a coverage without one 1; a credit covering
// only the rules reports entry 6 alone, one covering only maturity interest nothing.
TEST(CreditInfo, Coverage) {
  CreditDeal t;
  struct Case {
    int32_t credit;
    std::vector<int32_t> entries;
  } cases[] = {
      {kRF, {0, 2, 1, 0, 0, 0, 0, 0, 0}},
      {kLF, {0, 0, 0, 0, 0, 0, 1, 0, 0}},
      {kMI, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.credit);
    ASSERT_EQ(t.ask(OCMOADDLINFO_CREDIT_COVERS, c.credit), 0) << t.msg();
    EXPECT_EQ(t.vint(), c.entries);
  }
  // The loss walk: 2 while the flagged kinds have lists, 1 at the first without one.
  cmo_credit *rf = t.credit(kRF);
  int32_t hazard_for[1] = {1};
  rf->cr_covers_losses[CMO_CRED_LOSS_DELINQ] = 1;
  rf->cr_n_loss_for[CMO_CRED_LOSS_DELINQ] = 1;
  rf->cr_loss_for[CMO_CRED_LOSS_DELINQ] = hazard_for;
  ASSERT_EQ(t.ask(OCMOADDLINFO_CREDIT_COVERS, kRF), 0);
  EXPECT_EQ(t.vint()[0], 2);
  rf->cr_covers_losses[CMO_CRED_LOSS_FRAUD] = 1;
  ASSERT_EQ(t.ask(OCMOADDLINFO_CREDIT_COVERS, kRF), 0);
  EXPECT_EQ(t.vint()[0], 1);
  rf->cr_covers_losses[CMO_CRED_LOSS_DELINQ] = rf->cr_covers_losses[CMO_CRED_LOSS_FRAUD] = 0;
  rf->cr_n_loss_for[CMO_CRED_LOSS_DELINQ] = 0;
  rf->cr_loss_for[CMO_CRED_LOSS_DELINQ] = nullptr;
}

TEST(CreditInfo, ReinvestmentRateCapsAndForLists) {
  CreditDeal t;
  struct Case {
    int32_t credit, selector;
    double dbl;
    int32_t i, lng;
    double value;
    std::vector<int32_t> list;
  } cases[] = {
      {kRF, OCMOADDLINFO_CREDIT_INFO_REINVEST_AT, 0, 1, OCMOADDLINFO_RETVAL_LONG_NA, 6.0, {}},
      {kLF, OCMOADDLINFO_CREDIT_INFO_REINVEST_AT, 0, 2, 0, OCMOADDLINFO_RETVAL_DBL_NA, {}},
      {kMI, OCMOADDLINFO_CREDIT_INFO_REINVEST_AT, 0, 0, OCMOADDLINFO_RETVAL_LONG_NA,
       OCMOADDLINFO_RETVAL_DBL_NA, {}},
      {kRF, OCMOADDLINFO_CREDIT_INFO_BALANCE_CAP, 0, 1, OCMOADDLINFO_RETVAL_LONG_NA, 90000.0, {}},
      {kRF, OCMOADDLINFO_CREDIT_INFO_TOTAL_PAYOUT_CAP, 0, 0, OCMOADDLINFO_RETVAL_LONG_NA,
       OCMOADDLINFO_RETVAL_DBL_NA, {}},
      // The interest-shortfall FOR list as positions in the ON list; 1.9 is list 1.
      {kRF, OCMOADDLINFO_CREDIT_INFO_FOR_LISTS, 1.9, 1, OCMOADDLINFO_RETVAL_LONG_NA,
       OCMOADDLINFO_RETVAL_DBL_NA, {0}},
      {kRF, OCMOADDLINFO_CREDIT_INFO_FOR_LISTS, 2.0, 0, OCMOADDLINFO_RETVAL_LONG_NA,
       OCMOADDLINFO_RETVAL_DBL_NA, {}},
      {kRF, OCMOADDLINFO_CREDIT_INFO_FOR_LISTS, 7.0, 0, OCMOADDLINFO_RETVAL_LONG_NA,
       OCMOADDLINFO_RETVAL_DBL_NA, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.credit) + " " + std::to_string(c.selector));
    t.info().inpval_int = c.selector;
    t.info().inpval_dbl = c.dbl;
    ASSERT_EQ(t.ask(OCMOADDLINFO_CREDIT_INFO, c.credit), 0) << t.msg();
    EXPECT_EQ(t.info().retval_int, c.i);
    EXPECT_EQ(t.info().retval_long, c.lng);
    EXPECT_DOUBLE_EQ(t.info().retval_dbl, c.value);
    if (!c.list.empty()) {
      EXPECT_EQ(t.vint(), c.list);
    }
  }
}

TEST(CreditInfo, CreditInfoRefusals) {
  CreditDeal t;
  t.info().inpval_ptr = &t;
  EXPECT_EQ(t.ask(OCMOADDLINFO_CREDIT_INFO, kRF), 1);
  EXPECT_EQ(t.msg(), "OCMOADDLINFO_CREDIT_INFO: Invalid inpval_ptr value passed  ");
  t.info().inpval_ptr = nullptr;
  const std::string text(150, 'x');
  t.info().inpval_str = const_cast<char *>(text.c_str());
  EXPECT_EQ(t.ask(OCMOADDLINFO_CREDIT_INFO, kRF), 1);
  EXPECT_EQ(t.msg(), "OCMOADDLINFO_CREDIT_INFO: Invalid inpval_str=" + text.substr(0, 100) +
                         "... value passed ");
  t.info().inpval_str = nullptr;
  t.info().inpval_int = 4;
  EXPECT_EQ(t.ask(OCMOADDLINFO_CREDIT_INFO, kRF), 1);
  EXPECT_EQ(t.msg(), "OCMOADDLINFO_CREDIT_INFO: invalid ocmo_addl_infop->inpval_int 4");
}

// The checks of class membership that come before the class tree is read (a deal with classes
// needs class pseudo tranches, which cannot be opened yet).
TEST(CreditInfo, InClassRefusals) {
  CreditDeal t;
  cmo_class k{};
  k.class_no = 1;
  struct Refusal {
    void *ptr;
    int32_t mode, no;
    std::string message;
  } refusals[] = {
      {nullptr, OCMOADDLINFO_IN_CLASS_BLOCK, 1, "bad inpval_ptr"},
      {&k, OCMOADDLINFO_IN_CLASS_BLOCK, 0, "bad blockno 0"},
      {&k, OCMOADDLINFO_IN_CLASS_BLOCK, 4, "bad blockno 4"},
      {&k, OCMOADDLINFO_IN_CLASS_CLASS, 1, "bad classno 1"},
      {&k, 3, 1, "bad inpval_int 3"},
  };
  for (const Refusal &r : refusals) {
    SCOPED_TRACE(r.message);
    t.info().inpval_ptr = r.ptr;
    t.info().inpval_int = r.mode;
    EXPECT_EQ(t.ask(OCMOADDLINFO_IN_CLASS, r.no), 1);
    EXPECT_EQ(t.msg(), r.message);
  }
}

} // namespace
