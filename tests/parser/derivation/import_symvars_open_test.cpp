// A re-remic parent opened through the public interface with a DEFINE IMPORT of its child's
// EXPORT variable: the open binds the import to the parsed child, and stops on a bad import.
#include <gtest/gtest.h>

#include <string>

#include "api/handle/open_fixture.h"
#include "deal/items/dealrefs.h"
#include "deal/items/definevar.h"
#include "deal/items/symvar_table.h"
#include "deal/runstate/period_run_fields.h"
#include "support/kid_deal.h"
#include "support/temp_dir.h"

namespace {

// A re-remic parent opened through the public interface, whose collateral line holds tranche A
// of KIDDEAL and which imports the child's EXPORT variable.
struct OpenedImport {
  OpenSlots slots;
  TempDir dir{"import_symvars"};
  QuietSettings s;
  OCMO *h = nullptr;
  explicit OpenedImport(const std::string &import) {
    std::string kid = kid_deal::kText;
    kid.insert(kid.find("TRANCHE"), "DEFINE EXPORT #KE = 12\n");
    dir.put("kiddeal.cdi", kid);
    dir.put("impdeal.cdi", "! IMPDEAL.CDI REVISED 20240101 #CMOVER_3.4E\n"
                           "! Settlement date: 20240130\n" +
                               import +
                               "TRANCHE \"R\" SEN_SEQ\n"
                               "BLOCK 200000 AT 5 DELAY 24 NEXT 20240325\n"
                               "TRANCHE \"S\" SEN_SEQ\n"
                               "BLOCK 100000 AT 5\n"
                               "GROUP 0\n"
                               "COLLATERAL\n"
                               "GNMA 20240101 1 0\n"
                               "C KIDDEAL FNMA A 300000\n"
                               "PAYMENT_RULES\n---- PRINCIPAL\nPAY: SEQUENTIAL ( \"R\" , \"S\" )\n");
    const std::string dirs = dir.dir.string() + " " + dir.dir.string();
    h = ocmo_deal(&s, dirs.c_str(), "IMPDEAL", 0, 0, 0, 0, nullptr, nullptr);
  }
  ~OpenedImport() { ocmo_free(&h); }
  OpenedImport(const OpenedImport &) = delete;
  OpenedImport &operator=(const OpenedImport &) = delete;
  std::string error() const { return s.ocmomisc_err_msg1 ? s.ocmomisc_err_msg1 : ""; }
};

} // namespace

// The open binds the import to the parsed child and marks the child as exporting to its parent;
// an import of a variable the child lacks stops the open with its message.
TEST(ImportSymvars, AnOpenedParentBindsItsImport) {
  OpenedImport ok("DEFINE IMPORT #PI = #KE(KIDDEAL)\n");
  ASSERT_NE(ok.h, nullptr) << ok.error();
  cmop parent = ok.h->ocmo_cmop;
  cmop kid = parent->coll.dealrefs.front()->dr_child;
  ASSERT_NE(kid, nullptr);
  const definevar *dv = cm_symvar_entry(parent, cm_symvar_lookup(parent, "#PI"))->sv_definevar;
  EXPECT_EQ(dv->dv_import_child, kid);
  EXPECT_NE(dv->dv_import_vals, nullptr);
  EXPECT_EQ(cm_period_run(kid).symvar_import_mode, 2);

  OpenedImport missing("DEFINE IMPORT #PI = #NOPE(KIDDEAL)\n");
  EXPECT_EQ(missing.h, nullptr);
  EXPECT_NE(missing.error().find("Symvar \"#NOPE\" referenced in define IMPORT #var of deal "
                                 "\"IMPDEAL\", but not defined in deal \"KIDDEAL\""),
            std::string::npos)
      << missing.error();
}
