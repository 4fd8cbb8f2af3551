// The set-up steps around a deal's parse: the driver's stage slots, the currency files, the
// excess-capacity check, the start balances left to CDU_STARTBAL, the exchange vector, the
// default ramps, the CONSTANT and EXPORT variables at the latest update date with the deal
// clock put back, and the generic instrument that is not built.
#include "parser/sections/post_parse_setup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deal/items/definevar.h"
#include "deal/items/standardized_vars.h"
#include "deal/items/exchanges.h"
#include "deal/items/symvar_table.h"
#include "deal/items/tolerances.h"
#include "deal/runstate/currencies.h"
#include "parser/sections/excess_capacity.h"
#include "parser/driver/drive_slots.h"
#include "parser/front/expr_prepare.h"
#include "parser/tranches/tranche_fixture.h"
#include "support/taking_trap.h"

using ::testing::HasSubstr;

namespace {

// Blocks 1 (1000) and 2 (4000) of the deal file; tolerance defaults set.
struct SetupDeal : TrancheDeal {
  explicit SetupDeal(int32_t level = 0) : TrancheDeal(level) {
    cm_set_tolerance_defaults(&deal);
    EXPECT_EQ(dispatch(old_block("1", 5, 1000, 1, "C", "M", 0) +
                       old_block("2", 5, 4000, 1, "C", "M", 0)),
              0)
        << msg();
  }
  ~SetupDeal() {
    cm_free_tolerances(&deal);
    cmo_definevars_free(&deal);
  }
  exprp expr(const char *text) {
    exprp e = nullptr;
    EXPECT_EQ(land([&] { e = cm_pars_expr_str(&deal, text); }), 0) << text << ": " << msg();
    return e;
  }
  int run(void (*stage)(cmop)) {
    return land([&] { stage(&deal); });
  }
  // Period 1 pays in January 2020; the latest update file is of that date; the clock stands in
  // period 7 (July 2020).
  void clock_at(int32_t latest_cdu_date) {
    deal.clock.curper_anchor_date = 20200125;
    deal.clock.clock_months = 1;
    deal.clock.latest_cdu_date = latest_cdu_date;
    deal.curper = 7;
    deal.curdate = 20200725;
  }
  bool clock_back() const { return deal.curper == 7 && deal.curdate == 20200725; }
  // Takes the test's variable off the deal and releases what the stage made for it.
  // A standardized variable of the type (and type name, when given) holding the value.
  definevar *stdvar(const char *name, int32_t type, const char *type_name, double value) {
    definevar *dv = cm_addnew_definevar(&deal, nullptr);
    dv->symvar_slot = cm_addnew_symvar(&deal, name, value);
    dv->std_type_name = type_name;
    cm_add_definevar_as_standardvar(&deal, dv, type);
    return dv;
  }
  void release(definevar &dv) {
    deal.definevars = nullptr;
    free_expr_unlink(dv.formula);
    dv.formula = nullptr;
    cmo_release(&deal, dv.vvals);
  }
};

} // namespace

// Every set-up stage has its handler in the built-in table.
TEST(PostParseSetup, StageSlots) {
  const cm_drive_slots &s = cm_drive_builtin_slots();
  const std::pair<int32_t, cm_stage_handler> expected[] = {
      {CM_STAGE_INIT_CURRDATA, &cm_init_currdata},
      {CM_STAGE_GENERIC_INSTR_SETUP, &cm_generic_instr_setup},
      {CM_STAGE_EXCESS_CAPACITY, &cm_drive_excess_capacity},
      {CM_STAGE_BLOCK_START_BALANCES, &cm_drive_block_start_balances},
      {CM_STAGE_GENERALIZED_EXCHANGES, &cm_build_generalized_exhanges},
      {CM_STAGE_CLOSE_CURRDATA, &cm_close_currdata},
      {CM_STAGE_DEFAULT_RAMPS, &cm_setup_default_ramps},
      {CM_STAGE_EVAL_CONSTANT_EOP, &cm_drive_eval_constant_eop},
  };
  for (const auto &[stage, handler] : expected)
    EXPECT_EQ(s.stage[stage], handler) << cm_stage_name(stage);
}

