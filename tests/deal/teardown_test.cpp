// The whole-deal teardown, child deals, the reset of the deal-specific part and embedded long
// names.
#include "deal/teardown.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "deal/deal_alloc.h"
#include "deal/environment.h"
#include "deal/memory_blocks.h"
#include "opened_deal.h"

using ::testing::HasSubstr;

namespace {

// A child deal record as the child-deal allocation starts it: a copy of the parent's lasting
// part with a fresh deal-specific part, side records of its own, the parent's environment with
// one more use, and a place on the top deal's chain.
cmop make_child(cmop parent) {
  void *block = orvexsys_sizemalloc_exact(static_cast<int32_t>(sizeof(cmo)), nullptr, nullptr);
  cmop child = new (block) cmo();
  static_cast<cmo_lasting &>(*child) = static_cast<const cmo_lasting &>(*parent);
  EXPECT_TRUE(cm_addl_alloc_cmop(child));
  child->deal_name = "CHILD";
  child->parent = parent;
  child->envp = parent->envp;
  ++child->envp->use_count;
  cmop top = parent->matriarch;
  child->next_in_tree = top->next_in_tree;
  top->next_in_tree = child;
  return child;
}

TEST(CmFree, ResetsTheDealSpecificPartAndKeepsTheLastingPart) {
  OCMOMISC s = zero_settings();
  OpenedDeal d;
  ASSERT_EQ(d.setup(&s), 0);
  cmop deal = d.deal;
  deal->curper = 7;
  cmoerrp errp = deal->errp;
  OCMOMISC_CLUSTER *cluster = deal->cluster;
  char *dirpair = deal->dirpair;
  const orvexsys ctx = deal->ctx;
  cm_free(deal, 1);
  EXPECT_EQ(deal->curper, 0);
  EXPECT_EQ(deal->deal_name, "");
  EXPECT_EQ(deal->envp, nullptr);
  EXPECT_EQ(deal->rec_buf, nullptr);
  EXPECT_EQ(deal->alteropt, nullptr);
  EXPECT_EQ(deal->vindex_info, nullptr);
  EXPECT_EQ(deal->ocmop, nullptr);
  EXPECT_EQ(deal->errp, errp) << "the error record is in the lasting part";
  EXPECT_EQ(deal->cluster, cluster);
  EXPECT_EQ(deal->dirpair, dirpair);
  EXPECT_EQ(deal->ctx.errfcn, ctx.errfcn);
  EXPECT_EQ(deal->ctx.errarg, ctx.errarg);
  EXPECT_EQ(deal->altu, nullptr) << "the top deal releases its alternate-use copy";
  cm_free(deal, 1);
  EXPECT_EQ(deal->errp, errp) << "a second run releases nothing and does not fail";
  cm_free(nullptr, 1);
}

TEST(CmoIfini, NullVariablesAreIgnored) {
  cmo_ifini(nullptr);
  cmop none = nullptr;
  cmo_ifini(&none);
  EXPECT_EQ(none, nullptr);
}

// A top deal with three child deals, one of them also on the recursive-bullet list's reach:
// each is freed once (ASan reports a second release), the chain ends with the top deal and the
// shared environment goes with the top deal.
TEST(CmFree, ChildDealsAreFreedOnceAndShareTheLastingPart) {
  OCMOMISC s = zero_settings();
  s.ocmomisc_alteruse.altu_v_max_threads[0] = 2;
  OpenedDeal d;
  ASSERT_EQ(d.setup(&s), 0) << d.msg();
  cmop top = d.deal;
  cmop a = make_child(top);
  cmop b = make_child(top);
  cmop c = make_child(a);
  cm_init_cmop_with_thread(c);
  EXPECT_EQ(c->errp, top->errp) << "a child reports into its top deal's error record";
  EXPECT_EQ(c->thctrl, top->thctrl);
  EXPECT_EQ(c->matriarch, top);
  EXPECT_EQ(top->envp->use_count, 4);
  // The child keeps a cluster copy of its own until its teardown hands it the top deal's.
  a->cluster = cmo_alloc_record<OCMOMISC_CLUSTER>(top);
  cm_free_pi_cmop(top, b, 1);
  EXPECT_EQ(top->envp->use_count, 3) << "a child freed alone gives back its share";
  EXPECT_NE(top->errp, nullptr) << "and leaves the top deal's lasting part usable";
  EXPECT_EQ(top->next_in_tree, c);
  EXPECT_EQ(c->next_in_tree, a);
  // The student-loan-status blocks belong to the top deal: a child only drops its pointer.
  cm_get_stltsf_pool_mbp(top, 0);
  c->stltsf_pool_mbps = top->stltsf_pool_mbps;
  cm_free_cmo_stltsf_v_pool_mbps(c);
  EXPECT_EQ(c->stltsf_pool_mbps, nullptr);
  EXPECT_NE(top->stltsf_pool_mbps, nullptr);
  cm_free(top, 1);
  EXPECT_EQ(top->next_in_tree, nullptr);
  EXPECT_EQ(top->envp, nullptr);
}

TEST(CmFreeUnusedChCmops, FreesChildrenNotFoundInTheTree) {
  OCMOMISC s = zero_settings();
  OpenedDeal d;
  ASSERT_EQ(d.setup(&s), 0);
  cmop top = d.deal;
  cmop kept = make_child(top);
  cmop lost = make_child(top);
  kept->sub_level = 2;
  lost->sub_level = 0;
  cm_free_unused_ch__cmops(top);
  EXPECT_EQ(top->next_in_tree, kept);
  EXPECT_EQ(kept->next_in_tree, nullptr);
  EXPECT_EQ(top->envp->use_count, 2);
}

TEST(CmoIfini, UnendedErrorCheckingIsAnInternalError) {
  OCMOMISC s = zero_settings();
  OpenedDeal d;
  ASSERT_EQ(d.setup(&s), 0);
  d.deal->errp->errchk_nesting = 1;
  cmop deal = d.deal;
  // The error is raised after cm_free has released the deal's environment: it lands in the
  // entry shell all the same.
  EXPECT_EQ(d.run([&] { cmo_ifini(&deal); }), CMO_JUMP_RUNTIME);
  EXPECT_THAT(d.msg(),
              HasSubstr("Internal error: BEGIN_ERROR_CHECKING without END_ERROR_CHECKING "));
  EXPECT_EQ(deal, d.deal) << "the record stays allocated";
  EXPECT_NE(deal->errp, nullptr);
  deal->errp->errchk_nesting = 0;
}

TEST(CmoFreeEmbedLongname, ReleasesTheLongNameOnly) {
  OCMOMISC s = zero_settings();
  OpenedDeal d;
  ASSERT_EQ(d.setup(&s), 0);
  struct Case {
    const char *short_text;
    bool with_long;
    const char *reason;
  } cases[] = {
      {"", true, "an empty short text: '@', NUL, '@', address"},
      {"ABC", true, "'@', short text, NUL, '@', address"},
      {"ABC", false, "no second '@': nothing to release"},
  };
  for (const Case &c : cases) {
    char field[64] = {};
    field[0] = '@';
    std::strcpy(field + 1, c.short_text);
    char *at = field + std::strlen(c.short_text) + 2;
    char *longname = orvexsys_cpymalloc("A VERY LONG TRANCHE NAME", &d.deal->ctx);
    if (c.with_long) {
      *at = '@';
      std::memcpy(at + 1, &longname, sizeof longname);
    }
    cmo_free_embed_longname(d.deal, field);
    char *left = nullptr;
    std::memcpy(&left, at + 1, sizeof left);
    EXPECT_EQ(left, nullptr) << c.reason;
    EXPECT_STREQ(field + 1, c.short_text) << c.reason;
    if (!c.with_long) orvexsys_free(longname, 0, &d.deal->ctx);
    cmo_free_embed_longname(d.deal, field);
  }
  char plain[] = "PLAIN";
  cmo_free_embed_longname(d.deal, plain);
  EXPECT_STREQ(plain, "PLAIN");
}

} // namespace
