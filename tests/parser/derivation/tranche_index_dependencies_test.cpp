// The tranches' index dependencies after parse, on small deals opened through the public
// interface (tranche A as the case gives it, then a fixed tranche B): a floating tranche
// depends on its coupon's indexes (one sub-name while it has one index, none with several),
// fixed tranches on nothing; the notional and script steps called on the opened deal.
#include "parser/derivation/tranche_index_dependencies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "api/handle/index_fcn_deal.h"
#include "deal/items/credits.h"
#include "deal/items/definevar.h"
#include "deal/items/group_record.h"
#include "deal/items/hedges.h"
#include "deal/items/lookups.h"
#include "deal/items/record_vectors.h"
#include "deal/items/zone_indrefs.h"
#include "deal/runstate/index_subnames.h"
#include "deal/record/deal.h"
#include "deal/record/index_registry.h"
#include "support/temp_dir.h"

namespace {

const char kHead[] = "! IDXDEPS.CDI REVISED 20240101 #CMOVER_3.4E\n"
                     "! Settlement date: 20240130\n"
                     "DEAL_CLOCK_INFO DEAL_FIRSTPAY_DATE 20240225\n"
                     "INITIAL INDEX LIBOR_1MO = 5.25\n"
                     "INITIAL INDEX LIBOR_3MO = 5.5\n";
const char kTail[] = "TRANCHE \"B\" SEN_SEQ\n"
                     "BLOCK 3000000 AT 5.25\n"
                     "GROUP 0\n"
                     "COLLATERAL\n"
                     "GNMA 20240101 1 0\n"
                     "M L1 FNMA 00 6.5 1 9000000 0.25 0.25 360 360\n"
                     "PAYMENT_RULES\n"
                     "---- PRINCIPAL\n"
                     "PAY: SEQUENTIAL ( \"A\" , \"B\" )\n";

struct Deps {
  std::set<std::string> names; // index names
  std::string subname;
};

// The deal with tranche A's block as given, opened from a scratch directory.
struct DealFile {
  TempDir dir{"ocmo_index_deps"};
  std::string dirs;
  explicit DealFile(const char *tranche_a) {
    dir.put("idxdeps.cdi", std::string(kHead) + "TRANCHE \"A\" SEN_SEQ\n" + tranche_a + kTail);
    dirs = dir.dir.string() + " " + dir.dir.string();
  }
};

struct Opened : DealFile, IndexFcnDeal {
  explicit Opened(const char *tranche_a) : DealFile(tranche_a), IndexFcnDeal("IDXDEPS", dirs) {}
  trp tranche(const char *name) const {
    for (trp t = deal()->items.cmo_trp_list; t; t = t->t_next)
      if (std::string(cm_longname(&t->t_name)) == name) return t;
    return nullptr;
  }
  int32_t index(const char *name) const {
    for (int32_t k = 0; k <= deal()->cmo_nindex_info; ++k)
      if (deal()->vindex_info[k] && std::string(cm_env_index_name(deal(), k)) == name) return k;
    return -1;
  }
  Deps deps(const char *name) const {
    Deps out;
    const trp t = tranche(name);
    if (!t) return out;
    for (int32_t i = 0; i < t->t_nidx_deps; ++i)
      out.names.insert(cm_env_index_name(deal(), t->t_idx_deps[i]));
    out.subname = t->t_idx_subname;
    return out;
  }
};

// Tranche A's block at DELAY 24 reads its index's reset-delay sub-series: with one index the
// tranche carries that sub-name, with two none.
TEST(TrancheIndexDependencies, FromBlockCoupons) {
  struct Case {
    const char *what;
    const char *tranche_a;
    Deps a;
  };
  const Case cases[] = {
      {"one index", "BLOCK 5000000 DELAY 24 NEXT 20240225 FLOAT COUPON_INDEX LIBOR_1MO COUPON_MARGIN 0.5\n",
       {{"LIBOR_1MO"}, "RDELAY"}},
      {"a formula over two indexes",
       "BLOCK 5000000 DELAY 24 NEXT 20240225 FLOAT COUPON_FORMULA (LIBOR_1MO + LIBOR_3MO) / 2\n",
       {{"LIBOR_1MO", "LIBOR_3MO"}, ""}},
      {"fixed coupon", "BLOCK 5000000 AT 5 DELAY 24 NEXT 20240225\n", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Opened d(c.tranche_a);
    ASSERT_NE(d.h, nullptr) << d.open_error();
    const Deps a = d.deps("A");
    EXPECT_EQ(a.names, c.a.names);
    EXPECT_EQ(a.subname, c.a.subname);
    EXPECT_TRUE(d.deps("B").names.empty());
  }
}

// A notional balance taken from a tranche or a block brings the indexes behind it only when the
// coupon it comes from has a multiplier of 0.0 (a COUPON_FORMULA block has 1; the case sets 0
// by hand); the tranche takes the other's sub-name.
TEST(TrancheIndexDependencies, NotionalBalancesOnTranchesAndBlocks) {
  struct Case {
    bool by_block, zero_multiplier;
    std::set<std::string> b;
  };
  const Case cases[] = {
      {false, true, {"LIBOR_3MO"}},
      {true, true, {"LIBOR_3MO"}},
      {false, false, {}},
      {true, false, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.by_block ? "block" : "tranche") +
                 (c.zero_multiplier ? " at multiplier 0" : " at multiplier 1"));
    Opened d("BLOCK 5000000 DELAY 24 NEXT 20240225 FLOAT COUPON_FORMULA LIBOR_3MO + 1\n");
    ASSERT_NE(d.h, nullptr) << d.open_error();
    cmop deal = d.deal();
    blkp a_block = cmo_blockno_p(deal, 1);
    ASSERT_EQ(a_block->blk_base_stage.stage_multiplier, 1.0);
    if (c.zero_multiplier) a_block->blk_base_stage.stage_multiplier = 0.0;
    trp b = d.tranche("B");
    if (c.by_block) notional_blk_dependency(deal, b, 1);
    else notional_tr_dependency(deal, b, d.tranche("A")->t_trno);
    const Deps got = d.deps("B");
    EXPECT_EQ(got.names, c.b);
    if (!c.b.empty()) {
      EXPECT_EQ(got.subname, d.deps("A").subname);
    }
  }
}

// A script's index-use bytes reach every tranche; no bytes, nothing.
TEST(TrancheIndexDependencies, ScriptIndexUse) {
  Opened d("BLOCK 5000000 AT 5 DELAY 24 NEXT 20240225\n");
  ASSERT_NE(d.h, nullptr) << d.open_error();
  cmop deal = d.deal();
  check_script_index_dependency(deal, nullptr, 0);
  EXPECT_TRUE(d.deps("A").names.empty());
  const int32_t libor3 = d.index("LIBOR_3MO");
  std::vector<uint8_t> use(static_cast<size_t>(libor3) + 1, 0);
  use[static_cast<size_t>(libor3)] = 1;
  check_script_index_dependency(deal, use.data(), static_cast<int32_t>(use.size()));
  for (const char *t : {"A", "B"}) EXPECT_EQ(d.deps(t).names, std::set<std::string>{"LIBOR_3MO"});
}

// Tranche B of each case, cleared of its dependencies, takes them again from the deal's other
// uses: a DEFINE variable's and a credit enhancement's indexes (sub-name "IAC" while B has no
// other), a hedge leg's, and those of the tranche the leg follows.
TEST(TrancheIndexDependencies, DefineVariablesCreditsAndHedges) {
  Opened d("BLOCK 5000000 DELAY 24 NEXT 20240225 FLOAT COUPON_INDEX LIBOR_1MO COUPON_MARGIN 0.5\n");
  ASSERT_NE(d.h, nullptr) << d.open_error();
  cmop deal = d.deal();
  const int32_t libor3 = d.index("LIBOR_3MO");
  trp a = d.tranche("A"), b = d.tranche("B");
  const auto clear_b = [&] { b->t_nidx_deps = 0, b->t_idx_subname[0] = '\0'; };

  definevar v{};
  indref ref{libor3, 0, 0};
  v.dv_indrefs = &ref;
  v.dv_n_indrefs = 1;
  deal->definevars = &v;
  clear_b();
  cm_tranches_index_dependency(deal);
  deal->definevars = nullptr;
  EXPECT_EQ(d.deps("B").names, std::set<std::string>{"LIBOR_3MO"});
  EXPECT_EQ(d.deps("B").subname, "IAC");
  EXPECT_EQ(d.deps("A").names, (std::set<std::string>{"LIBOR_1MO", "LIBOR_3MO"}));
  EXPECT_EQ(d.deps("A").subname, "") << "two indexes";

  cmo_credit credit;
  int32_t credit_deps[] = {libor3};
  credit.cr_index_deps = credit_deps;
  credit.cr_n_index_deps = 1;
  credp *saved_credits = deal->items.credits;
  const int32_t saved_n = deal->items.n_credits;
  credp credits[] = {&credit};
  deal->items.credits = credits;
  deal->items.n_credits = 1;
  clear_b();
  cm_tranches_index_dependency(deal);
  deal->items.credits = saved_credits;
  deal->items.n_credits = saved_n;
  credit.cr_index_deps = nullptr;
  EXPECT_EQ(d.deps("B").names, std::set<std::string>{"LIBOR_3MO"});
  EXPECT_EQ(d.deps("B").subname, "IAC");

  // Group 0's formulas name LIBOR_3MO under a sub-series: every tranche takes it (no group is
  // independent of another here), B with that sub-name.
  group *g0 = deal->v_groups[0];
  int32_t group_deps[] = {libor3};
  int32_t *saved_deps = g0->gp_index_deps;
  const int32_t saved_ndeps = g0->gp_nindex_deps;
  const std::vector<std::string> saved_names = g0->gp_index_dep_names;
  g0->gp_index_deps = group_deps;
  g0->gp_nindex_deps = 1;
  g0->gp_index_dep_names = {"GRP"};
  clear_b();
  cm_tranches_index_dependency(deal);
  g0->gp_index_deps = saved_deps;
  g0->gp_nindex_deps = saved_ndeps;
  g0->gp_index_dep_names = saved_names;
  EXPECT_EQ(d.deps("B").names, std::set<std::string>{"LIBOR_3MO"});
  EXPECT_EQ(d.deps("B").subname, "GRP");

  // B stands for the hedge: its first leg names LIBOR_3MO and follows no tranche, its second
  // names LIBOR_3MO too and follows A.
  hedge h;
  hleg named, follows;
  int32_t leg_deps[] = {libor3};
  named.hl_index_deps = follows.hl_index_deps = leg_deps;
  named.hl_n_index_deps = follows.hl_n_index_deps = 1;
  named.hl_next = &follows;
  follows.hl_tranche = a->t_trno;
  h.hg_legs = &named;
  h.hg_balance_block = b->t_trno;
  deal->items.records.hedges = &h;
  clear_b();
  cm_tranches_index_dependency(deal);
  deal->items.records.hedges = nullptr;
  named.hl_index_deps = follows.hl_index_deps = nullptr;
  named.hl_next = nullptr;
  h.hg_legs = nullptr;
  EXPECT_EQ(d.deps("B").names, (std::set<std::string>{"LIBOR_1MO", "LIBOR_3MO"}));
  EXPECT_EQ(named.hl_index, -1) << "a leg that follows no tranche keeps its index";
  EXPECT_EQ(follows.hl_index, libor3) << "a leg that follows a tranche: its one index";
}

// The collateral tranche takes every used index, and its block lists them; an index that only
// coupons use is marked as registered without a user when no floating block reads it, and is
// still the collateral's; TR_INDEXDEPS_ALL spreads the collateral's indexes; a deal without
// used indexes derives nothing.
TEST(TrancheIndexDependencies, UsedIndexesAndTheCollateralTranche) {
  OCMOMISC settings = IndexFcnDeal::with_index_fcn(quiet_settings());
  settings.ocmomisc_make_collat_tranche = 1;
  DealFile file("BLOCK 5000000 DELAY 24 NEXT 20240225 FLOAT COUPON_INDEX LIBOR_1MO COUPON_MARGIN 0.5\n");
  OpenSlots slots;
  OCMO *h = ocmo_deal(&settings, file.dirs.c_str(), "IDXDEPS", 0, 0, 0, 0, nullptr, nullptr);
  ASSERT_NE(h, nullptr) << (settings.ocmomisc_err_msg1 ? settings.ocmomisc_err_msg1 : "");
  cmop deal = h->ocmo_cmop;
  trp collat = nullptr;
  trp a = nullptr;
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) {
    if (t->t_kind == CMO_TK_COLLATERAL && !collat) collat = t;
    if (std::string(cm_longname(&t->t_name)) == "A") a = t;
  }
  ASSERT_NE(collat, nullptr);
  blkp a_block = cmo_link_blockp(deal, a->t_blocks);
  const int32_t libor = a_block->blk_base_stage.stage_index;
  const auto holds = [](const int32_t *v, int32_t n, int32_t x) {
    return std::find(v, v + n, x) != v + n;
  };
  EXPECT_TRUE(holds(collat->t_idx_deps, collat->t_nidx_deps, libor));
  blkp collat_block = cmo_link_blockp(deal, collat->t_blocks);
  EXPECT_TRUE(holds(collat_block->blk_index_deps, collat_block->blk_nindex_deps, libor));
  cmo_vindex_info *rec = deal->vindex_info[libor];
  EXPECT_EQ(rec->use.cmi_used, 1);

