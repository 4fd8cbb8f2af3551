// DEFINE SETTINGS records through the DEFINE dispatcher: the keyword table, the flags, the
// keywords with a value, and the checks between settings and against the deal's other records.
#include "parser/define/define_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "api/ocmo_parse_control.h"
#include "deal/items/cdo_tests.h"
#include "deal/items/classes.h"
#include "deal/items/group_record.h"
#include "deal/runstate/collat_run_fields.h"
#include "parser/define/define_fixture.h"
#include "support/taking_trap.h"

namespace {

// The level of the conflict and duplicate reports for the reinvestment, map legend, paid-down and
// waterfall settings. Cases at kModerate - 1 show what happens when the report is not made.
constexpr int32_t kModerate = CMO_ERRCHK_MODERATE;
// The level of the stricter reports, such as a second credit support method; the comments and
// reasons below call it 12. Most cases run here so that a silent pass means something.
constexpr int32_t kExtended = CMO_ERRCHK_EXTENDED;

using Check = std::function<bool(DefineDeal &)>;

// One case: the records, the check level, the exact message ("" none) and what they left.
struct Case {
  std::string records;
  int32_t level;
  std::string message;
  // Also evaluated after a refusal, so a case can state what a refused record had already stored
  // or left alone.
  Check effect;
  const char *reason;
};

// For cases where the message is the whole expectation.
const Check kNothing = [](DefineDeal &) { return true; };

cmo_settings_fields &settings(DefineDeal &d) { return d.deal.settings; }
// Returns the group by number without a bounds check, so n must be a group the fixture provides;
// the tests use 0 to 4.
group &grp(DefineDeal &d, int32_t n) { return *d.deal.v_groups[n]; }

// Runs every case on a fresh deal, after `prepare`.
void run_cases(
    const std::vector<Case> &cases,
    const std::function<void(DefineDeal &)> &prepare = [](DefineDeal &) {}) {
  // Each case gets its own deal, because many settings remember that they were given and would
  // turn the next case into a duplicate. The checks do not stop the loop, so one failing case does
  // not hide the rest. Lambdas that capture locals by reference are fine here, since they are
  // called before run_cases returns.
  for (const Case &c : cases) {
    DefineDeal d(c.level);
    prepare(d);
    expect_outcome(d, [&] { return d.dispatch(c.records); }, c.message.c_str(), c.reason);
    EXPECT_TRUE(c.effect(d)) << c.reason << ": " << c.records;
  }
}

} // namespace

TEST(DefineSettings, KeywordTableIsSortedForTheBinarySearch) {
  int32_t n = 0;
  // Walks the table to its null terminator and requires strict ascending order by strcmp, which
  // rules out duplicates as well. A keyword added out of place could be missed by the binary
  // search even though it is in the table.
  for (; settings_keyword_list[n]; ++n) {
    if (n > 0) {
      EXPECT_LT(std::strcmp(settings_keyword_list[n - 1], settings_keyword_list[n]), 0) << n;
    }
  }
  // The terminator must sit exactly at the declared count, so a keyword added without changing the
  // constant fails here.
  EXPECT_EQ(n, CMO_N_SETTINGS_KEYWORDS);
}

TEST(DefineSettings, KeywordMatching) {
  // SETTINGS keywords must match whole, so CREATE_XRS is not taken for CREATE_XRS_GROUPS. In the
  // YES case the flag is already stored when the dispatcher finds the extra word: a refused record
  // can still have changed the deal.
  run_cases({
      {"DEFINE SETTINGS NO_SUCH_SETTING\n", kExtended, "Not a valid keyword", kNothing,
       "an unknown keyword"},
      {"DEFINE SETTINGS CREATE_XRS\n", kExtended, "Not a valid keyword",
       [](DefineDeal &d) { return d.deal.pseudo.cmo_create_xrs_groups == 0; },
       "a keyword given by a prefix only"},
      {"DEFINE SETTINGS CREATE_XRS_GROUPS YES\n", kExtended,
       "Unexpected info after define statement - YES",
       [](DefineDeal &d) { return d.deal.pseudo.cmo_create_xrs_groups == 1; },
       "a flag takes no value: the dispatcher's end-of-record check"},
      {"DEFINE SETTINGS CREATE_XRS_GROUPS ! on\n", kExtended, "",
       [](DefineDeal &d) { return d.deal.pseudo.cmo_create_xrs_groups == 1; },
       "a comment after the keyword"},
  });
}

