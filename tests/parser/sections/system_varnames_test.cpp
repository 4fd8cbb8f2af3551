// Which "#" names are system variables, and their answers: whether each is defined, its value
// and kind, the reports of misused names, and the variables that carry quoted name lists.
#include "parser/sections/system_varnames.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "deal/threads/thread_strings.h"
#include "parser/driver/drive_fixture.h"
#include "parser/front/front_fixture.h"
#include "parser/sections/sysvar_name_lists.h"
#include "support/taking_trap.h"

namespace {

// Checks how a "#" name is matched to a table entry and what answer that entry gives.
// cm_system_varname_code returns the entry's index or -1, and cm_handle_possible_system_varname,
// reached through SysvarDeal::ask, returns a kind (0 for no system variable, 2 for a dynamic one),
// a define flag that is both input and output, and a value. The tests of answers set up fields of
// a deal, ask for a name and compare. Tests of errors let them jump out to land, and several also
// have them passed over or taken by a trap, because the answer left behind then matters.
TEST(SystemVarnames, FirstPrefixEntryInTableOrder) {
  // The first entry that is a prefix of the name wins, so table order decides: "#CMOVER_3.2F"
  // meets "#CMOVER_" (1) before "#CMOVER" (24), while "#CMOVER3.2" fits just the latter. The code
  // says nothing about whether the variable is defined: a bare "#CMOVER" gets 24 here and is still
  // undefined in the answers further down.
  struct Case {
    const char *name;
    int32_t code;
    const char *reason;
  } cases[] = {
      {"#_CMOVER_3.1d1", 0, "the version test, a suffix after the entry"},
      {"#CMOVER_3.2F", 1, "the version test without the first underscore"},
      {"#CMOVER", 24, "a bare #CMOVER comes after #CMOVER_ in the table"},
      {"#CMOVER3.2", 24, "no connector: the misspelt form"},
      {"#_MAKECDU", 2, "no suffix"},
      {"#MAKECDUXX", 3, "#MAKECDU with its XX suffix"},
      {"#_MCDUAGG", 4, "MAKECDU /AGG"},
      {"#_PARSE_ONLY_FOR_TRANCHES_\"A1\"_\"A2\"", 6, "a quoted name list after the entry"},
      {"#_FEATURE_\"TERMLOAN\"", 10, "a quoted feature name"},
      {"#_OCMOMISC_ERROR_CHECKING_LEVEL", 11, "a settings field"},
      {"#_PARSING_CDU", 18, "#_PARSING_CDU before #_PARSING_LATEST_CDU is no prefix of it"},
      {"#_PARSING_LATEST_CDU", 19, "its own entry"},
      {"#_PARSE_ONLY_FOR_SINGLE_INDEPENDENT_GROUP", 31, "the longest entry"},
      {"#_ROLLING_IRRBAL", 32, "the last entry"},
      {"#_MINE", -1, "a #_ name of no entry"},
      {"#CDOCOLLAT_USE_CHILD_A", -1, "#C names outside the table"},
      {"#M", -1, "a macro-like name"},
      {"_CMOVER_3.1", -1, "no leading #"},
      {"#", -1, "the bare sign"},
      {"", -1, "empty"},
      {"#_cmover_3.1", -1, "the entries are compared as written"},
  };
  for (const Case &c : cases) EXPECT_EQ(cm_system_varname_code(c.name), c.code) << c.reason;
  // A null name is answered like an unknown one.
  EXPECT_EQ(cm_system_varname_code(nullptr), -1);
}

TEST(SystemVarnames, TableHoldsThirtyThreeEntriesInCodeOrder) {
  // The list ends with a null pointer, and an entry's index is its code, so 33 entries give the
  // codes 0 to 32.
  int32_t n = 0;
  while (define_system_varnames_list[n]) ++n;
  EXPECT_EQ(n, 33);
  // An entry that was a prefix of a later one would catch the later one's name first. Finding each
  // entry under its own index shows that the order has no such clash, which a new entry must keep
  // up.
  for (int32_t code = 0; code < n; ++code)
    EXPECT_EQ(cm_system_varname_code(define_system_varnames_list[code]), code)
        << define_system_varnames_list[code] << ": each entry is reached by its own name";
  int32_t features = 0;
  while (define_systemvar_features_list[features]) ++features;
  EXPECT_EQ(features, 15);
  EXPECT_STREQ(define_systemvar_features_list[2], "TERMLOAN");
}

// A deal being parsed from its deal file, with a settings record of the test's own.
struct SysvarDeal : FrontDeal {
  // Zeroed, and not attached to the deal here: a test that wants the settings variables must point
  // ocmomiscp at it.
  OCMOMISC settings{};
  explicit SysvarDeal(int32_t level = 0) : FrontDeal("", level) {}

