// The settings record: the two set-ups field by field, the check every open runs first with
// each of its refusals, and the error area that a refusal writes and the next check clears.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "api/handle/settings_record.h"
#include "api/ocmo.h"
#include "deal/errors/parse_errors.h"

namespace {

// The fields the set-ups give a value other than 0, as (MINIMAL, TYPICAL) pairs.
struct SetupField {
  const char *name;
  // Every reader returns double, so that alto_explode_contribution_min and the fields of other
  // types fit one table. The values listed are small whole numbers, which double holds exactly, so
  // EXPECT_EQ can compare them.
  double (*read)(const OCMOMISC &);
  double minimal;
  double typical;
};

// A set-up value that is neither 0 nor in this table fails the all_zero comparison, so a new
// non-zero default needs a row here and a line in clear_listed. A field with the same value in
// both set-ups, such as altu_limit_hist_lookback with 999, still has a row because it is not 0.
const SetupField kSetupFields[] = {
    {"ocmomisc_use_hist", [](const OCMOMISC &s) -> double { return s.ocmomisc_use_hist; }, 0, 999},
    {"ocmomisc_hide_errmsgs", [](const OCMOMISC &s) -> double { return s.ocmomisc_hide_errmsgs; },
     0, 1},
    {"ocmomisc_make_collat_tranche",
     [](const OCMOMISC &s) -> double { return s.ocmomisc_make_collat_tranche; }, 0, 1},
    {"altc_use_raw_opinfo",
     [](const OCMOMISC &s) -> double { return s.ocmomisc_altercollat.altc_use_raw_opinfo; }, 1, 1},
    {"alto_optimize_allpool_cfspeed",
     [](const OCMOMISC &s) -> double { return s.ocmomisc_alteropt.alto_optimize_allpool_cfspeed; },
     0, 1},
    {"alto_ignore_paiddown_collat",
     [](const OCMOMISC &s) -> double { return s.ocmomisc_alteropt.alto_ignore_paiddown_collat; }, 0,
     1},
    {"alto_ignore_descriptive_info",
     [](const OCMOMISC &s) -> double { return s.ocmomisc_alteropt.alto_ignore_descriptive_info; },
     0, 16},
    {"alto_explode_contribution_min",
     [](const OCMOMISC &s) { return s.ocmomisc_alteropt.alto_explode_contribution_min; }, 500.0,
     500.0},
    {"altu_accept_partial_cdu",
     [](const OCMOMISC &s) -> double { return s.ocmomisc_alteruse.altu_accept_partial_cdu; }, 0, 1},
    {"altu_limit_hist_lookback",
     [](const OCMOMISC &s) -> double { return s.ocmomisc_alteruse.altu_limit_hist_lookback; }, 999,
     999},
    {"cluster_arm_reset_detail",
     [](const OCMOMISC &s) -> double { return s.ocmomisc_cluster.cluster_arm_reset_detail; }, 0, 1},
    {"cluster_pct_detail",
     [](const OCMOMISC &s) -> double { return s.ocmomisc_cluster.cluster_pct_detail; }, 0, 1},
    {"cluster_with_amort_sched",
     [](const OCMOMISC &s) -> double { return s.ocmomisc_cluster.cluster_with_amort_sched; }, 0, 1},
    {"ocmomisc_setup_kind",
     [](const OCMOMISC &s) -> double { return s.ocmomisc_setup_kind; }, 1, 2},
};

// Zeroes the fields of kSetupFields, so that what is left must be all zero bytes.
void clear_listed(OCMOMISC &s) {
  s.ocmomisc_use_hist = s.ocmomisc_hide_errmsgs = s.ocmomisc_make_collat_tranche = 0;
  s.ocmomisc_altercollat.altc_use_raw_opinfo = 0;
  s.ocmomisc_alteropt.alto_optimize_allpool_cfspeed = 0;
  s.ocmomisc_alteropt.alto_ignore_paiddown_collat = 0;
  s.ocmomisc_alteropt.alto_ignore_descriptive_info = 0;
  s.ocmomisc_alteropt.alto_explode_contribution_min = 0.0;
  s.ocmomisc_alteruse.altu_accept_partial_cdu = s.ocmomisc_alteruse.altu_limit_hist_lookback = 0;
  s.ocmomisc_cluster.cluster_arm_reset_detail = s.ocmomisc_cluster.cluster_pct_detail = 0;
  s.ocmomisc_cluster.cluster_with_amort_sched = 0;
  s.ocmomisc_setup_kind = 0;
  s.ocmomisc_selfp = nullptr;
}

// memcmp looks at every byte, any padding between fields included, so a field without a row in the
// table cannot slip by, and a set-up has to overwrite the whole record rather than assign its
// fields one by one.
bool all_zero(const OCMOMISC &s) {
  const OCMOMISC zero{};
  return std::memcmp(&s, &zero, sizeof s) == 0;
}

// A null text becomes "(null)", so the tests can tell a message that was not written from one
// written as "", and std::string is not built from a null pointer.
std::string text(const char *t) { return t ? t : "(null)"; }

// A record set up by the library, released at the end.
struct LibraryRecord {
  OCMOMISC *s;
  explicit LibraryRecord(int32_t kind) : s(ocmo_setup_ocmomiscp(nullptr, kind)) {}
  ~LibraryRecord() {
    void *p = s;
    ocmo_free_struct(nullptr, 0, &p);
  }
};

} // namespace