// Every keyword that only switches a flag on, and the field it lands in.
TEST(DefineSettings, FlagKeywords) {
  // Pairs a keyword with a reader for its field, since the flags are spread over several parts of
  // the deal rather than the settings struct alone.
  struct Flag {
    const char *keyword;
    std::function<uint8_t(DefineDeal &)> field;
  };
  const Flag flags[] = {
      {"ALLOW_BANKRUPTCY_FORECASTING",
       [](DefineDeal &d) { return settings(d).allow_bankruptcy_forecasting; }},
      {"CDU_USES_ASOF_DATE", [](DefineDeal &d) { return d.deal.clock.cdu_uses_asof_date; }},
      {"CLASSIC_SUBACCOUNT",
       [](DefineDeal &d) { return d.deal.items.rules.run.classic_subaccount; }},
      {"CLUSTER_INDEPENDENT", [](DefineDeal &d) { return settings(d).cluster_independent; }},
      {"CREATE_XRS_GROUPS", [](DefineDeal &d) { return d.deal.pseudo.cmo_create_xrs_groups; }},
      {"CURRENCY_KEYWORD_ON_SUBSET_GROUP_IS_INFO_ONLY",
       [](DefineDeal &d) { return d.deal.run.subset_currency_info_only; }},
      {"CUSTOM_ALLOC_NEGAM_AMOUNT",
       [](DefineDeal &d) { return d.deal.items.rules.classes.custom_alloc_negam_amount; }},
      {"DEAL_HANDLES_NEGAM", [](DefineDeal &d) { return settings(d).deal_handles_negam; }},
      {"DEAL_HAS_PREPAY_PENALTIES",
       [](DefineDeal &d) { return settings(d).deal_has_prepay_penalties; }},
      {"DEAL_HAS_PROPLEVEL_DEP", [](DefineDeal &d) { return settings(d).deal_has_proplevel_dep; }},
      {"DEAL_REQUIRE_PMT2PMT_MODE",
       [](DefineDeal &d) { return settings(d).deal_require_pmt2pmt_mode; }},
      {"EXCLUDE_NONPERF_FROM_SUPPORT_BASIS",
       [](DefineDeal &d) { return settings(d).exclude_nonperf_from_support_basis; }},
      {"GROUP_DIRECTED_CHILD_IMPLIED_WRITEDOWN",
       [](DefineDeal &d) { return settings(d).group_directed_child_implied_writedown; }},
      {"INCLUDE_NOTIONAL_IN_SUPPORT_BASIS",
       [](DefineDeal &d) { return settings(d).include_notional_in_support_basis; }},
      {"LOSSSEV_GROSS_RECOV_INTLOSS_AFTER_PRINC",
       [](DefineDeal &d) { return settings(d).losssev_gross_recov_intloss_after_princ; }},
      {"NEGAM_PRINC_ONLY", [](DefineDeal &d) { return d.deal.items.rules.run.negam_princ_only; }},
      {"PAYRULE_WRITEDOWN_PRORATA_ASIS",
       [](DefineDeal &d) { return d.deal.items.rules.classes.writedown_prorata_asis; }},
      {"RM_COVER_PAYMENTS_BY_RULES",
       [](DefineDeal &d) { return settings(d).rm_cover_payments_by_rules; }},
      {"STL_INTERIM_STATUS_NOT_ELIGIBLE_FOR_BENEFITS",
       [](DefineDeal &d) { return settings(d).stl_interim_status_not_eligible_for_benefits; }},
      {"STL_INTERIM_STATUS_NO_EXTEND_MATURITY",
       [](DefineDeal &d) { return settings(d).stl_interim_status_no_extend_maturity; }},
      {"STL_SCHOOL_DROPOUT_KEEP_MATURITY",
       [](DefineDeal &d) { return settings(d).stl_school_dropout_keep_maturity; }},
      {"TREAT_EXCESS_LOSS_AS_NEGATIVE_RECOVERY",
       [](DefineDeal &d) { return settings(d).treat_excess_loss_as_negative_recovery; }},
      {"TREAT_MINMAX_POINTS_AS_YM",
       [](DefineDeal &d) { return settings(d).treat_minmax_points_as_ym; }},
      {"ZZZTMP_AVG_COLL_USED_IN_BLOCKSTAGE_WHEN",
       [](DefineDeal &d) { return settings(d).zzztmp_avg_coll_used_in_blockstage_when; }},
  };
  for (const Flag &f : flags) {
    DefineDeal d(kExtended);
    // Checked before the record runs, so that a flag which is on by default cannot pass as
    // switched on by its keyword.
    EXPECT_EQ(f.field(d), 0) << f.keyword << " is off by default";
    ASSERT_EQ(d.dispatch(std::string("DEFINE SETTINGS ") + f.keyword + "\n"), 0)
        << f.keyword << ": " << d.msg();
    EXPECT_EQ(f.field(d), 1) << f.keyword;
  }
}

