// The whole-deal teardown, child deals, the reset of the deal-specific part and embedded long
// names.
#include "deal/record/teardown.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "deal/record/deal_alloc.h"
#include "deal/record/environment.h"
#include "deal/input/input_files.h"
#include "deal/input/macros.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/input/parser_state.h"
#include "deal/record/test_deal.h"
#include "deal/record/opened_deal.h"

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

// An include file for the reader-state tests, removed with the fixture.
struct IncludeFile {
  std::string path =
      (std::filesystem::temp_directory_path() / "ocmo_teardown_include.inc").string();
  IncludeFile() { std::ofstream(path) << "INNER\n"; }
  ~IncludeFile() { std::filesystem::remove(path); }
};

// Gives the deal's reader the state of a parse stopped inside an include: the outer input parked
// in one slot, the include open in another and installed (opening it made the alternate-file
// buffer), merge text, a saved record, the as-read copy, the capture buffer, a read-ahead buffer,
// two macros and an entry of the macro-content stack.
void fill_reader_state(cmop deal, const std::string &include) {
  orvexsysp ctx = &deal->ctx;
  if (!deal->rec_buf) {
    deal->rec_buf = static_cast<char *>(orvexsys_sizemalloc_exact(CMO_RDREC_CHARS + 1, ctx, nullptr));
    deal->rec_maxlen = CMO_RDREC_CHARS;
  }
  deal->rec_qbuff = cm_alloc_qbuff(deal);
  ASSERT_NE(cm_save_pars_status(deal, nullptr), nullptr);
  const int32_t slot = cm_pfile_open_input(deal, include.c_str(), 256);
  ASSERT_GE(slot, 0);
  cm_restore_pars_status(deal, &deal->pfiles[slot], 0);
  deal->rec_merge_text = orvexsys_cpymalloc("MERGED TEXT", ctx);
  deal->rec_saved = orvexsys_cpymalloc("SAVED RECORD", ctx);
  deal->rec_asread_buf = static_cast<char *>(orvexsys_sizemalloc_exact(64, ctx, nullptr));
  deal->rec_asread_size = 64;
  deal->rec_asread = deal->rec_asread_buf;
  deal->prepayscript_buff = static_cast<char *>(orvexsys_sizemalloc_exact(32, ctx, nullptr));
  const char *lines[] = {"LINE 1", "LINE 2"};
  for (const char *name : {"#FIRST", "#SECOND"}) {
    cmo_macro *mac = cm_get_macro_by_name(deal, name, 1);
    ASSERT_NE(mac, nullptr);
    cmo_setup_macro(deal, mac, 1, CMO_MACRO_BLOCK, nullptr, nullptr);
    cm_set_macro_contents(deal, mac, 2, lines);
  }
  auto *entry = static_cast<cmo_block_macro *>(
      orvexsys_sizemalloc_exact(sizeof(cmo_block_macro), ctx, nullptr));
  entry->mac = deal->macro_list;
  cm_cpy_content(deal, &entry->content, &deal->macro_list->content);
  deal->block_macro_stack = entry;
}

// The reader's parts of the deal-specific part are all released (and the slots nulled).
void expect_reader_state_released(const cmo *deal, const char *when) {
  EXPECT_EQ(deal->pfiles, nullptr) << when;
  EXPECT_EQ(deal->rec_buf, nullptr) << when;
  EXPECT_EQ(deal->rec_qbuff, nullptr) << when;
  EXPECT_EQ(deal->rec_merge_text, nullptr) << when;
  EXPECT_EQ(deal->rec_saved, nullptr) << when;
  EXPECT_EQ(deal->rec_asread_buf, nullptr) << when;
  EXPECT_EQ(deal->macro_list, nullptr) << when;
  EXPECT_EQ(deal->block_macro_stack, nullptr) << when;
}

// The whole-deal teardown releases the reader state once, in its stage, while the alternate-path
// table and the INSTRUCT echo file stay with the lasting part, shared by a child deal and
// released by the top deal's final teardown only (the address checker reports a second release,
// the leak checker anything left).
TEST(CmFree, ReleasesTheReaderStateAndLeavesTheSetUpFilesToTheFinalTeardown) {
  IncludeFile inc;
  const std::string echo =
      (std::filesystem::temp_directory_path() / "ocmo_teardown_instruct.out").string();
  char override_path[] = "A:/abs/path";
  char *overrides[] = {override_path, nullptr};
  OCMOMISC s = zero_settings();
  s.ocmomisc_alteruse.altu_override_cdu_paths = overrides;
  s.ocmomisc_instruct_out_fn = const_cast<char *>(echo.c_str());
  s.ocmomisc_closing_sched_case = 6;
  {
    OpenedDeal d;
    ASSERT_EQ(d.setup(&s), 0) << d.msg();
    cmop top = d.deal;
    orvexsys_alt_pathsp paths = top->alt_paths;
    FILE *echo_fp = top->instruct_out_fp;
    ASSERT_NE(paths, nullptr);
    ASSERT_NE(echo_fp, nullptr);
    cmop child = make_child(top);
    EXPECT_EQ(child->alt_paths, paths) << "a child reads with its top deal's alternate paths";
    EXPECT_EQ(child->instruct_out_fp, echo_fp);
    EXPECT_EQ(child->closing_sched_case, 6);
    fill_reader_state(child, inc.path);
    fill_reader_state(top, inc.path);
    cm_free_pi_cmop(top, child, 1);
    EXPECT_EQ(top->alt_paths, paths) << "the child leaves the shared table alone";
    cm_free(top, 1);
    expect_reader_state_released(top, "after cm_free");
    EXPECT_EQ(top->alt_paths, paths) << "the lasting part keeps the table for the next parse";
    EXPECT_EQ(top->instruct_out_fp, echo_fp);
    EXPECT_EQ(top->closing_sched_case, 6);
    cm_free(top, 1);
  }
  std::filesystem::remove(echo);
}

// Resetting the deal-specific part releases the reader state on the way; the whole-deal teardown
// run afterwards finds nothing left to release. Every block the deal's context served is given
// back.
TEST(CmoClearDealSpecific, ReleasesTheReaderStateAndCmFreeAfterwardsReleasesNothingTwice) {
  IncludeFile inc;
  TestDeal t;
  const size_t served_before = t.served.size();
  fill_reader_state(&t.deal, inc.path);
  EXPECT_NE(t.deal.altfile_buff, nullptr);
  EXPECT_GT(t.served.size(), served_before);
  cmo_clear_deal_specific(&t.deal);
  expect_reader_state_released(&t.deal, "after the reset");
  EXPECT_EQ(t.served.size(), served_before);
  cm_free(&t.deal, 1);
  EXPECT_EQ(t.served.size(), served_before);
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

// Stage 23 releases the UPDATE_RULES lines up to the first empty slot, then the table: a full
// table of 200 lines and one whose first slot is empty leave nothing behind (the leak check of
// the sanitizer build sees any line left).
TEST(CmFree, UpdateRulesTable) {
  for (const int lines : {200, 0}) {
    OCMOMISC s = zero_settings();
    OpenedDeal d;
    ASSERT_EQ(d.setup(&s), 0);
    cmop deal = d.deal;
    deal->run.update_rules = cmo_alloc_vector<char *>(deal, 201);
    for (int i = 0; i < lines; ++i) deal->run.update_rules[i] = orvexsys_cpymalloc("RULE", &deal->ctx);
    cm_free(deal, 1);
    EXPECT_EQ(deal->run.update_rules, nullptr) << lines;
  }
}