TEST(SettingsRecord, SetupsMatchTheirTablesFieldByField) {
  for (int32_t kind : {OCMOMISC_SETUP_MINIMAL, OCMOMISC_SETUP_TYPICAL}) {
    OCMOMISC s;
    std::memset(static_cast<void *>(&s), 0x5a, sizeof s); // garbage is cleared
    // The fill leaves a garbage address in each pointer. The self pointer is put right by hand, as
    // a caller's record has none; the error texts stay garbage, so a set-up that tried to release
    // them would free wild addresses.
    s.ocmomisc_selfp = nullptr;
    ASSERT_EQ(ocmo_setup_ocmomiscp(&s, kind), &s);
    for (const SetupField &f : kSetupFields)
      EXPECT_EQ(f.read(s), kind == 1 ? f.minimal : f.typical) << f.name << " kind " << kind;
    EXPECT_EQ(s.ocmomisc_selfp, nullptr) << "a caller's record keeps no self pointer";
    // This comes after the table loop because it wipes the values just compared. Any 0x5a byte
    // that remains after it is one the set-up left behind.
    clear_listed(s);
    EXPECT_TRUE(all_zero(s)) << "every field not listed is 0 after set-up kind " << kind;
  }
}

TEST(SettingsRecord, LibraryRecordsKeepTheirSelfPointerAndCopiesLoseIt) {
  LibraryRecord made(OCMOMISC_SETUP_TYPICAL);
  ASSERT_NE(made.s, nullptr);
  EXPECT_EQ(made.s->ocmomisc_selfp, made.s);
  EXPECT_EQ(made.s->ocmomisc_setup_kind, 2);
  ASSERT_EQ(ocmo_setup_ocmomiscp(made.s, OCMOMISC_SETUP_MINIMAL), made.s);
  EXPECT_EQ(made.s->ocmomisc_selfp, made.s) << "set up again in place";
  EXPECT_EQ(ocmo_check_ocmomiscp(made.s), made.s);

  OCMOMISC copy;
  // The bytes carry over the self pointer, which still holds the address of made.s and not that of
  // copy. That mismatch is what the check refuses; a copy of a caller's record, whose self pointer
  // is null, does not show it.
  std::memcpy(static_cast<void *>(&copy), made.s, sizeof copy);
  EXPECT_EQ(ocmo_check_ocmomiscp(&copy), nullptr);
  EXPECT_EQ(copy.ocmomisc_err_kind, 5);
  EXPECT_EQ(text(copy.ocmomisc_err_msg1),
            "OCMOMISC structure has been a)copied after setup by Orvex utility or b)was not setup "
            "by Orvex utility and was not zeroed out initially. ");
  EXPECT_EQ(text(copy.ocmomisc_err_msg2), "");
  EXPECT_EQ(text(copy.ocmomisc_err_msg3), "");
  EXPECT_EQ(ocmo_check_ocmomiscp(made.s), made.s) << "the original still passes";
  ocmo_setup_ocmomiscp(&copy, OCMOMISC_SETUP_MINIMAL);
  EXPECT_EQ(copy.ocmomisc_selfp, nullptr) << "set-up drops a copied self pointer";
  EXPECT_EQ(ocmo_check_ocmomiscp(&copy), &copy);
}

