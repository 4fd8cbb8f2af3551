// The tranche list requests on the tranches of TRCOUPONS (A of block 1, B of blocks 2 and 3):
// the indexes a tranche depends on, the series issuance of a master trust's tranches, the
// make-whole definitions that apply to a tranche, the PAC/TAC schedules that pay it, the block
// information list of its blocks and the exchanges it takes part in; and the deal part, not
// built yet.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/addlinfo/request_fixture.h"
#include "api/ocmo_addl_info.h"
#include "api/ocmo_blockinfo.h"
#include "deal/items/blocks.h"
#include "deal/items/dealrefs.h"
#include "deal/items/exchanges.h"
#include "deal/items/make_whole.h"
#include "deal/items/payrules.h"
#include "deal/record/deal_alloc.h"
#include "support/taking_trap.h"
#include "util/alloc.h"

namespace {

constexpr int32_t kA = 1, kB = 2;

struct ListDeal : RequestDeal {
  ListDeal() : RequestDeal("TRCOUPONS") {}
  tranche &tr(int no) { return *d.deal()->items.cmo_vtranches[no]; }
  std::vector<int32_t> vint() {
    const int32_t *v = info().retval_vint;
    return v ? std::vector<int32_t>(v, v + info().retval_int) : std::vector<int32_t>{};
  }
  // A make-whole definition for the block (0: every block).
  cmo_mwa *make_whole(const char *name, int32_t blockno) {
    int created = 0;
    cmo_mwa *m = cm_name_mwap(d.deal(), name, 1, &created);
    m->mwa_blockno = blockno;
    return m;
  }
};

// The dependencies as recorded (7, 2, 5) come out ascending; a tranche with none answers 0.
TEST(TrancheLists, IndexDependenciesAscending) {
  ListDeal t;
  tranche &a = t.tr(kA);
  a.t_idx_deps = cmo_alloc_vector<int32_t>(t.d.deal(), 3); // released with the tranche
  a.t_idx_deps[0] = 7;
  a.t_idx_deps[1] = 2;
  a.t_idx_deps[2] = 5;
  a.t_nidx_deps = 3;
  ASSERT_EQ(t.ask(OCMOADDLINFO_TR_INDEX_DEPS, kA), 0) << t.msg();
  EXPECT_EQ(t.vint(), (std::vector<int32_t>{2, 5, 7}));
  EXPECT_EQ(a.t_idx_deps[0], 7) << "the tranche's own order is kept";
  ASSERT_EQ(t.ask(OCMOADDLINFO_TR_INDEX_DEPS, kB), 0) << t.msg();
  EXPECT_EQ(t.info().retval_int, 0);
  EXPECT_EQ(t.info().retval_vint, nullptr);
  t.info().inpval_int = 1;
  EXPECT_EQ(t.ask(OCMOADDLINFO_TR_INDEX_DEPS, kA), 1);
  EXPECT_EQ(t.msg(), "inpval_int must be 0");
}

// B names the series issuance "ISSUER 2024-1" tranche "B1" of its master trust.
TEST(TrancheLists, SeriesIssuance) {
  ListDeal t;
  EXPECT_EQ(t.ask(OCMOADDLINFO_TR_SERIES_ISSUANCE, kB), 1);
  EXPECT_EQ(t.msg(), "Deal is not a master trust");
  t.d.deal()->hdr.master_trust = 1;
  tranche &b = t.tr(kB);
  b.t_csi_dealname = orvexsys_cpymalloc("ISSUER 2024-1", cmo_ctx(t.d.deal()));
  std::strcpy(b.t_csi_trname.text, "B1");
  ASSERT_EQ(t.ask(OCMOADDLINFO_TR_SERIES_ISSUANCE, 0), 0) << t.msg();
  EXPECT_EQ(t.vint(), (std::vector<int32_t>{kB})) << "the tranches that have one";
  ASSERT_EQ(t.ask(OCMOADDLINFO_TR_SERIES_ISSUANCE, kB), 0) << t.msg();
  EXPECT_EQ(t.info().retval_int, 1);
  ASSERT_NE(t.info().retval_ptr, nullptr);
  EXPECT_STREQ(t.info().retval_ptr, "ISSUER 2024-1");
  EXPECT_NE(t.info().retval_ptr, b.t_csi_dealname) << "a copy";
  ASSERT_NE(t.info().retval_vstr, nullptr);
  EXPECT_STREQ(t.info().retval_vstr[0], "B1");
  ASSERT_EQ(t.ask(OCMOADDLINFO_TR_SERIES_ISSUANCE, kA), 0) << t.msg();
  EXPECT_EQ(t.info().retval_int, 0);
  EXPECT_EQ(t.info().retval_ptr, nullptr);
}

// Definitions for every block, for A's block 1 and for B's block 3: the filter keeps those of
// the tranche and those of every block.
TEST(TrancheLists, MakeWholeDefinitions) {
  ListDeal t;
  cmo_mwa *all = t.make_whole("ALL", 0);
  cmo_mwa *of_a = t.make_whole("OFA", 1);
  cmo_mwa *of_b = t.make_whole("OFB", 3);
  struct Case {
    int32_t filter;
    std::vector<cmo_mwa *> want;
  } cases[] = {
      {0, {all, of_a, of_b}},
      {-1, {all, of_a, of_b}},
      {kA, {all, of_a}},
      {kB, {all, of_b}},
  };
  for (const Case &c : cases) {
    t.info().inpval_int = c.filter;
    ASSERT_EQ(t.ask(OCMOADDLINFO_TR_MAKE_WHOLE_DEFS, 0), 0) << t.msg();
    std::vector<cmo_mwa *> got;
    for (int32_t k = 0; k < t.info().retval_int; ++k)
      got.push_back(static_cast<cmo_mwa *>(t.info().retval_vptr[k]));
    EXPECT_EQ(got, c.want) << c.filter;
  }
  t.info().inpval_int = 9;
  EXPECT_EQ(t.ask(OCMOADDLINFO_TR_MAKE_WHOLE_DEFS, 0), 1);
  EXPECT_EQ(t.msg(), "Invalid trnum passed - 9");
  t.info().inpval_int = 0;
  EXPECT_EQ(t.ask(OCMOADDLINFO_TR_MAKE_WHOLE_DEFS, kA), 1);
  EXPECT_EQ(t.msg(), "addl_info_no must be 0");
}

// Pay rules written by hand in place of the deal's: schedule SUBJECT clauses, each section a
// schedule number followed by the blocks it names.
struct RuleDeal : ListDeal {
  cmo_sched s1, s2;
  std::vector<std::vector<prap>> nodes;
  std::vector<std::vector<argsect>> heads;
  std::vector<prp> clauses;
  payrule rule;
  paysect section;
  paysect *saved_main = nullptr;
  schedp saved_schedules = nullptr;
  int32_t saved_count = 0;

