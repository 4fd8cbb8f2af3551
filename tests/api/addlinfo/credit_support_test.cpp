// The credit support requests on the tranches of TRCREDSUPP, whose credit model the test gives
// records by hand: A is supported by 500,000 over a basis of 10,000,000 at issue, 600,000 over
// 8,000,000 at the latest update and 700,000 over 7,000,000 now (5%, 7.5% and 10%). Covered:
// the percentage by as-of and its rules, the balance check, the refusals, the deals without
// full reporting, full insurance, unrealized writedowns, the related-tranche lists, the support
// basis balance and NO_WRITEDOWN.
#include <gtest/gtest.h>

#include <string>

#include "api/addlinfo/request_fixture.h"
#include "api/ocmo_addl_info.h"
#include "deal/items/credit_support.h"
#include "deal/items/credits.h"
#include "deal/items/lookups.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/period_run_fields.h"
#include "payment/period/period_steps.h"

namespace {

constexpr int32_t kA = 1, kB = 2;
// The tranche's records by slot (cm_tranche_credsupp_rec's order).
constexpr int32_t kCurrent = 0, kLatest = 1, kIssue = 2, kGroupDirectedLatest = 4;

struct SupportDeal : RequestDeal {
  explicit SupportDeal(bool credit_model = true) : RequestDeal("TRCREDSUPP") {
    if (!credit_model) return;
    allocate_matrix(d.deal(), &d.deal()->credit_model.cmo_class_relations, 3);
    set(kA, kIssue, 500000.0, 1.0e7);
    set(kA, kLatest, 600000.0, 8.0e6);
    set(kA, kCurrent, 700000.0, 7.0e6);
    set(kB, kIssue, 100000.0, 1.0e7);
    set(kB, kLatest, 100000.0, 8.0e6);
  }
  tranche &tr(int no) { return *d.deal()->items.cmo_vtranches[no]; }
  cmo_cs_record &rec(int no, int slot) {
    cmo_cs_record *&r = tr(no).t_cs_records[slot];
    if (!r) r = cmo_alloc_record<cmo_cs_record>(d.deal()); // released with the tranche
    return *r;
  }
  void set(int no, int slot, double support, double basis) {
    rec(no, slot).cs_orig = support;
    rec(no, slot).cs_basis = basis;
  }
  int ask_with(int type, int32_t inpval, int no) {
    info().inpval_int = inpval;
    return ask(type, no);
  }
};

// The percentage and the record of each as-of.
TEST(CreditSupport, PercentageByAsOf) {
  struct Case {
    int type;
    int32_t inpval;
    int slot;
    double expected;
  } cases[] = {
      {OCMOADDLINFO_TR_ORIG_CREDIT_SUPPORT, 0, kIssue, 5.0},
      {OCMOADDLINFO_TR_CURR_CREDIT_SUPPORT, 0, kLatest, 7.5},
      {OCMOADDLINFO_TR_CREDIT_SUPPORT_INFO, 1, kIssue, 5.0},
      {OCMOADDLINFO_TR_CREDIT_SUPPORT_INFO, 4, kLatest, 7.5},
      {OCMOADDLINFO_TR_CREDIT_SUPPORT_INFO_EX, 4, kLatest, 7.5},
  };
  for (const Case &c : cases) {
    SupportDeal t;
    ASSERT_EQ(t.ask_with(c.type, c.inpval, kA), 0) << c.type << " " << t.msg();
    EXPECT_DOUBLE_EQ(t.info().retval_dbl, c.expected) << c.type << " " << c.inpval;
    EXPECT_EQ(t.info().retval_ptr2, &t.rec(kA, c.slot)) << c.type << " " << c.inpval;
    EXPECT_EQ(t.info().retval_ptr, nullptr) << "no classes: no formula";
  }
  SupportDeal t;
  ASSERT_EQ(t.ask_with(OCMOADDLINFO_TR_CREDIT_SUPPORT_INFO_EX, 1, kA), 0) << t.msg();
  EXPECT_EQ(t.info().retval_int, 0) << "a deal with a credit model";
}

// Insured, shortfall and group-directed rules of the percentage.
TEST(CreditSupport, PercentageRules) {
  struct Case {
    const char *why;
    void (*setup)(SupportDeal &);
    double expected;
  } cases[] = {
      {"fully insured", [](SupportDeal &t) { t.rec(kA, kLatest).cs_fully_insured = 1; }, 100.0},
      {"fully insured, ignored by the caller",
       [](SupportDeal &t) {
         t.rec(kA, kLatest).cs_fully_insured = 1;
         t.d.h->ocmo_ignore_credsupp_fully_insured = 1;
       },
       7.5},
      {"no basis, no shortfall", [](SupportDeal &t) { t.rec(kA, kLatest).cs_basis = 0.0; }, 100.0},
      {"a negative group-directed support with no group shortfall",
       [](SupportDeal &t) {
         t.rec(kA, kLatest).cs_groupno = -3;
         t.rec(kA, kLatest).cs_orig = -100.0;
         t.rec(kA, kGroupDirectedLatest).cs_groupno = -3;
       },
       0.0},
      {"a negative group-directed support with a group shortfall",
       [](SupportDeal &t) {
         t.rec(kA, kLatest).cs_groupno = -3;
         t.rec(kA, kLatest).cs_orig = -100.0;
         t.rec(kA, kGroupDirectedLatest).cs_groupno = -3;
         t.rec(kA, kGroupDirectedLatest).cs_oc = -50.0;
       },
       -100.0 / 8.0e6 * 100.0},
  };
  for (const Case &c : cases) {
    SupportDeal t;
    c.setup(t);
    ASSERT_EQ(t.ask(OCMOADDLINFO_TR_CURR_CREDIT_SUPPORT, kA), 0) << c.why << ": " << t.msg();
    EXPECT_DOUBLE_EQ(t.info().retval_dbl, c.expected) << c.why;
  }
}

// A paid-down tranche has no balance to support, unless its support comes from elsewhere.
TEST(CreditSupport, BalanceToSupport) {
  struct Case {
    int type;
    uint32_t flags; // the record's flag word
    bool passes;
  } cases[] = {
      {OCMOADDLINFO_TR_CURR_CREDIT_SUPPORT, 8, false},
      {OCMOADDLINFO_TR_ORIG_CREDIT_SUPPORT, 8, true},
      {OCMOADDLINFO_TR_ORIG_CREDIT_SUPPORT, 0, false},
      {OCMOADDLINFO_TR_ORIG_CREDIT_SUPPORT, 8888888, false},
  };
  for (const Case &c : cases) {
    SupportDeal t;
    t.tr(kB).t_origbal = 0.0;
    for (trblk *l = t.tr(kB).t_blocks; l; l = l->next) l->blk->blk_curbal = 0.0;
    t.rec(kB, kIssue).cs_flags = t.rec(kB, kLatest).cs_flags = c.flags;
    t.tr(kB).t_cs_flags |= 0x0400; // eligible: the zero balance was not there when it was told
    const int rc = t.ask(c.type, kB);
    EXPECT_EQ(rc, c.passes ? 0 : 1) << c.type << " " << c.flags << " " << t.msg();
    if (!c.passes) {
      EXPECT_EQ(t.msg(), "Tranche \"B\" has no balance to support");
    }
  }
}

// Codes 53 and 198 on a tranche of principal and notional blocks whose principal is paid
// down: supported through its notional block while that block has a balance and is not left
// out of credit support. B's second block becomes notional with 1,000,000 at issue and 400,000
// now; its first block has 0 at issue and now.
TEST(CreditSupport, NotionalBalanceToSupport) {
  struct Case {
    const char *why;
    int type;
    int32_t asof;
    int8_t notional_type;
    uint16_t notional_flags; // blk_flags of the notional block
    double notional_now;
    bool passes;
  } cases[] = {
      {"latest, notional left", OCMOADDLINFO_TR_CREDIT_SUPPORT_INFO, 4, 1, 0, 400000.0, true},
      {"extended request, notional left", OCMOADDLINFO_TR_CREDIT_SUPPORT_INFO_EX, 4, 1, 0,
       400000.0, true},
      {"issue, notional at issue", OCMOADDLINFO_TR_CREDIT_SUPPORT_INFO, 1, 1, 0, 0.0, true},
      {"latest, notional paid down", OCMOADDLINFO_TR_CREDIT_SUPPORT_INFO, 4, 1, 0, 0.0, false},
      {"latest, notional block outside credit support", OCMOADDLINFO_TR_CREDIT_SUPPORT_INFO, 4, 1,
       1, 400000.0, false},
      {"a wholly notional tranche stands at its notional balance",
       OCMOADDLINFO_TR_CREDIT_SUPPORT_INFO_EX, 4, 2, 0, 400000.0, true},
      {"plain current request takes no notional pass", OCMOADDLINFO_TR_CURR_CREDIT_SUPPORT, 0, 1,
       0, 400000.0, false},
  };
  for (const Case &c : cases) {
    SupportDeal t;
    tranche &b = t.tr(kB);
    trblk *principal = b.t_blocks;
    trblk *notional = principal->next;
    ASSERT_NE(notional, nullptr);
    principal->blk->blk_origbal = principal->blk->blk_curbal = 0.0;
    notional->blk->blk_notional = 2;
    notional->blk->blk_origbal = 1.0e6;
    notional->blk->blk_curbal = c.notional_now;
    notional->blk->blk_flags = c.notional_flags;
    b.t_notional_type = c.notional_type;
    b.t_origbal = 0.0; // the principal balance at issue
    b.t_cs_flags |= 0x0400;
    const int rc = t.ask_with(c.type, c.asof, kB);
    EXPECT_EQ(rc, c.passes ? 0 : 1) << c.why << ": " << t.msg();
    if (!c.passes) {
      EXPECT_EQ(t.msg(), "Tranche \"B\" has no balance to support") << c.why;
    }
  }
}

// The refusals of the as-of, and the records that do not exist.
TEST(CreditSupport, Refusals) {
  struct Case {
    int type;
    int32_t inpval;
    int no;
    const char *message;
  } cases[] = {
      {OCMOADDLINFO_TR_CREDIT_SUPPORT_INFO, 16, kA,
       "OCMOADDLINFO_TR_CREDIT_SUPPORT_INFO with OCMO_ASOF_PERIOD  could be called only within "
       "ocmo_info_1period_fcn at OCMOINFO_1PER_WHEN_END"},
      {OCMOADDLINFO_TR_CREDIT_SUPPORT_INFO, 5, kA, "Invalid OCMO_ASOF bitflag within inpval_int 5"},
      {OCMOADDLINFO_TR_CREDIT_SUPPORT_INFO, 0, kA, "Invalid OCMO_ASOF bitflag within inpval_int 0"},
      {OCMOADDLINFO_TR_CREDIT_SUPPORT_INFO, 4 | 32, kA, "Invalid inpval_int value passed - 36"},
      {OCMOADDLINFO_TR_CREDIT_SUPPORT_INFO, 4 | 64, kA,
       "Group-directed credit support is not meaningful for tranche \"A\" "},
      {OCMOADDLINFO_TR_CREDIT_SUPPORT_FORMULA, 16, kA,
       "Invalid inpval_int value OCMO_ASOF_PERIOD for OCMOADDLINFO_TR_CREDIT_SUPPORT_FORMULA"},
      {OCMOADDLINFO_TR_ORIG_CREDIT_SUPPORT, 0, 7, "Invalid trnum passed - 7"},
      {OCMOADDLINFO_TR_CREDIT_SUPPORT_FORMULA, 4, kA,
       "Credit support formula not available for tranche \"A\"."},
  };
  for (const Case &c : cases) {
    SupportDeal t;
    EXPECT_EQ(t.ask_with(c.type, c.inpval, c.no), 1) << c.message;
    EXPECT_EQ(t.msg(), c.message);
  }
}

// The period as-of inside the information callback's end step: the current record.
TEST(CreditSupport, PeriodAsOfInsideTheEndCallback) {
  SupportDeal t;
  cmo_period_run &pr = cm_period_run(t.d.deal());
  pr.info_1period_date = 20240325;
  pr.info_1period_phase = OCMOINFO_1PER_WHEN_BEFORE_RULES;
  EXPECT_EQ(t.ask_with(OCMOADDLINFO_TR_CREDIT_SUPPORT_INFO, 16, kA), 1) << "not the end step";
  pr.info_1period_phase = OCMOINFO_1PER_WHEN_END;
  ASSERT_EQ(t.ask_with(OCMOADDLINFO_TR_CREDIT_SUPPORT_INFO, 16, kA), 0) << t.msg();
  EXPECT_EQ(t.info().retval_ptr, nullptr) << "no formula for the period";
  pr.info_1period_date = 0;
  pr.info_1period_phase = 0;
}

// Without a credit model: 100% and the reason; under limited reporting every code but the
// extended one is refused, and that one reports the status.
TEST(CreditSupport, DealsWithoutFullReporting) {
  SupportDeal none(false);
  EXPECT_EQ(none.ask(OCMOADDLINFO_TR_ORIG_CREDIT_SUPPORT, kA), 1);
  EXPECT_EQ(none.msg(), "Credit support is not meaningful for deals without losses");
  EXPECT_EQ(none.info().retval_dbl, 100.0);
  ASSERT_EQ(none.ask_with(OCMOADDLINFO_TR_CREDIT_SUPPORT_INFO_EX, 4, -1), 0) << none.msg();
  EXPECT_EQ(none.info().retval_int, 2);
  EXPECT_EQ(none.info().retval_ptr2, nullptr);

  SupportDeal cdo;
  cdo.d.deal()->credit_model.cmo_credit_support_reporting_limited = 1;
  EXPECT_EQ(cdo.ask(OCMOADDLINFO_TR_CURR_CREDIT_SUPPORT, kA), 1);
  EXPECT_EQ(cdo.msg(), "Credit support is not meaningful for CDO-type deals");
  ASSERT_EQ(cdo.ask_with(OCMOADDLINFO_TR_CREDIT_SUPPORT_INFO_EX, 4, -1), 0) << cdo.msg();
  EXPECT_EQ(cdo.info().retval_int, 1);
  ASSERT_NE(cdo.info().retval_ptr2, nullptr) << "the deal's template record";
  EXPECT_EQ(static_cast<cmo_cs_record *>(cdo.info().retval_ptr2)->cs_fully_insured, 8888888);
  cdo.info().inpval_dbl = 1.0;
  EXPECT_EQ(cdo.ask_with(OCMOADDLINFO_TR_CREDIT_SUPPORT_INFO_EX, 4, -1), 1);
  EXPECT_EQ(cdo.msg(), "inpval_dbl must be 0");
}

// A support of 0 over no basis: refused while no credit enhancement of the deal has an amount
// in the deal's per-credit amounts; with one that has, the answer needs the marks the latest
// update sets on the enhancements, which are not kept.
TEST(CreditSupport, ZeroSupportOverNoBasis) {
  struct Case {
    const char *why;
    int credits;   // reserve funds added to the deal
    double amount; // the per-credit amount of each
    const char *message;
  } cases[] = {
      {"no credit enhancement", 0, 0.0, "Tranche \"A\" has 0 credit support basis amount."},
      {"an enhancement with nothing left", 1, 0.0,
       "Tranche \"A\" has 0 credit support basis amount."},
      {"a negative amount is no amount", 2, -10.0,
       "Tranche \"A\" has 0 credit support basis amount."},
      {"an enhancement with an amount", 2, 250000.0,
       "Credit support over no basis beside a credit enhancement with an amount is not "
       "supported yet"},
  };
  for (const Case &c : cases) {
    SupportDeal t;
    cmo *deal = t.d.deal();
    for (int k = 0; k < c.credits; ++k) {
      cmo_itemname name;
      name.text[0] = static_cast<char>('R' + k);
      const credp cr = cm_add_new_credit(deal, &name, 0);
      ASSERT_NE(cr, nullptr);
      deal->items.credit.cmo_vcred_balances[cr->cr_number] = c.amount;
    }
    for (int code : {OCMOADDLINFO_TR_CURR_CREDIT_SUPPORT, OCMOADDLINFO_TR_CREDIT_SUPPORT_INFO}) {
      t.rec(kA, kLatest).cs_basis = 0.0;
      t.rec(kA, kLatest).cs_oc = -5.0; // a shortfall: 0%
      EXPECT_EQ(t.ask_with(code, 4, kA), 1) << c.why;
      EXPECT_EQ(t.msg(), c.message) << c.why << " " << code;
    }
  }
  SupportDeal t;
  t.rec(kA, kLatest).cs_basis = 0.0;
  ASSERT_EQ(t.ask(OCMOADDLINFO_TR_CURR_CREDIT_SUPPORT, kA), 0) << "no shortfall: " << t.msg();
  EXPECT_DOUBLE_EQ(t.info().retval_dbl, 100.0);
}

TEST(CreditSupport, FullyInsured) {
  struct Case {
    bool credit_model;
    int32_t latest, issue; // cs_fully_insured of the two records
    int32_t inpval;
    int32_t expected;
  } cases[] = {
      {false, 0, 0, 4, 1},       {true, 1, 0, 4, 1},        {true, 1, 0, 1, 0},
      {true, 0, 1, 0, 1},        {true, 8888888, 0, 4, 0},
  };
  for (const Case &c : cases) {
    SupportDeal t(c.credit_model);
    if (c.credit_model) {
      t.rec(kA, kLatest).cs_fully_insured = c.latest;
      t.rec(kA, kIssue).cs_fully_insured = c.issue;
    }
    ASSERT_EQ(t.ask_with(OCMOADDLINFO_TR_FULLY_INSURED, c.inpval, kA), 0) << t.msg();
    EXPECT_EQ(t.info().retval_int, c.expected) << c.latest << " " << c.issue << " " << c.inpval;
  }
}

TEST(CreditSupport, UnrealizedWritedownRefusals) {
  struct Case {
    int32_t inpval;
    const char *message;
  } cases[] = {
      {64, "Invalid inpval_int value passed - 64. "
           "OCMO_ASOF_ISSUE|OCMO_ASOF_PERIOD|OCMO_ASOF_LATEST_CDU should be set"},
      {4 | 64, "Group-directed unrealized writedown is not meaningful for tranche \"A\""},
      {1 | 128,
       "inpval_int flag OCMOADDLINFO_INPVAL_CREDIT_SUPPORT_IGNORE_FULLY_INSURED supported only "
       "for OCMO_ASOF_LATEST_CDU"},
  };
  for (const Case &c : cases) {
    SupportDeal t;
    EXPECT_EQ(t.ask_with(OCMOADDLINFO_TR_UNREALIZED_WRITEDOWN, c.inpval, kA), 1) << c.message;
    EXPECT_EQ(t.msg(), c.message);
  }
}

TEST(CreditSupport, TrancheListChecks) {
  struct Case {
    bool credit_model;
    int type;
    int32_t inpval;
    const char *message;
  } cases[] = {
      {false, OCMOADDLINFO_TR_SUPPORTING_TRANCHES, 0,
       "Credit support is not meaningful for deals without losses"},
      {true, OCMOADDLINFO_TR_PARI_PASSU_TRANCHES, 3, "Invalid inpval_int value passed - 3"},
      {true, OCMOADDLINFO_TR_STRUCTURAL_BALANCES, 0,
       "Can only be called for deals that have CREDIT_SUPPORT_REPORTING_LIMITED"},
      {true, OCMOADDLINFO_TR_STRUCTURAL_BALANCES, 1, "inpval_int must be 0"},
      {true, OCMOADDLINFO_TR_SENIOR_TRANCHES, 64, "List of senior tranches not available"},
      {false, OCMOADDLINFO_SUPPORT_BASIS_GROUPS, 0,
       "Credit support is not meaningful for deals without losses"},
  };
  for (const Case &c : cases) {
    SupportDeal t(c.credit_model);
    EXPECT_EQ(t.ask_with(c.type, c.inpval, kA), 1) << c.message;
    EXPECT_EQ(t.msg(), c.message);
  }
}

// A tranche no class supports has an empty list of supporting tranches: no tranche numbers,
// eight zero amounts, and the list is this deal's.
TEST(CreditSupport, EmptySupportingList) {
  SupportDeal t;
  ASSERT_EQ(t.ask(OCMOADDLINFO_TR_SUPPORTING_TRANCHES, kA), 0) << t.msg();
  EXPECT_EQ(t.info().retval_int, 0);
  EXPECT_EQ(t.info().retval_vint, nullptr);
  ASSERT_NE(t.info().retval_vdbl, nullptr);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(t.info().retval_vdbl[k], 0.0) << k;
  EXPECT_EQ(t.info().retval_ptr2, t.d.h);
}

// The support basis balance: the inputs it takes, a tranche without a class has none, and a
// collateral tranche measures against its group.
TEST(CreditSupport, SupportBasisBalance) {
  struct Case {
    int32_t inpval;
    const char *message;
  } refused[] = {
      {256, "Invalid inpval_int value passed - 256"},
      {4, "Invalid inpval_int value passed - 4"},
      {4 | 256 | 1, "Invalid inpval_int value passed - 261"},
  };
  for (const Case &c : refused) {
    SupportDeal t;
    EXPECT_EQ(t.ask_with(OCMOADDLINFO_TR_SUPPORT_BASIS_BALANCE, c.inpval, kA), 1) << c.message;
    EXPECT_EQ(t.msg(), c.message);
  }
  SupportDeal t;
  ASSERT_EQ(t.ask_with(OCMOADDLINFO_TR_SUPPORT_BASIS_BALANCE, 4 | 512, kA), 0) << t.msg();
  expect_all_unset(t.info());
  t.tr(kB).t_kind = CMO_TK_COLLATERAL; // B stands for the collateral of its group 0
  ASSERT_EQ(t.ask_with(OCMOADDLINFO_TR_SUPPORT_BASIS_BALANCE, 4 | 512, kB), 0) << t.msg();
  EXPECT_DOUBLE_EQ(t.info().retval_dbl, 5e6 + 3e6 + 1e6)
      << "without CREDIT_SUPPORT_BASIS the group's block balances";
  ASSERT_NE(t.info().retval_vdbl, nullptr);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(t.info().retval_vdbl[k], 0.0) << k;
  t.d.deal()->credit_model.cmo_credit_support_reporting_limited = 1;
  EXPECT_EQ(t.ask_with(OCMOADDLINFO_TR_SUPPORT_BASIS_BALANCE, 4 | 512, kB), 1);
  EXPECT_EQ(t.msg(), "Collateral market value method 2 is not supported yet")
      << "limited reporting measures the market value";
}

// NO_WRITEDOWN: declared, derived from the blocks, or none; the credit-support answer only
// for a tranche with a published balance and a record.
TEST(CreditSupport, NoWritedown) {
  struct Case {
    int8_t state;      // t_no_writedown
    bool balance;      // the handle publishes a balance for the tranche
    bool records;      // the tranche has credit-support records
    int32_t want_int, want_long;
  } cases[] = {
      {2, false, false, 1, 1},          {1, true, true, 1, 1},
      {0, true, true, 0, 0},            {1, false, true, 1, -33332761},
      {1, true, false, 1, -33332761},
  };
  for (const Case &c : cases) {
    SupportDeal t;
    t.tr(kA).t_no_writedown = c.state;
    if (!c.records)
      for (cmo_cs_record *&r : t.tr(kA).t_cs_records) cmo_free_record(t.d.deal(), r);
    OCMO &h = *t.d.h;
    const double kept[3] = {h.ocmo_tr_orig_face[kA], h.ocmo_tr_orig_notional[kA],
                            h.ocmo_tr_cur_bal[kA]};
    if (!c.balance) h.ocmo_tr_orig_face[kA] = h.ocmo_tr_orig_notional[kA] = h.ocmo_tr_cur_bal[kA] = 0.0;
    ASSERT_EQ(t.ask(OCMOADDLINFO_TR_NO_WRITEDOWN, kA), 0) << t.msg();
    EXPECT_EQ(t.info().retval_int, c.want_int) << int{c.state} << c.balance << c.records;
    EXPECT_EQ(t.info().retval_long, c.want_long) << int{c.state} << c.balance << c.records;
    h.ocmo_tr_orig_face[kA] = kept[0];
    h.ocmo_tr_orig_notional[kA] = kept[1];
    h.ocmo_tr_cur_bal[kA] = kept[2];
  }
  SupportDeal t;
  t.tr(kB).t_kind = CMO_TK_COLLATERAL;
  EXPECT_EQ(t.ask(OCMOADDLINFO_TR_NO_WRITEDOWN, kB), 1);
  EXPECT_EQ(t.msg(),
            "Request OCMOADDLINFO_TR_NO_WRITEDOWN of a collateral tranche is not supported yet");
}

} // namespace
