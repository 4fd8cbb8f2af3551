// DEFINE records through the record dispatcher: the kind table, whole-word kinds, every kind
// the dispatcher handles itself with its messages below and at EXTENDED, the trailing check,
// the kinds whose handlers are slots, ADDL_BVINFO, and the payment-rule sections that DEFINE
// records name and define.
#include "parser/define/define_dispatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "deal/items/group_record.h"
#include "deal/items/hedges.h"
#include "deal/items/loandata_requests.h"
#include "deal/items/lookups.h"
#include "deal/items/rating_agencies.h"
#include "deal/items/symvar_table.h"
#include "parser/define/define_fixture.h"
#include "parser/define/define_inline.h"
#include "parser/define/define_kinds.h"
#include "parser/define/payrule_section_defs.h"
#include "parser/driver/drive_slots.h"
#include "parser/reference/holiday_calendars.h"
#include "parser/rules/rule_dump.h"
#include "support/taking_trap.h"

namespace {

constexpr int32_t kExtended = CMO_ERRCHK_EXTENDED;
// Running the same record at this level and at EXTENDED pins the exact level at which a check
// starts.
constexpr int32_t kBelowExtended = CMO_ERRCHK_EXTENDED - 1;

const cmo_define_fields &fields(const DefineDeal &d) { return d.deal.define; }

// Gives -1.0 when the name has no entry, a value that no case expects. The cast is needed because
// the lookups take a non-const deal while the effect checks receive a const one.
double symvar_value(const DefineDeal &d, const char *name) {
  cmo *deal = const_cast<cmo *>(&d.deal);
  const symvar *e = cm_symvar_entry(deal, cm_symvar_lookup(deal, name));
  return e ? e->sv_value : -1.0;
}

} // namespace

// The list ends with a null pointer, so the loop both compares neighbours and counts the entries.
TEST(DefineKinds, TableIsSortedForTheBinarySearch) {
  int32_t n = 0;
  for (; define_kind_list[n]; ++n) {
    if (n > 0) {
      // Strictly less, so a kind listed twice fails as well as one out of place. strcmp compares
      // bytes, and an underscore sorts after the capital letters: a kind starting with TRA has to
      // stand before one starting with TR_.
      EXPECT_LT(std::strcmp(define_kind_list[n - 1], define_kind_list[n]), 0) << n;
    }
  }
  // A kind added to the list but not to the enumeration, or the other way round, makes these two
  // counts differ.
  EXPECT_EQ(n, CMO_DK_COUNT);
  // The enumerators serve as indexes into the list, so their order must follow the sorted names.
  // These two entries sample that agreement.
  EXPECT_STREQ(define_kind_list[CMO_DK_SYMVAR], "SYMVAR");
  EXPECT_STREQ(define_kind_list[CMO_DK_TR_INDEXDEPS_ALL], "TR_INDEXDEPS_ALL");
}