  // The -1 starting values match no expected answer, so an output that the call never wrote shows
  // up in the comparison.
  struct Answer {
    int32_t kind = -1;
    int32_t define = -1;
    double value = -1.0;
    int jumped = 0;
  };
  // Here define enters as 0 for a reference to the name and 1 for a definition of it, and the call
  // may change it. The outputs are written straight into the answer, so after a jump it holds
  // whatever was stored before the error, and jumped must be looked at first.
  Answer ask(const std::string &name, int32_t define = 0) {
    Answer a;
    a.define = define;
    a.jumped = land([&] {
      a.kind = cm_handle_possible_system_varname(&deal, name.c_str(),
                                                 name.c_str() + name.size(), &a.define, &a.value);
    });
    return a;
  }
  // A string variable's value is a double that cm_thread_val2str turns back into text. A null
  // result becomes "(none)", which keeps "no string" apart from the empty string that #_PATH_CDU
  // gives without a directory.
  std::string text_of(double value) {
    const char *t = cm_thread_val2str(&deal, value);
    return t ? t : "(none)";
  }
};

using DealSetup = void (*)(SysvarDeal &);

// The answers at error-check level 0, where no check reports.
TEST(SystemVarnames, AnswersOfTheTable) {
  // The value does not tell whether a variable is defined. The undefined system variables in these
  // rows still come back with 1.0, and some defined ones have 0.0, such as #_PARSING_CDU in a deal
  // file; a name that is no system variable gives kind 0 and value 0.0.
  struct Case {
    const char *name;
    DealSetup setup;
    int32_t kind;
    int32_t defined; // the define flag on return (it enters as 0)
    double value;
    const char *reason;
  } cases[] = {
      {"#_CMOVER_3.4e_p2", nullptr, 1, 1, 1.0, "the library's own version"},
      {"#_CMOVER_3.4E_P2", nullptr, 1, 1, 1.0, "versions compare upper-cased"},
      {"#_CMOVER_3.1d1", nullptr, 1, 1, 1.0, "an older version"},
      {"#_CMOVER_3.4f", nullptr, 1, 0, 1.0, "a later version: recognised, not defined"},
      {"#_CMOVER_3.4e_p3", nullptr, 1, 0, 1.0, "a later part after the connector"},
      {"#CMOVER_3.2", nullptr, 1, 1, 1.0, "the old spelling of the version test"},
      {"#CMOVER", nullptr, 1, 0, 1.0, "never defined (reported at level 10)"},
      {"#_MAKECDU", nullptr, 1, 0, 1.0, "defined only when the parse set-up made it"},
      {"#_MAKECDU_REMITDATA", nullptr, 1, 0, 1.0, "a suffix beginning with _"},
      {"#MAKECDUXX", nullptr, 1, 0, 1.0, "the XX suffix of the old spelling"},
      {"#_MCDUAGG", nullptr, 1, 0, 1.0, "predefined only"},
      {"#_CDI_UFCN", nullptr, 1, 0, 1.0, "predefined only"},
      {"#_MKABS_NPREP", nullptr, 1, 0, 1.0, "predefined only"},
      {"#_FEATURE_\"TERMLOAN\"", nullptr, 1, 1, 1.0, "a feature of the library"},
      {"#_FEATURE_\"COLL_XRS_IO_RATE\"", nullptr, 1, 1, 1.0, "the last feature"},
      {"#_FEATURE_\"TIMEMACHINE\"", nullptr, 1, 0, 1.0, "no such feature: no report"},
      {"#_WAVG_MODE", [](SysvarDeal &d) { d.deal.open_mode = 3; }, 1, 1, 1.0, "open kind 3"},
      {"#_WAVG_MODE", [](SysvarDeal &d) { d.deal.open_mode = 7; }, 1, 0, 1.0, "open kind 7"},
      {"#_WAVG_PRECALC_MODE", [](SysvarDeal &d) { d.deal.open_mode = 7; }, 1, 1, 1.0, "kind 7"},
      {"#_BOND_SETTLE_DATE", [](SysvarDeal &d) { d.deal.bond_settle_date = 20240130; }, 1, 1,
       20240130.0, "the settlement date given at open"},
      {"#_LATEST_CDU_DATE", [](SysvarDeal &d) { d.deal.clock.latest_cdu_date = 20240601; }, 2, 1,
       20240601.0, "dynamic: asked again at every reference"},
      {"#_BASE_CDU_DATE",
       [](SysvarDeal &d) {
         // The two dates differ, so an answer taken from the latest update instead of the base one
         // would fail.
         d.deal.clock.latest_cdu_date = 20240601;
         d.deal.clock.base_cdu_date = 20240301;
       },
       2, 1, 20240301.0, "the base update's date"},
      {"#_PARSING_CDI", nullptr, 2, 1, 1.0, "a deal file is read"},
      {"#_PARSING_CDU", nullptr, 2, 1, 0.0, "defined with the value 0 in a deal file"},
      {"#_PARSING_CDU", [](SysvarDeal &d) { d.deal.rec_file_kind = CMO_PARSE_UPDATE_FILE; }, 2,
       1, 1.0, "1 in an update file"},
      {"#_PARSING_LATEST_CDU",
       [](SysvarDeal &d) {
         // The file being read counts as the latest when its cdu_date equals latest_cdu_date. In
         // the next row 20240501 against 20240601 turns the value to 0.0, yet the variable stays
         // defined.
         d.deal.rec_file_kind = CMO_PARSE_UPDATE_FILE;
         d.deal.clock.cdu_date = d.deal.clock.latest_cdu_date = 20240601;
       },
       2, 1, 1.0, "the latest update file is read"},
      {"#_PARSING_LATEST_CDU",
       [](SysvarDeal &d) {
         d.deal.rec_file_kind = CMO_PARSE_UPDATE_FILE;
         d.deal.clock.cdu_date = 20240501;
         d.deal.clock.latest_cdu_date = 20240601;
       },
       2, 1, 0.0, "an older update file"},
      {"#_IS_TOPDEAL", nullptr, 1, 1, 1.0, "the test deal is its own top deal"},
      {"#_TOPDEAL_PRICING", nullptr, 1, 1, 1.0, "open kind 0 is pricing"},
      {"#_TOPDEAL_PRICING", [](SysvarDeal &d) { d.deal.open_mode = 1; }, 1, 1, 0.0, "kind 1"},
      {"#_CHILD_LEVEL", nullptr, 1, 1, 0.0, "no parent"},
      {"#_VCMOWRAP", [](SysvarDeal &d) { d.deal.closing_sched_case = 11; }, 1, 1, 1.0, "case 11"},
      {"#_VCMOWRAP_ANYTHING", [](SysvarDeal &d) { d.deal.closing_sched_case = 10; }, 1, 1, 1.0,
       "the suffix is not looked at"},
      {"#_VCMOWRAP", [](SysvarDeal &d) { d.deal.closing_sched_case = 5; }, 1, 0, 1.0, "case 5"},
      {"#_NO_CDU_FOUND", [](SysvarDeal &d) { d.deal.clock.latest_cdu_date = 20240601; }, 1, 1,
       1.0, "no update file found"},
      {"#_NO_CDU_FOUND",
       [](SysvarDeal &d) {
         // The date is set in both rows because this variable expects it to be known already; the
         // has_cdu_files flag alone turns the value from 1.0 to 0.0.
         d.deal.clock.latest_cdu_date = 20240601;
         d.deal.clock.has_cdu_files = 1;
       },
       1, 1, 0.0, "one was found"},
      {"#_ROLLING_IRRBAL", [](SysvarDeal &d) { d.deal.hdr.predefined.rolling_irrbal_for_makecdu = 1; }, 1, 1,
       1.0, "the predefined setting was given"},
      {"#_ROLLING_IRRBAL", nullptr, 1, 0, 1.0, "not given"},
      {"#_CLEANUP_ACCURACY_REQUIRED",
       [](SysvarDeal &d) { d.settings.ocmomisc_alteruse.altu_cleanup_accuracy_required = 1; }, 1,
       1, 1.0, "the settings flag is on"},
      {"#_CLEANUP_ACCURACY_REQUIRED", nullptr, 1, 0, 1.0, "off"},
      {"#_OCMOMISC_ERROR_CHECKING_LEVEL",
       [](SysvarDeal &d) { d.settings.ocmomisc_error_checking_level = 12; }, 1, 1, 12.0,
       "a settings field: its value"},
      {"#_OCMOMISC_ERROR_CHECKING_LEVEL", nullptr, 1, 0, 1.0, "a field of 0 is not defined"},
      {"#_OCMOMISC_IGNORE_AGE", [](SysvarDeal &d) { d.settings.ocmomisc_altercollat.altc_ignore_wala = 1; },
       1, 0, 1.0, "IGNORE_AGE is its own field"},
      {"#_OCMOMISC_INCLUDE_PREPAYPENALTY",
       [](SysvarDeal &d) { d.settings.ocmomisc_altercollat.altc_include_prepaypenalty = 0x0f7; },
       1, 0, 1.0, "bits outside 0x108 do not count"},
      {"#_OCMOMISC_INCLUDE_PREPAYPENALTY",
       [](SysvarDeal &d) { d.settings.ocmomisc_altercollat.altc_include_prepaypenalty = 0x10c; },
       1, 1, 264.0, "the masked field: 0x10c & 0x108 = 0x108"},
      {"#_OCMOMISC_KEEP_INDEPENDENT_GROUPS",
       [](SysvarDeal &d) { d.settings.ocmomisc_alteropt.alto_keep_independent_groups = 2; }, 1, 1,
       2.0, "a field of the alteropt block"},
      {"#_OCMOMISC_USE_HIST",
       [](SysvarDeal &d) {
         // The setting is 5 and the deal holds 4, so the expected 4.0 can come from the deal
         // alone. In the next row the deal still holds 4, but the setting of 1000 keeps the
         // variable undefined.
         d.settings.ocmomisc_use_hist = 5;
         d.deal.use_hist = 4;
       },
       1, 1, 4.0, "the top deal's history setting as adjusted"},
      {"#_OCMOMISC_USE_HIST",
       [](SysvarDeal &d) {
         d.settings.ocmomisc_use_hist = 1000;
         d.deal.use_hist = 4;
       },
       1, 0, 1.0, "never defined when the setting is 1000"},
      {"#_OCMOMISC_PARS_SKIP_COLLAT", [](SysvarDeal &d) { d.deal.pars_skip_collat = 1; }, 1, 1,
       1.0, "the collateral is being skipped"},
      {"#_MINE", nullptr, 0, 0, 0.0, "no system variable"},
      {"#CDOCOLLAT_USE_CHILD_A", nullptr, 0, 0, 0.0, "no system variable"},
  };
  for (const Case &c : cases) {
    SysvarDeal d;
    // Attached before the set-up function runs; the later changes to settings are seen through
    // this pointer.
    d.deal.ocmomiscp = &d.settings;
    if (c.setup) c.setup(d);
    const SysvarDeal::Answer a = d.ask(c.name);
    EXPECT_EQ(a.jumped, 0) << c.name << ": " << d.msg();
    EXPECT_EQ(a.kind, c.kind) << c.name << ": " << c.reason;
    EXPECT_EQ(a.define, c.defined) << c.name << ": " << c.reason;
    // Comparing doubles exactly is sound here, since dates such as 20240130 and small whole
    // numbers are held without rounding.
    EXPECT_EQ(a.value, c.value) << c.name << ": " << c.reason;
  }
}

TEST(SystemVarnames, SettingsFamilyWithoutSettingsRecord) {
  SysvarDeal d;
  const SysvarDeal::Answer a = d.ask("#_OCMOMISC_ERROR_CHECKING_LEVEL");
  EXPECT_EQ(a.kind, 1) << "a known name";
  EXPECT_EQ(a.define, 0) << "no settings record: not defined";
}

TEST(SystemVarnames, StringValuesAndTheDealTree) {
  SysvarDeal d;
  // Allocated in the deal's own context and given back to the same one below, while cur_filename
  // points at a literal and is just cleared. The missing slash at the end is deliberate: the
  // answer must add it.
  d.deal.cdi_dir = orvexsys_cpymalloc("/deals/cdi", &d.deal.ctx);
  d.deal.cur_filename = "/deals/upd/TEST.CDU";
  EXPECT_EQ(d.text_of(d.ask("#_PATH_CDI").value), "/deals/cdi/") << "made to end in /";
  EXPECT_EQ(d.text_of(d.ask("#_PATH_CDU").value), "") << "no update-file directory";
  EXPECT_EQ(d.text_of(d.ask("#_PARSING_FILENAME").value), "/deals/upd/TEST.CDU");
  EXPECT_EQ(d.ask("#_PARSING_FILENAME").kind, 2);
  EXPECT_EQ(d.text_of(d.ask("#_PATH_PARSING_FILE").value), "/deals/upd/");
  EXPECT_EQ(d.text_of(d.ask("#_TOPDEAL_DEALNAME").value), "TESTDEAL");
  // Once the record source is CMO_PARSED both file variables give a plain 0.0, although
  // cur_filename is still set.
  d.deal.rec_file_kind = CMO_PARSED;
  EXPECT_EQ(d.ask("#_PARSING_FILENAME").value, 0.0) << "no file is parsed at run time";
  EXPECT_EQ(d.ask("#_PATH_PARSING_FILE").value, 0.0);
  d.deal.cur_filename = nullptr;
  orvexsys_free(d.deal.cdi_dir, 0, &d.deal.ctx);
  d.deal.cdi_dir = nullptr;

  // A child two levels down, and a record made to parse for another deal.
  TestDeal top("TOPDEAL"), middle("MIDDLE");
  top.deal.open_mode = 1;
  top.deal.bond_settle_date = 20231215;
  // The parent chain runs from TESTDEAL over MIDDLE to TOPDEAL, two steps, hence the level 2.0.
  // The matriarch is a separate pointer and has to be set along with the chain for the top deal's
  // answers.
  middle.deal.parent = &top.deal;
  d.deal.parent = &middle.deal;
  d.deal.matriarch = &top.deal;
  EXPECT_EQ(d.ask("#_CHILD_LEVEL").value, 2.0);
  EXPECT_EQ(d.ask("#_IS_TOPDEAL").value, 0.0);
  EXPECT_EQ(d.ask("#_TOPDEAL_PRICING").value, 0.0) << "the top deal's open kind";
  EXPECT_EQ(d.text_of(d.ask("#_TOPDEAL_DEALNAME").value), "TOPDEAL");
  // With a creator set, these questions are answered for the creator: TOPDEAL is its own top deal,
  // so the variable turns from 0.0 to 1.0 although this deal still has a parent.
  d.deal.creator = &top.deal;
  EXPECT_EQ(d.ask("#_IS_TOPDEAL").value, 1.0) << "the creator is the top deal";
  EXPECT_EQ(d.ask("#_BOND_SETTLE_DATE").value, 20231215.0) << "the creator's date";
}

// The reports, each at the lowest level that makes it, and what a report passed over leaves.
TEST(SystemVarnames, ReportsOfMisusedNames) {
  // A row with a message is run twice, first with the error jumping out and then passed over; a
  // row without one is run once. The two "passed" columns serve both the second run and the rows
  // that make no report. Passing a report over does not always mean "undefined": #_WAVG_MODEX ends
  // with kind 0, but #_LATEST_CDU_DATE goes on to kind 2 and defined.
  struct Case {
    const char *name;
    int32_t define;
    int32_t level;
    DealSetup setup;
    const char *message; // NULL: no report at this level
    int32_t kind_passed; // kind when the report is passed over (or when none is made)
    int32_t define_passed;
    const char *reason;
  } cases[] = {
      {"#_FOO", 0, 1, nullptr,
       "For deal TESTDEAL variable #_FOO: Variable names started with \"#_\" are reserved for "
       "system variables",
       0, 0, "a deal file's reference to a #_ name of no entry"},
      {"#_FOO", 1, 1, nullptr, nullptr, 0, 1, "a definition of such a name passes"},
      {"#_FOO", 0, 1, [](SysvarDeal &d) { d.deal.rec_file_kind = CMO_PARSE_UPDATE_FILE; },
       nullptr, 0, 0, "update files are not checked"},
      {"#_FOO", 0, 0, nullptr, nullptr, 0, 0, "a SERIOUS check is not made at level 0"},
      {"#_LATEST_CDU_DATE", 1, 1, [](SysvarDeal &d) { d.deal.clock.latest_cdu_date = 20240601; },
       "For deal TESTDEAL: Improper use of reserved system variable #_LATEST_CDU_DATE. Allowed "
       "only in IFDEF/IFNDEF context",
       2, 1, "storing into a system variable; passed over, it goes on"},
      {"#CMOVER", 0, 10, nullptr,
       "Incorrect syntax for \"#CMOVER xxxx\" (need \"_\" connector). Correct notation: "
       "\"#_CMOVER_xxxx\"  ",
       1, 0, "the misspelt version test, MODERATE"},
      {"#CMOVER3.4", 0, 9, nullptr, nullptr, 1, 0, "below MODERATE: no report, not defined"},
      {"#_WAVG_MODEX", 0, 1, nullptr, "unknown info \"X\" after system var \"#_WAVG_MODE\"", 0, 0,
       "an entry without suffix"},
      {"#MAKECDUYY", 0, 1, nullptr, "unknown info \"YY\" after system var \"#MAKECDU\"", 0, 0,
       "#MAKECDU takes only XX or _..."},
      {"#_MAKECDUXX", 0, 1, nullptr, "unknown info \"XX\" after system var \"#_MAKECDU\"", 0, 0,
       "XX belongs to the old spelling only"},
      {"#_LATEST_CDU_DATE", 0, 1, nullptr, "#_LATEST_CDU_DATE used before CALC_LATEST_CDU_DATE",
       2, 1, "the date is not known yet; passed over, it is delivered"},
      {"#_BASE_CDU_DATE", 0, 1, nullptr, "#_BASE_CDU_DATE used before CALC_LATEST_CDU_DATE", 2,
       1, "likewise"},
      {"#_NO_CDU_FOUND", 0, 1, nullptr, "#_NO_CDU_FOUND used before CALC_LATEST_CDU_DATE", 1, 1,
       "likewise"},
      {"#_OCMOMISC_NO_SUCH_FIELD", 0, 1, nullptr,
       "For deal TESTDEAL variable #_OCMOMISC_NO_SUCH_FIELD: unknown ocmomisc sysvar", 0, 0,
       "no settings field of that name"},
  };
  for (const Case &c : cases) {
    {
      SysvarDeal d(c.level);
      if (c.setup) c.setup(d);
      const SysvarDeal::Answer a = d.ask(c.name, c.define);
      // After a jump just the message is compared, because the call did not run to its end and its
      // outputs mean nothing.
      if (c.message) {
        EXPECT_NE(a.jumped, 0) << c.name << ": " << c.reason;
        EXPECT_NE(d.msg().find(c.message), std::string::npos) << c.name << ": " << d.msg();
      } else {
        EXPECT_EQ(a.jumped, 0) << c.name << ": " << d.msg();
        EXPECT_EQ(a.kind, c.kind_passed) << c.name << ": " << c.reason;
        EXPECT_EQ(a.define, c.define_passed) << c.name << ": " << c.reason;
      }
    }
    if (!c.message) continue;
    // A fresh deal, set up again, so that nothing left by the error of the first run reaches the
    // second.
    SysvarDeal passed(c.level);
    if (c.setup) c.setup(passed);
    // Has to come before the question, since it decides whether the report jumps or lets the call
    // go on.
    passed.skip_non_fatal();
    const SysvarDeal::Answer a = passed.ask(c.name, c.define);
    EXPECT_EQ(a.jumped, 0) << c.name << ": " << passed.msg();
    EXPECT_EQ(a.kind, c.kind_passed) << c.name << " passed over: " << c.reason;
    EXPECT_EQ(a.define, c.define_passed) << c.name << " passed over: " << c.reason;
  }
}

TEST(SystemVarnames, EachHandledNameIsCounted) {
  SysvarDeal d;
  // One counter more than the 33 entries; the sum over the whole vector would show a count that
  // went to a wrong slot.
  std::vector<int32_t> counts(34, 0);
  d.deal.sysvar_counts = counts.data();
  d.ask("#_CMOVER_3.1");
  d.ask("#_CMOVER_3.9");
  d.ask("#_ROLLING_IRRBAL");
  d.ask("#_MINE");
  // The vector is destroyed before the deal, being declared after it, so the deal must not keep
  // the pointer.
  d.deal.sysvar_counts = nullptr;
  EXPECT_EQ(counts[0], 2) << "defined or not";
  EXPECT_EQ(counts[32], 1);
  EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), 0), 3) << "no entry, no count";
}