// The currency files: the deal-file directory's CURRENCY.IDL, then the caller's additional
// files in list order, set up once for the environment.
TEST(PostParseSetup, CurrencyFiles) {
  SetupDeal d;
  char dir[] = "/deals";
  d.deal.cdi_dir = dir;
  cmo_altu_settings altu;
  char first[] = "/extra/EUR.IDL", second[] = "/extra/JPY.IDL";
  char *files[] = {first, second, nullptr};
  altu.altu_addl_currency_files = files;
  d.deal.altu = &altu;
  ASSERT_EQ(d.run(&cm_init_currdata), 0) << d.msg();
  std::vector<std::string> names;
  for (const currfile *f = d.env.run.currfiles; f; f = f->next) names.push_back(f->fname);
  EXPECT_EQ(names, (std::vector<std::string>{"/deals/CURRENCY.IDL", "/extra/EUR.IDL",
                                             "/extra/JPY.IDL"}));
  files[0] = nullptr;
  ASSERT_EQ(d.run(&cm_init_currdata), 0);
  EXPECT_EQ(d.env.run.currfiles->next->next->next, nullptr) << "built once";
  ASSERT_EQ(d.run(&cm_close_currdata), 0) << "no table open: nothing to close";
  EXPECT_TRUE(d.env.run.currfiles) << "the records stay";
  d.deal.altu = nullptr;
  d.deal.cdi_dir = nullptr;
  cm_free_env_currencies(&d.deal, &d.env);
}

// |orig - cur| against the ORIG_EXCESS_CAPACITY tolerance: 5.0 by default, else the record's.
TEST(PostParseSetup, ExcessCapacityValues) {
  struct Case {
    double orig, cur;
    double tolerance; // 0: no TOLERANCE record
    int32_t level;
    bool reported;
  } cases[] = {
      {100, 104, 0, 12, false}, // within the default 5.0
      {100, 106, 0, 12, true},
      {100, 95, 0, 12, false},  // exactly the tolerance
      {100, 106, 10, 12, false},
      {100, 111, 10, 12, true},
      {100, 106, 0, 10, false}, // below EXTENDED the check is not made
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.orig << " " << c.cur << " tol " << c.tolerance);
    SetupDeal d(c.level);
    cmo_tolerance tol;
    tol.tol_value = c.tolerance;
    if (c.tolerance > 0) d.deal.tol.cmo_tolerances[CMO_TOL_ORIG_EXCESS_CAPACITY] = &tol;
    int differ = 0;
    const int value = d.land([&] { differ = cm_check_excess_capacity_values(&d.deal, c.orig, c.cur); });
    d.deal.tol.cmo_tolerances[CMO_TOL_ORIG_EXCESS_CAPACITY] = nullptr;
    EXPECT_EQ(value != 0, c.reported);
    if (c.reported) {
      char text[200];
      std::snprintf(text, sizeof text,
                    "Value of ORIG_EXCESS_CAPACITY (%f) does not match EXCESS_CAPACITY (%f) at "
                    "pricing",
                    c.orig, c.cur);
      EXPECT_THAT(d.msg(), HasSubstr(text));
    } else {
      const double limit = c.tolerance > 0 ? c.tolerance : 5.0;
      EXPECT_EQ(differ, c.orig - c.cur > limit || c.cur - c.orig > limit ? 1 : 0)
          << "below EXTENDED the values still compare";
    }
  }
}

