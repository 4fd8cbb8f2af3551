// MISCVARS through the dispatcher in deal and update files: accounts with their sign checks, the
// positional form, symbol variables and EXPORT values, class shortfalls, price/yield bases,
// settlement accounts, collateral cash-flow history and the refusals.
#include "parser/records/miscvars_record.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/items/definevar.h"
#include "deal/items/group_record.h"
#include "deal/record/deal_alloc.h"
#include "parser/records/records_fixture.h"
#include "support/taking_trap.h"

namespace {

// The kind handed to dispatch decides which copies a record writes: in these tests a deal file
// sets both the current and the deal-file value, an update file the current one alone.
constexpr uint8_t kDealFile = CMO_PARSE_DEAL_FILE;
constexpr uint8_t kUpdateFile = CMO_PARSE_UPDATE_FILE;

// Groups 0 to 2, tranche A with two blocks in class SENIOR, variable #X.
struct MiscDeal : RecordDeal {
  // The level is the check level of the deal. At the default 0 a check such as the sign check of
  // level 10 is passed over, so a test that wants it raised must ask for the level.
  explicit MiscDeal(int32_t level = 0) : RecordDeal(level) {
    add_group(0);
    add_group(1);
    add_group(2);
    add_tranche(1, "A", 2);
    add_class("SENIOR", {1, 2});
    // #X starts at 0.0, so any other value read from it later must have come from a record.
    cm_addnew_symvar(&deal, "#X", 0.0);
  }
  // Looks the slot up by name, then takes the entry in it. The result is dereferenced at once, so
  // the name must be one the deal already holds.
  symvar &var(const char *name) { return *cm_symvar_entry(&deal, cm_symvar_lookup(&deal, name)); }
  cmo_group_sections &gs(int32_t g) { return deal.v_groups[g]->sect; }
};

} // namespace

// Each case runs on a fresh deal, so a 0.0 expected in the deal-file copy shows that the record
// left it alone and not that an earlier case reset it.
TEST(Miscvars, AccountForms) {
  struct Case {
    const char *text;
    uint8_t kind;
    int32_t group;      // -1: the deal's accounts
    int32_t type;
    double current;     // cmo_acct or the group's current value
    double deal_file;   // cmo_acct_orig or the group's deal-file value
    const char *reason;
  };
  const Case cases[] = {
      {"MISCVARS ACCOUNT PRINCIPAL DUE -100\n", kDealFile, -1, CMO_ACCT_PRINCIPAL, -100.0, -100.0,
       "DUE keeps a negative value; the deal file sets both copies"},
      {"MISCVARS ACCOUNT 12.5\n", kUpdateFile, -1, CMO_ACCT_TOTAL, 12.5, 0.0,
       "an update file leaves the deal-file copy"},
      {"MISCVARS ACCOUNT GROUP 1 INTEREST 50\n", kUpdateFile, 1, CMO_ACCT_INTEREST, 50.0, 0.0,
       "a group's current value"},
      {"MISCVARS ACCOUNT GROUP 2 75\n", kDealFile, 2, CMO_ACCT_TOTAL, 75.0, 75.0,
       "a group's deal-file value, TOTAL by default"},
  };
  for (const Case &c : cases) {
    MiscDeal d;
    ASSERT_EQ(d.dispatch(c.text, c.kind), 0) << c.reason << ": " << d.msg();
    // A record without GROUP must land in the deal's own accounts and leave the group-accounts
    // flag clear; one with GROUP must land in that group's section and raise the flag on the deal.
    if (c.group < 0) {
      EXPECT_EQ(d.deal.sect.cmo_acct[c.type], c.current) << c.reason;
      EXPECT_EQ(d.deal.sect.cmo_acct_orig[c.type], c.deal_file) << c.reason;
      EXPECT_EQ(d.deal.sect.cmo_has_group_accounts, 0) << c.reason;
    } else {
      EXPECT_EQ(d.gs(c.group).acct[c.type], c.current) << c.reason;
      EXPECT_EQ(d.gs(c.group).acct_orig[c.type], c.deal_file) << c.reason;
      EXPECT_EQ(d.deal.sect.cmo_has_group_accounts, 1) << c.reason;
    }
  }
}

