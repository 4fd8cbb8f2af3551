// Tests of the post-parse drivers' own steps: the deal without a tranche, the default surplus
// block, the REINVEST_AT AS_COLLECTION groups of a ROOT_LIST deal, the hedge legs' default
// flag, the settlement date of a deal in its initial state, the no-negative modes of the
// surplus block, the deal's default currency, the level-12 checks of unused declarations, the
// steps that wait for other parts, and the save and restore of the maximum
// pool terms. The steps that wait raise a fatal error; a trap that takes it lets the driver go
// on to the step under test.
#include "parser/derivation/post_parse_drivers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "deal/input/reader_fixture.h"
#include "deal/items/pool_side_records.h"
#include "deal/items/blocks.h"
#include "deal/items/classes.h"
#include "deal/items/credits.h"
#include "deal/items/dealrefs.h"
#include "deal/items/exchanges.h"
#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/items/hedges.h"
#include "deal/items/item_records.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/currencies.h"
#include "parser/derivation/max_pool_terms.h"
#include "parser/collateral/collat_fixture.h"
#include "parser/lexer/keywords.h"
#include "parser/validation/xrs_bands.h"
#include "support/taking_trap.h"

namespace {

// A deal for the deal-information driver. Its currency look-up opens the currency files, makes
// the environment's currency records and the deal's currency lists, which the parse driver and
// the teardown of an opened deal release: here the fixture does.
struct InfoDeal : ReaderDeal {
  explicit InfoDeal(int32_t level = 0) : ReaderDeal(level) {}
  ~InfoDeal() {
    cm_close_currdata(&deal);
    cm_free_env_currencies(&deal, &env);
    for (int32_t *&v : deal.run.cmo_vcurrencies) cmo_release(&deal, v);
  }
  InfoDeal(const InfoDeal &) = delete;
  InfoDeal &operator=(const InfoDeal &) = delete;
};

TEST(ProcessCdiInfo, ADealWithoutTranchesStopsFirst) {
  ReaderDeal r;
  TakingTrap trap(&r.deal);
  cm_pars_process_cdi_info(&r.deal);
  ASSERT_EQ(trap.messages.size(), 1u) << "no later step ran";
  EXPECT_NE(trap.messages[0].find("Deal must have at least one tranche "), std::string::npos);
}

// Without SURPLUS the first block of the deal's first tranche, the residual, is the surplus
// block: the residual's blocks 4 and 5 give 4; a residual without blocks gives none, even when
// the next tranche has blocks; a declared SURPLUS block stays.
TEST(ProcessCdiInfo, TheResidualsFirstBlockIsTheDefaultSurplus) {
  struct Case {
    bool residual_blocks;
    int32_t declared;
    int32_t expected;
  } cases[] = {{true, 0, 4}, {false, 0, 0}, {true, 7, 7}};
  for (const Case &c : cases) {
    ReaderDeal r;
    TakingTrap trap(&r.deal);
    tranche residual, first;
    trblk second_link{nullptr, 5}, first_link{&second_link, 4};
    trblk other_link{nullptr, 6};
    residual.t_blocks = c.residual_blocks ? &first_link : nullptr;
    residual.t_nblocks = c.residual_blocks ? 2 : 0;
    first.t_blocks = &other_link;
    first.t_nblocks = 1;
    residual.t_next = &first;
    r.deal.items.cmo_trp_list = &residual;
    r.deal.items.cmo_ntranches = 1;
    r.deal.blocks.cmo_surplus_blkno = c.declared;
    cm_pars_process_cdi_info(&r.deal);
    EXPECT_EQ(r.deal.blocks.cmo_surplus_blkno, c.expected);
    residual.t_blocks = first.t_blocks = nullptr;
    r.deal.items.cmo_trp_list = nullptr;
  }
}

// The deal-file flag of asset types whose rules pay interest (CDO, CLN) makes the rules pay the
// bonds' interest: the interest step leaves it due for them.
TEST(ProcessCdiInfo, TheFlaggedDealsRulesPayTheInterest) {
  for (const uint8_t flag : {0, 1}) {
    ReaderDeal r;
    TakingTrap trap(&r.deal);
    tranche only;
    r.deal.items.cmo_trp_list = &only;
    r.deal.items.cmo_ntranches = 1;
    r.deal.hdr.rules_pay_interest_flag = flag;
    cm_pars_process_cdi_info(&r.deal);
    EXPECT_EQ(r.deal.intstep.pay_optimal_int, flag);
    r.deal.items.cmo_trp_list = nullptr;
  }
}

// The balances after parse: tranche 1 with blocks of 100 and 50 (the second at half its
// principal) has the original balance 125, which is also the deal's, a whole-loan deal's too;
// a zero-balance block notional WITH other tranches waits for its step.
TEST(ProcessCdiInfo, BalancesAfterParse) {
  struct Case {
    const char *why;
    uint8_t whole_loan;
    uint8_t notional_with;
    const char *waiting; // the step named, or NULL
  } cases[] = {
      {"plain deal", 0, 0, nullptr},
      {"whole loans", 1, 0, nullptr},
      {"notional WITH at zero", 0, 1, "Post-parse step cm_fix_0bal_notional_with"},
  };
  for (const Case &c : cases) {
    ReaderDeal r;
    TakingTrap trap(&r.deal);
    block b1, b2, b3;
    b1.blk_origbal = b1.blk_curbal = 100.0;
    b2.blk_origbal = b2.blk_curbal = 50.0;
    b1.blk_next = &b2;
    int32_t with[] = {1, -1};
    if (c.notional_with) {
      b3.blk_notional = 2;
      b3.blk_notional_list = with;
      b2.blk_next = &b3;
    }
    tranche residual, first;
    trblk second_link{nullptr, 2, &b2, 0, 0.5}, first_link{&second_link, 1, &b1};
    first.t_blocks = &first_link;
    first.t_nblocks = 2;
    first.t_declared = 1;
    first.t_trno = 1;
    residual.t_next = &first;
    r.deal.items.cmo_trp_list = &residual;
    r.deal.items.cmo_blkp_list = &b1;
    r.deal.items.cmo_ntranches = 1;
    r.deal.items.cmo_whole_loan = c.whole_loan;
    cm_pars_process_cdi_info(&r.deal);
    EXPECT_EQ(first.t_origbal, 125.0) << c.why;
    EXPECT_EQ(r.deal.clock.bal_totals.deal_orig_bal, 125.0) << c.why;
    EXPECT_EQ(trap.took("Post-parse step cm_fix_0bal_notional_with"), c.waiting != nullptr)
        << c.why;
    b3.blk_notional_list = nullptr;
    first.t_blocks = nullptr;
    r.deal.items.cmo_trp_list = nullptr;
    r.deal.items.cmo_blkp_list = nullptr;
  }
}

// A credit enhancement's REINVEST_AT AS_COLLECTION group field holds group + 1, -1 without GROUP.
TEST(ProcessCdiInfo, ReinvestGroupsOfARootListDeal) {
  struct Case {
    bool root_list;   // the root class distributes by ROOTLIST (it lists 2 groups)
    int32_t field;    // the group field before
    int32_t after;    // the group field after
    const char *message; // the error raised, or NULL
    int32_t code;
  } cases[] = {
      {true, 1, 1, nullptr, 0},   // GROUP 0 passes silently
      {true, 3, 3, nullptr, 0},   // GROUP 2: the root lists it
      {true, 4, 4, "ECE CE1 REINVEST_AT AS_COLLECTION group 3 is not a ROOT_LIST group", 0},
      {false, 4, 4, "ECE CE1 REINVEST_AT AS_COLLECTION group 3 is not a ROOT_LIST group", 0},
      {true, -1, 1,
       "ECE CE1 REINVEST_AT AS_COLLECTION need explict GROUP keyword for ROOT_LIST deal", 12},
      {false, -1, -1, nullptr, 0}, // not a ROOT_LIST deal: no group is needed
  };
  for (const Case &c : cases) {
    for (int32_t level : {CMO_ERRCHK_EXTENDED, CMO_ERRCHK_MODERATE}) {
      ReaderDeal r(level);
      struct Taken {
        std::vector<std::pair<int32_t, std::string>> errors;
        static int take(cmop, void *arg, int32_t code, const char *message, int32_t, int32_t) {
          static_cast<Taken *>(arg)->errors.emplace_back(code, message ? message : "");
          return 1;
        }
      } taken;
      r.deal.errtrap = &Taken::take;
      r.deal.errtrap_arg = &taken;
      cmo_class root;
      root.class_distrib_class = 4;
      root.class_nsub = 2;
      if (c.root_list) r.deal.items.cmo_root_classp = &root;
      cmo_credit credit;
      std::snprintf(credit.cr_name.text, sizeof credit.cr_name.text, "CE1");
      credit.cr_reinvest_as_collection = c.field;
      credp credits[] = {&credit};
      r.deal.items.credits = credits;
      r.deal.items.n_credits = 1;
      r.deal.items.cmo_ntranches = 1;
      cm_pars_process_cdi_info(&r.deal);
      EXPECT_EQ(credit.cr_reinvest_as_collection, c.after) << c.field << " at " << level;
      bool found = false;
      for (const auto &e : taken.errors)
        if (c.message && e.second.find(c.message) != std::string::npos) {
          found = true;
          EXPECT_EQ(e.first, c.code);
        }
      const bool expected = c.message && (c.code == 0 || level >= c.code);
      EXPECT_EQ(found, expected) << c.field << " at " << level;
      r.deal.items.credits = nullptr;
      r.deal.items.n_credits = 0;
      r.deal.items.cmo_root_classp = nullptr;
      r.deal.errtrap = nullptr;
    }
  }
}

TEST(ProcessCdiInfo, AHedgePayingBothWaysAllocatesNegativePaymentsToTheOppositeLegs) {
  struct Case {
    std::vector<int32_t> directions;
    std::vector<int32_t> flags;
    bool set;
    const char *reason;
  } cases[] = {
      {{CMO_HLEG_DEAL_PAYS, CMO_HLEG_DEAL_RECEIVES}, {0, 0}, true, "both directions"},
      {{CMO_HLEG_DEAL_PAYS, CMO_HLEG_DEAL_PAYS}, {0, 0}, false, "one direction"},
      {{CMO_HLEG_DEAL_PAYS, CMO_HLEG_DEAL_RECEIVES}, {0, CMO_HLEG_IN_PAYRULE}, false, "flag 8"},
      {{CMO_HLEG_DEAL_PAYS, CMO_HLEG_DEAL_RECEIVES}, {CMO_HLEG_EXCLUDE_FROM_PV, 0}, true,
       "other flags do not block it"},
  };
  for (const Case &c : cases) {
    ReaderDeal r;
    TakingTrap trap(&r.deal);
    hleg legs[2];
    for (int i = 0; i < 2; ++i) {
      legs[i].hl_direction = c.directions[i];
      legs[i].hl_flags = c.flags[i];
    }
    legs[0].hl_next = &legs[1];
    hedge h;
    h.hg_legs = &legs[0];
    r.deal.items.records.hedges = &h;
    r.deal.items.cmo_ntranches = 1;
    cm_pars_process_cdi_info(&r.deal);
    for (int i = 0; i < 2; ++i)
      EXPECT_EQ((legs[i].hl_flags & CMO_HLEG_NEG_OPTPMT_TO_OPPOSITE) != 0,
                c.set || (c.flags[i] & CMO_HLEG_NEG_OPTPMT_TO_OPPOSITE))
          << c.reason;
    legs[0].hl_next = nullptr;
    h.hg_legs = nullptr;
    r.deal.items.records.hedges = nullptr;
  }
}

TEST(ProcessDealInfo, CursorSettlementAndNoNegativeModes) {
  struct Case {
    int32_t settle;
    char mode;
    uint8_t cash_basis;
    uint8_t category;
    const char *message; // NULL: none of the driver's own messages
  } cases[] = {
      {0, 0, 0, 0, "The deal is in its initial state but is missing deal settlement date. CDI "
                   "file needs \"! Settlement date: yyyymmdd\""},
      {20240115, 0, 0, 0, nullptr},
      {20240115, 'A', 0, 0, "Use NO_NEG_ACCOUNT only with ! BOND VALUE INFORMATION CASH.  Also "
                            "not with whole loans."},
      {20240115, 'A', 1, 0, nullptr},
      {20240115, 'S', 0, CMO_CATEGORY_WL, "Don't use NO_NEG_SPREAD or NO_NEG_COLL_I with whole "
                                          "loans"},
      {20240115, 'I', 0, CMO_CATEGORY_WL, "Don't use NO_NEG_SPREAD or NO_NEG_COLL_I with whole "
                                          "loans"},
      {20240115, 'I', 0, 1, nullptr},
  };
  for (const Case &c : cases) {
    InfoDeal r;
    TakingTrap trap(&r.deal);
    r.deal.settle_date = c.settle;
    r.deal.blocks.cmo_no_neg_mode = c.mode;
    r.deal.hdr.cash_basis = c.cash_basis;
    r.deal.deal_category = c.category;
    r.deal.blocks.cmo_cdu_blocks_read = 3;
    cm_pars_process_deal_info(&r.deal);
    EXPECT_EQ(r.deal.blocks.cmo_cdu_blocks_read, 2) << "counts the latest file's blocks";
    for (const char *own : {CMO_MSG_NO_SETTLEMENT, CMO_MSG_NO_NEG_ACCOUNT,
                            CMO_MSG_NO_NEG_WHOLE_LOANS})
      EXPECT_EQ(trap.took(own), c.message && std::string(c.message) == own) << own;
  }
}

// A block whose coupon depends on an index no longer stops the driver: the tranches' index
// dependencies are worked out in their step and the driver runs to its end.
TEST(ProcessDealInfo, IndexedCouponsRunThroughTheDriver) {
  InfoDeal r;
  TakingTrap trap(&r.deal);
  r.deal.settle_date = 20240115;
  block b;
  int32_t deps[] = {3};
  b.blk_index_deps = deps;
  b.blk_nindex_deps = 1;
  r.deal.items.cmo_blkp_list = &b;
  cm_pars_process_deal_info(&r.deal);
  r.deal.items.cmo_blkp_list = nullptr;
  b.blk_index_deps = nullptr;
  EXPECT_TRUE(trap.messages.empty()) << trap.messages.front();
}

// A deal that names no currency ends as a US-dollar deal: the currency's number joins both of
// the deal's currency lists, once.
TEST(ProcessDealInfo, ADealWithoutCurrencyIsInDollars) {
  InfoDeal r;
  TakingTrap trap(&r.deal);
  r.deal.settle_date = 20240115;
  cm_pars_process_deal_info(&r.deal);
  EXPECT_TRUE(trap.messages.empty());
  const currency_rec *usd = cmo_get_currency(&r.deal, nullptr, "USD", 0, 1);
  ASSERT_NE(usd, nullptr);
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(r.deal.run.cmo_ncurrencies[i], 1) << i;
    EXPECT_EQ(r.deal.run.cmo_vcurrencies[i][0], usd->index) << i;
  }
}