TEST(DefineSettings, CodedValues) {
  // YES and NO are stored as 1 and 2, which leaves 0 to mean that no record was given. Keywords
  // that share a field use different codes in the same way. MPI_DEPTH keeps the low byte of its
  // value: 258 is 256 + 2, so 2 is stored.
  run_cases({
      {"DEFINE SETTINGS ACCEPT_USER_CF_REINV_RATE YES\n", kExtended, "",
       [](DefineDeal &d) { return settings(d).accept_user_cf_reinv_rate == 1; }, "YES 1"},
      {"DEFINE SETTINGS ACCEPT_USER_CF_REINV_RATE NO\n", kExtended, "",
       [](DefineDeal &d) { return settings(d).accept_user_cf_reinv_rate == 2; }, "NO 2"},
      {"DEFINE SETTINGS ACCEPT_USER_CF_REINV_RATE MAYBE\n", kExtended, "Not a valid keyword",
       [](DefineDeal &d) { return settings(d).accept_user_cf_reinv_rate == 0; }, "neither word"},
      {"DEFINE SETTINGS USE_PNOTE_MAIN_AS_COLLAT NO\n", kExtended, "",
       [](DefineDeal &d) { return settings(d).use_pnote_main_as_collat == 2; }, "NO 2"},
      {"DEFINE SETTINGS ACTUALACTUAL_DENOM_METHOD ACCRUAL_BEGIN\n", kExtended, "",
       [](DefineDeal &d) {
         // The refused ACCRUAL in the next case leaves DC_DENOM_WAVG, so that is the value a deal
         // has without a valid record.
         return d.deal.conv.actualactual_denom_method == DC_DENOM_ACCRUAL_BEGIN;
       },
       "third method"},
      {"DEFINE SETTINGS ACTUALACTUAL_DENOM_METHOD ACCRUAL\n", kExtended, "Not a valid keyword",
       [](DefineDeal &d) { return d.deal.conv.actualactual_denom_method == DC_DENOM_WAVG; },
       "a whole word is required"},
      {"DEFINE SETTINGS ALLOW_GRP_ADDLCF_FORECASTING RPL\n", kExtended, "",
       [](DefineDeal &d) { return settings(d).allow_grp_addlcf_forecasting == 1; }, "RPL"},
      {"DEFINE SETTINGS ALLOW_GRP_ADDLCF_FORECASTING\n", kExtended, "Expecting: \"RPL\"",
       [](DefineDeal &d) { return settings(d).allow_grp_addlcf_forecasting == 0; }, "RPL missing"},
      {"DEFINE SETTINGS CREDIT_SUPPORT_REPORTING LIMITED\n", kExtended, "",
       [](DefineDeal &d) { return d.deal.credit_model.cmo_credit_support_reporting_limited == 1; },
       "LIMITED"},
      {"DEFINE SETTINGS CREDIT_SUPPORT_REPORTING LIMITED\nDEFINE SETTINGS CREDIT_SUPPORT_REPORTING "
       "FULL\n",
       kExtended, "",
       [](DefineDeal &d) { return d.deal.credit_model.cmo_credit_support_reporting_limited == 0; },
       "FULL puts it back"},
      {"DEFINE SETTINGS CREDIT_SUPPORT_REPORTING SOME\n", kExtended, "Expecting: \"FULL\"",
       kNothing, "neither word"},
      {"DEFINE SETTINGS INCLUDE_PREPAY_PENALTY\n", kExtended, "",
       [](DefineDeal &d) {
         // One keyword writes two places, and code that reads either must see the setting, so both
         // are checked.
         return settings(d).include_prepay_penalty == 1 && d.deal.include_prepaypenalty == 268;
       },
       "the flag and the switch word"},
      {"DEFINE SETTINGS MPI_DEPTH 258\n", kExtended, "",
       [](DefineDeal &d) { return settings(d).mpi_depth == 2; }, "the low byte"},
      {"DEFINE SETTINGS NO_OVERRIDE_ASSET\n", kExtended, "",
       [](DefineDeal &d) { return settings(d).no_override_asset == 1; }, "code 1"},
      {"DEFINE SETTINGS NO_OVERRIDE_ASSET\nDEFINE SETTINGS NO_OVERRIDE_REGULAR_ASSET\n", kExtended,
       "", [](DefineDeal &d) { return settings(d).no_override_asset == 2; },
       "code 2 in the same field"},
      {"DEFINE SETTINGS TREAT_NEGLOSS_AS_RPL\n", kExtended, "",
       [](DefineDeal &d) { return settings(d).negloss_as_rpl == 1; }, "code 1"},
      {"DEFINE SETTINGS TREAT_NEGLIQ_AS_RPL\n", kExtended, "",
       [](DefineDeal &d) { return settings(d).negloss_as_rpl == 2; }, "code 2"},
      {"DEFINE SETTINGS TREAT_FORBEARANCE_AS_REALIZED_LOSS\n", kExtended, "",
       [](DefineDeal &d) {
         // The same code goes into both fields, 1 for a realized loss and 2 for inclusion in the
         // balance. A change to one field without the other would let them disagree.
         return d.deal.coll.forb_default_treatment == 1 && d.deal.store.forb_setting == 1;
       },
       "both forbearance fields"},
      {"DEFINE SETTINGS TREAT_FORBEARANCE_AS_INCLUDED_IN_BALANCE\n", kExtended, "",
       [](DefineDeal &d) {
         return d.deal.coll.forb_default_treatment == 2 && d.deal.store.forb_setting == 2;
       },
       "both forbearance fields"},
      {"DEFINE SETTINGS TREAT_FORBEARANCE_RECOVERY_AS RPL\n", kExtended, "",
       [](DefineDeal &d) { return d.deal.coll.forb_recovery_rpl == 1; }, "RPL"},
      {"DEFINE SETTINGS TREAT_FORBEARANCE_RECOVERY_AS REGULAR_RECOVERY\n", kExtended, "",
       [](DefineDeal &d) { return d.deal.coll.forb_recovery_rpl == 0; }, "stores nothing"},
      {"DEFINE SETTINGS TREAT_FORBEARANCE_RECOVERY_AS LOSS\n", kExtended,
       "Incorrect SETTINGS TREAT_FORBEARANCE_RECOVERY_AS. Allowed only RPL or REGULAR_RECOVERY ",
       [](DefineDeal &d) { return d.deal.coll.forb_recovery_rpl == 0; }, "another word at 12"},
      {"DEFINE SETTINGS TREAT_FORBEARANCE_RECOVERY_AS LOSS\n", kExtended - 1, "",
       [](DefineDeal &d) { return d.deal.coll.forb_recovery_rpl == 0; },
       "below 12 neither check is made"},
      {"DEFINE SETTINGS CF_REINV_DAYCOUNT ACTUAL360\n", kExtended, "",
       [](DefineDeal &d) {
         // The pointer is tested first because it stays null until a valid day count is read, as
         // the refused SOMETIMES case shows.
         return settings(d).cf_reinv_daycount &&
                settings(d).cf_reinv_daycount->method == DC_ACTUAL360;
       },
       "a day-count record"},
      {"DEFINE SETTINGS CF_REINV_DAYCOUNT SOMETIMES\n", kExtended, "Not a valid keyword",
       [](DefineDeal &d) { return !settings(d).cf_reinv_daycount; }, "the must flag"},
      {"DEFINE SETTINGS CMOVER_COMPATIBLE\n", kExtended, "", kNothing,
       "the compatibility test passes a deal without a version"},
  });
}

// CASHFLOW_REINVESTMENT_ALLOWED against the reinvestment state the deal's records left.
TEST(DefineSettings, CashflowReinvestmentAllowed) {
  const char *turned_off =
      "Turning of CASHFLOW REINVESTMENT which is already turned on by explicit CDI statement";
  const char *turned_on =
      "Turning on CASHFLOW REINVESTMENT which is already turned of by explicit CDI statement";
  // One transition: the state before the record, the answer given, and the state afterwards. The
  // message is a report that does not stop the parse, so the final state is checked in the
  // reported cases too.
  struct StateCase {
    int8_t state;
    const char *answer;
    int32_t level;
    const char *message;
    int8_t after;
  };
  // In these cases NO ends in 1 and YES in 5 whatever the starting state; the earlier state
  // decides just whether a report is made. At level 12, NO is reported over 3 or 5 and YES over 1,
  // while 0 and 2 pass silently.
  const StateCase cases[] = {
      {0, "NO", kExtended, "", 1},
      {2, "NO", kExtended, "", 1},         // switched on by default for the deal kind: silent
      {3, "NO", kExtended, turned_off, 1}, // switched on by a record that implies it
      {5, "NO", kExtended, turned_off, 1}, // an earlier YES
      {5, "NO", kExtended - 1, "", 1},     // below 12 silently
      {0, "YES", kExtended, "", 5},
      {2, "YES", kExtended, "", 5},
      {1, "YES", kExtended, turned_on, 5}, // an earlier NO
      {1, "YES", kExtended - 1, "", 5},
  };
  for (const StateCase &c : cases) {
    DefineDeal d(c.level);
    // Sets the state directly, which spares each case the records that would have led to it.
    d.deal.hdr.cmo_cf_reinv_mode = c.state;
    // Takes the reports so that parsing goes on: the dispatch below returns 0 even when a message
    // was raised, and the state it left can be compared.
    TakingTrap trap(&d.deal, true);
    ASSERT_EQ(
        d.dispatch(std::string("DEFINE SETTINGS CASHFLOW_REINVESTMENT_ALLOWED ") + c.answer + "\n"),
        0)
        << d.msg();
    // An empty expectation is the stronger check here, as it requires that no report at all was
    // raised.
    if (*c.message) {
      EXPECT_TRUE(trap.took(c.message)) << int(c.state) << " " << c.answer;
    } else {
      EXPECT_TRUE(trap.messages.empty()) << int(c.state) << " " << c.answer;
    }
    EXPECT_EQ(d.deal.hdr.cmo_cf_reinv_mode, c.after) << int(c.state) << " " << c.answer;
  }
}