// Every record is dispatched twice: once to see whether the check stops it, and once with checks
// skipped to see what value is stored afterwards.
TEST(Miscvars, AccountSignChecks) {
  struct Case {
    const char *text;
    int32_t level;
    int32_t type;
    const char *message; // raised when the check is made; NULL when not
    const char *reason;
  };
  const Case cases[] = {
      {"MISCVARS ACCOUNT INTEREST -5\n", 10, CMO_ACCT_INTEREST,
       "MISCVAR ACCOUNT INTEREST value must be positive", "a negative value without DUE"},
      {"MISCVARS ACCOUNT INTEREST -5\n", 0, CMO_ACCT_INTEREST, nullptr, "the check is level 10"},
      {"MISCVARS ACCOUNT PRINCIPAL DUE 7\n", 0, CMO_ACCT_PRINCIPAL,
       "MISCVAR ACCOUNT PRINCIPAL DUE value must be negative", "a positive DUE is fatal"},
  };
  for (const Case &c : cases) {
    MiscDeal d(c.level);
    const int r = d.dispatch(c.text, kUpdateFile);
    // A case with a message must fail with it. The -5 at level 0 has none, because the level 10
    // check is not made there, and dispatch must return 0.
    if (c.message) {
      EXPECT_NE(r, 0) << c.reason;
      EXPECT_NE(d.msg().find(c.message), std::string::npos) << c.reason << ": " << d.msg();
    } else {
      EXPECT_EQ(r, 0) << c.reason << ": " << d.msg();
    }
    // When the check passes or is passed over, the value is taken as 0.
    MiscDeal skipped(c.level);
    // A second deal is used because the first may have stopped half-way through the record.
    skipped.skip_non_fatal();
    // With the trap set on this deal the record is expected to run to its end and return 0, even
    // for the positive DUE value that was refused above.
    TakingTrap trap(&skipped.deal);
    ASSERT_EQ(skipped.dispatch(c.text, kUpdateFile), 0) << c.reason << ": " << skipped.msg();
    // Neither -5 nor 7 may reach the account: a value with the wrong sign is replaced by 0, also
    // in the case where the level was too low for the message.
    EXPECT_EQ(skipped.deal.sect.cmo_acct[c.type], 0.0) << c.reason;
  }
}

// The same positional record means different things by file kind. The first number is the TOTAL
// account in both, but the next three are kept from an update file only, and the variables receive
// their initial value from a deal file only.
TEST(Miscvars, PositionalFormByFile) {
  MiscDeal upd;
  ASSERT_EQ(upd.dispatch("MISCVARS 10 20 30 40 0 7 8\n", kUpdateFile), 0) << upd.msg();
  const cmo_section_fields &u = upd.deal.sect;
  EXPECT_EQ(u.cmo_acct[CMO_ACCT_TOTAL], 10.0);
  EXPECT_EQ(u.cmo_acct_orig[CMO_ACCT_TOTAL], 0.0);
  EXPECT_EQ(u.cmo_miscvar2, 20.0);
  EXPECT_EQ(u.cmo_miscvar3, 30.0);
  EXPECT_EQ(u.cmo_miscvar4, 40.0);
  // The values after the fifth go to the variables in slot order: V0, V1.
  EXPECT_EQ(upd.var("V0").sv_update_value, 7.0);
  EXPECT_EQ(upd.var("V1").sv_value, 8.0);
  // An update file writes the update and current values and leaves the initial value at 0.
  EXPECT_EQ(upd.var("V1").sv_init_value, 0.0);

  MiscDeal cdi;
  // One number fewer than above: the list of variable values may be of any of these lengths, and
  // here only V0 is given one.
  ASSERT_EQ(cdi.dispatch("MISCVARS 10 20 30 40 0 7\n", kDealFile), 0) << cdi.msg();
  const cmo_section_fields &s = cdi.deal.sect;
  EXPECT_EQ(s.cmo_acct[CMO_ACCT_TOTAL], 10.0);
  EXPECT_EQ(s.cmo_acct_orig[CMO_ACCT_TOTAL], 10.0);
  EXPECT_EQ(s.cmo_miscvar2, 0.0) << "the deal file reads b, c, d and keeps none";
  EXPECT_EQ(s.cmo_miscvar4, 0.0);
  // From a deal file the 7 becomes both the initial and the current value, matching how the TOTAL
  // account sets both of its copies.
  EXPECT_EQ(cdi.var("V0").sv_init_value, 7.0);
  EXPECT_EQ(cdi.var("V0").sv_value, 7.0);
}

