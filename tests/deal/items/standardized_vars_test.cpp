// Define-variable records and their registration as standardized variables: the list order and
// defaults, what registration gives a record, the override kinds by type, the TR_SCALE_PCT and
// one-variable-a-type rules, and the look-ups.
#include "deal/items/standardized_vars.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/items/definevar.h"
#include "deal/items/symvar_table.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/teardown.h"
#include "parser/lexer/cursor_fixture.h"
#include "support/taking_trap.h"

namespace {

struct StdDeal : Cursor {
  explicit StdDeal(int32_t level = 0) : Cursor("", level) {
    deal.stdvar_slots = cmo_alloc_vector<int32_t>(&deal, CMO_N_STDVAR_SLOTS);
  }
  ~StdDeal() {
    cmo_definevars_free(&deal);
    cmo_release(&deal, deal.stdvar_slots);
  }
  // A record for a new symbol variable of that name and value.
  definevar *var(const char *name, double value = 0.0) {
    definevar *dv = cm_addnew_definevar(&deal, nullptr);
    dv->symvar_slot = cm_addnew_symvar(&deal, name, value);
    return dv;
  }
  int add(definevar *dv, int32_t type) {
    return land([&] { cm_add_definevar_as_standardvar(&deal, dv, type); });
  }
};

int32_t type_of(const char *name) {
  for (int32_t t = 0; ocmo_standardvar_type_namelist[t]; ++t)
    if (std::string(ocmo_standardvar_type_namelist[t]) == name) return t;
  return -1;
}

} // namespace

// The built-in type list, with the codes the engine uses by number.
TEST(StandardizedVars, TypeList) {
  int32_t n = 0;
  while (ocmo_standardvar_type_namelist[n]) ++n;
  EXPECT_EQ(n, CMO_N_STD_TYPES);
  EXPECT_EQ(type_of("ORIG_COLL_BAL"), CMO_STD_ORIG_COLL_BAL);
  EXPECT_EQ(type_of("INFO"), CMO_STD_INFO);
  EXPECT_EQ(type_of("GROUP_INFO"), CMO_STD_GROUP_INFO);
  EXPECT_EQ(type_of("HEDGE_TERMINATION_DATE"), CMO_STD_HEDGE_TERMINATION_DATE);
  EXPECT_EQ(type_of("ORIG_EXCESS_CAPACITY"), CMO_STD_ORIG_EXCESS_CAPACITY);
  EXPECT_EQ(type_of("UNKNOWN"), 56);
}

// New records go to the end of the list with their unset markers; the out pointer gets the
// record.
TEST(StandardizedVars, NewRecordsAppend) {
  StdDeal d;
  definevar *out = nullptr;
  definevar *a = cm_addnew_definevar(&d.deal, &out);
  definevar *b = cm_addnew_definevar(&d.deal, nullptr);
  EXPECT_EQ(out, a);
  EXPECT_EQ(d.deal.definevars, a);
  EXPECT_EQ(a->next, b);
  for (const definevar *r : {a, b}) {
    EXPECT_EQ(r->group, 0);
    EXPECT_EQ(r->std_type, -1);
    EXPECT_EQ(r->tranche, -1);
    EXPECT_EQ(r->std_override, -1);
    EXPECT_EQ(r->is_stdvar, 0);
  }
  EXPECT_EQ(d.deal.cmo_standardvars, nullptr) << "not standardized by being made";
}