TEST(DefineSettings, CdoTestIgnoringThePrincipalAccount) {
  struct TestCase {
    const char *name;
    // Position in the flag array of the test that the name refers to.
    int32_t code; // the entry that becomes 3; -1 refused
  };
  // The accepted names map to the scattered positions 1, 5, 8 and 9, so the position cannot be
  // worked out from the order of the names. MD_DIVERSITY is a known test, yet it is refused with
  // the same message as an unknown name.
  const TestCase cases[] = {
      {"MD_AVG_DEBT_RATING", 1},    {"MD_AVG_DEBT_RATING_NP", 5}, {"FT_AVG_DEBT_RATING", 8},
      {"FT_AVG_DEBT_RATING_NP", 9}, {"MD_DIVERSITY", -1}, // a built-in test at another position
      {"NO_SUCH_TEST", -1},
  };
  for (const TestCase &c : cases) {
    DefineDeal d(kExtended);
    // The array is lent to the deal for one dispatch. It is zeroed so that the counts of 3 below
    // reflect this record alone.
    std::vector<uint8_t> flags(112, 0);
    d.deal.cdotest_flags = flags.data();
    const int jump = d.dispatch(std::string("DEFINE SETTINGS CDOTEST_IGNORE_PRINC_ACCOUNT \"") +
                                c.name + "\"\n");
    // Taken back before the checks, because the vector is destroyed before the deal and the
    // fixture's teardown must not find a pointer to it.
    d.deal.cdotest_flags = nullptr;
    if (c.code < 0) {
      EXPECT_NE(jump, 0) << c.name;
      EXPECT_NE(
          d.msg().find(std::string("bad CDOTEST name for CDOTEST_IGNORE_PRINC_ACCOUNT: ") + c.name),
          std::string::npos)
          << d.msg();
      // A refused name must leave the array untouched.
      EXPECT_EQ(std::count(flags.begin(), flags.end(), 3), 0) << c.name;
    } else {
      EXPECT_EQ(jump, 0) << c.name << ": " << d.msg();
      EXPECT_EQ(flags[static_cast<size_t>(c.code)], 3) << c.name;
      // Exactly one entry may change; together with the check above, this rules out a write to a
      // neighbouring test.
      EXPECT_EQ(std::count(flags.begin(), flags.end(), 3), 1) << c.name;
    }
  }
}

// CF_REINV_NDAYS and CF_REINV_TYPE exclude each other at MODERATE; both values are stored.
TEST(DefineSettings, ReinvestmentDaysAndType) {
  const std::string conflict = "For deal DEFDEAL DEFINE SETTINGS CF_REINV_TYPE could not be "
                               "combined with DEFINE SETTINGS CF_REINV_NDAYS ";
  // The stored value is the number of days plus one, so 0 days becomes 1 and 3 days becomes 4, and
  // a plain 0 means not given. The collateral run record may not exist yet, which also reads as
  // not given.
  const auto ndays = [](DefineDeal &d) {
    return d.deal.collrun ? d.deal.collrun->cf_reinv_ndays : 0;
  };
  // The conflict is found in either order because each record looks for traces of the other. That
  // is why 0 days has to be stored as something other than 0: otherwise the second case would pass
  // unnoticed.
  run_cases({
      {"DEFINE SETTINGS CF_REINV_NDAYS 0\n", kModerate, "",
       [&](DefineDeal &d) { return ndays(d) == 1; }, "0 days is stored as 1"},
      {"DEFINE SETTINGS CF_REINV_NDAYS 0\nDEFINE SETTINGS CF_REINV_TYPE NONE\n", kModerate,
       conflict,
       [&](DefineDeal &d) {
         // Even with the conflict reported, both settings are in place: the days as 1, and the
         // type as 3, the code for NONE, on group 0, which a record without GROUP addresses.
         return ndays(d) == 1 && d.deal.items.cf_reinv_type_set == 1 &&
                grp(d, 0).gp_cf_reinv_type == 3;
       },
       "0 days still counts as given; both stored"},
      {"DEFINE SETTINGS CF_REINV_TYPE INTEREST_ONLY\nDEFINE SETTINGS CF_REINV_NDAYS 3\n", kModerate,
       conflict, [&](DefineDeal &d) { return ndays(d) == 4; }, "the other order"},
      {"DEFINE SETTINGS CF_REINV_NDAYS 3\nDEFINE SETTINGS CF_REINV_TYPE NONE\n", kModerate - 1, "",
       [&](DefineDeal &d) { return ndays(d) == 4 && grp(d, 0).gp_cf_reinv_type == 3; },
       "below MODERATE no report"},
      {"DEFINE SETTINGS CF_REINV_TYPE GROUP 2 PRINCIPAL_ONLY\n", kModerate, "",
       [](DefineDeal &d) {
         // PRINCIPAL_ONLY is code 2. Group 0 stays at 0, so a group prefix redirects the value
         // instead of adding to the default group, while the deal-wide marker is set all the same.
         return d.deal.items.cf_reinv_type_set == 1 && grp(d, 2).gp_cf_reinv_type == 2 &&
                grp(d, 0).gp_cf_reinv_type == 0;
       },
       "a group prefix"},
      {"DEFINE SETTINGS CF_REINV_TYPE GROUP \"G1\" NONE\n", kModerate, "",
       [](DefineDeal &d) { return grp(d, 1).gp_cf_reinv_type == 3; }, "a group by name"},
      {"DEFINE SETTINGS CF_REINV_TYPE BOTH\n", kModerate, "Not a valid keyword",
       [](DefineDeal &d) { return d.deal.items.cf_reinv_type_set == 0; }, "an unknown type"},
  });
}