TEST(Miscvars, SymbolVariablesAndIgnoredRecords) {
  MiscDeal d;
  // Four records go through in one dispatch, so a result of 0 also shows that the ignored ones are
  // passed over up to their end and do not upset the record after them.
  ASSERT_EQ(d.dispatch("MISCVARS #X 5\n"
                       "MISCVARS #NOT_A_VARIABLE 9\n"
                       "MISCVARS ? anything\n"
                       "MISCVARS RESERVE 1 2 3\n",
                       kUpdateFile),
            0)
      << d.msg();
  EXPECT_EQ(d.var("#X").sv_update_value, 5.0);
  EXPECT_EQ(d.var("#X").sv_value, 5.0);
  EXPECT_EQ(d.var("#X").sv_init_value, 0.0);
  // This guards against RESERVE 1 2 3 being taken for the positional form, which would have put 1
  // in the TOTAL account.
  EXPECT_EQ(d.deal.sect.cmo_acct[CMO_ACCT_TOTAL], 0.0) << "ignored records set no account";
}

// A standardized variable's record takes the value as well.
TEST(Miscvars, StandardizedVariablesTakeTheValue) {
  MiscDeal d;
  definevar dv{};
  dv.is_stdvar = 1;
  dv.std_value = 1.0;
  const int32_t slot = cm_addnew_symvar(&d.deal, "#S", 1.0);
  // The variable points at a definevar on the stack, which is how the record finds the
  // standardized value to write along with sv_value.
  cm_symvar_entry(&d.deal, slot)->sv_definevar = &dv;
  ASSERT_EQ(d.dispatch("MISCVARS #S 7.5\n", kUpdateFile), 0) << d.msg();
  EXPECT_EQ(d.var("#S").sv_value, 7.5);
  EXPECT_EQ(dv.std_value, 7.5);
  // The link is cut before the test ends: dv is declared after d and so is destroyed first, which
  // would leave the deal with a dangling pointer during its own destruction.
  cm_symvar_entry(&d.deal, slot)->sv_definevar = nullptr;
}

