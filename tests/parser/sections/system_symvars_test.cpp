// The system variables that the parse set-up defines before the deal file is read, by the
// closing-schedule case and the caller's deal-file user function, and their effect on the deal
// file's IFDEF sections.
#include "parser/sections/system_symvars.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deal/items/definevar.h"
#include "parser/driver/deal_drive.h"
#include "parser/driver/drive_fixture.h"
#include "parser/front/front_fixture.h"
#include "support/taking_trap.h"

namespace {

// Runs cm_define_system_symvar on a deal that stands inside a record, then checks which variables
// it made, that they hold 0.0 with no system kind, and that record buffer, cursor and text are
// unchanged. The failure test repeats the record check when a definition is refused. The last test
// goes through the driver: the define stage runs first and the deal file's IFDEF sections then
// show which names exist. The body of user_fcn is empty because the tests need just its address.
void user_fcn() {}

// The variables after slot 9, in order of creation.
std::vector<std::string> made(cmo &deal) {
  std::vector<std::string> out;
  // The walk starts behind the built-in slots and stops at the first slot without an entry, so the
  // result also shows a variable too many.
  for (int32_t slot = CMO_N_BUILTIN_SYMVARS; cm_symvar_entry(&deal, slot); ++slot)
    out.push_back(cm_show_varname(&deal, slot));
  return out;
}

TEST(SystemSymvars, DefinedByTheClosingScheduleCase) {
  // A child deal gets none of its case's variables, but a user function still adds its own: case 2
  // gives four names, case 2 with a parent gives none, and with both just #_CDI_UFCN.
  struct Case {
    int8_t closing_case;
    bool child;
    bool user_fcn;
    std::vector<std::string> expected;
  } cases[] = {
      {0, false, false, {}},
      {1, false, false, {"#_MAKECDU", "#MAKECDU", "#_MKABS_NPREP"}},
      {2, false, false, {"#_MCDUAGG", "#_MAKECDU", "#MAKECDU", "#_MKABS_NPREP"}},
      {3, false, false, {"#_MKABS_NPREP"}},
      {4, false, false, {}},
      {5, false, false, {"#_MAKECDU_REMITDATA", "#_MAKECDU", "#MAKECDU", "#_MKABS_NPREP"}},
      {1, false, true, {"#_MAKECDU", "#MAKECDU", "#_MKABS_NPREP", "#_CDI_UFCN"}},
      {2, true, false, {}},
      {2, true, true, {"#_CDI_UFCN"}},
  };
  for (const Case &c : cases) {
    FrontDeal d("REST OF THE RECORD", 1);
    TestDeal parent("PARENT");
    d.deal.closing_sched_case = c.closing_case;
    if (c.child) d.deal.parent = &parent.deal;
    if (c.user_fcn) d.deal.cdi_user_fcn = &user_fcn;
    char *const buf = d.deal.rec_buf;
    // Moved five characters on, so that a cursor put back to its old starting place instead of the
    // saved one fails the check below.
    char *const cursor = d.deal.rec_cursor + 5;
    d.deal.rec_cursor = cursor;
    ASSERT_EQ(d.land([&] { cm_define_system_symvar(&d.deal); }), 0) << d.msg();
    EXPECT_EQ(made(d.deal), c.expected) << "case " << int(c.closing_case);
    for (int32_t slot = CMO_N_BUILTIN_SYMVARS; cm_symvar_entry(&d.deal, slot); ++slot) {
      EXPECT_EQ(cm_symvar_entry(&d.deal, slot)->sv_value, 0.0) << "ordinary variables of 0.0";
      EXPECT_EQ(cm_symvar_entry(&d.deal, slot)->sv_sys_kind, CMO_SYSVAR_NONE);
    }
    EXPECT_EQ(d.deal.rec_buf, buf) << "the record is put back";
    EXPECT_EQ(d.deal.rec_cursor, cursor) << "and the cursor";
    EXPECT_EQ(d.rec(), "REST OF THE RECORD");
  }
}

// A definition that fails (the name is a DYNAMIC variable already) leaves the deal's record and
// cursor as they were, whether the error jumps out or a trap takes it.
TEST(SystemSymvars, RecordPutBackAfterAFailure) {
  for (bool trapped : {false, true}) {
    SCOPED_TRACE(trapped ? "trapped" : "jumping");
    FrontDeal d("REST OF THE RECORD", 1);
    d.deal.closing_sched_case = 3;
    definevar dynamic{};
    dynamic.kind = CMO_DEFVAR_DYNAMIC;
    // Case 3 makes just this one name, so creating it beforehand with a DYNAMIC definevar attached
    // forces the set-up's own definition to fail.
    cm_symvar_entry(&d.deal, cm_addnew_symvar(&d.deal, "#_MKABS_NPREP", 0.0))->sv_definevar =
        &dynamic;
    char *const buf = d.deal.rec_buf;
    char *const cursor = d.deal.rec_cursor + 5;
    d.deal.rec_cursor = cursor;
    if (trapped) {
      TakingTrap trap(&d.deal);
      EXPECT_EQ(d.land([&] { cm_define_system_symvar(&d.deal); }), 0);
      EXPECT_TRUE(trap.took("Attempt to store into a #var that is already DEFINE"));
    } else {
      EXPECT_NE(d.land([&] { cm_define_system_symvar(&d.deal); }), 0);
      EXPECT_NE(d.msg().find("Attempt to store into a #var that is already DEFINE"),
                std::string::npos)
          << d.msg();
    }
    EXPECT_EQ(d.deal.rec_buf, buf);
    EXPECT_EQ(d.deal.rec_cursor, cursor);
    EXPECT_EQ(d.rec(), "REST OF THE RECORD");
  }
}

TEST(SystemSymvars, TheDealFileFindsThemDefined) {
  TestSlots slots;
  ReaderDeal r;
  slots.attach(r.deal);
  r.deal.closing_sched_case = 2;
  // Case 2 defines #_MCDUAGG, so GROUP 1 is kept; #_MAKECDU_REMITDATA is not made, so GROUP 2 is
  // skipped; GROUP 3 stands outside both sections.
  r.load("IFDEF #_MCDUAGG\nGROUP 1\n!\nIFDEF #_MAKECDU_REMITDATA\nGROUP 2\n!\nGROUP 3\n");
  const int jumped = r.land([&] {
    cm_drive_stage(&r.deal, CM_STAGE_DEFINE_SYSTEM_SYMVAR);
    if (!cm_drive_next_record(&r.deal)) cm_pars_cdiu_events(&r.deal, 0, 1);
  });
  ASSERT_EQ(jumped, 0) << r.msg();
  EXPECT_EQ(logged_records(), (std::vector<std::string>{"GROUP 1", "GROUP 3"}))
      << "case 2 makes #_MCDUAGG; the remittance form belongs to case 5";
}

} // namespace