// The partial-parse test: the request names the tranches the deal is parsed for.
TEST(SystemVarnames, ParseOnlyForTranches) {
  const std::string list = "#_PARSE_ONLY_FOR_TRANCHES_\"A1\"_\"A2\"";
  const std::string other = "#_PARSE_ONLY_FOR_TRANCHES_OTHER_THAN_\"A1\"_\"A2\"";
  // The plain form asks whether the requested tranches all stand in the list, the OTHER_THAN_ form
  // whether none of them does. "A1 B1" against A1 and A2 finds the first but not the second and
  // gives 0; "B1,A2" fails the other form because of A2 alone.
  struct Case {
    const char *request; // NULL: no request
    std::string name;
    int32_t defined;
    const char *reason;
  } cases[] = {
      {"A1,A2", list, 1, "every requested tranche is listed"},
      {"A2", list, 1, "one of them"},
      {"a1 , a2", list, 1, "words are upper-cased; blanks and commas separate"},
      {"A1 B1", list, 0, "B1 is not listed"},
      {"*", list, 0, "the whole deal"},
      {nullptr, list, 0, "no request"},
      {"B1", other, 1, "OTHER_THAN_: no requested tranche is listed"},
      {"B1,A2", other, 0, "A2 is listed"},
  };
  for (const Case &c : cases) {
    SysvarDeal d;
    // single_tranche takes a writable pointer, so the request is copied into a string of this row.
    // That string is destroyed before the deal, which is why the pointer is cleared right after
    // the question.
    std::string request = c.request ? c.request : "";
    d.deal.single_tranche = c.request ? request.data() : nullptr;
    const SysvarDeal::Answer a = d.ask(c.name);
    d.deal.single_tranche = nullptr;
    EXPECT_EQ(a.jumped, 0) << c.name << ": " << d.msg();
    EXPECT_EQ(a.kind, 1) << c.reason;
    EXPECT_EQ(a.define, c.defined) << c.request << ": " << c.reason;
    // The answer is also kept on the deal, so asking for the variable changes the deal's state.
    EXPECT_EQ(d.deal.parse_only_for_tranches, c.defined) << c.reason;
  }
}