// An EXPORT value is stored by period, and the period is counted in months from the anchor date:
// January 2020 is 1, so an update date in March 2020 gives 1 + 2 = 3.
TEST(Miscvars, ExportValuesByPeriod) {
  MiscDeal d;
  d.deal.clock.curper_anchor_date = 20200125; // period 1 pays in January 2020
  d.deal.clock.clock_months = 1;
  d.deal.clock.cdu_date = 20200301;           // March: period 3
  definevar dv{};
  dv.kind = CMO_DEFVAR_EXPORT;
  const int32_t slot = cm_addnew_symvar(&d.deal, "#E", 0.0);
  cm_symvar_entry(&d.deal, slot)->sv_definevar = &dv;
  ASSERT_EQ(d.dispatch("MISCVARS #E 0\n", kUpdateFile), 0) << d.msg();
  // dv started with no vector, so the record must have made one on first use. The test stops here
  // otherwise, since the next check indexes it.
  ASSERT_NE(dv.vvals, nullptr);
  EXPECT_EQ(dv.vvals[3], 1e-20) << "a reported 0 stays distinct from no value";
  EXPECT_EQ(d.var("#E").sv_value, 1e-20);
  // The unset marker takes the value recorded for the period; other kinds pass unchanged.
  dv.vvals[3] = 42.0;
  // -1e20 is the unset marker: the call does not store it but returns the 42.0 already recorded
  // for period 3.
  EXPECT_EQ(cm_fill_export_val_for_cdu(&d.deal, &dv, 20200301, -1e20), 42.0);
  EXPECT_EQ(cm_fill_export_val_for_cdu(&d.deal, &dv, 0, 5.0), 5.0) << "no date: unchanged";
  definevar other{};
  other.kind = CMO_DEFVAR_STATIC;
  EXPECT_EQ(cm_fill_export_val_for_cdu(&d.deal, &other, 20200301, 5.0), 5.0);
  // A kind other than EXPORT must not have a vector made for it as a side effect.
  EXPECT_EQ(other.vvals, nullptr);

  // Periods outside 0 to 1236 have no slot: May 2125 is period 1265, February 2019 period -10.
  struct Case {
    int32_t date;
    const char *message;
  };
  // Worked from January 2020 as period 1: May 2125 is 105 years and 4 months later, 1260 + 4 + 1 =
  // 1265; February 2019 is 11 months earlier, 1 - 11 = -10. Both ends of the range are covered.
  const Case cases[] = {
      {21250501, "EXPORT value of update date 21250501 falls in period 1265, outside 0 to 1236"},
      {20190201, "EXPORT value of update date 20190201 falls in period -10, outside 0 to 1236"},
  };
  for (const Case &c : cases) {
    TakingTrap trap(&d.deal);
    double v = 0.0;
    // land must return 0 here because the trap takes the message, so the call goes on to return
    // its value. v starts at 0.0 to tell a real return of 6.0 from a call that was cut short.
    ASSERT_EQ(d.land([&] { v = cm_fill_export_val_for_cdu(&d.deal, &dv, c.date, 6.0); }), 0);
    EXPECT_TRUE(trap.took(c.message)) << c.date << ": " << (trap.messages.empty() ? "" : trap.messages[0]);
    EXPECT_EQ(v, 6.0) << "the refused value is returned unchanged";
  }
  // The vector was made through the deal while dv itself is a plain stack object, so it is given
  // back to the deal by hand before the link is cut.
  cmo_release(&d.deal, dv.vvals);
  cm_symvar_entry(&d.deal, slot)->sv_definevar = nullptr;
}

// The class always carries the whole amount under its kind; only the WDBALINT kind is also divided
// among the class's blocks. With balances 100 and 200, 90 splits into 90 * 100 / 300 = 30 and 90 *
// 200 / 300 = 60.
TEST(Miscvars, ClassShortfalls) {
  struct Case {
    const char *text;
    double bal1, bal2;
    int32_t kind;
    double share1, share2;
    const char *reason;
  };
  const Case cases[] = {
      {"MISCVARS WDBALINT_SHORTFALL \"SENIOR\" 90\n", 100.0, 200.0, CMO_SHORTFALL_WDBALINT, 30.0,
       60.0, "spread by current balance"},
      {"MISCVARS WDBALINT_SHORTFALL \"SENIOR\" 90\n", 0.0, 0.0, CMO_SHORTFALL_WDBALINT, 45.0, 45.0,
       "equal shares without balances"},
      {"MISCVARS ALLOC_SHORTFALL SENIOR 12\n", 100.0, 200.0, CMO_SHORTFALL_ALLOCATION, 0.0, 0.0,
       "ALLOCATION is not spread"},
  };
  for (const Case &c : cases) {
    MiscDeal d;
    // Balances must be in place before the dispatch, because the shares are worked out from them
    // while the record is read. With both at 0 there is nothing to weigh by, and 90 becomes 45 and
    // 45.
    d.blk(1)->blk_curbal = c.bal1;
    d.blk(2)->blk_curbal = c.bal2;
    ASSERT_EQ(d.dispatch(c.text, kUpdateFile), 0) << c.reason << ": " << d.msg();
    const double amount = c.kind == CMO_SHORTFALL_WDBALINT ? 90.0 : 12.0;
    EXPECT_EQ(d.classes[0].class_carried_shortfalls[c.kind], amount) << c.reason;
    // The shares come from a division, so they are compared with a tolerance, unlike the carried
    // amount, which is stored as read.
    EXPECT_DOUBLE_EQ(d.blk(1)->blk_wdbalint_shortfall, c.share1) << c.reason;
    EXPECT_DOUBLE_EQ(d.blk(2)->blk_wdbalint_shortfall, c.share2) << c.reason;
  }
}