TEST(DefineSettings, CreditSupportMethodology) {
  // The deal-wide method and a group's method are guarded separately, each with its own message.
  const std::string twice = "Multiple definitions of credit support methodology";
  const std::string group_twice = "Multiple definitions of group credit support methodology";
  // The methods are stored as negative codes, -3 for OCY and -4 for the pro rata form, with 0
  // meaning not set. That zero is what the duplicate check depends on, so a method coded 0 could
  // be set twice without a report.
  run_cases({
      {"DEFINE SETTINGS CREDIT_SUPPORT_OCY\n", kExtended, "",
       [](DefineDeal &d) { return d.deal.credit_model.cmo_credit_support_method == -3; }, "-3"},
      {"DEFINE SETTINGS CREDIT_SUPPORT_PRORATA_BY_GROUP_LOSS\n", kExtended, "",
       [](DefineDeal &d) { return d.deal.credit_model.cmo_credit_support_method == -4; }, "-4"},
      {"DEFINE SETTINGS CREDIT_SUPPORT_OCY\nDEFINE SETTINGS CREDIT_SUPPORT_PRORATA_BY_GROUP_LOSS\n",
       kExtended, twice, kNothing, "set twice at 12"},
      {"DEFINE SETTINGS CREDIT_SUPPORT_OCY\nDEFINE SETTINGS CREDIT_SUPPORT_PRORATA_BY_GROUP_LOSS\n",
       kExtended - 1, "",
       [](DefineDeal &d) { return d.deal.credit_model.cmo_credit_support_method == -4; },
       "below 12 the new value is stored"},
      {"DEFINE SETTINGS CREDIT_SUPPORT_OCY GROUP 2 3 4\n", kExtended, "",
       [](DefineDeal &d) {
         // GROUP accepts a list of numbers, and each one listed gets the method. Group 0 and the
         // deal-wide field must stay at 0, or a later deal-wide record would be reported as a
         // duplicate.
         return grp(d, 2).gp_cs_method == -3 && grp(d, 3).gp_cs_method == -3 &&
                grp(d, 4).gp_cs_method == -3 && grp(d, 0).gp_cs_method == 0 &&
                d.deal.credit_model.cmo_credit_support_method == 0;
       },
       "three groups, the deal-wide value untouched"},
      {"DEFINE SETTINGS CREDIT_SUPPORT_OCY GROUP \"G1\"\nDEFINE SETTINGS CREDIT_SUPPORT_OCY GROUP \"G1\"\n",
       kExtended, group_twice, kNothing, "a group set twice"},
  });
}

// A child deal reports no second methodology.
TEST(DefineSettings, CreditSupportMethodologyOfAChildDeal) {
  DefineDeal parent(kExtended);
  DefineDeal d(kExtended);
  // Having a parent is what makes this a child deal; the level is the same one at which a deal
  // without a parent is refused.
  d.deal.parent = &parent.deal;
  // Sets group 2 twice and the deal-wide method twice, so both duplicate checks are exercised in
  // one pass. For the group, the later method wins: OCY's -3 is replaced by -4.
  EXPECT_EQ(d.dispatch("DEFINE SETTINGS CREDIT_SUPPORT_OCY GROUP 2\n"
                       "DEFINE SETTINGS CREDIT_SUPPORT_PRORATA_BY_GROUP_LOSS GROUP 2\n"
                       "DEFINE SETTINGS CREDIT_SUPPORT_OCY\n"
                       "DEFINE SETTINGS CREDIT_SUPPORT_OCY\n"),
            0)
      << d.msg();
  EXPECT_EQ(grp(d, 2).gp_cs_method, -4);
  // The link was lent by the test and is taken back before the two fixtures are torn down.
  d.deal.parent = nullptr;
}

TEST(DefineSettings, ServicingFeeInflation) {
  run_cases({
      {"DEFINE SETTINGS INFLATE_BP_SERVFEE 2.5 YEAREND FORECASTPER\n", kExtended, "",
       [](DefineDeal &d) {
         // YEAREND is step 1 and FORECASTPER is base 1. A plain number goes into rate and leaves
         // expr null, so a reader of the setting can tell the two forms apart by expr.
         const cmo_servfee_inflation &f = settings(d).inflate_bp_servfee;
         return f.given && f.rate == 2.5 && !f.expr && f.step == 1 && f.base == 1;
       },
       "rate, step and base"},
      {"DEFINE SETTINGS INFLATE_PER_UNIT_SERVFEE 3 EVEN\n", kExtended, "",
       [](DefineDeal &d) {
         // EVEN is step 0, and an omitted base is also 0, so neither field can show by itself
         // whether the record was given; the given flag does that. The other kind of fee must stay
         // unset, as the two keywords have separate records.
         const cmo_servfee_inflation &f = settings(d).inflate_per_unit_servfee;
         return f.given && f.rate == 3.0 && f.step == 0 && f.base == 0 &&
                !settings(d).inflate_bp_servfee.given;
       },
       "no base: DEALORIG"},
      {"DEFINE SETTINGS INFLATE_BP_SERVFEE (1 + 2) EVEN\nDEFINE SETTINGS INFLATE_BP_SERVFEE (2 + "
       "2) EVEN\n",
       kExtended, "", [](DefineDeal &d) { return settings(d).inflate_bp_servfee.expr != nullptr; },
       "a formula; the earlier one is released"},
      {"DEFINE SETTINGS INFLATE_BP_SERVFEE 2.5 MONTHLY\n", kExtended, "Not a valid keyword",
       kNothing, "the step is required"},
  });
}