// The check runs for a deal defining EXCESS_CAPACITY at EXTENDED, opened for pricing at top
// level with a collateral tranche, whose update-file dating did not fall back to the settlement
// date and which the portfolio string did not mark: ORIG_EXCESS_CAPACITY 100 against
// EXCESS_CAPACITY 110 is then reported.
TEST(PostParseSetup, ExcessCapacityCheckConditions) {
  struct Case {
    uint32_t flags;
    int32_t level;
    uint8_t open_mode;
    uint8_t collat_tranche;
    bool child;
    bool asks;
    uint8_t settle_fallback = 0; // only 1 stops the check
    uint8_t portstr_mark = 0;
  } cases[] = {
      {0x20, 12, 0, 1, false, true},  {0x20, 12, 5, 1, false, true},
      {0x00, 12, 0, 1, false, false}, {0x20, 10, 0, 1, false, false},
      {0x20, 12, 1, 1, false, false}, {0x20, 12, 0, 0, false, false},
      {0x20, 12, 0, 1, true, false},
      {0x20, 12, 0, 1, false, false, 1, 0}, {0x20, 12, 0, 1, false, true, 2, 0},
      {0x20, 12, 0, 1, false, false, 0, 1}, {0x20, 12, 0, 1, false, true, 0, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.flags << " " << c.level << " " << int(c.open_mode) << " "
                                    << int(c.collat_tranche) << " " << c.child << " "
                                    << int(c.settle_fallback) << " " << int(c.portstr_mark));
    SetupDeal d(c.level);
    SetupDeal parent;
    d.deal.cmo_coll_value_flags = c.flags;
    d.deal.open_mode = c.open_mode;
    d.deal.make_collat_tranche = c.collat_tranche;
    d.deal.cmo_settle_fallback = c.settle_fallback;
    d.deal.cmo_portstr_mark = c.portstr_mark;
    d.stdvar("#OEC", CMO_STD_ORIG_EXCESS_CAPACITY, nullptr, 100);
    d.stdvar("#EC", CMO_STD_INFO, "EXCESS_CAPACITY", 110);
    if (c.child) d.deal.parent = &parent.deal;
    const int value = d.run(&cm_drive_excess_capacity);
    d.deal.parent = nullptr;
    EXPECT_EQ(value != 0, c.asks);
    if (c.asks) {
      EXPECT_THAT(d.msg(), HasSubstr("Value of ORIG_EXCESS_CAPACITY (100.000000) does not match "
                                     "EXCESS_CAPACITY (110.000000) at pricing"));
    }
  }
}

// The values the check compares: ORIG_EXCESS_CAPACITY (or a GROUP_INFO variable of that type
// name) for the original, an INFO or GROUP_INFO variable of type name EXCESS_CAPACITY for the
// current one; the first that fits counts, other variables are passed over, none gives 0; before
// the collateral's first period a formula gives its value.
TEST(PostParseSetup, ExcessCapacityFromStandardizedVariables) {
  struct Var {
    int32_t type;
    const char *type_name;
    double value;
  };
  struct Case {
    std::vector<Var> vars;
    double orig, cur;
    const char *reason;
  } cases[] = {
      {{}, 0, 0, "none"},
      {{{CMO_STD_ORIG_EXCESS_CAPACITY, nullptr, 100}, {CMO_STD_INFO, "EXCESS_CAPACITY", 104}},
       100, 104, "the two types"},
      {{{CMO_STD_GROUP_INFO, "ORIG_EXCESS_CAPACITY", 90},
        {CMO_STD_GROUP_INFO, "EXCESS_CAPACITY", 95}},
       90, 95, "GROUP_INFO under the type names"},
      {{{CMO_STD_GROUP_INFO, "ORIG_COLL_FACTOR", 7}, {CMO_STD_INFO, "OTHER", 8}}, 0, 0,
       "other GROUP_INFO and INFO variables"},
      {{{CMO_STD_ORIG_EXCESS_CAPACITY, nullptr, 100},
        {CMO_STD_GROUP_INFO, "ORIG_EXCESS_CAPACITY", 200}},
       100, 0, "the first counts"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reason);
    SetupDeal d;
    int n = 0;
    for (const Var &v : c.vars)
      d.stdvar(("#V" + std::to_string(++n)).c_str(), v.type, v.type_name, v.value);
    EXPECT_EQ(cm_get_excess_capacity(&d.deal, CMO_EXCESS_CAPACITY_ORIG), c.orig);
    EXPECT_EQ(cm_get_excess_capacity(&d.deal, CMO_EXCESS_CAPACITY_CURRENT), c.cur);
  }
  SetupDeal f;
  definevar *dv = f.stdvar("#EC", CMO_STD_INFO, "EXCESS_CAPACITY", 1);
  dv->formula = f.expr("40 + 2");
  double cur = 0;
  ASSERT_EQ(f.land([&] { cur = cm_get_excess_capacity(&f.deal, CMO_EXCESS_CAPACITY_CURRENT); }), 0)
      << f.msg();
  EXPECT_EQ(cur, 42.0);
}