  // One clause per entry: its SUBJECT keyword code and its sections.
  explicit RuleDeal(const std::vector<std::pair<uint8_t, std::vector<std::vector<int32_t>>>> &cs)
      : clauses(cs.size()) {
    cmo_items &items = d.deal()->items;
    s1.s_no = 1;
    s2.s_no = 2;
    s1.s_next = &s2;
    saved_schedules = items.schedules;
    saved_count = items.n_schedules;
    items.schedules = &s1;
    items.n_schedules = 2;
    heads.resize(cs.size());
    for (size_t k = 0; k < cs.size(); ++k)
      for (const auto &codes : cs[k].second) {
        std::vector<prap> &chain = nodes.emplace_back(codes.size());
        for (size_t i = 0; i < codes.size(); ++i) {
          chain[i].pra_code = codes[i];
          if (i > 0) chain[i - 1].pra_next = &chain[i];
        }
      }
    size_t at = 0;
    for (size_t k = 0; k < cs.size(); ++k) {
      for (size_t i = 0; i < cs[k].second.size(); ++i) heads[k].push_back(&nodes[at++][0]);
      clauses[k].pr_subtype = cs[k].first;
      clauses[k].pr_nsegs = static_cast<int32_t>(heads[k].size());
      clauses[k].pr_segs = heads[k].data();
      if (k > 0) clauses[k - 1].pr_next = &clauses[k];
    }
    rule.pb_subject = clauses.empty() ? nullptr : &clauses[0];
    section.ps_blocks = &rule;
    saved_main = items.rules.main;
    items.rules.main = &section;
  }
  ~RuleDeal() {
    cmo_items &items = d.deal()->items;
    items.rules.main = saved_main;
    items.schedules = saved_schedules;
    items.n_schedules = saved_count;
    for (prp &c : clauses) c.pr_segs = nullptr;
    rule.pb_subject = nullptr;
    section.ps_blocks = nullptr;
  }
};

// B's blocks 2 and 3 are paid under schedule 1 by two clauses, A's block 1 under schedule 2;
// a clause that is no schedule SUBJECT (code 5) does not count.
TEST(TrancheLists, PacTacSchedules) {
  RuleDeal t({{0, {{1, 2}}}, {1, {{1, 3}}}, {2, {{2, 9}, {2, 1}}}, {5, {{2, 2}}}});
  struct Case {
    int32_t no;
    std::vector<int32_t> want;
  } cases[] = {{kB, {1}}, {kA, {2}}};
  for (const Case &c : cases) {
    ASSERT_EQ(t.ask(OCMOADDLINFO_TR_PAC_TAC_SCHEDULES, c.no), 0) << t.msg();
    EXPECT_EQ(t.vint(), c.want) << c.no;
  }
  ASSERT_EQ(t.ask(OCMOADDLINFO_TR_PAC_TAC_SCHEDULES, 0), 0) << t.msg();
  EXPECT_EQ(t.info().retval_int, 0) << "the residual is paid under none";
  t.info().inpval_dbl = 2.0;
  EXPECT_EQ(t.ask(OCMOADDLINFO_TR_PAC_TAC_SCHEDULES, kA), 1);
  EXPECT_EQ(t.msg(), "inpval_dbl must be 0");
}

TEST(TrancheLists, PacTacSchedulesOfADealWithoutSchedules) {
  ListDeal t;
  ASSERT_EQ(t.d.deal()->items.n_schedules, 0);
  ASSERT_EQ(t.ask(OCMOADDLINFO_TR_PAC_TAC_SCHEDULES, kA), 0) << t.msg();
  expect_all_unset(t.info());
}

// The block information list of a tranche: one record per block link, in link order, with the
// link's shares; the list is the deal's, replaced by the next request and released with the
// deal (the leak check of the test build sees a list that is not).
TEST(TrancheLists, TrancheBlocks) {
  struct Case {
    int no;
    int32_t mode;
    std::vector<int32_t> blocks;
  } cases[] = {
      {kA, 0, {1}},
      {kB, 0, {2, 3}},
      {kB, 1, {2, 3}},
      {kB, 7, {}}, // a mode without records
  };
  ListDeal t;
  for (const Case &c : cases) {
    t.tr(kB).t_blocks->prin_share = 0.25;
    t.info().inpval_int = c.mode;
    ASSERT_EQ(t.ask(OCMOADDLINFO_TR_BLOCKS, c.no), 0) << t.msg();
    EXPECT_EQ(t.info().retval_int, static_cast<int32_t>(c.blocks.size()));
    std::vector<int32_t> got;
    const blockinfo *head = static_cast<const blockinfo *>(t.info().retval_ptr2);
    for (const blockinfo *b = head; b; b = b->bi_next) got.push_back(b->bi_blockno);
    EXPECT_EQ(got, c.blocks) << c.no << " mode " << c.mode;
    EXPECT_EQ(head, t.d.deal()->retval_buffs.blockinfo_list) << "the deal keeps the list";
    if (c.no == kB && head) {
      EXPECT_DOUBLE_EQ(head->bi_prin_share, 0.25);
    }
  }
}

TEST(TrancheLists, TrancheBlocksRefusals) {
  struct Case {
    int type;
    int no;
    bool ptr;
    const char *str;
    const char *message;
  } cases[] = {
      {OCMOADDLINFO_TR_BLOCKS, kA, true, nullptr,
       "OCMOADDLINFO_TR_BLOCKS: Invalid inpval_ptr value passed  "},
      {OCMOADDLINFO_TR_BLOCKS, kA, false, "ABC",
       "OCMOADDLINFO_TR_BLOCKS: Invalid inpval_str=ABC  value passed "},
      {OCMOADDLINFO_TR_IRR_BLOCKS, kA, false, nullptr,
       "For OCMOADDLINFO_INPVAL_TR_BLOCKS_IRR tranche number must correspond to an IRR tranche"},
      {OCMOADDLINFO_TR_IRR_BLOCKS, 9, false, nullptr, "Invalid trnum passed - 9"},
  };
  for (const Case &c : cases) {
    ListDeal t;
    int anything = 0;
    t.info().inpval_ptr = c.ptr ? &anything : nullptr;
    t.info().inpval_str = const_cast<char *>(c.str);
    EXPECT_EQ(t.ask(c.type, c.no), 1) << c.message;
    EXPECT_EQ(t.msg(), c.message);
    t.info().inpval_ptr = nullptr;
    t.info().inpval_str = nullptr;
  }
  ListDeal t;
  const std::string long_text(120, 'x');
  t.info().inpval_str = const_cast<char *>(long_text.c_str());
  EXPECT_EQ(t.ask(OCMOADDLINFO_TR_BLOCKS, kA), 1);
  EXPECT_EQ(t.msg(), "OCMOADDLINFO_TR_BLOCKS: Invalid inpval_str=" + std::string(100, 'x') +
                         "...  value passed ");
  t.info().inpval_str = nullptr;
}

// The exchanges a tranche takes part in: the exchange section's records (REFI included) in
// their order, then the COMBINE_CLASSES classes' exchanges. X1 exchanges A for B, the REFI
// record X2 names B alone, the class exchange C1 combines A against B.
TEST(TrancheLists, Exchanges) {
  ListDeal t;
  cmo *deal = t.d.deal();
  cmo_exchange x1, x2, c1;
  x1.xd_kind = 1;
  x1.xd_vleft = {kA};
  x1.xd_vright = {kB};
  x2.xd_kind = CMO_EXCHANGE_REFI;
  x2.xd_vleft = {kB};
  c1.xd_vleft = {kA};
  c1.xd_vright = {kB};
  x1.xd_next = &x2;
  deal->pseudo.cmo_exchange_list = &x1;
  cmo_exchange **generalized = cmo_alloc_vector<cmo_exchange *>(deal, 3);
  ASSERT_NE(generalized, nullptr);
  generalized[0] = &x1; // the section's records other than REFI, then the classes'
  generalized[1] = &c1;
  generalized[2] = nullptr;
  deal->pseudo.cmo_vexchanges = generalized;
  struct Case {
    int no;
    std::vector<const cmo_exchange *> expected;
  } cases[] = {
      {kA, {&x1, &c1}},
      {kB, {&x1, &x2, &c1}},
      {-1, {&x1, &x2, &c1}},
      {0, {}},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(t.ask(OCMOADDLINFO_TR_EXCHANGES, c.no), 0) << c.no << ": " << t.msg();
    ASSERT_EQ(t.info().retval_int, static_cast<int32_t>(c.expected.size())) << c.no;
    for (size_t k = 0; k < c.expected.size(); ++k)
      EXPECT_EQ(t.info().retval_vptr[k], c.expected[k]) << c.no << " entry " << k;
  }
  deal->pseudo.cmo_exchange_list = nullptr; // the records are the test's
  deal->pseudo.cmo_vexchanges = nullptr;
  cmo_release(deal, generalized);
}

// A tranche linked to a loaded child deal would add the link's own exchange record.
TEST(TrancheLists, ExchangeOfAChildDealLink) {
  ListDeal t;
  cmo_dealref link;
  link.dr_child = t.d.deal(); // stands for the loaded child
  t.tr(kB).t_cs_childref = &link;
  EXPECT_EQ(t.ask(OCMOADDLINFO_TR_EXCHANGES, kB), 1);
  const std::string message = t.msg();
  EXPECT_EQ(message,
            "Exchange record of a child-deal credit-support link is not supported yet");
  // An error trap that takes the refusal still gets a failed request, not an empty list.
  {
    TakingTrap taken(t.d.deal(), true);
    EXPECT_EQ(t.ask(OCMOADDLINFO_TR_EXCHANGES, kB), 1);
    ASSERT_EQ(taken.messages.size(), 1u);
    EXPECT_EQ(taken.messages[0], message);
  }
  t.tr(kB).t_cs_childref = nullptr;
}

TEST(TrancheLists, OtherListsAreNotSupportedYet) {
  ListDeal t;
  EXPECT_EQ(t.ask(OCMOADDLINFO_TR_DEAL_PART, kA), 1);
  EXPECT_EQ(t.msg(), "OCMOADDLINFO type 194 is not supported yet");
}

} // namespace