// A deal that names a currency without a deal currency is refused, and gets no US dollars.
TEST(ProcessDealInfo, ACurrencyNamedWithoutDealCurrencyIsRefused) {
  InfoDeal r;
  TakingTrap trap(&r.deal);
  r.deal.deal_name = "FX";
  r.deal.settle_date = 20240115;
  r.deal.run.cmo_single_currency = 0;
  cm_pars_process_deal_info(&r.deal);
  EXPECT_TRUE(trap.took("Deal FX referenced a currency without specifying a DEAL_CURRENCY"));
  EXPECT_EQ(r.deal.run.cmo_ncurrencies[0], 0);
}

// A deal whose tranche takes credit support from a child deal is checked against the child, and a
// deal with exchanges carries the no-writedown mark across them before the exchange validation.
TEST(ProcessDealInfo, ChildCreditSupportAndExchangeSteps) {
  InfoDeal r(CMO_ERRCHK_EXTENDED);
  TestDeal child("SERIES");
  TakingTrap trap(&r.deal, true);
  r.deal.deal_name = "DRV";
  r.deal.settle_date = 20240115;
  child.deal.errp = r.deal.errp;
  tranche a1, a2;
  std::snprintf(a1.t_name.text, sizeof a1.t_name.text, "A1");
  std::snprintf(a2.t_name.text, sizeof a2.t_name.text, "A2");
  a1.t_trno = 1;
  a2.t_trno = 2;
  a1.t_next = &a2;
  a1.t_kind = CMO_TK_CLASS;
  a1.t_no_writedown = 2;
  tranche s1;
  std::snprintf(s1.t_name.text, sizeof s1.t_name.text, "S1");
  s1.t_trno = 1;
  child.deal.items.cmo_trp_list = &s1;
  cmo_dealref ref;
  ref.dr_child = &child.deal;
  char s1_name[] = "S1";
  a1.t_cs_childref = &ref;
  a1.t_cs_childref_trname = s1_name;
  cmo_exchange x;
  x.xd_vright = {1};
  x.xd_vleft = {2};
  cmo_exchange *v[] = {&x, nullptr};
  r.deal.pseudo.cmo_vexchanges = v;
  r.deal.items.cmo_trp_list = &a1;
  r.deal.blocks.cmo_has_cs_from_child = 1;
  r.deal.blocks.cmo_has_exchange = 1;
  cm_pars_process_deal_info(&r.deal);
  r.deal.items.cmo_trp_list = child.deal.items.cmo_trp_list = nullptr;
  r.deal.pseudo.cmo_vexchanges = nullptr;
  a1.t_next = nullptr;
  a1.t_cs_childref = nullptr;
  a1.t_cs_childref_trname = nullptr;
  EXPECT_TRUE(trap.took(
      "In deal, DRV, class A1: classes can't have CREDIT_SUPPORT_FROM_CHILD_DEAL applied to it"));
  EXPECT_EQ(a2.t_no_writedown, 1) << "the exchange tranche of an exempt original";
  EXPECT_FALSE(trap.took("is not supported yet"));
}

