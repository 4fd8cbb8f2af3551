// The override-asset parse callback: what the callback is shown and asked, how its answer
// decides whether the asset is taken over, the values it gives applied to the pool, its errors,
// and whether a child deal is left unparsed because every line naming it was taken over.
#include "parser/children/override_asset_parse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "deal/input/reader_fixture.h"
#include "deal/items/blocks.h"
#include "deal/items/pool_record.h"
#include "deal/items/pool_side_records.h"
#include "deal/record/deal_alloc.h"
#include "parser/children/override_asset_fixture.h"

namespace {

constexpr double kNone = OCMOOVRDPS_NOT_PROVIDED;

// A deal with one line holding tranche A of CHILD (face 2000) and the scripted callback.
struct Asset : ReaderDeal {
  OverrideScript script;
  OverrideScriptScope scope{&deal, script};
  pool *pip = nullptr;
  Asset() { pip = add("CHILD", "A"); }
  ~Asset() {
    while (pool *p = deal.run.pools) {
      deal.run.pools = p->pi_next;
      cm_free_pip(&deal, p);
    }
  }
  pool *add(const char *child, const char *tranche) {
    pool *p = cm_new_pip(&deal);
    std::strcpy(p->pi_pnum, child);
    std::strcpy(p->pi_pooltype, tranche);
    p->pi_origbal = 2000.0;
    p->pi_category = CMO_POOL_CAT_REMIC;
    pool **tail = &deal.run.pools;
    while (*tail) tail = &(*tail)->pi_next;
    *tail = p;
    return p;
  }
  const pi_asset_info *info() const {
    return cm_pi_internal_is_private(pip) ? pip->pi_internalp->pint_asset_info : nullptr;
  }
};

// The three values a plain deal asks for: term, notional flag and coupon.
const std::map<int32_t, double> kAllThree = {{OCMOOVRDPS_ASSET_MAX_CF_LENGTH, 120.0},
                                             {OCMOOVRDPS_ASSET_NOTIONAL_FLAG, 0.0},
                                             {OCMOOVRDPS_ASSET_COUPON, 5.5}};
const std::map<int32_t, double> kNoCoupon = {{OCMOOVRDPS_ASSET_MAX_CF_LENGTH, 120.0},
                                             {OCMOOVRDPS_ASSET_NOTIONAL_FLAG, 0.0}};

struct DecisionCase {
  const char *why;
  int32_t mode;
  int32_t flag;  // the callback's answer
  int32_t allowed;
  std::map<int32_t, double> values;
  int32_t result;
  bool taken;
  uint8_t complete; // attribs_complete: 0 when nothing was asked
};

const DecisionCase kDecisions[] = {
    {"the engine's own parse", 0, OCMOOVRDPS_USE_PARSE, 1, kAllThree, 0, false, 2},
    {"taken over with every value", 0, OCMOOVRDPS_TAKE_OVER, 1, kAllThree, 1, true, 2},
    {"a missing coupon keeps the child", 0, OCMOOVRDPS_TAKE_OVER, 1, kNoCoupon, 0, false, 1},
    {"not allowed: nothing asked, not taken", 0, OCMOOVRDPS_TAKE_OVER, 0, {}, 0, false, 0},
    {"taken over unconditionally", 0, OCMOOVRDPS_TAKE_OVER_ALWAYS, 1, {}, 1, true, 1},
    {"top-deal-only, preset kept", 2, OCMOOVRDPS_TAKE_OVER_ALWAYS, 1, {}, 1, false, 0},
    {"top-deal-only, own parse", 2, OCMOOVRDPS_USE_PARSE, 1, {}, 2, false, 0},
    {"top-deal-only, flag 1", 2, OCMOOVRDPS_TAKE_OVER, 1, {}, 1, false, 0},
    {"an unknown flag answers the mode", 0, 7, 1, kAllThree, 0, false, 2},
};

TEST(OverrideAssetParse, AnswerDecidesTheTakeOver) {
  for (const DecisionCase &c : kDecisions) {
    SCOPED_TRACE(c.why);
    Asset a;
    a.script.flag = c.flag;
    a.script.allowed = c.allowed;
    a.script.values = c.values;
    int32_t result = -1;
    EXPECT_EQ(a.land([&] { result = cm_call_override_asset_parse_fcn(&a.deal, a.pip, c.mode); }), 0)
        << a.msg();
    EXPECT_EQ(result, c.result);
    ASSERT_EQ(a.script.seen.size(), 1u);
    const OverrideScript::Seen &s = a.script.seen[0];
    EXPECT_TRUE(s.skip_mark) << "the link holds the skip mark during the call";
    EXPECT_EQ(s.cf_not_allowed, c.allowed ? 0 : 1);
    EXPECT_EQ(s.preset_flag, c.mode == 2 ? OCMOOVRDPS_TAKE_OVER_ALWAYS : OCMOOVRDPS_USE_PARSE);
    const std::vector<int32_t> asked = c.mode == 0 && c.allowed
                                           ? std::vector<int32_t>{0, 1, 11}
                                           : std::vector<int32_t>{};
    EXPECT_EQ(s.requested, asked);
    EXPECT_EQ(a.script.prepared, 1) << "the cash-flow control is prepared for the callback";
    EXPECT_EQ(a.pip->pi_cmop_override, 0) << "the link comes back";
    EXPECT_EQ(a.deal.override_asset_applied, c.taken ? 1 : 0);
    const pi_asset_info *ai = a.info();
    EXPECT_EQ(ai && ai->not_parsed, c.taken);
    EXPECT_EQ(ai ? ai->attribs_complete : 0, c.complete);
  }
}

TEST(OverrideAssetParse, ControlRecordOnTheTopHandle) {
  Asset a;
  a.deal.clock.latest_cdu_date = 20240301;
  a.deal.coll.latest_cdu_found = 1;
  a.land([&] { cm_call_override_asset_parse_fcn(&a.deal, a.pip, 0); });
  OCMOOVRDPS_CTRL *c = a.handle.ovrdps_ctrlp;
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->ovrdps_userp, &a.script);
  EXPECT_EQ(a.handle.ocmo_latest_cdu_date, 20240301);
  EXPECT_EQ(a.handle.ocmo_latest_cdu_found, 1);
  // A callback that moved the vectors does not keep the engine from its own record.
  c->req_asset_attribs = nullptr;
  c->req_asset_vals = nullptr;
  a.land([&] { cm_call_override_asset_parse_fcn(&a.deal, a.pip, 0); });
  EXPECT_EQ(a.handle.ovrdps_ctrlp, c) << "one record per tree, reused";
  EXPECT_NE(c->req_asset_vals, nullptr);
  EXPECT_EQ(a.script.seen.size(), 2u);
  // Without a callback the answer is the engine's own parse.
  a.deal.altu->altu_override_asset_parse_fcn = nullptr;
  EXPECT_EQ(cm_call_override_asset_parse_fcn(&a.deal, a.pip, 0), 0);
  EXPECT_EQ(cm_call_override_asset_parse_fcn(&a.deal, a.pip, 2), 2);
  EXPECT_EQ(a.script.seen.size(), 2u);
}