TEST(SettingsRecord, CheckRefusesEachCaseWithKindFiveAndItsMessage) {
  struct Case {
    const char *what;
    void (*prepare)(OCMOMISC &);
    bool set_up; // ocmo_setup_ocmomiscp kind 1 first
    const char *msg;
  };
  const Case cases[] = {
      {"lookback in a zeroed record",
       [](OCMOMISC &s) { s.ocmomisc_alteruse.altu_limit_hist_lookback = 999; }, false,
       "You must setup OCMOMISC structure by Orvex utility to use new fields in OCMOMISC "
       "structure(alto_explode_contribution_min, altu_accept_partial_cdu or "
       "altu_limit_hist_lookback)"},
      {"set up with kind 0", [](OCMOMISC &s) { ocmo_setup_ocmomiscp(&s, 0); }, false,
       "You must setup OCMOMISC structure by Orvex utility to use new fields in OCMOMISC "
       "structure(alto_explode_contribution_min, altu_accept_partial_cdu or "
       "altu_limit_hist_lookback)"},
      {"override paths in a zeroed record",
       [](OCMOMISC &s) {
         // The path list and its strings are static because the record keeps the pointer and the
         // check reads it after this lambda has returned. A null entry ends the list.
         static char a[] = "A=/x";
         static char *paths[] = {a, nullptr};
         s.ocmomisc_alteruse.altu_override_cdu_paths = paths;
       },
       false,
       "You must setup OCMOMISC structure by Orvex utility to use (altu_override_cdu_paths) in "
       "OCMOMISC structure"},
      {"MPI in a zeroed record", [](OCMOMISC &s) { s.ocmomisc_alteruse.altu_parallel_mode = 1; },
       false, "OCMOMISC structure must be set up by Orvex utility in order to use MPI"},
      {"penalty bit 0x040",
       [](OCMOMISC &s) { s.ocmomisc_altercollat.altc_include_prepaypenalty = 0x040; }, true,
       "Invalid value 64 of ocmomisc_altercollat.altc_include_prepaypenalty "},
      {"penalty -1", [](OCMOMISC &s) { s.ocmomisc_altercollat.altc_include_prepaypenalty = -1; },
       true, "Invalid value -1 of ocmomisc_altercollat.altc_include_prepaypenalty "},
      {"MPI with tax collateral",
       [](OCMOMISC &s) {
         s.ocmomisc_alteruse.altu_parallel_mode = 1;
         s.ocmomisc_seek_cdi_collat_assumption = 3;
       },
       true,
       "MPI incompatible with parsing tax collateral.  Please disable MPI if you want to run "
       "tax."},
      {"second override path",
       [](OCMOMISC &s) {
         // The first path begins with "A=" and is accepted, so the refusal names index 1, counted
         // from 0. The check therefore has to go on past the first entry.
         static char a[] = "A=/x", b[] = "B=/y";
         static char *paths[] = {a, b, nullptr};
         s.ocmomisc_alteruse.altu_override_cdu_paths = paths;
       },
       true,
       "Invalid ocmomisc_alteruse.altu_override_cdu_paths[1]: must start with \"A=\" or \"R=\""},
  };
  for (const Case &c : cases) {
    OCMOMISC s{};
    // The set-up has to come before prepare: it rewrites the whole record and would wipe out the
    // field that the case is about.
    if (c.set_up) ocmo_setup_ocmomiscp(&s, OCMOMISC_SETUP_MINIMAL);
    c.prepare(s);
    EXPECT_EQ(ocmo_check_ocmomiscp(&s), nullptr) << c.what;
    EXPECT_EQ(s.ocmomisc_err_kind, 5) << c.what;
    EXPECT_EQ(text(s.ocmomisc_err_msg1), c.msg) << c.what;
    EXPECT_EQ(text(s.ocmomisc_err_msg2), "") << c.what;
    // The record goes out of scope at the end of each pass, so the texts the refusal put into it
    // are released here.
    ocmo_settings_clear_error_area(&s);
    EXPECT_EQ(s.ocmomisc_err_msg1, nullptr) << c.what;
  }
}

