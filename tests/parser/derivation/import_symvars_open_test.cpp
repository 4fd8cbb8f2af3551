// A re-remic parent opened through the public interface with a DEFINE IMPORT of its child's
// EXPORT variable: the open binds the import to the parsed child, and stops on a bad import.
#include <gtest/gtest.h>

#include <string>

#include "deal/items/definevar.h"
#include "deal/items/symvar_table.h"
#include "deal/runstate/period_run_fields.h"
#include "support/reremic_parent.h"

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