TEST(OverrideAssetParse, AssetKinds) {
  struct Case {
    const char *why;
    int8_t category;
    bool saved_names;
    int32_t kind;
  };
  const Case cases[] = {{"a re-REMIC line", CMO_POOL_CAT_REMIC, false, 1},
                        {"another asset", 5, false, 3},
                        {"a line with loan-level names", 5, true, 2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    Asset a;
    a.pip->pi_category = c.category;
    if (c.saved_names) {
      a.deal.coll.replines = 1;
      pi_asset_info *ai = cm_pi_private_internal(&a.deal, a.pip)->pint_asset_info =
          cmo_alloc_record<pi_asset_info>(&a.deal);
      ai->ai_saved_pnum = cmo_copy_text(&a.deal, "SAVED");
    }
    a.land([&] { cm_call_override_asset_parse_fcn(&a.deal, a.pip, 0); });
    ASSERT_EQ(a.script.seen.size(), 1u);
    EXPECT_EQ(a.script.seen[0].kind, c.kind);
  }
}

// A deal that declares asset types asks for the balances too; with a basis face the balances
// are scaled to the pool's face. The callback keeps the engine's parse here, so that the values
// are applied without the take-over.
TEST(OverrideAssetParse, ValuesAppliedToThePool) {
  struct Case {
    const char *why;
    double basis;
    double curbal, factor, bal_a, bal_b;
  };
  const Case cases[] = {
      {"basis face 1000 of a pool of face 2000 doubles", 1000.0, 1000.0, 0.5, 600.0, 200.0},
      {"a basis of a hundredth or less scales nothing", 0.01, 500.0, 0.25, 300.0, 100.0},
      {"no basis face scales nothing", kNone, 500.0, 0.25, 300.0, 100.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    Asset a;
    a.deal.hdr.asset_types_declared = 1;
    a.pip->pi_pct = 100.0;
    a.script.values = {{OCMOOVRDPS_ASSET_MAX_CF_LENGTH, 240.0},
                       {OCMOOVRDPS_ASSET_NOTIONAL_FLAG, 2.0},
                       {OCMOOVRDPS_ASSET_COUPON, 4.25},
                       {OCMOOVRDPS_ASSET_CURBAL, 500.0},
                       {OCMOOVRDPS_ASSET_BALANCE_A, 300.0},
                       {OCMOOVRDPS_ASSET_BALANCE_B, 100.0},
                       {OCMOOVRDPS_ASSET_PRINCSHORT_PAYBACK_AS_INT, 1.0}};
    if (c.basis != kNone) a.script.values[OCMOOVRDPS_ASSET_BASIS_FACE] = c.basis;
    EXPECT_EQ(a.land([&] { cm_call_override_asset_parse_fcn(&a.deal, a.pip, 0); }), 0) << a.msg();
    EXPECT_EQ(a.script.seen.at(0).requested, (std::vector<int32_t>{0, 1, 11, 9, 10, 8, 5, 6}));
    EXPECT_DOUBLE_EQ(a.pip->pi_curbal, c.curbal);
    EXPECT_DOUBLE_EQ(a.pip->pi_factor, c.factor);
    EXPECT_DOUBLE_EQ(a.info()->ai_balance_a, c.bal_a);
    EXPECT_DOUBLE_EQ(a.info()->ai_balance_b, c.bal_b);
    EXPECT_EQ(a.info()->attribs_complete, c.basis != kNone ? 2 : 1);
    EXPECT_EQ(a.info()->ai_notional_flag, 2);
    EXPECT_EQ(a.info()->ai_ref_value, -1e-20) << "the altered original balance stays unset";
    EXPECT_EQ(a.pip->pi_pct, 0.0) << "a notional asset pays no principal";
    EXPECT_EQ(a.pip->pi_remterm, 240);
    EXPECT_GE(a.deal.store.max_life_per, 240);
    EXPECT_DOUBLE_EQ(a.pip->pi_wac, 4.25);
    ASSERT_NE(a.pip->pi_cmpiservp, nullptr);
    EXPECT_EQ(a.pip->pi_cmpiservp->cmpiserv_flags2 & 0x4u, 0x4u);
  }
}

// The pools shift onto the collateral periods: the current balance and its basis are asked for
// when the deal has a tranche named COLLAT of its own, not a collateral tranche it made.
TEST(OverrideAssetParse, CurrentBalanceAskedForAShiftedOwnCollatTranche) {
  struct Case {
    const char *why;
    bool collat, made;
    std::vector<int32_t> asked;
  };
  const Case cases[] = {{"no COLLAT tranche", false, false, {0, 1, 11}},
                        {"an own COLLAT tranche", true, false, {0, 1, 11, 5, 6}},
                        {"a made collateral tranche", true, true, {0, 1, 11}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    Asset a;
    a.deal.run.pool_to_coll_shift = 1;
    block b;
    b.blk_pseudo = 1;
    trblk link;
    link.blk = &b;
    tranche t;
    std::strcpy(t.t_name.text, "COLLAT");
    if (c.made) t.t_blocks = &link;
    if (c.collat) a.deal.items.cmo_trp_list = &t;
    a.land([&] { cm_call_override_asset_parse_fcn(&a.deal, a.pip, 0); });
    a.deal.items.cmo_trp_list = nullptr;
    t.t_blocks = nullptr;
    EXPECT_EQ(a.script.seen.at(0).requested, c.asked);
  }
}

// The pool attributes the deal's formulas name decide what else is asked for, in the request
// order: the pay day for PAYDATE (also when cash is reinvested by pay days), the payments per
// year for FREQ, the final date for any of the terms, the no-writedown mark for NO_WRITEDOWN,
// and the current balance with its basis for any of the pool's balances.
TEST(OverrideAssetParse, AttributesTheFormulasNameAreAskedFor) {
  struct Case {
    const char *why;
    uint8_t cmo_items::*uses; // the mark the formulas' parse left (none: nullptr)
    std::vector<int32_t> asked;
  };
  const Case cases[] = {
      {"no pool attribute named", nullptr, {0, 1, 11}},
      {"PAYDATE", &cmo_items::uses_loan_paydate, {0, 1, 11, 2}},
      {"FREQ", &cmo_items::uses_loan_freq, {0, 1, 11, 3}},
      {"REMTERM, BALLOON, MATURTERM or ORIGTERM", &cmo_items::uses_loan_terms, {0, 1, 11, 4}},
      {"NO_WRITEDOWN", &cmo_items::uses_loan_no_writedown, {0, 1, 11, 7}},
      {"a balance such as PREV_DEFBAL", &cmo_items::uses_loan_balances, {0, 1, 11, 5, 6}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    Asset a;
    if (c.uses) a.deal.items.*c.uses = 1;
    a.land([&] { cm_call_override_asset_parse_fcn(&a.deal, a.pip, 0); });
    EXPECT_EQ(a.script.seen.at(0).requested, c.asked);
  }
  // All of them, with the declared asset types: the Part's full order.
  Asset all;
  for (auto m : {&cmo_items::uses_loan_paydate, &cmo_items::uses_loan_freq,
                 &cmo_items::uses_loan_terms, &cmo_items::uses_loan_no_writedown,
                 &cmo_items::uses_loan_balances})
    all.deal.items.*m = 1;
  all.land([&] { cm_call_override_asset_parse_fcn(&all.deal, all.pip, 0); });
  EXPECT_EQ(all.script.seen.at(0).requested, (std::vector<int32_t>{0, 1, 11, 2, 3, 4, 7, 5, 6}));
}

// The payments per year, the final date and the no-writedown mark, applied to the pool. A pool
// paid other than monthly gets a servicing record with the count and pays every 12 / count
// months (quarterly: 3; 5 a year: every 2 whole months); a monthly one gets no record, and a
// record it already has pays monthly. The final date gives the life from the determination date
// of the deal's collateral pay date (25 March 2024, no determination day: that date itself), in
// whole months, never below 0. A positive mark sets the servicing record's no-writedown bit.
TEST(OverrideAssetParse, FrequencyFinalDateAndNoWritedownApplied) {
  struct Case {
    const char *why;
    double freq, final_date, no_writedown;
    bool had_record;
    int32_t per_year, freqmos; // the record's counts (-1: no record)
    int32_t lifeterm;
    bool exempt;
  };
  const Case cases[] = {
      {"quarterly", 4.0, 20340325.0, 1.0, false, 4, 3, 120, true},
      {"five a year", 5.0, 20240625.0, 0.0, false, 5, 2, 3, false},
      {"monthly, no record", 12.0, 20240325.0, 0.0, false, -1, -1, 0, false},
      {"monthly, with a record", 12.0, 20240101.0, 0.0, true, 12, 1, 0, false},
      {"a final date before the determination date", 2.0, 20231225.0, -1.0, false, 2, 6, 0,
       false},
      {"no final date leaves the life", 1.0, 0.0, 0.0, false, 1, 12, 77, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    Asset a;
    a.deal.clock.coll_base_paydate = 20240325;
    for (auto m : {&cmo_items::uses_loan_freq, &cmo_items::uses_loan_terms,
                   &cmo_items::uses_loan_no_writedown})
      a.deal.items.*m = 1;
    a.pip->pi_lifeterm = 77;
    if (c.had_record) {
      ASSERT_EQ(a.land([&] { cm_malloc_piservp(&a.deal, a.pip); }), 0);
    }
    a.script.values = kAllThree;
    a.script.values[OCMOOVRDPS_ASSET_FREQ] = c.freq;
    a.script.values[OCMOOVRDPS_ASSET_FINAL_DATE] = c.final_date;
    a.script.values[OCMOOVRDPS_ASSET_NO_WRITEDOWN] = c.no_writedown;
    ASSERT_EQ(a.land([&] { cm_call_override_asset_parse_fcn(&a.deal, a.pip, 0); }), 0) << a.msg();
    const cmpiserv *s = a.pip->pi_cmpiservp;
    if (c.per_year < 0) {
      EXPECT_EQ(s, nullptr);
    } else {
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(s->cmpiserv_pmts_per_year, c.per_year);
      EXPECT_EQ(s->cmpiserv_freqmos, c.freqmos);
      EXPECT_EQ((s->cmpiserv_flags & 0x200u) != 0, c.exempt);
    }
    EXPECT_EQ(a.pip->pi_lifeterm, c.lifeterm);
    EXPECT_EQ(a.info()->attribs_complete, 2);
  }
}

struct ErrorCase {
  const char *why;
  std::map<int32_t, double> values;
  int32_t flag;
  int result; // the callback's return value
  int8_t reinv_mode;
  const char *message;
};

const ErrorCase kErrors[] = {
    {"a notional flag other than 0, 1, 2", {{1, 3.0}}, 0, 0, 0,
     " altu_override_asset_parse_fcn: Incorrect value 3.00 for OCMOOVRDPS_ASSET_NOTIONAL_FLAG"},
    {"a pay day outside 1 to 31", {{2, 32.0}}, 0, 0, 5,
     " altu_override_asset_parse_fcn: Incorrect value 32 for OCMOOVRDPS_ASSET_PAY_DAY"},
    {"a pay day that is not a number", {{2, std::nan("")}}, 0, 0, 5,
     " altu_override_asset_parse_fcn: Incorrect value nan for OCMOOVRDPS_ASSET_PAY_DAY"},
    {"a frequency outside 1 to 24", {{3, 25.0}}, 0, 0, 0,
     " altu_override_asset_parse_fcn: Incorrect value 25 for OCMOOVRDPS_ASSET_FREQ"},
    {"no frequency at all", {{3, 0.0}}, 0, 0, 0,
     " altu_override_asset_parse_fcn: Incorrect value 0 for OCMOOVRDPS_ASSET_FREQ"},
    {"a zero term with the take-over", {{0, 0.0}, {1, 0.0}, {11, 5.0}}, 1, 0, 0,
     " altu_override_asset_parse_fcn: Incorrect value 0 for OCMOOVRDPS_ASSET_MAX_CF_LENGTH"},
    {"a term beyond any count of months counts as 0", {{0, 1e300}, {1, 0.0}, {11, 5.0}}, 1, 0, 0,
     " altu_override_asset_parse_fcn: Incorrect value 0 for OCMOOVRDPS_ASSET_MAX_CF_LENGTH"},
    {"a callback that returns 1", {}, 0, 1, 0,
     "For altu_override_asset_parse_fcn() only return value 0 is allowed "},
};

TEST(OverrideAssetParse, ErrorsStopTheParse) {
  for (const ErrorCase &c : kErrors) {
    SCOPED_TRACE(c.why);
    Asset a;
    a.deal.hdr.cmo_cf_reinv_mode = c.reinv_mode;
    a.deal.items.uses_loan_freq = 1;
    a.script.values = c.values;
    a.script.flag = c.flag;
    a.script.result = c.result;
    EXPECT_NE(a.land([&] { cm_call_override_asset_parse_fcn(&a.deal, a.pip, 0); }), 0);
    EXPECT_NE(a.msg().find(c.message), std::string::npos) << a.msg();
    EXPECT_EQ(a.pip->pi_cmop_override, 0) << "the link comes back on the error too";
    EXPECT_EQ(a.deal.override_asset_applied, 0);
  }
}

TEST(OverrideAssetParse, EngineSlotsMissing) {
  Asset a;
  cm_engine_services_table().override_asset_cf_allowed = nullptr;
  EXPECT_NE(a.land([&] { cm_call_override_asset_parse_fcn(&a.deal, a.pip, 0); }), 0);
  EXPECT_NE(a.msg().find("Asset cash-flow override check of pool CHILD is not supported yet"),
            std::string::npos)
      << a.msg();
  EXPECT_TRUE(a.script.seen.empty());
}

struct SkipCase {
  const char *why;
  std::vector<int32_t> taken; // per line of CHILD: 1 taken over, 0 waiting for the child
  bool callback;
  int32_t skipped;
};

const SkipCase kSkips[] = {
    {"every line taken over", {1, 1}, true, 1},
    {"one of two lines taken over", {1, 0}, true, 0},
    {"no line names the child", {}, true, 0},
    {"no callback", {1}, false, 0},
};

TEST(OverrideAssetParse, ChildSkippedWhenEveryLineIsTakenOver) {
  for (const SkipCase &c : kSkips) {
    SCOPED_TRACE(c.why);
    Asset a;
    std::strcpy(a.pip->pi_pnum, "OTHER"); // a line of another child, waiting for it
    a.script.flag = OCMOOVRDPS_TAKE_OVER_ALWAYS;
    for (int32_t taken : c.taken) {
      pool *p = a.add("CHILD", "B");
      if (!taken) continue;
      a.land([&] { cm_call_override_asset_parse_fcn(&a.deal, p, 0); });
      p->pi_cmop_override = 1; // the placeholder's skip mark
    }
    if (!c.callback) a.deal.altu->altu_override_asset_parse_fcn = nullptr;
    EXPECT_EQ(cm_is_child_skipped_by_override_asset_parse_fcn(&a.deal, "CHILD"), c.skipped);
  }
}

} // namespace