TEST(SettingsRecord, CheckPassesWhatItMayAndClearsAnEarlierFailure) {
  OCMOMISC zeroed{};
  EXPECT_EQ(ocmo_check_ocmomiscp(&zeroed), &zeroed) << "a zeroed record using no newer field";
  // A check that stamped a self pointer, a set-up kind or an error kind into the caller's record
  // would show here.
  EXPECT_TRUE(all_zero(zeroed)) << "passed unchanged";

  OCMOMISC s{};
  ocmo_setup_ocmomiscp(&s, OCMOMISC_SETUP_MINIMAL);
  // 0x3bf is 0x3ff without 0x040, or 1023 - 64 = 959: it sets the low ten bits apart from the one
  // refused in the case table, so the others are accepted together.
  s.ocmomisc_altercollat.altc_include_prepaypenalty = 0x3bf;
  static char a[] = "A=/x", r[] = "R=/y";
  static char *paths[] = {a, r, nullptr};
  s.ocmomisc_alteruse.altu_override_cdu_paths = paths;
  EXPECT_EQ(ocmo_check_ocmomiscp(&s), &s);

  s.ocmomisc_altercollat.altc_include_prepaypenalty = -1;
  ASSERT_EQ(ocmo_check_ocmomiscp(&s), nullptr);
  // Mending the field is enough: the error area is not cleared by hand, so kind 0 and the null
  // text below come from the check itself.
  s.ocmomisc_altercollat.altc_include_prepaypenalty = 0;
  EXPECT_EQ(ocmo_check_ocmomiscp(&s), &s);
  EXPECT_EQ(s.ocmomisc_err_kind, 0);
  EXPECT_EQ(s.ocmomisc_err_msg1, nullptr) << "the earlier failure's texts are released";

  // Given no record, the check makes one and hands it over, hence the release at the end. It is
  // not a MINIMAL record: its ocmomisc_setup_kind is 0, as the all-zero comparison shows, where
  // MINIMAL gives 1.
  OCMOMISC *fresh = ocmo_check_ocmomiscp(nullptr);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->ocmomisc_selfp, fresh);
  fresh->ocmomisc_selfp = nullptr;
  EXPECT_TRUE(all_zero(*fresh)) << "no record gives all-zero settings";
  // The self pointer was taken out for the comparison alone; it goes back before the release so
  // that the library gets the record as it handed it out.
  fresh->ocmomisc_selfp = fresh;
  ocmo_settings_release(fresh);
}

// A record copied after a refusal holds the original's texts: checking the copy must not release
// them (the original would then free them a second time).
TEST(SettingsRecord, CopyOfARefusedRecordLeavesTheOriginalsTexts) {
  OCMOMISC s{};
  ocmo_setup_ocmomiscp(&s, OCMOMISC_SETUP_MINIMAL);
  s.ocmomisc_altercollat.altc_include_prepaypenalty = 0x040;
  ASSERT_EQ(ocmo_check_ocmomiscp(&s), nullptr);
  // The assignment copies the text pointers, so both records now point to the same messages. The
  // self pointer is null in both, so the check does not refuse the copy for being one and gets as
  // far as the penalty value.
  OCMOMISC copy = s;
  copy.ocmomisc_altercollat.altc_include_prepaypenalty = -1;
  ASSERT_EQ(ocmo_check_ocmomiscp(&copy), nullptr);
  EXPECT_EQ(text(copy.ocmomisc_err_msg1),
            "Invalid value -1 of ocmomisc_altercollat.altc_include_prepaypenalty ");
  EXPECT_EQ(text(s.ocmomisc_err_msg1),
            "Invalid value 64 of ocmomisc_altercollat.altc_include_prepaypenalty ")
      << "the original's text is intact";
  ocmo_settings_clear_error_area(&copy);
  ocmo_settings_clear_error_area(&s);
}

