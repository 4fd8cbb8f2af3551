// Derivative assets on D lines: the CDS, TRS and CPS bodies with their credit-default terms,
// the reference keywords and the checks against the reference asset.
#include "parser/features/derivative_assets.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/pool_side_records.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/deal_vectors.h"
#include "parser/collateral/line_deal_fixture.h"
#include "parser/front/expr_eval.h"
#include "parser/front/front_fixture.h"
#include "support/taking_trap.h"

namespace {

// A D line read after the deal's earlier pools.
struct SwapLine : LineDeal {
  explicit SwapLine(const std::string &line, int32_t level = 0) : LineDeal(line, level) {}
  ~SwapLine() {
    while (pool *p = deal.run.pools) {
      deal.run.pools = p->pi_next;
      cm_free_pip(&deal, p);
    }
  }
  // An earlier line of the deal: name, original balance, factor.
  pool *add_pool(const char *name, double origbal, double factor) {
    pool *p = cm_new_pip(&deal);
    std::snprintf(p->pi_pnum, sizeof p->pi_pnum, "%s", name);
    p->pi_origbal = origbal;
    p->pi_factor = factor;
    pool **slot = &deal.run.pools;
    while (*slot) slot = &(*slot)->pi_next;
    *slot = p;
    return p;
  }
  const cmpiserv &serv() const { return *pip->pi_cmpiservp; }
};

// A CDS without REF_PNUM is its own reference at 100 percent; its terms and age.
TEST(DerivativeAssets, CdsOwnReference) {
  SwapLine d("D CDS1 CDS ( 1000000 2.5 60:12 COVERS INTSHORT FIXED_CAP ACCUM_AMT 5 FUNDED )", 12);
  ASSERT_EQ(d.parse(), 0) << d.msg();
  const pool &p = *d.pip;
  EXPECT_STREQ(p.pi_pnum, "CDS1");
  EXPECT_EQ(p.pi_agency, CMO_AGENCY_CDS);
  EXPECT_EQ(p.pi_category, CMO_POOL_CAT_SWAP);
  EXPECT_STREQ(p.pi_pooltype, "00");
  EXPECT_DOUBLE_EQ(p.pi_origbal, 1000000.0);
  EXPECT_DOUBLE_EQ(p.pi_factor, 1.0);
  EXPECT_DOUBLE_EQ(p.pi_wac, 2.5);
  EXPECT_EQ(p.pi_remterm, 60);
  EXPECT_EQ(p.pi_wala, 12);
  EXPECT_EQ(p.pi_origterm, 72);
  EXPECT_EQ(p.pi_amort_type, 2);
  EXPECT_EQ(d.serv().serv_ref_pip, d.pip);
  EXPECT_DOUBLE_EQ(d.serv().cmpiserv_ref_pct, 100.0);
  ASSERT_NE(d.serv().serv_cdsinfo, nullptr);
  EXPECT_EQ(d.serv().serv_cdsinfo->cds_intshort, 2);
  EXPECT_EQ(d.serv().serv_cdsinfo->cds_funded, 1);
  EXPECT_DOUBLE_EQ(d.serv().serv_cdsinfo->cds_accum_amt, 5.0);
  EXPECT_EQ(d.deal.coll.has_cds_trs, 1);
  EXPECT_EQ(d.deal.coll.has_unfunded_cds, 0);
  EXPECT_EQ(d.deal.coll.has_intshort_cds, 1);
  const group *g = cm_resolve_groupno(&d.deal, 0);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->gp_has_cds_trs, 1);
  EXPECT_EQ(g->gp_has_intshort_cds, 1);
}