TEST(SystemVarnames, QuotedListSyntax) {
  // Short names, so that the whole name fits the message buffer.
  std::string names320 = "\"A1\"", names321;
  // The string starts with one name and the loop adds 319, which makes exactly 320; one more name
  // gives the first length that is refused.
  for (int i = 1; i < 320; ++i) names320 += "_\"A1\"";
  names321 = names320 + "_\"A1\"";
  // The count limit depends on the variable: tranche lists take 320 names and #_FEATURE_ takes
  // one, and both use the same wording in the report.
  struct Case {
    std::string name;
    const char *message; // NULL: accepted
    const char *reason;
  } cases[] = {
      {"#_PARSE_ONLY_FOR_TRANCHES_" + names320, nullptr, "320 names fit"},
      {"#_PARSE_ONLY_FOR_TRANCHES_" + names321,
       "has too many elements in list. Allowed only 320.", "the 321st name"},
      {"#_PARSE_ONLY_FOR_TRANCHES_\"A1\"-\"A2\"",
       "For deal TESTDEAL: in #_PARSE_ONLY_FOR_TRANCHES_\"A1\"-\"A2\" tranche names should be in "
       "\" and separated by underscore ",
       "a hyphen between two names"},
      {"#_FEATURE_\"TERMLOAN\"_\"MEGAWWW\"", "Allowed only 1.", "one feature name at a time"},
  };
  for (const Case &c : cases) {
    SysvarDeal d;
    // Without a request the variable would be undefined whatever the list holds. Requesting A1,
    // which is listed, makes the accepted row come out as defined.
    std::string request = "A1";
    d.deal.single_tranche = request.data();
    const SysvarDeal::Answer a = d.ask(c.name);
    d.deal.single_tranche = nullptr;
    if (!c.message) {
      EXPECT_EQ(a.jumped, 0) << c.reason << ": " << d.msg();
      EXPECT_EQ(a.define, 1) << c.reason;
      continue;
    }
    EXPECT_NE(a.jumped, 0) << c.reason;
    EXPECT_NE(d.msg().find(c.message), std::string::npos) << c.reason << ": " << d.msg();
  }
  // When the error comes back the list is given up, and the variable stays undefined.
  SysvarDeal d;
  TakingTrap trap(&d.deal);
  std::string request = "A1";
  d.deal.single_tranche = request.data();
  const SysvarDeal::Answer a = d.ask("#_PARSE_ONLY_FOR_TRANCHES_" + names321);
  d.deal.single_tranche = nullptr;
  EXPECT_TRUE(trap.took("Allowed only 320.")) << d.msg();
  // A1 is both requested and listed, so the 0 comes from giving up the list and not from the
  // comparison.
  EXPECT_EQ(a.define, 0);
}