// The no-writedown mark crosses the exchanges of DEFINE EXCHANGE as well as those of EXCHANGE
// tranches, and both kinds of deal then have their DEFINE EXCHANGE statements validated (here the
// statement's exchange side is an ordinary tranche).
TEST(ProcessDealInfo, DefinedExchangesCarryTheNoWritedownMark) {
  struct Case {
    uint8_t exchange_tranche;
    bool defined;
    int expected;
  } cases[] = {{0, true, 1}, {1, false, 1}, {0, false, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.exchange_tranche + 2 * c.defined);
    InfoDeal r(CMO_ERRCHK_EXTENDED);
    TakingTrap trap(&r.deal);
    r.deal.settle_date = 20240115;
    tranche a1, a2;
    a1.t_trno = 1;
    a2.t_trno = 2;
    a1.t_next = &a2;
    a1.t_no_writedown = 2;
    cmo_exchange x;
    x.xd_vright = {1};
    x.xd_vleft = {2};
    cmo_exchange *v[] = {&x, nullptr};
    r.deal.pseudo.cmo_vexchanges = v;
    r.deal.pseudo.cmo_exchange_list = c.defined ? &x : nullptr;
    r.deal.blocks.cmo_has_exchange = c.exchange_tranche || c.defined; // as the parser marks it
    r.deal.items.cmo_trp_list = &a1;
    cm_pars_process_deal_info(&r.deal);
    r.deal.items.cmo_trp_list = nullptr;
    r.deal.pseudo.cmo_vexchanges = nullptr;
    r.deal.pseudo.cmo_exchange_list = nullptr;
    a1.t_next = nullptr;
    EXPECT_EQ(a2.t_no_writedown, c.expected);
    EXPECT_EQ(trap.took("defined in EXCHANGE, but tranche type is not EXCHANGE"), c.defined);
    EXPECT_FALSE(trap.took("is not supported yet"));
  }
}