// One case: the records (after the header records of a deal or update file), the check level,
// whether a tranche was parsed before them; then the exact message ("" for none) and the check
// of what the records left.
TEST(DefineDispatch, KindsTable) {
  using Check = std::function<bool(const DefineDeal &)>;
  // The effect is checked for failing records as well, so a row can state what a refused record
  // leaves behind.
  struct Case {
    std::string records;
    int32_t level;
    bool tranche_seen;
    std::string message;
    Check effect;
    const char *reason;
  };
  // For rows where the message says enough. A default-constructed std::function would throw when
  // called, so these rows need a real function that returns true.
  const Check none = [](const DefineDeal &) { return true; };
  const std::string feature = "\"3.1A_PAY_RECOLLAT_ANYGROUPS\"";
  // No trap is set in this test, so the first error ends the dispatch and records after it are not
  // read. A row with two records and a message therefore depends on their order: the first must
  // pass for the second to meet the state it left.
  const Case cases[] = {
      {"DEFINE TR_INDEXDEPS_ALL\n", kExtended, false, "",
       [](const DefineDeal &d) { return fields(d).tr_indexdeps_all == 1; }, "flag set"},
      {"DEFINE TR_INDEXDEPS_ALL ! all tranches\n", kExtended, false, "",
       [](const DefineDeal &d) { return fields(d).tr_indexdeps_all == 1; },
       "a \"!\" comment passes the trailing check"},
      {"DEFINE TR_INDEXDEPS_ALL YES\n", kExtended, false,
       "Unexpected info after define statement - YES",
       [](const DefineDeal &d) { return fields(d).tr_indexdeps_all == 1; },
       "left-over text at EXTENDED; the flag stays set"},
      {"DEFINE TR_INDEXDEPS_ALL YES\n", kBelowExtended, false, "",
       [](const DefineDeal &d) { return fields(d).tr_indexdeps_all == 1; },
       "the trailing check is not made below EXTENDED"},
      {"DEFINE COLLATVAR_OVER_PHASE\n", kExtended, false, "",
       [](const DefineDeal &d) { return fields(d).collatvar_over_phase == 1; }, "flag set"},
      {"DEFINE DEFAULT_BALLOON_SCHED SCHED_ZERO\n", kExtended, false, "",
       [](const DefineDeal &d) { return d.deal.coll.default_balloon_sched == 3; }, "fourth keyword"},
      {"DEFINE DEFAULT_BALLOON_SCHED SCHED_ALLOWED\n", kExtended, false, "",
       [](const DefineDeal &d) { return d.deal.coll.default_balloon_sched == 4; },
       "a prefix match, the rest of the token skipped"},
      {"DEFINE DEFAULT_BALLOON_SCHED SCHED_NONE\n", kBelowExtended, false, "Not a valid keyword",
       none, "no keyword matches"},
      {"DEFINE FEATURE_REQUIRED " + feature + "\nDEFINE FEATURE_REQUIRED " + feature + "\n",
       kExtended, false, "",
       [](const DefineDeal &d) {
         // The optional array stays empty until a known feature is recorded, so it is tested
         // before it is dereferenced. Comparing the whole array also shows that the other two
         // bytes remain 0.
         const auto &f = fields(d).required_features;
         return f && *f == cmo_required_features{1, 0, 0};
       },
       "byte 0 of three; the record twice leaves it at 1"},
      {"DEFINE FEATURE_REQUIRED \"3.1B\"\n", kBelowExtended, false,
       "Deal DEFDEAL:  \"3.1B\" is not a valid keyword for DEFINE FEATURE_REQUIRED ",
       [](const DefineDeal &d) { return !fields(d).required_features; },
       "an unknown feature is fatal and records nothing"},
      {"DEFINE IDXFILE \"Rates/Deal1.idx\"\n", kExtended, false, "",
       [](const DefineDeal &d) { return fields(d).idxfile_name == "Rates/Deal1.idx"; },
       "the name in the letter case of the record"},
      {"DEFINE IDXFILE \"A.IDX\"\nDEFINE IDXFILE \"B.IDX\"\n", kExtended, false,
       "Duplicated DEFINE IDXFILE line", none, "a second file name at EXTENDED"},
      {"DEFINE IDXFILE \"A.IDX\"\nDEFINE IDXFILE \"B.IDX\"\n", kBelowExtended, false, "",
       [](const DefineDeal &d) { return fields(d).idxfile_name == "B.IDX"; },
       "below EXTENDED the second name replaces the first"},
      {"DEFINE IDXFILE USE_INTERNAL_IDX_INFO\nDEFINE IDXFILE \"A.IDX\"\n", kExtended, false,
       "DEFINE IDXFILE line found but DEFINE IDXFILE USE_INTERNAL_IDX_FILE already declared",
       none, "a file name after the internal information"},
      {"DEFINE IDXFILE \"A.IDX\"\nDEFINE IDXFILE USE_INTERNAL_IDX_INFO\n", kExtended, false,
       "DEFINE IDXFILE USE_INTERNAL_IDX_INFO line found but DEFINE IDXFILE line previously "
       "declared",
       none, "the internal information after a file name"},
      {"DEFINE IDXFILE \"A.IDX\"\nDEFINE IDXFILE USE_INTERNAL_IDX_INFO SINCE 20190301\n",
       kExtended, false, "",
       [](const DefineDeal &d) {
         // The file name stays beside the internal information and its date. Without SINCE the
         // same two records are refused at EXTENDED.
         return fields(d).use_internal_idx_info == 1 && fields(d).internal_idx_since == 20190301 &&
                fields(d).idxfile_name == "A.IDX";
       },
       "with SINCE no check is made"},
      {"DEFINE IDXFILE USE_INTERNAL_IDX_INFO\n", kExtended, false, "",
       [](const DefineDeal &d) {
         // A date of 0 is how the deal shows that the record carried no SINCE, so both fields are
         // needed to tell this form from the dated one.
         return fields(d).use_internal_idx_info == 1 && fields(d).internal_idx_since == 0;
       },
       "no SINCE date: 0"},
      {"DEFINE IDXFILE RATES.IDX\n", kBelowExtended, false,
       " DEFINE IDXFILE expects quoted \"IDX_filename\" or USE_INTERNAL_IDX_INFO", none,
       "an unquoted name"},
      {"DEFINE OBSOLETE_GROUP_NAMES \"OLD1\", \"OLD2\"\n", kExtended, false, "",
       [](const DefineDeal &d) {
         // The comparison covers order and count, so a name appended twice would fail too.
         return d.deal.grp.cmo_obsolete_group_names == std::vector<std::string>{"OLD1", "OLD2"};
       },
       "two names appended"},
      {"DEFINE OBSOLETE_GROUP_NAMES \"OLD1\", \"G1\", \"OLD2\"\n", kBelowExtended, false,
       "Obsolete group name \"G1\" already in use",
       [](const DefineDeal &d) {
         // Names are checked and appended one at a time. OLD1 is stored before G1 is refused, and
         // OLD2 is not reached, so a failed record can leave a partly extended list.
         return d.deal.grp.cmo_obsolete_group_names == std::vector<std::string>{"OLD1"};
       },
       "a current group's name ends the list; the names before it stay"},
      {"DEFINE OBSOLETE_PAYRULE_SECTIONS \"S1\", \"LAST\"\n"
       "DEFINE PAYRULE_SECTION_LAST_PAYRULES \"LAST\"\n",
       kBelowExtended, false,
       "PAYRULE_SECTION_LAST_PAYRULES name can't be in OBSOLETE_PAYRULE_SECTIONS list", none,
       "the list first: refused at the section name"},
      {"DEFINE PAYRULE_SECTION_LAST_PAYRULES \"LAST\"\n"
       "DEFINE OBSOLETE_PAYRULE_SECTIONS \"S1\", \"LAST\"\n",
       kBelowExtended, false,
       "PAYRULE_SECTION_LAST_PAYRULES name can't be in OBSOLETE_PAYRULE_SECTIONS list", none,
       "the name first: refused at the list"},
      {"DEFINE OBSOLETE_PAYRULE_SECTIONS \"NPM\"\n"
       "DEFINE PAYRULE_SECTION_NON_PAYMONTH \"NPM\"\n",
       kBelowExtended, false,
       "PAYRULE_SECTION_NON_PAYMONTH name can't be in OBSOLETE_PAYRULE_SECTIONS list", none,
       "the list first, non-payment months"},
      {"DEFINE PAYRULE_SECTION_NON_PAYMONTH \"NPM\"\n"
       "DEFINE OBSOLETE_PAYRULE_SECTIONS \"NPM\"\n",
       kBelowExtended, false,
       "PAYRULE_SECTION_NON_PAYMONTH name can't be in OBSOLETE_PAYRULE_SECTIONS list", none,
       "the name first, non-payment months"},
      {"DEFINE OBSOLETE_PAYRULE_SECTIONS \"S1\"\nDEFINE PAYRULE_SECTION_LAST_PAYRULES \"LAST\"\n"
       "DEFINE PAYRULE_SECTION_NON_PAYMONTH \"NPM\"\n",
       kExtended, false, "",
       [](const DefineDeal &d) {
         // The clash between a section name and the obsolete list must be looked for from both
         // sides, since either record may come first; the four rows above try both orders for both
         // sections. Here S1 matches neither LAST nor NPM, so all three records are kept.
         const cmo_rule_fields &rf = d.deal.items.rules;
         return rf.obsolete_payrule_sections == std::vector<std::string>{"S1"} &&
                rf.payrule_section_last_payrules == "LAST" && rf.payrule_section_non_paymonth == "NPM";
       },
       "names that are not obsolete are kept"},
      {"DEFINE PAYRULE_SECTION_NON_PAYMONTH \"NPM\"\n", kBelowExtended, true,
       "DEFINE PAYRULE_SECTION_NON_PAYMONTH must be placed before first tranche/block definition",
       [](const DefineDeal &d) { return d.deal.items.rules.payrule_section_non_paymonth.empty(); },
       "first defined after a tranche"},
      {"DEFINE PAYRULE_SECTION_NON_PAYMONTH \"NPM\"\n", kExtended, false, "", none,
       "before the first tranche"},
      {"DEFINE POOL_TO_COLL_SHIFT YES\n", kExtended, false, "",
       [](const DefineDeal &d) {
         return d.deal.run.pool_to_coll_shift == 1 && d.deal.items.pool_to_coll_shift_declared;
       },
       "YES sets the deal's shift"},
      {"DEFINE POOL_TO_COLL_SHIFT YES\nDEFINE POOL_TO_COLL_SHIFT NO\n", kExtended, false, "",
       [](const DefineDeal &d) { return d.deal.run.pool_to_coll_shift == 0; }, "NO clears it"},
      {"DEFINE TRANCHES \"A\"\n", kExtended, false, "Tranche S not defined yet.", none,
       "a word that only begins with a kind is no kind: the symbol-variable handler, whose "
       "TRANCHE clause matches by prefix"},
      {"DEFINE CONSTANT #RATE = 5\n", kExtended, false, "",
       [](const DefineDeal &d) { return symvar_value(d, "#RATE") == 5.0; },
       "a variable qualifier goes to the symbol-variable handler"},
      {"DEFINE SYMVAR #RATE = 5\n", kExtended, false, "",
       [](const DefineDeal &d) { return symvar_value(d, "#RATE") == 5.0; }, "the kind itself"},
      {"DEFINE HEDGE \"H1\"\n", kExtended, false, "",
       [](const DefineDeal &d) { return cm_hedge_namep(const_cast<cmo *>(&d.deal), "H1"); },
       "a kind of a slot runs its handler"},
      {"DEFINE COMMON_ASSET_VALUES FACTOR 0.5\n", kExtended, false, "",
       [](const DefineDeal &d) {
         // The pointer is tested first so that a missing template fails this row and does not
         // crash the whole run.
         return d.deal.coll.common_asset_pip && d.deal.coll.common_asset_pip->pi_factor == 0.5;
       },
       "the common asset template"},
      {"DEFINE EXCHANGE \"NOSUCH\"\n", kExtended, false, "NOSUCH",
       [](const DefineDeal &d) { return fields(d).exchange_defined == 1; },
       "the flag is set before the handler"},
      {"DEFINE PROSPECTUS_GROUPS \"G1\"\n", kExtended, false, "",
       [](const DefineDeal &d) {
         // A group that cannot be resolved makes the check false before its mark is read.
         const group *g = cm_resolve_groupno(const_cast<cmo *>(&d.deal), 1);
         return fields(d).prospectus_groups_defined == 1 && g && g->gp_prospectus == 1;
       },
       "the flag and the listed groups' marks"},
      {"DEFINE ADDL_BVINFO \"ALT1\" GROUP 1 TRUE 5\n", kExtended, false, "",
       [](const DefineDeal &d) {
         // Both halves are needed: the item name in the deal's list and the information reachable
         // from group 1.
         return d.deal.bv.bvdef_list == std::vector<std::string>{"ALT1"} &&
                cm_get_group_bvip(const_cast<cmo *>(&d.deal), 1, 1, 0) != nullptr;
       },
       "the item's bond-value information"},
      {"DEFINE ADDL_BVINFO ALT1 TRUE 5\n", kBelowExtended, false, "Expecting: \"\"\"", none,
       "the item name must be quoted"},
  };
  for (const Case &c : cases) {
    DefineDeal d(c.level);
    // Stands in for a parsed tranche. It has to be set before the dispatch, because the section
    // record looks at it while it is being read.
    d.deal.blocks.cmo_tranche_seen = c.tranche_seen;
    const int jump = d.dispatch(c.records);
    if (c.message.empty()) {
      EXPECT_EQ(jump, 0) << c.reason << ": " << d.msg();
    } else {
      // The nonzero result and the text are tested apart, so a message left behind by a dispatch
      // that still returned 0 does not pass.
      EXPECT_NE(jump, 0) << c.reason;
      EXPECT_NE(d.msg().find(c.message), std::string::npos) << c.reason << ": " << d.msg();
    }
    // Runs after failed dispatches too: TR_INDEXDEPS_ALL YES at EXTENDED returns an error, yet the
    // flag must already be 1, because the trailing check comes after the handler's own work.
    EXPECT_TRUE(c.effect(d)) << c.reason << ": " << c.records;
  }
}