TEST(DefineSettings, ClassVectorSize) {
  // The same message covers two situations: a class definition that came first, and an earlier
  // record that already fixed the size.
  const std::string late =
      "MAX_CLASS_VECTSIZE must be set early in CDI before any class definitions";
  run_cases({
      {"DEFINE SETTINGS MAX_CLASS_VECTSIZE 300\n", kExtended, "",
       [](DefineDeal &d) { return d.deal.items.cmo_class_limit == 300; }, "stored while unset"},
      {"DEFINE SETTINGS MAX_CLASS_VECTSIZE 300\nDEFINE SETTINGS MAX_CLASS_VECTSIZE 400\n",
       kExtended, late, [](DefineDeal &d) { return d.deal.items.cmo_class_limit == 300; },
       "a second record is fatal"},
  });
  DefineDeal d(kExtended);
  // Asking for the size also settles it, so a call made too early closes the door on the setting.
  // The refusal below depends on the limit having been fixed, not on the new value being
  // different.
  cm_get_max_class_vectsize(&d.deal); // a class definition fixes the default 200
  EXPECT_NE(d.dispatch("DEFINE SETTINGS MAX_CLASS_VECTSIZE 200\n"), 0);
  EXPECT_NE(d.msg().find(late), std::string::npos) << "even the default value: " << d.msg();
}

TEST(DefineSettings, GroupNegativeAmortisation) {
  // The two keywords write different codes into one field of the group, 1 for the negative
  // schedule and 2 for not expected, so a later record for the same group would compete with the
  // earlier one. Each case also checks that the group not addressed stays at 0.
  run_cases({
      {"DEFINE SETTINGS NEGAM_AS_NEGATIVE_SCHEDP\n", kExtended, "",
       [](DefineDeal &d) { return grp(d, 0).gp_negam_mode == 1 && grp(d, 1).gp_negam_mode == 0; },
       "group 0 without a reference"},
      {"DEFINE SETTINGS NEGAM_NOT_EXPECTED GROUP \"G1\"\n", kExtended, "",
       [](DefineDeal &d) { return grp(d, 1).gp_negam_mode == 2 && grp(d, 0).gp_negam_mode == 0; },
       "a group reference"},
  });
}

TEST(DefineSettings, ForecastFromInformationOnlyUpdates) {
  // The getter combines the record with a default, so these cases ask the getter rather than the
  // stored field.
  run_cases({
      {"DEFINE SETTINGS NO_FORECAST_FROM_INFO_ONLY_CDU FALSE\n", kExtended, "",
       [](DefineDeal &d) { return cm_no_forecast_from_info_only_cdu(&d.deal) == 0; },
       "FALSE turns a top-level deal's default off"},
      {"DEFINE SETTINGS NO_FORECAST_FROM_INFO_ONLY_CDU\n", kExtended, "",
       [](DefineDeal &d) { return cm_no_forecast_from_info_only_cdu(&d.deal) == 1; },
       "alone it keeps it on"},
  });
  // With no record, the default depends on the depth of the deal: on for the top deal and its
  // direct child, off for a grandchild. A record overrides that, as the grandchild shows after its
  // own.
  DefineDeal top(kExtended), child(kExtended), grandchild(kExtended);
  child.deal.parent = &top.deal;
  grandchild.deal.parent = &child.deal;
  EXPECT_EQ(cm_no_forecast_from_info_only_cdu(&top.deal), 1);
  EXPECT_EQ(cm_no_forecast_from_info_only_cdu(&child.deal), 1);
  EXPECT_EQ(cm_no_forecast_from_info_only_cdu(&grandchild.deal), 0);
  ASSERT_EQ(grandchild.dispatch("DEFINE SETTINGS NO_FORECAST_FROM_INFO_ONLY_CDU\n"), 0);
  EXPECT_EQ(cm_no_forecast_from_info_only_cdu(&grandchild.deal), 1) << "a record decides";
  // Unlinks the three deals before their fixtures go, so no teardown follows a parent pointer into
  // another test object.
  child.deal.parent = grandchild.deal.parent = nullptr;
}

TEST(DefineSettings, NoMpiClearsItsBit) {
  DefineDeal d(kExtended);
  // Both low bits are set, binary 11. NO_MPI clears the bit worth 2 and must leave the bit worth
  // 1, so the result is 1 and not 0.
  d.deal.settings.mpi_options = 3;
  ASSERT_EQ(d.dispatch("DEFINE SETTINGS NO_MPI\n"), 0) << d.msg();
  EXPECT_EQ(d.deal.settings.mpi_options, 1);
}

// The shelf name: the last record of the deal file and of the latest update file wins; older
// update files, read while the history is stepped back, keep the name found in the latest one.
TEST(DefineSettings, ShelfForLoanAttributes) {
  DefineDeal d(kExtended);
  // Equal dates mean that the file being read is the latest one, so a repeated record replaces the
  // name without a report.
  d.deal.clock.cdu_date = d.deal.clock.latest_cdu_date = 20240101;
  ASSERT_EQ(d.dispatch("DEFINE SETTINGS SHELF_FOR_LOANATTR SHELF1\n"
                       "DEFINE SETTINGS SHELF_FOR_LOANATTR SHELF2\n"),
            0)
      << d.msg();
  EXPECT_EQ(d.deal.settings.shelf_for_loanattr, "SHELF2");
  // Moves the current file back to 20231201, before the latest date of 20240101. The next record
  // is dispatched as part of an update file and is accepted, but its name is not stored.
  d.deal.clock.cdu_date = 20231201;
  ASSERT_EQ(d.dispatch("DEFINE SETTINGS SHELF_FOR_LOANATTR OLDER\n", CMO_PARSE_UPDATE_FILE), 0)
      << d.msg();
  EXPECT_EQ(d.deal.settings.shelf_for_loanattr, "SHELF2");
}