TEST(Miscvars, PriceYieldBasis) {
  MiscDeal d;
  tranche &a = d.tranches[0];
  // A previous basis other than 0 and 99 is set first, so that the 99.0 below can only come from
  // PREV.
  a.t_py_basis_prev = 3.0;
  ASSERT_EQ(d.dispatch("MISCVARS PY_BASIS A 101.5 PREV 99\n", kUpdateFile), 0) << d.msg();
  EXPECT_EQ(a.t_py_basis_cdu, 101.5);
  EXPECT_EQ(a.t_py_basis, 101.5);
  EXPECT_EQ(a.t_py_basis_prev, 99.0);
  // ZZ is no tranche of this deal, and the word junk after its value would not parse; the result
  // of 0 shows that the rest of that record is skipped, not read.
  ASSERT_EQ(d.dispatch("MISCVARS PY_BASIS A 100\nMISCVARS PY_BASIS ZZ 5 junk\n", kUpdateFile), 0)
      << "an unknown tranche leaves its record unread: " << d.msg();
  EXPECT_EQ(a.t_py_basis, 100.0);
  // The 99 from the earlier record must not survive: leaving PREV out resets the previous basis
  // instead of keeping it.
  EXPECT_EQ(a.t_py_basis_prev, 0.0) << "without PREV the previous basis is 0";
}

// Settlement accounts are kept only when they describe the newest state: an update file counts
// when its date equals the latest one, while a deal file counts whatever the dates are.
TEST(Miscvars, SettlementAccountsOfTheLatestFile) {
  struct Case {
    uint8_t kind;
    int32_t cdu_date, latest;
    double stored;
    const char *reason;
  };
  const Case cases[] = {
      {kDealFile, 20200101, 20200301, 44.0, "the deal file always"},
      {kUpdateFile, 20200301, 20200301, 44.0, "the latest update file"},
      {kUpdateFile, 20200201, 20200301, 0.0, "an older update file is not kept"},
  };
  for (const Case &c : cases) {
    MiscDeal d;
    d.deal.clock.cdu_date = c.cdu_date;
    d.deal.clock.latest_cdu_date = c.latest;
    // A record that is not kept is still no error: dispatch returns 0 for the older file too, and
    // only the stored value differs.
    ASSERT_EQ(d.dispatch("MISCVARS STL_ACCOUNT SAP GROUP 1 44\n", c.kind), 0) << d.msg();
    EXPECT_EQ(d.gs(1).stl_acct[CMO_STL_SAP], c.stored) << c.reason;
    EXPECT_EQ(d.gs(1).stl_acct[CMO_STL_ISP], 0.0) << c.reason;
    // The deal's flag follows what was stored, so an update file that is passed over must leave it
    // clear as well.
    EXPECT_EQ(d.deal.sect.cmo_has_stl_accounts, c.stored != 0.0) << c.reason;
  }
}