// A block whose factor carries the STARTBAL_EXPR marker, or whose CDU_STARTBAL is an override,
// takes its start balance over its original balance as both factors; others keep theirs.
TEST(PostParseSetup, BlockStartBalances) {
  SetupDeal d;
  blkp b1 = d.nth(1), b2 = d.nth(2);
  b1->blk_factor = 1.234e-22;
  b1->blk_upd_factor = 0.0;
  b1->blk_cdu_startbal_expr = d.expr("600");
  b2->blk_cdu_startbal_override = 1;
  b2->blk_cdu_startbal_expr = d.expr("1000");
  ASSERT_EQ(d.run(&cm_drive_block_start_balances), 0) << d.msg();
  EXPECT_DOUBLE_EQ(b1->blk_factor, 0.6);
  EXPECT_DOUBLE_EQ(b1->blk_upd_factor, 0.6);
  EXPECT_DOUBLE_EQ(b2->blk_factor, 0.25);
  EXPECT_DOUBLE_EQ(b2->blk_upd_factor, 0.25);
  // A marked block without its expression.
  SetupDeal missing;
  missing.nth(2)->blk_factor = 1.234e-22;
  EXPECT_NE(missing.run(&cm_drive_block_start_balances), 0);
  EXPECT_THAT(missing.msg(), HasSubstr("pb_cdu_startbal_toptkn unexpectedly missing"));
  EXPECT_EQ(missing.nth(1)->blk_factor, 1.0);
}

// The exchange vector: the section's exchanges but REFI, room for the top classes, NULL-ended;
// none without exchanges and top classes; a top class that combines classes adds its exchange.
TEST(PostParseSetup, ExchangeVector) {
  SetupDeal d;
  ASSERT_EQ(d.run(&cm_build_generalized_exhanges), 0) << d.msg();
  EXPECT_EQ(d.deal.pseudo.cmo_vexchanges, nullptr);
  cmo_exchange plain1, refi, plain2;
  plain1.xd_next = &refi;
  refi.xd_next = &plain2;
  refi.xd_kind = CMO_EXCHANGE_REFI;
  plain2.xd_kind = 4;
  d.deal.pseudo.cmo_exchange_list = &plain1;
  ASSERT_EQ(d.run(&cm_build_generalized_exhanges), 0) << d.msg();
  cmo_exchange **v = d.deal.pseudo.cmo_vexchanges;
  ASSERT_TRUE(v);
  EXPECT_EQ(v[0], &plain1);
  EXPECT_EQ(v[1], &plain2);
  EXPECT_EQ(v[2], nullptr);
  cmo_release(&d.deal, d.deal.pseudo.cmo_vexchanges);
  // Top classes: the root contributes nothing, a combining class asks for the builder.
  classp root = d.add_class("ROOT", {});
  classp macr = d.add_class("MACR", {});
  std::vector<classp> tops{root, macr, nullptr};
  d.deal.items.cmo_vtop_classes = tops.data();
  d.deal.items.cmo_ntop_classes = 2;
  d.deal.items.cmo_root_classp = root;
  d.deal.pseudo.cmo_exchange_list = nullptr;
  ASSERT_EQ(d.run(&cm_build_generalized_exhanges), 0) << "no class combines anything";
  ASSERT_TRUE(d.deal.pseudo.cmo_vexchanges);
  EXPECT_EQ(d.deal.pseudo.cmo_vexchanges[0], nullptr);
  classp x = d.add_class("X", {});
  classp combined[] = {x};
  macr->class_ncombine = 1;
  macr->class_vcombine = combined;
  ASSERT_EQ(d.run(&cm_build_generalized_exhanges), 0) << d.msg();
  ASSERT_NE(macr->class_exchange, nullptr);
  EXPECT_EQ(d.deal.pseudo.cmo_vexchanges[0], macr->class_exchange);
  EXPECT_EQ(d.deal.pseudo.cmo_vexchanges[1], nullptr);
  cmo_release(&d.deal, d.deal.pseudo.cmo_vexchanges);
  d.deal.items.cmo_vtop_classes = nullptr;
  d.deal.items.cmo_ntop_classes = 0;
}

// Default ramps only for a deal tree with reverse mortgages, wherever in the tree they are.
TEST(PostParseSetup, DefaultRamps) {
  SetupDeal d;
  SetupDeal child;
  d.deal.next_in_tree = &child.deal;
  child.deal.matriarch = &d.deal;
  ASSERT_EQ(d.run(&cm_setup_default_ramps), 0) << "no reverse mortgage: nothing to set up";
  child.deal.pseudo.cmo_has_reverse_mortgage = 1;
  EXPECT_NE(d.run(&cm_setup_default_ramps), 0);
  EXPECT_THAT(d.msg(),
              HasSubstr("DEFINE PREPAY PPC curve parser cm_pars_prepay_ppcp is not supported yet"));
  d.deal.next_in_tree = nullptr;
  EXPECT_STREQ(CMO_DEFAULT_RAMP_1,
               "RAMP 0 RAMP 12 6 RAMP 13 9.5 RAMP 25 13.5 RAMP 193 37 RAMP 121 43");
  EXPECT_STREQ(CMO_DEFAULT_RAMP_2, "RAMP 14 9 8 RAMP 4 6 RAMP 13 4 RAMP 19 1.5 RAMP 25 0");
}