// The balance check: the line's balance against the reference's balance times REF_PCT / 100,
// within 1.0. A pool of 4,000,000 at factor 0.5 holds 2,000,000.
TEST(DerivativeAssets, ReferenceBalance) {
  struct Case {
    const char *line;
    const char *message; // nullptr: passes
  } cases[] = {
      {"D S1 CDS ( 1000000 2 60 ) REF_PNUM P1 REF_PCT 50", nullptr},
      // The example of the deal-language guide.
      {"D CDS1 CDS ( 1000000 2.5 60:12 COVERS INTSHORT FIXED_CAP FUNDED ) REF_PNUM P1 REF_PCT 50",
       nullptr},
      {"D S1 CDS ( 1000001 2 60 ) REF_PNUM P1 REF_PCT 50", nullptr},
      {"D S1 CDS ( 1000001.5 2 60 ) REF_PNUM P1 REF_PCT 50",
       "Inconsistent CDS/TRS balance (1000001.50) vs Ref asset balance (1000000.00) with REF_PCT "
       "= 50.000000 (pnum=S1)"},
      {"D S1 TRS ( 2000000 2 60 HEDGE ) REF_ASSET P1", nullptr},
      {"D S1 TRS ( 1000000 2 60 ) REF_PNUM P1", "Inconsistent CDS/TRS balance"},
  };
  for (const Case &c : cases) {
    SwapLine d(c.line, 1);
    pool *ref = d.add_pool("P1", 4000000.0, 0.5);
    const int jump = d.parse();
    if (c.message) {
      EXPECT_NE(jump, 0) << c.line;
      EXPECT_NE(d.msg().find(c.message), std::string::npos) << d.msg();
      continue;
    }
    ASSERT_EQ(jump, 0) << c.line << ": " << d.msg();
    EXPECT_EQ(d.serv().serv_ref_pip, ref);
    ASSERT_NE(ref->pi_cmpiservp, nullptr);
    EXPECT_EQ(ref->pi_cmpiservp->serv_ref_pip, ref) << "a reference refers to itself";
    EXPECT_TRUE(ref->pi_cmpiservp->cmpiserv_flags & CMO_SERV_REFERENCED);
    EXPECT_EQ(d.deal.coll.uses_ref_assets, 1);
    EXPECT_EQ(d.deal.coll.has_unfunded_cds, std::string(c.line).find("FUNDED") == std::string::npos)
        << c.line;
  }
}

TEST(DerivativeAssets, LineMessages) {
  struct Case {
    const char *line;
    int32_t level;
    const char *message;
  } cases[] = {
      {"D S1 TRS ( 1000000 2 60 )", 0, "SWAP asset must have REF_PNUM info"},
      {"D S1 CPS ( 2 60 )", 0, "SWAP asset must have REF_PNUM info"},
      {"D S1 FNMA ( 1000000 2 60 )", 0, "\"FNMA\" is not a valid Derivative Asset type"},
      {"D S1 CDS ( 1000000 2 60 ) REF_PNUM LATER", 0,
       "Asset \"LATER\" must be placed before it is used by REF_PNUM"},
      {"D S1 CDS ( 1000000 2 60 ) REF_PNUM P1 REF_PNUM P1", 0, "REF_PNUM already defined"},
      {"D S1 CDS ( 2000000 2 60 ) REF_PNUM P1 REF_PCT 0", 0, "REF_PCT must be > 0"},
      {"D S1 CDS ( 2000000 2 60 ) REF_PNUM SW", 0, "Can't use another SWAP asset as REF asset"},
      {"D S1 CDS ( 1000000 2 60 CAP )", 12,
       "\"CAP\" is no longer supported. Please use \"FIXED_CAP\""},
      {"D S1 CDS ( 1000000 2 60 COVERS LOSS )", 0, "Not a valid keyword"},
      {"D S1 CDS ( 1000000 0 60 COVERS INTSHORT VARIABLE_CAP 1.5 )", 10,
       "CDS with INTSHORT VARIABLE_CAP must have positive premium"},
  };
  for (const Case &c : cases) {
    SwapLine d(c.line, c.level);
    d.add_pool("P1", 4000000.0, 0.5);
    pool *sw = d.add_pool("SW", 1.0, 1.0);
    cm_malloc_piservp(&d.deal, sw);
    sw->pi_cmpiservp->serv_ref_pip = d.deal.run.pools; // a swap line referring to P1
    EXPECT_NE(d.parse(), 0) << c.line;
    EXPECT_NE(d.msg().find(c.message), std::string::npos) << c.line << ": " << d.msg();
  }
}