  rec->use.cmi_referenced_by_flag = CMI_USE_COUPON;
  a_block->blk_float = 0;
  collat->t_nidx_deps = 0;
  cm_tranches_index_dependency(deal);
  EXPECT_EQ(rec->use.cmi_used, 3);
  EXPECT_TRUE(holds(collat->t_idx_deps, collat->t_nidx_deps, libor));

  // TR_INDEXDEPS_ALL spreads the collateral's indexes over every tranche.
  trp b = nullptr;
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next)
    if (std::string(cm_longname(&t->t_name)) == "B") b = t;
  EXPECT_FALSE(holds(b->t_idx_deps, b->t_nidx_deps, libor));
  deal->define.tr_indexdeps_all = 1;
  cm_tranches_index_dependency(deal);
  deal->define.tr_indexdeps_all = 0;
  EXPECT_TRUE(holds(b->t_idx_deps, b->t_nidx_deps, libor));

  a_block->blk_float = 1;
  for (int32_t k = 0; k <= deal->cmo_nindex_info; ++k)
    if (deal->vindex_info[k]) deal->vindex_info[k]->use.cmi_used = 0;
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) t->t_nidx_deps = 0;
  cm_tranches_index_dependency(deal);
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) EXPECT_EQ(t->t_nidx_deps, 0) << t->t_trno;
  ocmo_free(&h);
}

} // namespace