TEST(SystemVarnames, SingleIndependentGroupNeedsTheChildDealServices) {
  SysvarDeal none;
  EXPECT_EQ(none.ask("#_PARSE_ONLY_FOR_SINGLE_INDEPENDENT_GROUP").define, 0) << "no request";

  // The group test depends on its place in the deal file: this deal has seen no pay rules, so at
  // level 10 the position report comes first.
  SysvarDeal early(10);
  std::string request = "A1";
  early.deal.single_tranche = request.data();
  EXPECT_NE(early.ask("#_PARSE_ONLY_FOR_SINGLE_INDEPENDENT_GROUP").jumped, 0);
  EXPECT_NE(early.msg().find("#_PARSE_ONLY_FOR_SINGLE_INDEPENDENT_GROUP can only be accessed "
                             "after CROSSOVER statement or after payrule section"),
            std::string::npos)
      << early.msg();
  early.deal.single_tranche = nullptr;

  SysvarDeal late(10);
  late.deal.single_tranche = request.data();
  // Passes the position check, so the call gets as far as the child-deal service.
  late.deal.hdr.payrules_seen = 1;
  EXPECT_NE(late.ask("#_PARSE_ONLY_FOR_SINGLE_INDEPENDENT_GROUP").jumped, 0);
  EXPECT_NE(late.msg().find("Child-deal service cm_make_dealpart_vectors is not supported yet"),
            std::string::npos)
      << late.msg();
  late.deal.single_tranche = nullptr;

  // A child deal's request would carry its parent's required tranches.
  SysvarDeal child;
  TestDeal parent("PARENT");
  child.deal.parent = &parent.deal;
  child.deal.single_tranche = request.data();
  EXPECT_NE(child.ask("#_PARSE_ONLY_FOR_TRANCHES_\"A1\"").jumped, 0);
  EXPECT_NE(child.msg().find("Child-deal service cmo_required_trrefs is not supported yet"),
            std::string::npos)
      << child.msg();
  child.deal.single_tranche = nullptr;

  // When those errors come back, the variables stay undefined.
  for (const char *name :
       {"#_PARSE_ONLY_FOR_TRANCHES_\"A1\"", "#_PARSE_ONLY_FOR_SINGLE_INDEPENDENT_GROUP"}) {
    SysvarDeal taken;
    TakingTrap trap(&taken.deal);
    // The tranche list reaches its service just when the deal has a parent. The deal has level 0
    // and no pay rules seen, and the group variable still ends at its service report.
    taken.deal.parent = &parent.deal;
    taken.deal.single_tranche = request.data();
    EXPECT_EQ(taken.ask(name).define, 0) << name;
    EXPECT_TRUE(trap.took("is not supported yet")) << name;
    taken.deal.single_tranche = nullptr;
  }
}

