// The pool workers' copies of a deal made by its open: which thread counts give copies, what a
// copy is once the parse has moved it (a deal record of its own, parsed from the same files, with
// its owner link at the deal and out of the deal tree), and that the deal frees them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/handle/open_fixture.h"
#include "deal/items/dealrefs.h"
#include "deal/items/group_record.h"
#include "deal/items/pools.h"
#include "deal/record/index_registry.h"
#include "deal/runstate/index_subnames.h"
#include "parser/children/worker_copy_parse.h"
#include "deal/threads/pool_worker_list.h"
#include "deal/threads/thread_control.h"

namespace {

const std::string kDir = std::string(OCMO_TEST_DATA) + "/collateral/workers";
const std::string kDirs = kDir + " " + kDir;

struct ThreadCounts {
  int32_t counts[4];
  int32_t copies; // copies the open makes
};

// WORKDEAL has 240 pools, below the 2000 from which unforced copies pay.
const ThreadCounts kCountCases[] = {
    {{0, 0, 0, 0}, 0},               // no control block
    {{0, 0, 4, 4}, 0},               // four workers, not forced, three pools
    {{0, 0, 1, 1}, 0},               // one worker, not forced
    {{0, 0, 10001, 10001}, 1},       // one worker, forced
    {{0, 0, 10002, 10002}, 2},       // two, forced
    {{0, 0, 2, 10008}, 2},           // eight forced, capped at the two cash-flow threads
    {{0, 0, 10003, 0}, 0},           // forced cash-flow threads, but no pool workers
};

std::vector<cmop> copies_of(cmop deal) {
  std::vector<cmop> out;
  cmo_poolscf *cursor = deal->pw.copies;
  while (cmop c = cm_thread_next_poolscf_cmop(deal, &cursor)) out.push_back(c);
  return out;
}

struct Opened {
  OpenSlots slots;
  QuietSettings s;
  OCMO *h = nullptr;
  explicit Opened(const int32_t counts[4], const char *single_tranche = nullptr) {
    std::memcpy(s.ocmomisc_alteruse.altu_v_max_threads, counts, 4 * sizeof(int32_t));
    s.ocmomisc_alteruse.altu_single_tranche_only = const_cast<char *>(single_tranche);
    h = ocmo_deal(&s, kDirs.c_str(), "WORKDEAL", 0, 0, 0, 0, nullptr, nullptr);
  }
  ~Opened() { ocmo_free(&h); }
  cmop deal() const { return h->ocmo_cmop; }
  std::string error() const { return s.ocmomisc_err_msg1 ? s.ocmomisc_err_msg1 : ""; }
};

TEST(WorkerCopyParse, ThreadCountsDecideTheCopies) {
  for (const ThreadCounts &c : kCountCases) {
    SCOPED_TRACE(testing::Message() << c.counts[2] << "," << c.counts[3]);
    Opened o(c.counts);
    ASSERT_NE(o.h, nullptr) << o.error();
    cmop deal = o.deal();
    EXPECT_EQ(static_cast<int32_t>(copies_of(deal).size()), c.copies);
    if (deal->thctrl) {
      EXPECT_EQ(deal->thctrl->pool_copies_ready, c.copies > 0 ? 1 : 0);
    }
    int32_t refs = 0;
    for (const auto &r : deal->coll.dealrefs) {
      EXPECT_EQ(r->dr_kinds, CMO_DEALREF_KIND_POOLSCF);
      EXPECT_EQ(r->dr_inactive, 1) << "a moved copy's reference is inactive";
      EXPECT_EQ(r->dr_child, nullptr);
      EXPECT_NE(r->dr_kept_child, nullptr);
      ++refs;
    }
    EXPECT_EQ(refs, c.copies) << "one reference of its own per copy";
  }
}

// A copy is the deal parsed once more: the same pools and groups in records of its own, linked
// to the deal only by its owner link.
TEST(WorkerCopyParse, ACopyIsASecondParseOutsideTheTree) {
  const int32_t counts[4] = {0, 0, 10002, 10002};
  Opened o(counts);
  ASSERT_NE(o.h, nullptr) << o.error();
  cmop deal = o.deal();
  EXPECT_EQ(deal->next_in_tree, nullptr) << "the copies left the top deal's chain";
  const std::vector<cmop> copies = copies_of(deal);
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_NE(copies[0], copies[1]);
  for (cmop copy : copies) {
    EXPECT_EQ(copy->th.worker_parent, deal);
    EXPECT_EQ(copy->parent, nullptr);
    EXPECT_EQ(copy->matriarch, copy);
    EXPECT_EQ(copy->thctrl, deal->thctrl) << "one control block for the deal and its copies";
    EXPECT_EQ(copy->envp, deal->envp) << "one shared environment";
    EXPECT_EQ(copy->pw.copies, nullptr) << "a copy makes no copies of its own";
    EXPECT_EQ(copy->deal_name, deal->deal_name);
    ASSERT_EQ(copy->top_groupno, deal->top_groupno);
    for (int32_t g = 0; g <= deal->top_groupno; ++g) {
      EXPECT_EQ(copy->v_groups[g] != nullptr, deal->v_groups[g] != nullptr) << "group " << g;
      EXPECT_NE(copy->v_groups[g], deal->v_groups[g]);
    }
    const pool *a = deal->run.pools, *b = copy->run.pools;
    for (; a && b; a = a->pi_next, b = b->pi_next) {
      EXPECT_NE(a, b);
      EXPECT_EQ(a->pi_origbal, b->pi_origbal);
      EXPECT_EQ(a->pi_factor, b->pi_factor);
      EXPECT_EQ(a->pi_wac, b->pi_wac);
      EXPECT_EQ(a->pi_remterm, b->pi_remterm);
      EXPECT_EQ(a->pi_pct, b->pi_pct);
    }
    EXPECT_TRUE(!a && !b) << "as many pools as the deal";
  }
}

// A refresh brings the copy every index the deal came to reference, as the deal uses it: its
// level, use bits and sub-series; an index the deal does not reference stays unused.
TEST(WorkerCopyParse, ARefreshCarriesTheDealsIndexesToTheCopy) {
  const int32_t counts[4] = {0, 0, 10001, 10001};
  Opened o(counts);
  ASSERT_NE(o.h, nullptr) << o.error();
  cmop deal = o.deal();
  const std::vector<cmop> copies = copies_of(deal);
  ASSERT_EQ(copies.size(), 1u);
  cmop copy = copies[0];
  constexpr int32_t kUsed = 6, kUnused = 7;
  for (int32_t i : {kUsed, kUnused})
    ASSERT_FALSE(cm_index_referenced(cm_get_cmip(copy, i))) << "index " << i << " unused at first";
  cm_set_index_used2(deal, kUsed, "1M", nullptr, CMI_USE_COUPON, nullptr);
  cm_get_cmip(deal, kUnused)->use.cmi_referenced_by_flag = CMI_USE_DEAL; // bits, no level
  cm_thread_updt_poolscf_cmop(deal, copy);
  const cmo_vindex_info *rec = cm_get_cmip(copy, kUsed);
  EXPECT_EQ(rec->use.cmi_used, cm_get_cmip(deal, kUsed)->use.cmi_used);
  EXPECT_EQ(rec->use.cmi_referenced_by_flag & CMI_USE_COUPON, CMI_USE_COUPON);
  ASSERT_NE(cm_subname_to_cmihist(copy, kUsed, "1M"), nullptr);
  EXPECT_FALSE(cm_index_referenced(cm_get_cmip(copy, kUnused)));
}

// The tranche selection of a single-tranche open goes with the copies' references; two names
// select none.
TEST(WorkerCopyParse, CopiesTakeASingleTrancheSelectionOnly) {
  const int32_t counts[4] = {0, 0, 10001, 10001};
  struct Case {
    const char *selection;
    std::vector<std::string> tranches;
  } cases[] = {{"A", {"A"}}, {"A B", {}}, {"A,B", {}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.selection);
    Opened o(counts, c.selection);
    ASSERT_NE(o.h, nullptr) << o.error();
    ASSERT_EQ(o.deal()->coll.dealrefs.size(), 1u);
    EXPECT_EQ(o.deal()->coll.dealrefs[0]->dr_tranches, c.tranches);
  }
}

} // namespace
