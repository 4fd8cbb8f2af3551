// Tests of the binding of DEFINE IMPORT variables to a child deal's EXPORT variables and of the
// define-variable checks that run in the same walk: what a bound variable and the child carry,
// the fatal errors of a missing child, variable or EXPORT, a skipped child, and the level-12
// checks of variable names and unused DEFINE COLLAT variables.
#include "parser/derivation/import_symvars.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/items/dealrefs.h"
#include "deal/items/definevar.h"
#include "deal/items/pools.h"
#include "deal/record/child_links.h"
#include "deal/items/symvar_table.h"
#include "deal/runstate/period_run_fields.h"
#include "parser/define/define_fixture.h"
#include "support/taking_trap.h"

namespace {

// A parent deal that imports from the child KID, and the child. The child defines the EXPORT
// variable #KE = 12 and the STATIC variable #KS.
struct ImportTree {
  DefineDeal parent;
  DefineDeal kid;
  explicit ImportTree(int32_t level = 0, const char *import = "DEFINE IMPORT #PI = #KE(KID)\n")
      : parent(level), kid(level) {
    parent.deal.deal_name = "PARENT";
    kid.deal.deal_name = "KID";
    // The child paid once before the parent's first pay date: its periods run one ahead.
    parent.deal.clock.curper_anchor_date = 20240325;
    kid.deal.clock.curper_anchor_date = 20240225;
    EXPECT_EQ(kid.dispatch("DEFINE EXPORT #KE = 12\nDEFINE #KS = 3\n"), 0) << kid.msg();
    EXPECT_EQ(parent.dispatch(import), 0) << parent.msg();
  }
  // A collateral line of the parent names the child, parsed and linked.
  cmo_dealref *link_collateral(pool *pip = nullptr) {
    cmo_dealref *ref = cm_addto_dealref(&parent.deal, "KID", "A", pip, DEALREF_KIND_COLLAT);
    ref->dr_child = &kid.deal;
    kid.deal.parent = &parent.deal;
    return ref;
  }
  definevar *record(DefineDeal &d, const char *name) {
    return cm_symvar_entry(&d.deal, cm_symvar_lookup(&d.deal, name))->sv_definevar;
  }
  definevar *imported() { return record(parent, "#PI"); }
};

TEST(ImportSymvars, BindsTheChildsExportVectorAndMarksTheChild) {
  ImportTree t;
  pool pip{};
  pip.pi_groupno = 3;
  t.link_collateral(&pip);
  TakingTrap trap(&t.parent.deal);
  cm_setup_import_symvars(&t.parent.deal, nullptr);
  EXPECT_TRUE(trap.messages.empty()) << trap.messages.front();
  const definevar *dv = t.imported();
  const definevar *exp = t.record(t.kid, "#KE");
  ASSERT_NE(exp->vvals, nullptr) << "the child's EXPORT vector exists once bound";
  EXPECT_EQ(dv->dv_import_child, &t.kid.deal);
  EXPECT_EQ(dv->dv_import_vals, exp->vvals);
  EXPECT_EQ(dv->dv_import_offset, 1);
  EXPECT_EQ(dv->group, 3) << "the group of the pool that holds the child";
  const symvar *pi = cm_symvar_entry(&t.parent.deal, dv->symvar_slot);
  const symvar *ke = cm_symvar_entry(&t.kid.deal, exp->symvar_slot);
  EXPECT_EQ(pi->sv_value, ke->sv_value);
  EXPECT_EQ(pi->sv_init_value, ke->sv_init_value);
  EXPECT_EQ(cm_period_run(&t.kid.deal).symvar_import_mode, 2) << "exports to a direct parent";
}

// The child of a deeper ancestor is marked 3; a rebinding for one reference binds only the
// variables that name its child.
TEST(ImportSymvars, DeeperAncestorsAndRebindingForOneReference) {
  ImportTree t(0, "DEFINE IMPORT #PI = #KE(KID)\nDEFINE IMPORT #PO = #OE(OTHER)\n");
  cmo_dealref *ref = t.link_collateral();
  DefineDeal middle(0);
  t.kid.deal.parent = &middle.deal;
  TakingTrap trap(&t.parent.deal);
  cm_setup_import_symvars(&t.parent.deal, ref);
  EXPECT_TRUE(trap.messages.empty()) << trap.messages.front();
  EXPECT_EQ(t.imported()->dv_import_child, &t.kid.deal);
  EXPECT_EQ(t.record(t.parent, "#PO")->dv_import_child, nullptr) << "names another child";
  EXPECT_EQ(cm_period_run(&t.kid.deal).symvar_import_mode, 3);
}

// The fatal errors, one per row, with the exact texts.
TEST(ImportSymvars, MissingChildVariableOrExportIsFatal) {
  struct Case {
    const char *import;
    bool linked;
    const char *message;
  };
  const Case cases[] = {
      {"DEFINE IMPORT #PI = #NOPE(KID)\n", true,
       "Symvar \"#NOPE\" referenced in define IMPORT #var of deal \"PARENT\", but not defined in "
       "deal \"KID\""},
      {"DEFINE IMPORT #PI = #KS(KID)\n", true,
       "Symvar \"#KS\" referenced in define IMPORT #var of deal \"PARENT\", but not defined as "
       "EXPORT in deal \"KID\""},
      {"DEFINE IMPORT #PI = #KE(KID)\n", false,
       "Deal \"KID\" referenced in define IMPORT #var of deal \"PARENT\", but not in collat or "
       "DEFINE DEALREF "},
  };
  for (const Case &c : cases) {
    ImportTree t(0, c.import);
    if (c.linked) t.link_collateral();
    TakingTrap trap(&t.parent.deal);
    cm_setup_import_symvars(&t.parent.deal, nullptr);
    ASSERT_EQ(trap.messages.size(), 1u) << c.import;
    EXPECT_NE(trap.messages[0].find(c.message), std::string::npos) << trap.messages[0];
    EXPECT_EQ(t.imported()->dv_import_vals, nullptr) << c.import;
  }
}

// A child parsed through the import alone (no collateral line names it) is reported at level 12
// and still bound; below 12, or when the caller keeps duplicated re-remics, nothing is said.
TEST(ImportSymvars, ChildOutsideTheCollateralIsReportedAtLevel12) {
  struct Case {
    int32_t level;
    int32_t keep_duplicated;
    bool reported;
  };
  const Case cases[] = {{12, 0, true}, {10, 0, false}, {12, 1, false}};
  for (const Case &c : cases) {
    ImportTree t(c.level);
    OCMOMISC_ALTEROPT alto{};
    alto.alto_keep_duplicated_reremics = c.keep_duplicated;
    t.parent.deal.alteropt = &alto;
    cm_find_dealref(&t.parent.deal, "KID")->dr_child = &t.kid.deal;
    t.kid.deal.parent = &t.parent.deal;
    TakingTrap trap(&t.parent.deal, true);
    cm_setup_import_symvars(&t.parent.deal, nullptr);
    t.parent.deal.alteropt = nullptr;
    EXPECT_EQ(trap.took("Deal \"KID\" referenced in define IMPORT #var of deal \"PARENT\", but "
                        "not in collateral "),
              c.reported)
        << c.level << " " << c.keep_duplicated;
    EXPECT_EQ(t.imported()->dv_import_child, &t.kid.deal) << c.level;
  }
}

// A child that leaves its parent (dropped from the parent's links, or the parent removed from the
// child's parents) takes the EXPORT vectors it owns with it: the parent's imports of that child
// are unbound, so none is left pointing into a freed child, and an import of another child stays.
TEST(ImportSymvars, AChildLeavingItsParentUnbindsItsImports) {
  struct Case {
    const char *route;
    void (*leave)(cmop parent, cmop child);
  };
  const Case cases[] = {
      {"links dropped", [](cmop p, cmop c) { cm_remove_transfer_one_parent_links(p, c, nullptr); }},
      {"parent removed", [](cmop p, cmop c) { cm_remove_find_parent(c, p); }},
  };
  for (const Case &c : cases) {
    ImportTree t(0, "DEFINE IMPORT #PI = #KE(KID)\nDEFINE IMPORT #PO = #OE(OTHER)\n");
    DefineDeal other(0);
    other.deal.deal_name = "OTHER";
    other.deal.clock.curper_anchor_date = 20240325;
    ASSERT_EQ(other.dispatch("DEFINE EXPORT #OE = 5\n"), 0) << other.msg();
    cmo_dealref *ref = t.link_collateral();
    cm_addto_dealref(&t.parent.deal, "OTHER", "A", nullptr, DEALREF_KIND_COLLAT)->dr_child =
        &other.deal;
    other.deal.parent = &t.parent.deal;
    for (cmop kid : {&t.kid.deal, &other.deal}) {
      cm_add_mommy_cmop(kid, &t.parent.deal);
      cm_add_child_cmop(&t.parent.deal, kid);
    }
    TakingTrap trap(&t.parent.deal);
    cm_setup_import_symvars(&t.parent.deal, nullptr);
    ASSERT_TRUE(trap.messages.empty()) << c.route << ": " << trap.messages.front();
    ASSERT_NE(t.imported()->dv_import_vals, nullptr) << c.route;

    c.leave(&t.parent.deal, &t.kid.deal);
    const definevar *gone = t.imported();
    EXPECT_EQ(ref->dr_child, nullptr) << c.route;
    EXPECT_EQ(gone->dv_import_child, nullptr) << c.route;
    EXPECT_EQ(gone->dv_import_vals, nullptr) << c.route;
    EXPECT_EQ(gone->dv_import_offset, 0) << c.route;
    const definevar *kept = t.record(t.parent, "#PO");
    EXPECT_EQ(kept->dv_import_child, &other.deal) << c.route << ": another child's import stays";
    EXPECT_EQ(kept->dv_import_vals, t.record(other, "#OE")->vvals) << c.route;
  }
}

// A child the parse skipped leaves the variable unbound without an error, even one bound before.
TEST(ImportSymvars, ASkippedChildLeavesTheVariableUnbound) {
  struct Case {
    const char *why;
    void (*skip)(cmo &);
  };
  const Case cases[] = {
      {"paid down", [](cmo &d) {
         d.clock.paiddown_cdu_date = 20240101;
         d.clock.latest_cdu_date = 20240201;
       }},
      {"collateral skipped", [](cmo &d) { d.pars_skip_collat = 1; }},
      {"top deal only", [](cmo &d) { d.topdeal_only = 1; }},
      {"collateral assumptions sought", [](cmo &d) { d.seek_collat_assumption = 2; }},
  };
  for (const Case &c : cases) {
    ImportTree t(12);
    double stale[1] = {};
    t.imported()->dv_import_vals = stale;
    c.skip(t.parent.deal);
    TakingTrap trap(&t.parent.deal, true);
    cm_setup_import_symvars(&t.parent.deal, nullptr);
    EXPECT_TRUE(trap.messages.empty()) << c.why << ": " << trap.messages.front();
    EXPECT_EQ(t.imported()->dv_import_vals, nullptr) << c.why;
  }
}

// The define-variable checks: a quoted name at level 12; an unused DEFINE COLLAT variable at
// level 20 or for the closing-schedule case 8, never for a paid-down deal; a deal that imports
// nothing checks nothing below level 12.
TEST(ImportSymvars, DefineVariableChecks) {
  const char *quoted = "For deal DEFDEAL quote should not be used in DEFINE variable name #A\"B ";
  const char *unused = "For deal DEFDEAL DEFINE COLLAT variable #C calculated, but never used ";
  struct Case {
    const char *records;
    const char *later; // records read after the declarations
    int32_t level;
    int8_t closing_case;
    int32_t paid_down;
    const char *message; // NULL: none
  };
  const Case cases[] = {
      {"DEFINE DYNAMIC #A\"B = 1\n", "", 12, 0, 0, quoted},
      {"DEFINE DYNAMIC #A\"B = 1\n", "", 10, 0, 0, nullptr},
      {"DEFINE COLLAT SUM #C = 1\n", "", 20, 0, 0, unused},
      {"DEFINE COLLAT SUM #C = 1\n", "", 12, 8, 0, unused},
      {"DEFINE COLLAT SUM #C = 1\n", "", 12, 0, 0, nullptr},
      {"DEFINE COLLAT SUM #C = 1\n", "", 20, 0, 20230101, nullptr},
      {"DEFINE COLLAT SUM #C = 1\n", "DEFINE DYNAMIC #U = #C + 1\n", 20, 0, 0, nullptr},
  };
  for (const Case &c : cases) {
    DefineDeal d(c.level);
    ASSERT_EQ(d.dispatch(c.records), 0) << c.records << d.msg();
    ASSERT_EQ(d.dispatch(c.later), 0) << c.later << d.msg();
    d.deal.closing_sched_case = c.closing_case;
    d.deal.paid_down_date = c.paid_down;
    TakingTrap trap(&d.deal, true);
    cm_setup_import_symvars(&d.deal, nullptr);
    if (!c.message) {
      EXPECT_TRUE(trap.messages.empty()) << c.records << ": " << trap.messages.front();
      continue;
    }
    ASSERT_EQ(trap.messages.size(), 1u) << c.records << " at " << c.level;
    EXPECT_NE(trap.messages[0].find(c.message), std::string::npos) << trap.messages[0];
  }
}

} // namespace