// The later steps that wait for parts not built yet name themselves, each only in a deal with
// something of its kind.
TEST(ProcessDealInfo, LaterWaitingStepsNameThemselves) {
  struct Case {
    const char *step;
    void (*set)(cmo &deal);
  } cases[] = {
      {"PREPAY SCRIPT reference check", [](cmo &d) { d.run.has_prepay_script = 1; }},
  };
  for (const Case &c : cases) {
    InfoDeal r(CMO_ERRCHK_EXTENDED);
    TakingTrap trap(&r.deal);
    r.deal.settle_date = 20240115;
    c.set(r.deal);
    cm_pars_process_deal_info(&r.deal);
    EXPECT_TRUE(trap.took(std::string("Post-parse step ") + c.step + " is not supported yet"))
        << c.step;
    EXPECT_EQ(trap.messages.size(), 1u) << c.step;
  }
}

// The level-12 checks at the end of the driver: CF_REINV_TYPE with SURPLUS AT_DEAL_PAYDOWN, and a
// group from 1 up whose Reduce_SHIFT%_when is used while its SHIFT% is not (group 0 is never
// reported).
TEST(ProcessDealInfo, UnusedDeclarationsAtLevel12) {
  struct Case {
    int32_t level;
    bool reinv, at_paydown;
    int32_t reduce_group;
    bool shift_used;
    const char *message;
  } cases[] = {
      {CMO_ERRCHK_EXTENDED, true, true, -1, false,
       "For deal DRV DEFINE SETTINGS CF_REINV_TYPE could not be used for deal with SURPLUS "
       "AT_DEAL_PAYDOWN "},
      {CMO_ERRCHK_MODERATE, true, true, -1, false, nullptr},
      {CMO_ERRCHK_EXTENDED, true, false, -1, false, nullptr},
      {CMO_ERRCHK_EXTENDED, false, false, 1, false,
       "For deal DRV Reduce_SHIFT%_when GROUP 1 used, but SHIFT%(1) is not referenced"},
      {CMO_ERRCHK_EXTENDED, false, false, 1, true, nullptr},
      {CMO_ERRCHK_EXTENDED, false, false, 0, false, nullptr},
  };
  for (const Case &c : cases) {
    InfoDeal r(c.level);
    TakingTrap trap(&r.deal, true);
    r.deal.deal_name = "DRV";
    r.deal.settle_date = 20240115;
    r.deal.items.cf_reinv_type_set = c.reinv;
    r.deal.blocks.cmo_surplus_at_deal_paydown = c.at_paydown;
    char formula[] = "1";
    group *g = c.reduce_group >= 0 ? cm_setup_group(&r.deal, c.reduce_group) : nullptr;
    if (g) {
      g->sect.grp_reduce_when_expr = formula;
      g->shift_used = c.shift_used;
    }
    cm_pars_process_deal_info(&r.deal);
    if (g) g->sect.grp_reduce_when_expr = nullptr;
    EXPECT_EQ(trap.messages.size(), c.message ? 1u : 0u) << c.level << c.reduce_group;
    if (c.message) {
      EXPECT_TRUE(trap.took(c.message)) << c.message;
    }
  }
}