// A CPS takes its balance and factor from its reference; the loss terms of a CDS.
TEST(DerivativeAssets, CpsAndLossTerms) {
  SwapLine cps("D S1 CPS ( 2 60:6 ) REF_PNUM P1 REF_PCT 25");
  pool *ref = cps.add_pool("P1", 4000000.0, 0.5);
  ASSERT_EQ(cps.parse(), 0) << cps.msg();
  EXPECT_DOUBLE_EQ(cps.pip->pi_origbal, 1000000.0);
  EXPECT_DOUBLE_EQ(cps.pip->pi_factor, 0.5);
  EXPECT_EQ(cps.pip->pi_origterm, 66);
  EXPECT_TRUE(ref->pi_cmpiservp->cmpiserv_flags & CMO_SERV_REFERENCED);
  EXPECT_EQ(cps.deal.coll.has_cps, 1);

  SwapLine cds("D S2 CDS ( 1000000 2 60 COVERS LOSS AT_LIQUIDATION IMPLIED_WRITEDOWN BY_RULES "
               ") REF_PNUM P1 REF_PCT 50");
  pool *ref2 = cds.add_pool("P1", 4000000.0, 0.5);
  ASSERT_EQ(cds.parse(), 0) << cds.msg();
  const pi_cdsinfo &info = *cds.serv().serv_cdsinfo;
  EXPECT_EQ(info.cds_at_liquidation, 1);
  EXPECT_EQ(info.cds_by_rules, 1);
  EXPECT_EQ(info.cds_loss_mode, 2);
  EXPECT_FALSE(ref2->pi_cmpiservp->cmpiserv_flags & CMO_SERV_REFERENCED)
      << "a loss at liquidation does not mark the reference";
}

// REF_PNUM names its reference the way the pool look-up finds pools: a pool that carries a
// reference name (REF_ID) by that name only, a C line by its child deal and tranche.
TEST(DerivativeAssets, ReferenceNamedAsThePoolLookUpFindsIt) {
  struct Case {
    const char *ref_id;   // the earlier pool's REF_ID, or nullptr
    bool child_line;      // the earlier pool is a C line of child deal P1, tranche A1
    const char *line;
    bool found;
  } cases[] = {
      {"X7", false, "D S1 CDS ( 1000000 2 60 ) REF_PNUM X7 REF_PCT 50", true},
      {"X7", false, "D S1 CDS ( 1000000 2 60 ) REF_PNUM P1 REF_PCT 50", false},
      {nullptr, true, "D S1 CDS ( 1000000 2 60 ) REF_PNUM P1-A1 REF_PCT 50", true},
  };
  for (const Case &c : cases) {
    SwapLine d(c.line, 1);
    pool *ref = d.add_pool("P1", 4000000.0, 0.5);
    if (c.ref_id) {
      cm_malloc_piservp(&d.deal, ref);
      ref->pi_cmpiservp->cmpiserv_ref_id = cmo_copy_text(&d.deal, c.ref_id);
    }
    if (c.child_line) {
      std::snprintf(ref->pi_pooltype, sizeof ref->pi_pooltype, "A1");
      ref->pi_category = CMO_POOL_CAT_REMIC;
    }
    const int jump = d.parse();
    if (!c.found) {
      EXPECT_NE(jump, 0) << c.line;
      EXPECT_NE(d.msg().find("Asset \"P1\" must be placed before it is used by REF_PNUM"),
                std::string::npos)
          << d.msg();
      continue;
    }
    ASSERT_EQ(jump, 0) << c.line << ": " << d.msg();
    EXPECT_EQ(d.serv().serv_ref_pip, ref) << c.line;
  }
}

// The reference keywords belong to SWAP lines.
TEST(DerivativeAssets, ReferenceKeywordOnAPool) {
  SwapLine d("M L1 FNMA 00 6.5 1 1000 0.25 0.25 357:3 357 360 REF_PCT 50");
  EXPECT_NE(d.parse(), 0);
  EXPECT_NE(d.msg().find("\"REF_PCT\" can only be used with SWAP asset"), std::string::npos)
      << d.msg();
}