// A kind whose slot is empty names itself in its seam's message.
TEST(DefineDispatch, AnEmptySlotNamesItsKind) {
  DefineDeal d(kExtended);
  // The fixture has filled the slots by now, so this one is emptied after construction and before
  // the dispatch that looks it up. The kind is still recognised, and the message names it instead
  // of passing the record to the symbol-variable handler.
  d.table.define[CMO_DK_HEDGE] = nullptr;
  EXPECT_NE(d.dispatch("DEFINE HEDGE \"H1\"\n"), 0);
  EXPECT_NE(d.msg().find("DEFINE HEDGE is not supported yet"), std::string::npos) << d.msg();
}

// The same records in an update file and in an include file reach the dispatcher too.
TEST(DefineDispatch, UpdateAndIncludeFiles) {
  DefineDeal d(kExtended);
  // The second argument tells the dispatcher which type of file the records belong to; the calls
  // without it use the fixture's default.
  ASSERT_EQ(d.dispatch("DEFINE TR_INDEXDEPS_ALL\n", CMO_PARSE_UPDATE_FILE), 0) << d.msg();
  EXPECT_EQ(fields(d).tr_indexdeps_all, 1);
  const std::string dir = ::testing::TempDir();
  const std::string inc = dir + "define_include.inc";
  {
    FILE *f = std::fopen(inc.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("DEFINE COLLATVAR_OVER_PHASE\n", f);
    // The file must be closed before the dispatch opens it, since the text written by fputs may
    // still sit in the stream's buffer until then.
    std::fclose(f);
  }
  // A second deal, so that the flag tested below can come only from the included file.
  DefineDeal e(kExtended);
  ASSERT_EQ(e.dispatch("INCLUDE \"" + inc + "\"\n"), 0) << e.msg();
  EXPECT_EQ(fields(e).collatvar_over_phase, 1);
}

// Records that are no kind reach the symbol-variable handler with the cursor at their word.
TEST(DefineDispatch, WordsThatAreNoKindReachTheSymbolVariableHandler) {
  // With true the fixture records the text handed to the symbol-variable handler, and
  // symvar_calls() returns it. The real handler refuses TRANCHES "A" at this same level in the
  // kinds table, whereas here the dispatch passes and only the hand-over is tested.
  DefineDeal d(kExtended, true);
  ASSERT_EQ(d.dispatch("DEFINE TRANCHES \"A\"\n"
                       "DEFINE CONSTANT #RATE = 5\n"
                       "DEFINE DYNAMIC #X = 1\n"
                       "DEFINE SYMVAR #Y = 2\n"),
            0)
      << d.msg();
  // The cursor position shows in the text. For TRANCHES, CONSTANT and DYNAMIC the word has not
  // been consumed and opens the string. SYMVAR is a kind, so its word is gone and the string
  // starts with the blank after it, as in " #Y = 2".
  EXPECT_EQ(symvar_calls(), (std::vector<std::string>{"TRANCHES \"A\"", "CONSTANT #RATE = 5",
                                                       "DYNAMIC #X = 1", " #Y = 2"}))
      << "a kind hands on the text just after its word";
}

// A kind stored before a fatal error of a later check stays stored, and code after a taken
// error runs safely.
TEST(DefineDispatch, TakenErrorsLeaveTheRecordSafe) {
  DefineDeal d(kBelowExtended);
  // With the trap in place a handler goes on past its own error, so each one must cope with the
  // value it has just refused. Four records in a row fail here, and the fifth shows that the
  // dispatcher still finds the start of the next record.
  TakingTrap trap(&d.deal);
  ASSERT_EQ(d.dispatch("DEFINE FEATURE_REQUIRED \"NOPE\"\n"
                       "DEFINE OBSOLETE_GROUP_NAMES \"G1\", \"OLD\"\n"
                       "DEFINE HEDGE H1\n"
                       "DEFINE IDXFILE 7\n"
                       "DEFINE TR_INDEXDEPS_ALL\n"),
            0)
      << d.msg();
  EXPECT_TRUE(trap.took("is not a valid keyword for DEFINE FEATURE_REQUIRED"));
  EXPECT_TRUE(trap.took("Obsolete group name \"G1\" already in use"));
  EXPECT_TRUE(trap.took("HEDGE name with quote expected"));
  EXPECT_TRUE(trap.took("DEFINE IDXFILE expects quoted"));
  // An unknown feature leaves the optional array empty even when the handler continues after the
  // error.
  EXPECT_FALSE(fields(d).required_features);
  // G1 stands first in the record, so the list ends there and OLD is not appended, even though the
  // error was taken.
  EXPECT_TRUE(d.deal.grp.cmo_obsolete_group_names.empty());
  EXPECT_EQ(fields(d).tr_indexdeps_all, 1) << "the records after the taken errors are read";
}

// POOL_TO_COLL_SHIFT YES after an ASSET attribute that a shifting deal cannot use.
TEST(DefineDispatch, PoolToCollShiftAfterAnAssetAttribute) {
  struct Case {
    int32_t level;
    const char *answer;
    const char *message;
  };
  // The refusal needs both EXTENDED and the answer YES. The second row lowers the level alone and
  // the third changes the answer alone, and each passes.
  const Case cases[] = {
      {kExtended, "YES",
       "ASSET(\"PREP_AMT\") not allowed to be used in deal with POOL_TO_COLL_SHIFT"},
      {kBelowExtended, "YES", ""},
      {kExtended, "NO", ""},
  };
  for (const Case &c : cases) {
    DefineDeal d(c.level);
    // The attribute has to be noted before the record is read, because the conflict is looked for
    // when YES is parsed. The number selects the name that appears in the message.
    d.deal.items.shift_bad_attr = 2; // PREP_AMT, met in an earlier formula
    const int jump = d.dispatch(std::string("DEFINE POOL_TO_COLL_SHIFT ") + c.answer + "\n");
    if (*c.message) {
      EXPECT_NE(jump, 0) << c.answer;
      EXPECT_NE(d.msg().find(c.message), std::string::npos) << d.msg();
    } else {
      EXPECT_EQ(jump, 0) << c.answer << ": " << d.msg();
    }
  }
}

// ASSET_RATING_INFO requires the loan data and adds the name to the additional rating names.
TEST(DefineDispatch, AssetRatingInfo) {
  DefineDeal d(kBelowExtended); // the built-in agency table: no reference-table directory
  ASSERT_EQ(d.dispatch("DEFINE ASSET_RATING_INFO \"Kbra_Loan\"\n"), 0) << d.msg();
  EXPECT_EQ(cm_find_addl_rating_copname(nullptr, &d.deal, "Kbra_Loan", 0), 1)
      << "in the letter case of the record";
  // Starts as null so that the assertion below shows the lookup filled it; a result of 0 or more
  // counts as found.
  cmo_loandata_entry *e = nullptr;
  EXPECT_GE(cmo_is_req_loandata(&d.deal, "Kbra_Loan", &e), 0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->ld_req_level, 3);
  // The record adds one loan-data request and no other.
  EXPECT_EQ(d.deal.loandata.n, 1);
}

// Rule sections defined before the payment rules share one pending holder, which the
// PAYMENT_RULES record merges; after the payment rules they go straight into the main holder.
TEST(DefinePayruleSections, BeforeAndAfterThePaymentRules) {
  // One deal goes through three dispatches: two sections without payment rules, then the
  // PAYMENT_RULES record, then a section in an update file. The state left by each step is the
  // starting point of the next, so their order matters.
  DefineDeal d(kExtended);
  ASSERT_EQ(d.dispatch("DEFINE PAYRULE_SECTION_LAST_PAYRULES \"LAST\" =\n"
                       "{\n"
                       "----\n"
                       "CALCULATE: V1 = 1\n"
                       "}\n"
                       "DEFINE PAYRULE_SECTION_NON_PAYMONTH \"NPM\" =\n"
                       "{\n"
                       "----\n"
                       "CALCULATE: V2 = 2\n"
                       "}\n"),
            0)
      << d.msg();
  // A reference, so the checks after each later dispatch see the current holders and not a copy
  // taken here.
  cmo_rule_fields &rf = d.deal.items.rules;
  EXPECT_EQ(rf.main, nullptr) << "the deal has no payment rules yet";
  ASSERT_NE(rf.pending_payrules, nullptr);
  EXPECT_EQ(rf.pending_payrules->ps_next, nullptr) << "one pending holder for both sections";
  // The blocks stand in the order in which their sections were read, each carrying its section
  // name.
  EXPECT_EQ(dump_paysect(rf.pending_payrules),
            "BLOCK SECTION=LAST\n"
            "  CALC var=1 = 1\n"
            "BLOCK SECTION=NPM\n"
            "  CALC var=2 = 2\n");
  ASSERT_EQ(d.dispatch("PAYMENT_RULES\n"
                       "----\n"
                       "CALCULATE: V3 = 3\n"),
            0)
      << d.msg();
  EXPECT_EQ(rf.pending_payrules, nullptr) << "merged";
  // The merge puts the unnamed block of the PAYMENT_RULES record first and the two sections behind
  // it, although they were read earlier. Their own order, LAST before NPM, is kept.
  EXPECT_EQ(dump_paysect(rf.main),
            "BLOCK\n"
            "  CALC var=3 = 3\n"
            "BLOCK SECTION=LAST\n"
            "  CALC var=1 = 1\n"
            "BLOCK SECTION=NPM\n"
            "  CALC var=2 = 2\n");
  // The main holder exists by now, so this section does not go through the pending one, which
  // stays null. The text after the closing brace shows that a comment may follow it at EXTENDED.
  ASSERT_EQ(d.dispatch("DEFINE PAYRULE_SECTION_LAST_PAYRULES \"LAST\" =\n"
                       "{\n"
                       "----\n"
                       "CALCULATE: V4 = 4\n"
                       "} ! end\n",
                       CMO_PARSE_UPDATE_FILE),
            0)
      << d.msg();
  EXPECT_EQ(rf.pending_payrules, nullptr);
  // Only the part that matters is searched for: a LAST header followed directly by the V4 rule,
  // wherever that block stands among the others.
  EXPECT_NE(dump_paysect(rf.main).find("BLOCK SECTION=LAST\n  CALC var=4 = 4\n"), std::string::npos)
      << dump_paysect(rf.main);
}

// While the rules of the LAST_PAYRULES section are read the deal is marked as inside it, so that
// the write-down functions an update-file deal may use only there pass; the mark is cleared
// afterwards, and another section is not marked.
TEST(DefinePayruleSections, InsideTheLastPayrulesSection) {
  // Both rows use the same function and differ in the section around it. In the second row LAST is
  // named first but has no rules of its own, so naming it must not be enough to let the function
  // pass in NPM.
  struct Case {
    const char *records;
    bool refused;
  } cases[] = {
      {"DEFINE PAYRULE_SECTION_LAST_PAYRULES \"LAST\" =\n{\n----\n"
       "CALCULATE: V1 = IMPLIED_WRITEDOWN(\"A\")\n}\n",
       false},
      {"DEFINE PAYRULE_SECTION_LAST_PAYRULES \"LAST\"\n"
       "DEFINE PAYRULE_SECTION_NON_PAYMONTH \"NPM\" =\n{\n----\n"
       "CALCULATE: V1 = IMPLIED_WRITEDOWN(\"A\")\n}\n",
       true},
  };
  for (const Case &c : cases) {
    DefineDeal d(kExtended);
    // The restriction concerns deals with an update file, so the deal is made to look like one
    // before the rules are read.
    d.deal.items.update_files_opened = 1;
    TakingTrap trap(&d.deal, true);
    ASSERT_EQ(d.dispatch(c.records), 0) << c.records << d.msg();
    // Comparing with the flag tests both directions: the report must appear in the NPM row and
    // must be absent in the LAST row.
    EXPECT_EQ(trap.took("IMPLIED_WRITEDOWN and UNREALIZED_WRITEDOWN_ACCUM could be used only "
                        "within LAST_PAYRULES section "),
              c.refused)
        << c.records;
    // A mark left set would let the function pass in later rules, so it must be 0 after the
    // dispatch, with or without a report.
    EXPECT_EQ(d.deal.items.in_last_payrules, 0) << c.records;
  }
}

TEST(DefinePayruleSections, Refusals) {
  struct Case {
    const char *records;
    const char *message;
  };
  // The opening brace is missed in two ways: a rule line stands in its place, or the text ends
  // after the equals sign. In the second row the text ends before the closing brace. In the last,
  // a SECTION inside the braces names a section other than the one being defined.
  const Case cases[] = {
      {"DEFINE PAYRULE_SECTION_LAST_PAYRULES \"LAST\" =\n----\n", "Expecting: \"{\""},
      {"DEFINE PAYRULE_SECTION_LAST_PAYRULES \"LAST\" =\n{\n----\nCALCULATE: V1 = 1\n",
       "Expecting: \"}\""},
      {"DEFINE PAYRULE_SECTION_LAST_PAYRULES \"LAST\" =\n", "Expecting: \"{\""},
      {"DEFINE PAYRULE_SECTION_LAST_PAYRULES \"LAST\" =\n{\n---- SECTION: \"OTHER\"\n}\n",
       "SECTION name must be \"LAST\""},
  };
  for (const Case &c : cases) {
    // Below EXTENDED and without a trap, so these refusals are shown not to depend on the EXTENDED
    // checks, and the first one ends the dispatch.
    DefineDeal d(kBelowExtended);
    EXPECT_NE(d.dispatch(c.records), 0) << c.records;
    EXPECT_NE(d.msg().find(c.message), std::string::npos) << c.records << ": " << d.msg();
  }
}

// The example of the DEFINE chapter of the deal-language document.
TEST(DefineDispatch, TheDocumentedExample) {
  // At EXTENDED the checks for conflicts and left-over text are active, so the example has to
  // satisfy them as a whole. The two IDXFILE records pass together only because the second has a
  // SINCE date.
  DefineDeal d(kExtended);
  ASSERT_EQ(d.dispatch("DEFINE FEATURE_REQUIRED \"3.1A_PAY_RECOLLAT_ANYGROUPS\"\n"
                       "DEFINE IDXFILE \"Indexes/Deal1.idx\"\n"
                       "DEFINE IDXFILE USE_INTERNAL_IDX_INFO SINCE 20190301\n"
                       "DEFINE DEFAULT_BALLOON_SCHED SCHED_REMAIN\n"
                       "DEFINE OBSOLETE_PAYRULE_SECTIONS \"OLD_TURBO\"\n"
                       "DEFINE BUSINESS_CENTER LONNYC = LON & NYC\n"
                       "DEFINE PAYRULE_SECTION_LAST_PAYRULES \"CLEANUP\" =\n"
                       "{\n"
                       "----\n"
                       "CALCULATE: V1 = 1\n"
                       "}\n"
                       "DEFINE TR_INDEXDEPS_ALL ! every tranche reads every index\n"),
            0)
      << d.msg();
  const cmo_define_fields &f = fields(d);
  ASSERT_TRUE(f.required_features);
  EXPECT_EQ((*f.required_features)[0], 1);
  EXPECT_EQ(f.idxfile_name, "Indexes/Deal1.idx");
  EXPECT_EQ(f.use_internal_idx_info, 1);
  EXPECT_EQ(f.internal_idx_since, 20190301);
  // Keywords are numbered from 0: SCHED_ZERO, the fourth, gives 3 in the kinds table, so
  // SCHED_REMAIN with 1 is the second.
  EXPECT_EQ(d.deal.coll.default_balloon_sched, 1);
  EXPECT_EQ(f.tr_indexdeps_all, 1);
  const cmo_rule_fields &rf = d.deal.items.rules;
  EXPECT_EQ(rf.obsolete_payrule_sections, (std::vector<std::string>{"OLD_TURBO"}));
  EXPECT_EQ(rf.payrule_section_last_payrules, "CLEANUP");
  // The example has no PAYMENT_RULES record, so the section is still in the pending holder.
  EXPECT_EQ(dump_paysect(rf.pending_payrules), "BLOCK SECTION=CLEANUP\n  CALC var=1 = 1\n");
  const int32_t centre = cm_bdcno_from_bdcname(&d.deal, nullptr, "LONNYC");
  // The number is used as an index in the next check, so a centre that was not found must stop the
  // test here.
  ASSERT_GT(centre, 0);
  EXPECT_EQ(d.env.conv.bdcenters.calendars[centre]->count, 12);
}

// An error inside a section's rules leaves the pending holder with the deal (no leak, nothing
// lost): the blocks read before the error stay, and a later definition adds to them.
TEST(DefinePayruleSections, AnErrorLeavesThePendingHolderWithTheDeal) {
  // No trap here: the error has to leave the handler in the middle of the section for the test to
  // mean anything.
  DefineDeal d(kBelowExtended);
  EXPECT_NE(d.dispatch("DEFINE PAYRULE_SECTION_LAST_PAYRULES \"LAST\" =\n"
                       "{\n"
                       "----\n"
                       "CALCULATE: V1 = 1\n"
                       "---- SECTION: \"OTHER\"\n"
                       "}\n"),
            0);
  cmo_rule_fields &rf = d.deal.items.rules;
  EXPECT_EQ(rf.main, nullptr);
  // The holder is looked for in the deal's field again because a section being read must give it
  // back on failure as well as on success.
  ASSERT_NE(rf.pending_payrules, nullptr) << "put back on the way out";
  // V1 was complete when the SECTION line naming OTHER was refused, so its block remains, and no
  // block is made for OTHER.
  EXPECT_EQ(dump_paysect(rf.pending_payrules), "BLOCK SECTION=LAST\n  CALC var=1 = 1\n");
  // The same deal is used again after the failure. The new section joins the holder that was put
  // back, so NPM follows LAST and V1 is not lost.
  ASSERT_EQ(d.dispatch("DEFINE PAYRULE_SECTION_NON_PAYMONTH \"NPM\" =\n"
                       "{\n----\nCALCULATE: V2 = 2\n}\n"),
            0)
      << d.msg();
  EXPECT_EQ(dump_paysect(rf.pending_payrules),
            "BLOCK SECTION=LAST\n  CALC var=1 = 1\nBLOCK SECTION=NPM\n  CALC var=2 = 2\n");
}