// Registration: the symbol variable's name and value, the type and its name, and the override
// kind of the type (COLLAT_PARAM per asset, REINVEST_PCT by callers, ORIG_COLL_BAL none); a kind
// already set stays, and the environment's type name wins over the built-in one.
TEST(StandardizedVars, RegistrationFillsTheRecord) {
  struct Case {
    const char *type;
    int32_t preset_override;
    int32_t expected_override;
  } cases[] = {
      {"COLLAT_PARAM", -1, 2},
      {"REINVEST_PCT", -1, 1},
      {"ORIG_COLL_BAL", -1, 0},
      {"ORIG_COLL_BAL", 1, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    StdDeal d;
    definevar *dv = d.var("#X", 2.5);
    dv->std_override = c.preset_override;
    ASSERT_EQ(d.add(dv, type_of(c.type)), 0) << d.msg();
    EXPECT_EQ(d.deal.cmo_standardvars, dv);
    EXPECT_EQ(dv->is_stdvar, 1);
    EXPECT_STREQ(dv->std_name, "#X");
    EXPECT_EQ(dv->std_value, 2.5);
    EXPECT_EQ(dv->std_type, type_of(c.type));
    EXPECT_STREQ(dv->std_type_name, c.type);
    EXPECT_EQ(dv->std_override, c.expected_override);
  }
  StdDeal e;
  char *names[] = {const_cast<char *>("OWN_NAME"), nullptr};
  e.env.stdtype_names = names;
  e.env.n_stdtype_names = 1;
  definevar *dv = e.var("#Y");
  ASSERT_EQ(e.add(dv, 0), 0) << e.msg();
  EXPECT_STREQ(dv->std_type_name, "OWN_NAME");
  e.env.stdtype_names = nullptr;
  e.env.n_stdtype_names = 0;
}

// TR_SCALE_PCT (a type of the reference table): the deal is marked; two variables for tranches 3
// and 4 pass, a second one for tranche 3 is reported at level 1 and still registered.
TEST(StandardizedVars, TrScalePctOncePerTranche) {
  StdDeal d(1);
  TakingTrap trap(&d.deal, true);
  auto scale = [&](const char *name, int32_t tranche) {
    definevar *dv = d.var(name);
    dv->tranche = tranche;
    dv->std_type_name = "TR_SCALE_PCT";
    EXPECT_EQ(d.add(dv, CMO_STD_INFO), 0) << d.msg();
    return dv;
  };
  const definevar *a = scale("#A", 3);
  scale("#B", 4);
  EXPECT_TRUE(trap.messages.empty());
  EXPECT_EQ(d.deal.cmo_has_tr_scale_pct, 1);
  EXPECT_EQ(a->std_flags & CMO_STD_TR_SCALE_PCT, CMO_STD_TR_SCALE_PCT);
  const definevar *c = scale("#C", 3);
  EXPECT_TRUE(trap.took("Can't have two STANDARDIZE TR_SCALE_PCT: #A and #C associated with the "
                        "same tranche# 3 "));
  EXPECT_EQ(trap.messages.size(), 1u);
  EXPECT_EQ(c->is_stdvar, 1);
}

// A type of one variable a deal: a second TERMINATE_PRICE is fatal and names the type and both
// variables; the deal's slot of the type holds the first variable. While the public parser
// access parses a text (mode 2) the rule does not apply.
TEST(StandardizedVars, UniqueTypes) {
  StdDeal d;
  definevar *a = d.var("#TP1");
  ASSERT_EQ(d.add(a, type_of("TERMINATE_PRICE")), 0) << d.msg();
  EXPECT_EQ(d.deal.stdvar_slots[type_of("TERMINATE_PRICE")], a->symvar_slot);
  EXPECT_NE(d.add(d.var("#TP2"), type_of("TERMINATE_PRICE")), 0);
  EXPECT_NE(d.msg().find("Can't have two TERMINATE_PRICE standardvar: #TP1 and #TP2"),
            std::string::npos)
      << d.msg();
  EXPECT_EQ(d.deal.stdvar_slots[type_of("TERMINATE_PRICE")], a->symvar_slot);

  StdDeal m;
  m.deal.symtab.parser_access_mode = 2;
  ASSERT_EQ(m.add(m.var("#TP1"), type_of("TERMINATE_PRICE")), 0) << m.msg();
  ASSERT_EQ(m.add(m.var("#TP2"), type_of("TERMINATE_PRICE")), 0) << m.msg();

  StdDeal other;
  ASSERT_EQ(other.add(other.var("#R1"), type_of("REINVEST_PCT")), 0);
  ASSERT_EQ(other.add(other.var("#R2"), type_of("REINVEST_PCT")), 0) << "not a one-variable type";
}

// The records of a symbol variable, and the look-ups by type and group and by name.
TEST(StandardizedVars, LookUps) {
  StdDeal d;
  definevar *plain = d.var("#P");
  definevar *std = d.var("#S");
  std->group = 2;
  cm_symvar_entry(&d.deal, std->symvar_slot)->sv_definevar = std;
  ASSERT_EQ(d.add(std, CMO_STD_ORIG_COLL_BAL), 0) << d.msg();
  definevar *dv = nullptr, *sv = nullptr;
  cm_definevarp_from_bucketno(&d.deal, plain->symvar_slot, &dv, &sv);
  EXPECT_EQ(dv, plain);
  EXPECT_EQ(sv, nullptr);
  cm_definevarp_from_bucketno(&d.deal, std->symvar_slot, &dv, &sv);
  EXPECT_EQ(dv, std);
  EXPECT_EQ(sv, std);
  cm_definevarp_from_bucketno(&d.deal, cm_addnew_symvar(&d.deal, "#NONE", 0), &dv, nullptr);
  EXPECT_EQ(dv, nullptr);
  EXPECT_EQ(cm_check_exist_stdvar(&d.deal, CMO_STD_ORIG_COLL_BAL, 2), 1);
  EXPECT_EQ(cm_check_exist_stdvar(&d.deal, CMO_STD_ORIG_COLL_BAL, 1), 0);
  EXPECT_EQ(cm_check_exist_stdvar(&d.deal, CMO_STD_INFO, 2), 0);
  EXPECT_EQ(cm_find_stdvar_by_name(&d.deal, "#S"), std);
  EXPECT_EQ(cm_find_stdvar_by_name(&d.deal, "#P"), nullptr);
}

// Removal takes a record off both lists; a COLLAT record stays.
TEST(StandardizedVars, Removal) {
  StdDeal d;
  definevar *a = d.var("#A");
  definevar *b = d.var("#B");
  definevar *c = d.var("#C");
  c->kind = CMO_DEFVAR_COLLAT;
  ASSERT_EQ(d.add(a, CMO_STD_INFO), 0);
  ASSERT_EQ(d.add(b, CMO_STD_INFO), 0);
  cm_remove_definevar(&d.deal, a);
  EXPECT_EQ(d.deal.definevars, b);
  EXPECT_EQ(d.deal.cmo_standardvars, b);
  EXPECT_EQ(b->next, c);
  cm_remove_definevar(&d.deal, c);
  EXPECT_EQ(b->next, c) << "COLLAT stays";
  cm_remove_definevar(&d.deal, b);
  EXPECT_EQ(d.deal.definevars, c);
  EXPECT_EQ(d.deal.cmo_standardvars, nullptr);
}