// FUNDED AT keeps its spread and makes the line's gross rate the spread plus the coupon, in
// place of an earlier formula; VARIABLE_CAP keeps its cap, a later one in place of the first.
// The terms after an expression are read on. Values computed by hand: 0.75 + 2.5, 1 + 2.5.
TEST(DerivativeAssets, FundedSpreadAndVariableCap) {
  struct Case {
    const char *line;
    const char *spread; // stored text of the funded spread; nullptr: none
    double gross_rate;  // the gross-rate formula's value; 0: no formula
    const char *cap;    // stored text of the variable cap; nullptr: none
    uint8_t cover;
    double accum;
  } cases[] = {
      {"D S1 CDS ( 1000000 2.5 60 FUNDED AT 0.75 )", "0.75", 3.25, nullptr, 0, 0},
      {"D S1 CDS ( 1000000 2.5 60 FUNDED AT (0.5 + 0.5) ACCUM_AMT 7 )", "(0.5+0.5)", 3.5, nullptr,
       0, 7},
      {"D S1 CDS ( 1000000 2.5 60 FUNDED AT 2 FUNDED AT 1 )", "1", 3.5, nullptr, 0, 0},
      {"D S1 CDS ( 1000000 2.5 60 COVERS INTSHORT VARIABLE_CAP 1.5 ACCUM_AMT 5 FUNDED )",
       nullptr, 0, "1.5", 3, 5},
      {"D S1 CDS ( 1000000 2.5 60 COVERS INTSHORT VARIABLE_CAP 1.5 VARIABLE_CAP (2 * 3) )",
       nullptr, 0, "(2*3)", 3, 0},
      {"D S1 CDS ( 1000000 2.5 60 COVERS INTSHORT VARIABLE_CAP 1.5 FIXED_CAP )", nullptr, 0,
       "1.5", 2, 0},
  };
  for (const Case &c : cases) {
    SwapLine d(c.line, 12);
    ASSERT_EQ(d.parse(), 0) << c.line << ": " << d.msg();
    const cmpiserv &s = d.serv();
    const pi_cdsinfo &cds = *s.serv_cdsinfo;
    EXPECT_EQ(cds.cds_intshort, c.cover) << c.line;
    EXPECT_DOUBLE_EQ(cds.cds_accum_amt, c.accum) << c.line;
    if (c.spread) {
      ASSERT_NE(cds.cds_funded_spread, nullptr) << c.line;
      EXPECT_STREQ(cds.cds_funded_spread, c.spread) << c.line;
      EXPECT_EQ(cds.cds_funded, 1) << c.line;
      EXPECT_TRUE(s.cmpiserv_flags & CMO_SERV_FUNDED_GROSS_RATE) << c.line;
      EXPECT_FALSE(s.cmpiserv_flags & CMO_SERV_VAR_SCHEDCF) << "a constant spread: " << c.line;
    } else {
      EXPECT_EQ(cds.cds_funded_spread, nullptr) << c.line;
      EXPECT_FALSE(s.cmpiserv_flags & CMO_SERV_FUNDED_GROSS_RATE) << c.line;
    }
    if (c.gross_rate != 0) {
      ASSERT_NE(s.cmpiserv_expr_grossrate, nullptr) << c.line;
      EXPECT_DOUBLE_EQ(cm_eval_expr(&d.deal, s.cmpiserv_expr_grossrate), c.gross_rate) << c.line;
    } else {
      EXPECT_EQ(s.cmpiserv_expr_grossrate, nullptr) << c.line;
    }
    if (c.cap) {
      ASSERT_NE(cds.cds_variable_cap, nullptr) << c.line;
      EXPECT_STREQ(cds.cds_variable_cap, c.cap) << c.line;
    } else {
      EXPECT_EQ(cds.cds_variable_cap, nullptr) << c.line;
    }
    EXPECT_DOUBLE_EQ(d.pip->pi_wac, 2.5) << "the coupon stays as read: " << c.line;
  }
}

// A funded spread that reads the index makes the gross rate depend on the run.
TEST(DerivativeAssets, FundedSpreadOnTheIndex) {
  SwapLine d("D S1 CDS ( 1000000 2.5 60 FUNDED AT INDEX(LIBOR_1MO) )", 12);
  FormulaEnv formulas{d.env, &d.deal.ctx};
  indexidl records[CMO_N_BUILTIN_INDEXES] = {};
  indexidl *info[CMO_N_BUILTIN_INDEXES] = {};
  for (int32_t i = 0; i < CMO_N_BUILTIN_INDEXES; ++i) {
    records[i].kind = const_cast<char *>("S");
    info[i] = &records[i];
  }
  d.env.env_vindex_defs = info;
  cm_alloc_cmo_vindex_info(&d.deal); // the records that index registration marks
  const int jump = d.parse();
  cm_free_cmo_vindex_info(&d.deal);
  d.env.env_vindex_defs = nullptr;
  ASSERT_EQ(jump, 0) << d.msg();
  const cmpiserv &s = d.serv();
  ASSERT_NE(s.cmpiserv_expr_grossrate, nullptr);
  EXPECT_NE(std::string(s.cmpiserv_expr_grossrate).find("INDEX"), std::string::npos)
      << s.cmpiserv_expr_grossrate;
  EXPECT_TRUE(s.cmpiserv_flags & CMO_SERV_VAR_SCHEDCF);
}

} // namespace