// A deal without pools is not clustered and has no strips.
TEST(ProcessCollatInfo, ADealWithoutPoolsIsNotClustered) {
  ReaderDeal r;
  TakingTrap trap(&r.deal);
  cm_pars_process_collat_info(&r.deal);
  EXPECT_FALSE(trap.took("cm_cluster_collat")) << "a deal without pools is not clustered";
  EXPECT_FALSE(trap.took("cm_calc_all_xrs_fracs")) << "no strips";
}

// LOAN("ID") EQ "L2" in a formula keeps pool L2 out of clustering; a name no pool has changes
// nothing.
TEST(ProcessCollatInfo, LoansNamedByFormulasStayApart) {
  CollatDeal d;
  TakingTrap trap(&d.deal);
  pool *l1 = d.add_pool(0, 1.0, 1000, "L1");
  pool *l2 = d.add_pool(0, 1.0, 1000, "L2");
  cm_malloc_piservp(&d.deal, l2)->cmpiserv_flags2 = CMO_SERV_MADE_BY_SEASONED | 0x1;
  char id[] = "L2", other[] = "L9";
  char *ids[] = {id, other};
  d.deal.items.vref_loan_ids = ids;
  d.deal.items.n_vref_loan_ids = 2;
  cm_pars_process_collat_info(&d.deal);
  d.deal.items.vref_loan_ids = nullptr;
  d.deal.items.n_vref_loan_ids = 0;
  ASSERT_NE(l2->pi_cmpiservp, nullptr);
  EXPECT_EQ(l2->pi_cmpiservp->cmpiserv_flags & CMO_SERV_NO_CLUSTER, CMO_SERV_NO_CLUSTER);
  EXPECT_EQ(l2->pi_cmpiservp->cmpiserv_flags2, 0x1u) << "only the seasoned mark goes";
  EXPECT_EQ(l1->pi_cmpiservp, nullptr) << "an unnamed pool keeps no record";
}