// The number of values kept is the larger of the frequency and the look-back plus two, capped at
// 16. For frequency 3, look-back 5 gives max(3, 7) = 7 and look-back 20 gives min(22, 16) = 16;
// for frequency 12, look-back 5 gives max(12, 7) = 12.
TEST(Miscvars, CollateralCashFlowHistory) {
  struct Case {
    int32_t freq, lookback, kept;
    const char *reason;
  };
  const Case cases[] = {
      {3, 0, 3, "the pay-rule frequency"},
      {3, 5, 7, "look-back plus two"},
      {3, 20, 16, "at most 16"},
      {12, 5, 12, "the frequency when it is larger"},
  };
  for (const Case &c : cases) {
    MiscDeal d;
    // The length must be set before the dispatch, since the history area begins a fixed 5 entries
    // past it, at index 35 here.
    d.deal.vect_len = 30;
    d.deal.clock.clock_payrule_freq = c.freq;
    d.deal.sect.cmo_max_lookback = c.lookback;
    // The group's vector as the group set-up sizes it: the periods and 21 more entries, so that
    // the history area holds 16 values at most.
    double *&v = d.deal.v_groups[1]->run.GP_vdraws;
    // v is a reference to the group's own pointer, so the vector assigned next is the one the
    // record will write to.
    cmo_release(&d.deal, v);
    // 30 + 21 makes 51 entries. The history starts at 35, so 16 values fill 35 to 50, the last
    // index; a seventeenth would run past the end.
    v = cmo_alloc_vector<double>(&d.deal, 30 + CMO_VECT_EXTRA);
    // Twenty values are given, more than any case keeps, and each equals its own position, so a
    // shifted or wrongly cut list shows up at once.
    std::string text = "MISCVARS COLLAT_CF GROUP 1 GP_VDRAWS [20]";
    for (int i = 0; i < 20; ++i) text += " " + std::to_string(i);
    ASSERT_EQ(d.dispatch(text + "\n", kUpdateFile), 0) << c.reason << ": " << d.msg();
    EXPECT_EQ(d.deal.sect.cmo_has_collat_cf_miscvars, 1);
    // Value 0 is checked apart from the loop because it is not stored as given: 1e-20 keeps a
    // reported zero distinct from an empty entry.
    EXPECT_EQ(v[30 + 5], 1e-20) << c.reason << ": value 0 is stored as 1e-20";
    // The loop covers the whole history area, so entries from the kept count onwards are checked
    // to be still 0, meaning that the surplus values were read and dropped.
    for (int i = 1; i < CMO_MISCVAR_MAX_HIST; ++i)
      EXPECT_EQ(v[30 + 5 + i], i < c.kept ? i : 0.0) << c.reason << " value " << i;
  }
}

TEST(Miscvars, Refusals) {
  struct Case {
    const char *text;
    int32_t level;
    const char *message;
  };
  // All cases run at level 0, so these refusals do not depend on a raised check level. #X exists
  // but has no definevar behind it, which is why it is refused as a COLLAT variable.
  const Case cases[] = {
      {"MISCVARS INTEREST_SHORTFALL 1 2\n", 0,
       "CMOPARS: syntax for interest shortfall has changed"},
      {"MISCVARS ACCOUNT GROUP 9 5\n", 0, "can't find GROUP# 9"},
      {"MISCVARS ALLOC_SHORTFALL \"JUNIOR\" 5\n", 0, "class undeclared JUNIOR"},
      {"MISCVARS STL_ACCOUNT XYZ 5\n", 0, "Not a valid keyword"},
      {"MISCVARS COLLAT_CF GROUP 1 DEFINEVAR #X [1] 5\n", 0, "#X must be a define COLLAT #var"},
      {"MISCVARS COLLAT_CF GROUP 7 GP_VDRAWS [1] 5\n", 0, "can't find GROUP# 7"},
  };
  for (const Case &c : cases) {
    // Each case gets its own deal, as a refused record may leave the parser in the middle of its
    // text.
    MiscDeal d(c.level);
    expect_refused(d, [&] { return d.dispatch(c.text, kUpdateFile); }, c.message, c.text);
  }
}

