// A re-remic parent opened through the public interface with a DEFINE IMPORT of its child's
// EXPORT variable: the open binds the import to the parsed child, and stops on a bad import.
#include <gtest/gtest.h>

#include <string>

#include "deal/items/definevar.h"
#include "deal/items/symvar_table.h"
#include "deal/runstate/period_run_fields.h"
#include "deal/threads/thread_access.h"
#include "parser/derivation/import_symvars.h"
#include "support/reremic_parent.h"
#include "support/taking_trap.h"

namespace {

// The parent holds tranche A of KIDDEAL, which exports #KE, and imports as the head gives.
struct OpenedImport : ReremicParent {
  explicit OpenedImport(const std::string &import)
      : ReremicParent("C KIDDEAL FNMA A 300000", import, exporting_kid()) {}
  static std::string exporting_kid() {
    std::string kid = kid_deal::kText;
    kid.insert(kid.find("TRANCHE"), "DEFINE EXPORT #KE = 12\n");
    return kid;
  }
};

} // namespace

// The open binds the import to the parsed child and marks the child as exporting to its parent;
// an import of a variable the child lacks stops the open with its message.
TEST(ImportSymvars, AnOpenedParentBindsItsImport) {
  OpenedImport ok("DEFINE IMPORT #PI = #KE(KIDDEAL)\n");
  ASSERT_NE(ok.h, nullptr) << ok.error();
  cmop parent = ok.deal();
  cmop kid = ok.kid();
  ASSERT_NE(kid, nullptr);
  const definevar *dv = cm_symvar_entry(parent, cm_symvar_lookup(parent, "#PI"))->sv_definevar;
  EXPECT_EQ(dv->dv_import_child, kid);
  EXPECT_NE(dv->dv_import_vals, nullptr);
  EXPECT_EQ(cm_period_run(kid).symvar_import_mode, 2);

  OpenedImport missing("DEFINE IMPORT #PI = #NOPE(KIDDEAL)\n");
  EXPECT_EQ(missing.h, nullptr);
  EXPECT_NE(missing.error().find("Symvar \"#NOPE\" referenced in define IMPORT #var of deal "
                                 "\"REREMD\", but not defined in deal \"KIDDEAL\""),
            std::string::npos)
      << missing.error();
}

// A parsed deal file holds a DEFINE COLLAT variable that nothing reads: the check of the
// define-variables (made here at level 12 for the closing-schedule case 8, as an open at that
// level stops earlier at a check not built yet) reports it. Its own definition is no use of it,
// a later formula naming it is.
TEST(ImportSymvars, AParsedFileReportsAnUnusedCollatVariable) {
  const char *unused = "For deal REREMD DEFINE COLLAT variable #PC calculated, but never used ";
  struct Case {
    const char *why;
    const char *head;
    bool reported;
  } cases[] = {
      {"defined only", "DEFINE COLLAT SUM #PC = 1\n", true},
      {"read by a later formula",
       "DEFINE COLLAT SUM #PC = 1\nDEFINE DYNAMIC SLIPPERY #PU = #PC + 1\n", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    ReremicParent o("C KIDDEAL FNMA A 300000", c.head);
    ASSERT_NE(o.h, nullptr) << o.error();
    cmop parent = o.deal();
    cm_thread_get_cmoerrp(parent)->errchk_level = CMO_ERRCHK_EXTENDED;
    parent->closing_sched_case = 8;
    TakingTrap trap(parent, true);
    cm_setup_import_symvars(parent, nullptr);
    EXPECT_EQ(trap.took(unused), c.reported);
    cm_thread_get_cmoerrp(parent)->errchk_level = 0;
  }
}