// A formula that reads N_UNITS in a deal whose pools carry none is a level-1 check; a deal that
// skipped its collateral is not checked.
TEST(ProcessCollatInfo, NUnitsUsedWithoutPoolsCarryingThem) {
  struct Case {
    bool used;
    double units; // of the one pool
    uint8_t skipped;
    bool reported;
  } cases[] = {
      {true, 0.0, 0, true}, {true, 4.0, 0, false}, {false, 0.0, 0, false}, {true, 0.0, 1, false},
  };
  for (const Case &c : cases) {
    CollatDeal d(CMO_ERRCHK_SERIOUS);
    TakingTrap trap(&d.deal, true);
    cm_malloc_piservp(&d.deal, d.add_pool(0, 1.0, 1000, "L1"))->cmpiserv_n_units = c.units;
    d.deal.items.loan_need_flags = c.used ? 1 : 0;
    d.deal.pars_skip_collat = c.skipped;
    cm_pars_process_collat_info(&d.deal);
    EXPECT_EQ(trap.took(CMO_MSG_N_UNITS_UNUSED), c.reported)
        << c.used << " " << c.units << " " << int(c.skipped);
  }
}

// The collateral driver checks the collateral once it is complete: the truncation dates against
// the loans, and, for a deal with bands that asks for group forecasts of additional cash flows
// (ALLOW_GRP_ADDLCF_FORECASTING RPL), the XRS groups of the bands. Group 1 has two bands, only
// the first with an XRS group; loan L1 makes its first payment on 1 February 2024.
TEST(ProcessCollatInfo, TheCompletedCollateralIsChecked) {
  struct Case {
    int32_t truncate;
    uint8_t addlcf;
    const char *report; // or NULL
  } cases[] = {
      {20240201, 0,
       "for loan \"L1\" TRUNCATE_FIRST_PAYMENT FROM 20240201 is after 1st loan payment date"},
      {0, 1, "Group GROUP 1 has 2 XRS bands, but only 1 XRS groups defined"},
      {0, 0, nullptr},
  };
  for (const Case &c : cases) {
    CollatDeal d(CMO_ERRCHK_MODERATE);
    d.deal.clock.coll_payday = 25;
    d.deal.clock.coll_base_paydate = 20240125;
    d.deal.clock.startper = 1;
    d.add_pool(1, 1.0, 1000, "L1");
    group *g1 = cm_setup_group(&d.deal, 1);
    for (double r : {0.0, 6.5}) cm_setup_xrs(&d.deal, g1, r, 0);
    g1->gp_vxrs[0]->xrs_subgroupno = 2;
    d.deal.run.truncate_first_pmt = c.truncate;
    d.deal.settings.allow_grp_addlcf_forecasting = c.addlcf;
    TakingTrap trap(&d.deal, true);
    cm_pars_process_collat_info(&d.deal);
    size_t checks = 0; // the reports of the two checks among the others of the driver
    for (const std::string &m : trap.messages)
      if (m.find("TRUNCATE_FIRST_PAYMENT") != std::string::npos ||
          m.find("XRS groups defined") != std::string::npos)
        ++checks;
    EXPECT_EQ(checks, c.report ? 1u : 0u) << c.truncate << " " << int(c.addlcf);
    if (c.report) {
      EXPECT_TRUE(trap.took(c.report)) << c.report;
    }
  }
}