// DEFINEVAR names a COLLAT variable's value vector, with WAVG_BASIS its weighted-average basis:
// the weight vector of the weighted and averaged kinds, made on first use as the value vector
// is. A kind without weights has no basis vector: the missing-vector check at level 1, its
// values read and dropped.
TEST(Miscvars, CollateralVariableValuesAndBasis) {
  const struct {
    uint8_t subkind;
    bool basis_kept;
    const char *reason;
  } cases[] = {
      {CMO_COLLAT_WT_BY_PREVBAL, true, "weighted by the previous balance"},
      {CMO_COLLAT_AVG, true, "an average counts its loans"},
      {CMO_COLLAT_SUM, false, "a sum has no weights"},
      {CMO_COLLAT_MIN, false, "nor has a minimum"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.reason);
    MiscDeal d;
    d.deal.clock.clock_payrule_freq = 3;
    definevar dv{};
    dv.kind = CMO_DEFVAR_COLLAT;
    dv.subkind = c.subkind;
    const int32_t slot = cm_addnew_symvar(&d.deal, "#W", 0.0);
    cm_symvar_entry(&d.deal, slot)->sv_definevar = &dv;
    // One COLLAT_CF record carries three vectors after a single GROUP. The basis sits in the
    // middle on purpose: where it is dropped, its two values must still be consumed for GP_VDRAWS
    // to be found.
    ASSERT_EQ(d.dispatch("MISCVARS COLLAT_CF GROUP 1 DEFINEVAR #W [2] 4 0 "
                         "DEFINEVAR #W WAVG_BASIS [2] 8 2 GP_VDRAWS [1] 3\n",
                         kUpdateFile),
              0)
        << d.msg();
    // Reported history lies behind the projected periods, at the same offset in every vector of
    // the deal, so one index serves the values, the weights and the draws.
    const int32_t at = d.deal.vect_len + CMO_MISCVAR_HIST_OFFSET;
    ASSERT_NE(dv.vvals, nullptr);
    EXPECT_EQ(dv.vvals[at], 4.0);
    EXPECT_EQ(dv.vvals[at + 1], 1e-20);
    if (c.basis_kept) {
      ASSERT_NE(dv.vweights, nullptr);
      EXPECT_EQ(dv.vweights[at], 8.0);
      EXPECT_EQ(dv.vweights[at + 1], 2.0);
      EXPECT_EQ(dv.vweights[at + 2], 0.0) << "two values given";
    } else {
      // For a sum or a minimum no weight vector may be made, even though the record named a basis
      // and gave values for it.
      EXPECT_EQ(dv.vweights, nullptr);
    }
    EXPECT_EQ(d.deal.v_groups[1]->run.GP_vdraws[at], 3.0) << "the next vector is read on";
    // Both vectors hang on the stack definevar, so they are released through the deal here and the
    // link is cut before dv goes out of scope.
    cmo_release(&d.deal, dv.vvals);
    cmo_release(&d.deal, dv.vweights);
    cm_symvar_entry(&d.deal, slot)->sv_definevar = nullptr;
  }
  // The same basis on a sum, now at level 1, where the missing vector is reported instead of its
  // values being dropped silently.
  MiscDeal d(1);
  definevar dv{};
  dv.kind = CMO_DEFVAR_COLLAT;
  dv.subkind = CMO_COLLAT_SUM;
  const int32_t slot = cm_addnew_symvar(&d.deal, "#W", 0.0);
  cm_symvar_entry(&d.deal, slot)->sv_definevar = &dv;
  expect_refused(d, [&] {
    return d.dispatch("MISCVARS COLLAT_CF GROUP 1 DEFINEVAR #W WAVG_BASIS [1] 8\n", kUpdateFile);
  }, "MISCVAR vector #W not malloced", "a sum's basis at level 1");
  EXPECT_EQ(dv.vweights, nullptr);
  cm_symvar_entry(&d.deal, slot)->sv_definevar = nullptr;
}