TEST(DefineSettings, TranchePaidDownCondition) {
  // At MODERATE the duplicate is an error that leaves no condition at all: the first expression is
  // released and the second is not stored. Code that goes on after the refusal must therefore
  // expect a null pointer. The trailing semicolon of the first case is optional, as the other
  // records show.
  const std::string twice = "For deal DEFDEAL duplicated TRANCHE_PAID_DOWN_WHEN_DEFAULT ";
  run_cases({
      {"DEFINE SETTINGS TRANCHE_PAID_DOWN_WHEN_DEFAULT (1 > 0);\n", kModerate, "",
       [](DefineDeal &d) { return settings(d).tranche_paid_down_when_default != nullptr; },
       "the expression and its terminator"},
      {"DEFINE SETTINGS TRANCHE_PAID_DOWN_WHEN_DEFAULT (1 > 0)\n"
       "DEFINE SETTINGS TRANCHE_PAID_DOWN_WHEN_DEFAULT (2 > 0)\n",
       kModerate, twice, [](DefineDeal &d) { return !settings(d).tranche_paid_down_when_default; },
       "a second one at MODERATE: the first is released"},
      {"DEFINE SETTINGS TRANCHE_PAID_DOWN_WHEN_DEFAULT (1 > 0)\n"
       "DEFINE SETTINGS TRANCHE_PAID_DOWN_WHEN_DEFAULT (2 > 0)\n",
       kModerate - 1, "",
       [](DefineDeal &d) { return settings(d).tranche_paid_down_when_default != nullptr; },
       "below MODERATE the second replaces the first"},
  });
}

TEST(DefineSettings, TruncateFirstPayment) {
  run_cases({
      {"DEFINE SETTINGS TRUNCATE_FIRST_PAYMENT\n", kExtended, "",
       [](DefineDeal &d) {
         // The date field doubles as the switch: 0 means no truncation was asked for, and 99999999
         // is stored when the record names no date. A reader of the field has to handle that value
         // separately from a real date.
         return d.deal.run.truncate_first_pmt == 99999999 && d.deal.run.truncate_excl_defaults == 0;
       },
       "without FROM: 99999999"},
      {"DEFINE SETTINGS TRUNCATE_FIRST_PAYMENT FROM 20200115 EXCLUDE DEFAULTS\n", kExtended, "",
       [](DefineDeal &d) {
         // The date is kept as the number written, year first, and EXCLUDE DEFAULTS is a separate
         // flag that stays 0 unless both words are present.
         return d.deal.run.truncate_first_pmt == 20200115 && d.deal.run.truncate_excl_defaults == 1;
       },
       "date and EXCLUDE DEFAULTS"},
      {"DEFINE SETTINGS TRUNCATE_FIRST_PAYMENT EXCLUDE LOSSES\n", kExtended,
       "Expecting: whole word of \"DEFAULTS\"", kNothing, "DEFAULTS is required after EXCLUDE"},
      {"DEFINE SETTINGS TRUNCATE_FIRST_PAYMENT SAP FROM 20200101\n", kExtended, "",
       [](DefineDeal &d) {
         // The plain date must remain 0, otherwise a record meant for one student-loan form would
         // truncate the ordinary payments too.
         return settings(d).truncate_sap_date == 20200101 && d.deal.run.truncate_first_pmt == 0;
       },
       "a student-loan form leaves the plain date"},
      {"DEFINE SETTINGS TRUNCATE_FIRST_PAYMENT ISP\nDEFINE SETTINGS TRUNCATE_FIRST_PAYMENT CONSFEE "
       "FROM 20210301\n",
       kExtended, "",
       [](DefineDeal &d) {
         // Two forms given one after the other keep separate dates, and ISP without FROM gets the
         // same 99999999 as the plain form.
         return settings(d).truncate_isp_date == 99999999 &&
                settings(d).truncate_consfee_date == 20210301;
       },
       "ISP and CONSFEE"},
      {"DEFINE SETTINGS TRUNCATE_FIRST_PAYMENT SAP EXCLUDE DEFAULTS\n", kExtended,
       "Unexpected info after define statement - EXCLUDE DEFAULTS",
       [](DefineDeal &d) { return settings(d).truncate_sap_date == 99999999; },
       "EXCLUDE is not read for the student-loan forms"},
  });
}

TEST(DefineSettings, MapLegend) {
  // Reported at MODERATE only. The first case also shows that the name keeps its mixed case,
  // unlike the curve name in DEFINE PREPAY, which is stored in capitals.
  const std::string twice = "For deal DEFDEAL duplicated USE_ASSET_INFO_MAP_LEGEND ";
  run_cases({
      {"DEFINE SETTINGS USE_ASSET_INFO_MAP_LEGEND \"Legend1\"\n", kModerate, "",
       [](DefineDeal &d) { return d.deal.loandata.map_legend == "Legend1"; },
       "the name as written"},
      {"DEFINE SETTINGS USE_ASSET_INFO_MAP_LEGEND \"L1\"\nDEFINE SETTINGS "
       "USE_ASSET_INFO_MAP_LEGEND \"L2\"\n",
       kModerate, twice, kNothing, "a second name at MODERATE"},
      {"DEFINE SETTINGS USE_ASSET_INFO_MAP_LEGEND \"L1\"\nDEFINE SETTINGS "
       "USE_ASSET_INFO_MAP_LEGEND \"L2\"\n",
       kModerate - 1, "", [](DefineDeal &d) { return d.deal.loandata.map_legend == "L2"; },
       "below MODERATE the second replaces the first"},
  });
}