// After the collateral is derived the caller's parse control is asked at stage 2, with the
// deal's pools in its handle; without a function in the deal's own copy it is not asked.
int32_t g_stage2_calls = 0;
const void *g_stage2_pools = nullptr;
int32_t stage2_control(OCMO *handle, int32_t stage, int32_t *, void *, int32_t, int32_t) {
  if (stage == 2) ++g_stage2_calls;
  g_stage2_pools = handle->ocmo_poolsp;
  return 0;
}

TEST(ProcessCollatInfo, TheParseControlIsAskedBeforeClustering) {
  for (bool own : {true, false}) {
    CollatDeal d;
    TakingTrap trap(&d.deal);
    d.add_pool(0, 1.0, 1000, "L1");
    cmo_altu_settings top, mine;
    top.altu_parse_control_fcn = reinterpret_cast<ocmo_callback_fcn>(&stage2_control);
    if (own) mine.altu_parse_control_fcn = top.altu_parse_control_fcn;
    d.deal.cmo_lasting::altu = &mine;
    TestDeal parent("TOPDEAL");
    parent.deal.cmo_lasting::altu = &top;
    d.deal.matriarch = &parent.deal;
    g_stage2_calls = 0;
    g_stage2_pools = nullptr;
    cm_pars_process_collat_info(&d.deal);
    d.deal.matriarch = &d.deal;
    d.deal.cmo_lasting::altu = nullptr;
    parent.deal.cmo_lasting::altu = nullptr;
    EXPECT_EQ(g_stage2_calls, own ? 1 : 0) << own;
    EXPECT_EQ(g_stage2_pools, own ? d.deal.run.pools : nullptr) << own;
    EXPECT_EQ(d.deal.hdr.parse_control_stage, own ? 2 : 0) << own;
  }
}

TEST(MaxPoolTerms, RestoreGivesBackTheSavedTermsAfterAReplacement) {
  ReaderDeal r;
  cmo_collat_fields &c = r.deal.coll;
  c.max_origterm = 360;
  c.max_remterm = 350;
  c.max_balloon = 120;
  cm_save_init_max_pools_terms(&r.deal, 0);
  c.max_origterm = 480; // a replaced collateral raised them
  c.max_remterm = 470;
  c.max_balloon = 0;
  cm_save_init_max_pools_terms(&r.deal, 1);
  EXPECT_EQ(c.max_origterm, 360);
  EXPECT_EQ(c.max_remterm, 350);
  EXPECT_EQ(c.max_balloon, 120);
}

} // namespace