TEST(Miscvars, OptimalInterestVectorMarksTheTopDeal) {
  MiscDeal d;
  d.deal.clock.clock_payrule_freq = 1;
  ASSERT_EQ(d.dispatch("MISCVARS COLLAT_CF GROUP 1 MB_VOPTIMALINTEREST [1] 4 MB_VDRAWS [1] 3\n",
                       kUpdateFile),
            0)
      << d.msg();
  // Naming the optimal-interest vector is enough to mark the deal as needing it.
  EXPECT_EQ(d.deal.run.cmo_need_optimalint, 1);
  const mb &m = d.deal.v_groups[1]->run.gp_mb;
  const int32_t at = d.deal.vect_len + CMO_MISCVAR_HIST_OFFSET;
  // The vector itself may be absent, in which case there is no value to compare; the draws further
  // down must be right either way.
  if (m.mb_voptimalinterest) {
    EXPECT_EQ(m.mb_voptimalinterest[at], 4.0);
  }
  EXPECT_EQ(m.mb_vdraws[at], 3.0) << "the next vector is read on";
}

// The MISCVARS example of the deal-language document, as an update file.
TEST(Miscvars, DocumentExample) {
  MiscDeal d;
  d.deal.clock.clock_payrule_freq = 3;
  // The update date is made equal to the latest one, otherwise the STL_ACCOUNT record would be
  // passed over as coming from an older file.
  d.deal.clock.cdu_date = d.deal.clock.latest_cdu_date = 20200301;
  ASSERT_EQ(d.dispatch("MISCVARS ACCOUNT PRINCIPAL DUE -100\n"
                       "MISCVARS ACCOUNT GROUP 1 INTEREST 50\n"
                       "MISCVARS 10 20 30 40 0 7 8\n"
                       "MISCVARS #X 5\n"
                       "MISCVARS WDBALINT_SHORTFALL \"SENIOR\" 90\n"
                       "MISCVARS ALLOC_SHORTFALL SENIOR 12\n"
                       "MISCVARS PY_BASIS A 101.5 PREV 99\n"
                       "MISCVARS STL_ACCOUNT SAP GROUP 1 44\n"
                       "MISCVARS COLLAT_CF GROUP 1 GP_VDRAWS [3] 0 1 2\n",
                       kUpdateFile),
            0)
      << d.msg();
  EXPECT_EQ(d.deal.sect.cmo_acct[CMO_ACCT_PRINCIPAL], -100.0);
  EXPECT_EQ(d.gs(1).acct[CMO_ACCT_INTEREST], 50.0);
  EXPECT_EQ(d.deal.sect.cmo_miscvar4, 40.0);
  EXPECT_EQ(d.var("#X").sv_value, 5.0);
  EXPECT_EQ(d.classes[0].class_carried_shortfalls[CMO_SHORTFALL_ALLOCATION], 12.0);
  // No balances were set, so SENIOR's 90 is split equally over its two blocks: 45 each.
  EXPECT_EQ(d.blk(1)->blk_wdbalint_shortfall, 45.0);
  EXPECT_EQ(d.tranches[0].t_py_basis_prev, 99.0);
  EXPECT_EQ(d.gs(1).stl_acct[CMO_STL_SAP], 44.0);
  const double *draws = d.deal.v_groups[1]->run.GP_vdraws;
  const int32_t at = d.deal.vect_len + CMO_MISCVAR_HIST_OFFSET;
  EXPECT_EQ(draws[at], 1e-20);
  // With a frequency of 3 all three values given are kept, the last of them at offset 2.
  EXPECT_EQ(draws[at + 2], 2.0);
}