TEST(DefineSettings, ExcessServicingSettings) {
  // One message serves both orders, because each of the two settings checks for the other before
  // it stores its own flag.
  const std::string conflict =
      "XRS_INTEREST_SEQUENTIAL setting cannot be used with USE_MODIFIED_NETRATE_FOR_XRS";
  // The conflict cases check that the later setting's flag is still 0, so the check has to come
  // before the store. The two settings are refused together even at the FATAL level.
  run_cases({
      {"DEFINE SETTINGS USE_MODIFIED_NETRATE_FOR_XRS\n", CMO_ERRCHK_FATAL, "",
       [](DefineDeal &d) { return d.deal.pseudo.cmo_use_modified_netrate_for_xrs == 1; }, "alone"},
      {"DEFINE SETTINGS XRS_INTEREST_SEQUENTIAL\n", CMO_ERRCHK_FATAL, "",
       [](DefineDeal &d) { return d.deal.pseudo.cmo_xrs_interest_sequential == 1; }, "alone"},
      {"DEFINE SETTINGS XRS_INTEREST_SEQUENTIAL\nDEFINE SETTINGS USE_MODIFIED_NETRATE_FOR_XRS\n",
       CMO_ERRCHK_FATAL, conflict,
       [](DefineDeal &d) { return d.deal.pseudo.cmo_use_modified_netrate_for_xrs == 0; },
       "the modified rate after sequential interest"},
      {"DEFINE SETTINGS USE_MODIFIED_NETRATE_FOR_XRS\nDEFINE SETTINGS XRS_INTEREST_SEQUENTIAL\n",
       CMO_ERRCHK_FATAL, conflict,
       [](DefineDeal &d) { return d.deal.pseudo.cmo_xrs_interest_sequential == 0; },
       "sequential interest after the modified rate"},
      {"DEFINE SETTINGS USE_UNMODIFIED_NETRATE_FOR_XRS_WAC_IO\n", kExtended, "",
       [](DefineDeal &d) {
         // 128 is 1 shifted left by 7. Comparing the whole word also shows that no other feature
         // bit was set.
         return d.deal.pseudo.cmo_use_unmodified_netrate_for_xrs_wac_io == 1 &&
                d.deal.store.coll_feature_bits == 128;
       },
       "the flag and feature bit 7"},
  });
}

TEST(DefineSettings, UnmodifiedCouponForOptimalInterest) {
  DefineDeal top(kExtended);
  DefineDeal d(kExtended);
  // Makes a second deal the top of the family, so that a flag set on the wrong deal shows up. With
  // the deal as its own top, the two checks on run fields below would look at the same object.
  d.deal.matriarch = &top.deal;
  ASSERT_EQ(d.dispatch("DEFINE SETTINGS USE_UNMODIFIED_COUPON_FOR_OPTINT\n"), 0) << d.msg();
  EXPECT_EQ(d.deal.settings.use_unmodified_coupon_for_optint, 1);
  EXPECT_EQ(d.deal.store.coll_feature_bits, 128u);
  EXPECT_EQ(d.deal.run.use_unmodified_coupon_for_optint, 1) << "the memory blocks' flag";
  EXPECT_EQ(top.deal.run.use_unmodified_coupon_for_optint, 1) << "the top deal's flag";
  // Without a group reference the setting goes to group 0, and group 1 must stay clear.
  EXPECT_EQ(grp(d, 0).gp_unmodified_coupon_for_optint, 1);
  EXPECT_EQ(grp(d, 1).gp_unmodified_coupon_for_optint, 0);
  // Points the deal back to itself, so that teardown does not reach into the other fixture.
  d.deal.matriarch = &d.deal;
}

TEST(DefineSettings, WaterfallReportSwitch) {
  const std::string late =
      "settings WATERFALL_REPORT_ENABLED must be defined before payrule section";
  const auto on = [](DefineDeal &d) { return d.deal.items.rules.wtr.report_enabled; };
  run_cases({
      {"DEFINE SETTINGS WATERFALL_REPORT_ENABLED\n", kModerate, "",
       [&](DefineDeal &d) { return on(d) == 1; }, "before the rules"},
  });
  // The switch comes too late at both levels and must stay off in both; the level decides just
  // whether that is reported. Below MODERATE the record is accepted without taking effect, so
  // success of the parse does not prove that the report is enabled.
  for (int32_t level : {kModerate, kModerate - 1}) {
    DefineDeal d(level);
    // Sets the marker directly instead of parsing a rules section.
    d.deal.hdr.payrules_seen = 1; // a payment-rule section was parsed
    const int jump = d.dispatch("DEFINE SETTINGS WATERFALL_REPORT_ENABLED\n");
    if (level >= kModerate) {
      EXPECT_NE(d.msg().find(late), std::string::npos) << d.msg();
    } else {
      EXPECT_EQ(jump, 0) << d.msg();
    }
    EXPECT_EQ(on(d), 0) << "ignored after the rules, level " << level;
  }
}

// The optimised-parsing bits are kept, and the library's parse control is installed in the
// deal's settings copy unless the caller installed a function of its own.
TEST(DefineSettings, OptimizedParsingRules) {
  // The functions are converted to the general callback type in which the settings copy holds
  // them. The test compares the pointers and does not call through them.
  const auto optimized = reinterpret_cast<ocmo_callback_fcn>(&ocmo_use_optimized_parse_control_fcn);
  const auto callers = reinterpret_cast<ocmo_callback_fcn>(&ocmo_typical_parse_control_fcn2);
  struct BitCase {
    const char *keyword;
    uint8_t bits;
    ocmo_callback_fcn installed_before;
    ocmo_callback_fcn installed_after;
  };
  // The plain and IN_CHILD keywords store 1 and the THIS_DEAL keyword stores 2. In the last case
  // the caller's own function survives while the bits are still recorded, so the two effects are
  // independent.
  const BitCase cases[] = {
      {"USE_OPTIMIZED_PARSING_RULES", 1, nullptr, optimized},
      {"USE_OPTIMIZED_PARSING_RULES_IN_CHILD", 1, nullptr, optimized},
      {"USE_OPTIMIZED_PARSING_RULES_THIS_DEAL", 2, nullptr, optimized},
      {"USE_OPTIMIZED_PARSING_RULES", 1, callers, callers},
  };
  for (const BitCase &c : cases) {
    DefineDeal d(kExtended);
    cmo_altu_settings altu;
    altu.altu_parse_control_fcn = c.installed_before;
    // The deal borrows a local settings copy here. The qualified name selects the altu member that
    // belongs to the cmo_lasting base.
    d.deal.cmo_lasting::altu = &altu;
    EXPECT_EQ(d.dispatch(std::string("DEFINE SETTINGS ") + c.keyword + "\n"), 0) << d.msg();
    // Cleared before the checks because altu is destroyed before the deal, whose teardown must not
    // see the local object.
    d.deal.cmo_lasting::altu = nullptr;
    EXPECT_EQ(d.deal.settings.optimized_parsing, c.bits) << c.keyword;
    EXPECT_EQ(altu.altu_parse_control_fcn, c.installed_after) << c.keyword;
  }
}