// At the latest update date a CONSTANT variable takes its formula's value and loses the
// formula; an EXPORT variable stores its value for the date (0 as 1e-20) into its symbol
// variable's three slots unless one is stored already; the clock is put back afterwards.
TEST(PostParseSetup, ConstantAndExportVariables) {
  struct Case {
    const char *formula;
    double stored;    // already stored for the date
    double expected;  // the variable's value afterwards
  } cases[] = {
      {"2 * 3", 0.0, 6.0},
      {"0", 0.0, 1e-20},
      {"2 * 3", 42.0, 42.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.formula);
    SetupDeal d;
    d.clock_at(20200301); // period 3
    definevar constant{}, exported{};
    constant.kind = CMO_DEFVAR_CONSTANT;
    constant.formula = d.expr("5 + 1");
    exported.kind = CMO_DEFVAR_EXPORT;
    exported.formula = d.expr(c.formula);
    exported.symvar_slot = cm_addnew_symvar(&d.deal, "#E", 0.0);
    constant.next = &exported;
    d.deal.definevars = &constant;
    if (c.stored != 0.0) {
      exported.vvals = cmo_alloc_vector<double>(&d.deal, CMO_EXPORT_VECT_LEN);
      exported.vvals[3] = c.stored;
    }
    d.deal.pseudo.cmo_has_export_definevars = 1;
    ASSERT_EQ(d.run(&cm_drive_eval_constant_eop), 0) << d.msg();
    EXPECT_EQ(constant.value, 6.0);
    EXPECT_EQ(constant.formula, nullptr) << "constant from now on";
    EXPECT_EQ(exported.vvals[3], c.expected);
    const symvar *sv = cm_symvar_entry(&d.deal, exported.symvar_slot);
    const double slots = c.stored != 0.0 ? 0.0 : c.expected;
    EXPECT_EQ(sv->sv_value, slots);
    EXPECT_EQ(sv->sv_init_value, slots);
    EXPECT_EQ(sv->sv_update_value, slots);
    EXPECT_TRUE(d.clock_back());
    d.release(exported);
  }
}

// Without CONSTANT or EXPORT variables the stage evaluates nothing; when an evaluation fails the
// deal clock's period and date are put back, whether the error jumps out or is taken.
TEST(PostParseSetup, ClockPutBackAfterAFailure) {
  for (bool trapped : {false, true}) {
    SCOPED_TRACE(trapped ? "trapped" : "jumping");
    SetupDeal d;
    d.clock_at(21250501); // period 1265: no EXPORT slot
    definevar exported{};
    exported.kind = CMO_DEFVAR_EXPORT;
    exported.formula = d.expr("1");
    d.deal.definevars = &exported;
    ASSERT_EQ(d.run(&cm_drive_eval_constant_eop), 0) << "no flag: nothing evaluated";
    EXPECT_EQ(exported.vvals, nullptr);
    d.deal.pseudo.cmo_has_export_definevars = 1;
    if (trapped) {
      TakingTrap trap(&d.deal);
      EXPECT_EQ(d.run(&cm_drive_eval_constant_eop), 0);
      EXPECT_TRUE(trap.took("falls in period 1265, outside 0 to 1236"));
    } else {
      EXPECT_NE(d.run(&cm_drive_eval_constant_eop), 0);
      EXPECT_THAT(d.msg(), HasSubstr("falls in period 1265, outside 0 to 1236"));
    }
    EXPECT_TRUE(d.clock_back());
    d.release(exported);
  }
}

// A generic instrument deal needs the public structure maker.
TEST(PostParseSetup, GenericInstrumentNotBuilt) {
  SetupDeal d;
  EXPECT_NE(d.run(&cm_generic_instr_setup), 0);
  EXPECT_THAT(d.msg(), HasSubstr("Generic instrument builder ocmo_make_struct is not supported yet"));
}