// The error file of a failed open is one of the library's error texts: the next check releases
// it with the others, and a byte copy of the record forgets it without releasing it.
TEST(SettingsRecord, ErrorFileGoesWithTheOtherErrorTexts) {
  OCMOMISC s{};
  ocmo_setup_ocmomiscp(&s, OCMOMISC_SETUP_MINIMAL);
  ocmo_settings_report(&s, "OCMO_DEAL: parse failed", 3);
  // The text has to be an allocated copy, because the later check of s releases it; a string
  // literal could not be freed.
  s.ocmomisc_err_filename = try_cpymalloc("DEAL.CDI");
  ASSERT_NE(s.ocmomisc_err_filename, nullptr);

  OCMOMISC copy = s;
  ocmo_settings_clear_error_area(&copy);
  EXPECT_EQ(copy.ocmomisc_err_filename, nullptr);
  EXPECT_EQ(text(s.ocmomisc_err_filename), "DEAL.CDI") << "the original keeps its text";

  EXPECT_EQ(ocmo_check_ocmomiscp(&s), &s);
  EXPECT_EQ(s.ocmomisc_err_filename, nullptr) << "released with the earlier failure's texts";
  EXPECT_EQ(s.ocmomisc_err_msg1, nullptr);
}

TEST(SettingsRecord, FactoryMakesAndFreesSettingsRecordsOnly) {
  // The start value is not null, so the null expected below proves that a successful call writes
  // to msg.
  const char *msg = "unset";
  void *p = ocmo_make_struct(nullptr, 0, "typical", &msg);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(msg, nullptr);
  EXPECT_EQ(static_cast<OCMOMISC *>(p)->ocmomisc_setup_kind, 2);
  // The copy has the self pointer of the original, not its own address, and lives on the stack.
  // Freeing it must fail with 2 and leave cp alone, while the original is still freed with 0
  // afterwards.
  OCMOMISC copy = *static_cast<OCMOMISC *>(p);
  void *cp = &copy;
  EXPECT_EQ(ocmo_free_struct(nullptr, 0, &cp), 2) << "not made by the factory";
  EXPECT_EQ(cp, &copy);
  EXPECT_EQ(ocmo_free_struct(nullptr, 0, &p), 0);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(ocmo_free_struct(nullptr, 0, &p), 0) << "a NULL record is done";

  p = ocmo_make_struct(nullptr, 0, nullptr, &msg);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(static_cast<OCMOMISC *>(p)->ocmomisc_setup_kind, 1) << "NULL names MINIMAL";
  ocmo_free_struct(nullptr, 0, &p);

  EXPECT_EQ(ocmo_make_struct(nullptr, 0, "SMALL", &msg), nullptr);
  EXPECT_STREQ(msg, "OCMO_MAKE_STRUCT: Incorrect parameter ");
  EXPECT_EQ(ocmo_make_struct(nullptr, 31, nullptr, &msg), nullptr);
  EXPECT_STREQ(msg, "OCMO_MAKE_STRUCT: Incorrect parameter ");
  // Kinds 31 and 6 are both refused, but with different texts: 31 is an incorrect parameter, 6 a
  // kind the factory knows and does not support yet.
  EXPECT_EQ(ocmo_make_struct(nullptr, 6, nullptr, &msg), nullptr);
  EXPECT_STREQ(msg, "OCMO_MAKE_STRUCT: records of this kind are not supported yet");
  int dummy = 0;
  void *other = &dummy;
  EXPECT_EQ(ocmo_free_struct(nullptr, 31, &other), 1);
}