// The missing-deal test looks in the deal-file directory, and only there.
TEST(SystemVarnames, CdiMissingLooksInTheDealFileDirectory) {
  // One deal without a file is enough to define the variable, wherever it stands in the list. A
  // name with a slash or ".." is refused, so the rows with a message have no answer to compare.
  struct Case {
    const char *list;
    int32_t defined;
    const char *message; // a refused name
    const char *reason;
  } cases[] = {
      {"\"DRIVEDEAL\"", 0, nullptr, "drivedeal.cdi is there"},
      {"\"DRIVEDEAL\"_\"NOSUCHDEAL\"", 1, nullptr, "one of the two is missing"},
      {"\"NOSUCHDEAL\"_\"DRIVEDEAL\"", 1, nullptr, "in any position"},
      {"\"../driver/DRIVEDEAL\"", 0, "deal name \"../driver/DRIVEDEAL\" must not hold", "a path"},
      {"\"cdu/DRIVEDEAL\"", 0, "deal name \"cdu/DRIVEDEAL\" must not hold \"/\" or \"..\"",
       "a subdirectory"},
      {"\"..\"", 0, "must not hold", "the parent directory alone"},
  };
  for (const Case &c : cases) {
    SysvarDeal d;
    d.deal.cdi_dir = orvexsys_cpymalloc(kDriveDir.c_str(), &d.deal.ctx);
    const std::string name = std::string("#_CDI_MISSING_") + c.list;
    const SysvarDeal::Answer a = d.ask(name);
    if (c.message) {
      EXPECT_NE(a.jumped, 0) << c.reason;
      EXPECT_NE(d.msg().find(c.message), std::string::npos) << c.reason << ": " << d.msg();
    } else {
      EXPECT_EQ(a.jumped, 0) << c.reason << ": " << d.msg();
      EXPECT_EQ(a.define, c.defined) << c.list << ": " << c.reason;
    }
    // Freed in both branches, after a jump as well, and cleared so that the deal keeps no pointer
    // to released memory.
    orvexsys_free(d.deal.cdi_dir, 0, &d.deal.ctx);
    d.deal.cdi_dir = nullptr;
  }
  // A refused name that comes back is not looked for: it cannot make the test true.
  SysvarDeal d;
  TakingTrap trap(&d.deal);
  d.deal.cdi_dir = orvexsys_cpymalloc(kDriveDir.c_str(), &d.deal.ctx);
  // If "../NOSUCHDEAL" were looked for, it would count as missing and give 1. It is refused and
  // skipped, DRIVEDEAL is found, and the result is 0.
  EXPECT_EQ(d.ask("#_CDI_MISSING_\"../NOSUCHDEAL\"_\"DRIVEDEAL\"").define, 0);
  EXPECT_TRUE(trap.took("must not hold")) << d.msg();
  orvexsys_free(d.deal.cdi_dir, 0, &d.deal.ctx);
  d.deal.cdi_dir = nullptr;
}

} // namespace
