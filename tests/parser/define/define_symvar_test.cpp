// DEFINE of symbol variables through the record dispatcher: each kind's record, value and reset
// value, the options of COLLAT, DYNAMIC, CONSTANT, EXPORT, IMPORT and the loan-value variables,
// UNDEF, the statement's errors with their messages, and values read back through formulas.
#include "parser/define/define_symvar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "deal/items/blocks.h"
#include "deal/items/dealrefs.h"
#include "deal/items/definevar.h"
#include "deal/items/group_record.h"
#include "deal/items/loanval_store.h"
#include "deal/items/lookups.h"
#include "deal/items/standardized_vars.h"
#include "deal/items/stdvar_lists.h"
#include "deal/items/symvar_table.h"
#include "parser/define/define_fixture.h"
#include "parser/front/expr_eval.h"
#include "parser/front/expr_prepare.h"

namespace {

// The level a SymDeal gets when a test names none. It matters to the outcome: the OCT_VAL start of
// 5000 is refused at this level but quietly clipped to 1000 at MODERATE, so tests that need the
// quieter behaviour pass their own level.
constexpr int32_t kExtended = CMO_ERRCHK_EXTENDED;

// Each test, and each row of a table test, builds its own SymDeal, so definitions from one case
// cannot change the next.
struct SymDeal : DefineDeal {
  explicit SymDeal(int32_t level = kExtended) : DefineDeal(level) {}
  const symvar *var(const char *name) {
    // A negative slot means the name was never entered. UNDEF keeps the entry, so a non-null
    // result does not prove that the variable is live; sv_state tells that.
    const int32_t slot = cm_symvar_lookup(&deal, name);
    return slot < 0 ? nullptr : cm_symvar_entry(&deal, slot);
  }
  // Null has two meanings here: the name is unknown, or the variable is a plain STATIC one that
  // owns no record. A test that must tell them apart checks var() first.
  definevar *dv(const char *name) {
    const symvar *e = var(name);
    return e ? e->sv_definevar : nullptr;
  }
  // The value of a formula evaluated now with the deal's symbols.
  double eval(const char *formula) {
    // The expression belongs to this helper, so it is freed here after its result has been copied
    // out. Parsing anew on each call makes the result follow the symbols' present values.
    exprp e = cm_pars_expr_str(&deal, formula);
    const double v = cm_eval_expr(&deal, e);
    free_expr_unlink(e);
    return v;
  }
};

} // namespace

TEST(SymvarDefine, StaticVariablesHoldTheirValueWithoutARecord) {
  SymDeal d;
  // #B reads #A while the same text is being dispatched, so the records must take effect in order:
  // #A becomes 6, then #B becomes 7, and #B * 10 below gives 70.
  ASSERT_EQ(d.dispatch("DEFINE #A = 2*3\n"
                       "DEFINE SYMVAR #B = #A + 1; ! the kind word itself\n"),
            0)
      << d.msg();
  const symvar *a = d.var("#A");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->sv_value, 6.0);
  EXPECT_EQ(a->sv_init_value, 6.0);
  EXPECT_FALSE(a->sv_definevar) << "a plain STATIC variable has no define-variable record";
  EXPECT_EQ(d.eval("#B * 10"), 70.0);
  // Redefinition is a freedom of STATIC variables; the Refusals table shows a second DEFINE
  // CONSTANT of one name failing.
  ASSERT_EQ(d.dispatch("DEFINE #A = 7\n"), 0) << d.msg();
  EXPECT_EQ(d.var("#A")->sv_value, 7.0) << "a STATIC variable may be defined again";
}

// One row per kind or option: the record text, then what the record holds.
TEST(SymvarDefine, KindsAndOptions) {
  struct Case {
    const char *records;
    const char *name;
    uint8_t kind;
    uint8_t subkind;
    // Expected both as the value right after the DEFINE and as the reset value.
    double start;
    const char *reason;
  };
  // A subkind of 0xff is expected where the kind has no mode, as for CONSTANT and EXPORT. For
  // COLLAT rows the start comes from INIT_VAL and not from the formula: #W = 1 with INIT_VAL 5
  // starts at 5.
  const Case cases[] = {
      {"DEFINE DYNAMIC STICKY #D = #D + 1\n", "#D", CMO_DEFVAR_DYNAMIC, CMO_DYNAMIC_STICKY, 0,
       "DYNAMIC STICKY"},
      {"DEFINE DYNAMIC PERIOD_STICKY #D = 1\n", "#D", CMO_DEFVAR_DYNAMIC,
       CMO_DYNAMIC_PERIOD_STICKY, 0, "PERIOD_STICKY"},
      {"DEFINE CONSTANT #C = 4/2\n", "#C", CMO_DEFVAR_CONSTANT, 0xff, 2, "CONSTANT now"},
      {"DEFINE COLLAT INIT_VAL 5 WT_BY_CURBAL #W = 1\n", "#W", CMO_DEFVAR_COLLAT,
       CMO_COLLAT_WT_BY_CURBAL, 5, "INIT_VAL gives the start"},
      {"DEFINE COLLAT INIT_VAL 9999999 SUM #S = 1\n", "#S", CMO_DEFVAR_COLLAT, CMO_COLLAT_SUM, 0,
       "INIT_VAL 9999999 is the unset marker"},
      {"DEFINE COLLAT WT_BY 2, #W2 = 1\n", "#W2", CMO_DEFVAR_COLLAT, CMO_COLLAT_WT_BY, 0,
       "WT_BY after the two longer WT_BY_ keywords"},
      {"DEFINE COLLAT SUM INIT_VAL 3 #S2 = 1\n", "#S2", CMO_DEFVAR_COLLAT, CMO_COLLAT_SUM, 3,
       "INIT_VAL after the options"},
      {"DEFINE EXPORT #E = 12\n", "#E", CMO_DEFVAR_EXPORT, 0xff, 12, "EXPORT constant"},
      {"DEFINE STATIC LOANVAL CLUSTER SEPARATE #L\n", "#L", CMO_DEFVAR_STATIC,
       CMO_STATIC_LOANVAL, 0, "a loan-value static needs no value"},
  };
  for (const Case &c : cases) {
    // A new deal per row is needed because names repeat, such as #D, and because symvar_init_flag
    // belongs to the whole deal and would carry over.
    SymDeal d;
    ASSERT_EQ(d.dispatch(c.records), 0) << c.reason << ": " << d.msg();
    const definevar *dv = d.dv(c.name);
    ASSERT_TRUE(dv) << c.reason;
    EXPECT_EQ(dv->kind, c.kind) << c.reason;
    EXPECT_EQ(dv->subkind, c.subkind) << c.reason;
    EXPECT_EQ(d.var(c.name)->sv_value, c.start) << c.reason;
    EXPECT_EQ(d.var(c.name)->sv_init_value, c.start) << c.reason;
    // The record points back to its table entry by slot, so the two must agree with what a lookup
    // by name finds.
    EXPECT_EQ(dv->symvar_slot, cm_symvar_lookup(&d.deal, c.name)) << c.reason;
    // A given INIT_VAL marks the deal (the unset marker gives none).
    const bool given = std::string(c.records).find("INIT_VAL") != std::string::npos && c.start;
    // The row's start has to be nonzero as well as the keyword present. For INIT_VAL 9999999 the
    // keyword is there but the start is 0, so the expected flag is 0.
    EXPECT_EQ(d.deal.define.symvar_init_flag, given ? 1 : 0) << c.reason;
  }
}

TEST(SymvarDefine, CollatMinMaxVectorsAndLoanValueSlots) {
  SymDeal d;
  // Order counts in this text: loan-value slots are handed out as the variables are defined, so
  // #LV gets 0 and #LV2 gets 1. Swapping those records would break the slot checks below.
  ASSERT_EQ(d.dispatch("DEFINE COLLAT INIT_VAL 5 MAX_3 OF 2; #M = 1\n"
                       "DEFINE COLLAT MIN #M2 = 1\n"
                       "DEFINE COLLAT MIN_0 #M3 = 1\n"
                       "DEFINE COLLAT LOANVAL CLUSTER WAVG #LV = 1\n"
                       "DEFINE COLLAT LOANVAL #LV2 = 1\n"
                       "DEFINE STATIC LOANVAL CLUSTER SUM #S\n"
                       "DEFINE COLLAT SUM AT_PARSE_ONLY GROUP \"G1\" #G = 1\n"),
            0)
      << d.msg();
  const definevar *m = d.dv("#M");
  ASSERT_TRUE(m);
  EXPECT_EQ(d.var("#M")->sv_value, 5.0);
  // For MIN and MAX variables dv_count is the length of the kept vector, so MAX_3 gives 3. The
  // text between OF and the semicolon becomes the rank expression.
  EXPECT_EQ(m->dv_count, 3);
  EXPECT_TRUE(m->dv_minmax_vals && m->dv_minmax_of_vals && m->dv_rank_expr);
  const definevar *m2 = d.dv("#M2");
  EXPECT_EQ(m2->dv_count, 0) << "n 1 without OF allocates nothing";
  EXPECT_FALSE(m2->dv_minmax_vals);
  EXPECT_EQ(d.dv("#M3")->dv_count, 0) << "n below 1 becomes 1";
  // For loan-value variables dv_count holds the slot number instead of a vector length, so 0 here
  // means the first slot and not an absence.
  EXPECT_EQ(d.dv("#LV")->cluster_method, CMO_LOANVAL_CLUSTER_WAVG);
  EXPECT_EQ(d.dv("#LV")->dv_count, 0);
  EXPECT_EQ(d.dv("#LV2")->dv_count, 1) << "the next COLLAT loan-value slot";
  // #LV2 names no CLUSTER method, and SUM is what it falls back to. The static form has no such
  // default: Refusals shows it demanding the word CLUSTER.
  EXPECT_EQ(d.dv("#LV2")->cluster_method, CMO_LOANVAL_CLUSTER_SUM);
  EXPECT_EQ(d.dv("#S")->dv_count, 0) << "static loan values are counted apart";
  // The stores of both sorts exist from their first variable on, with a slot per variable.
  ASSERT_TRUE(d.deal.define.definevar_loanval_anchor);
  // #LV and #LV2 make up the 2; #S is counted only in the static store.
  EXPECT_EQ(d.deal.define.definevar_loanval_anchor->count, 2);
  ASSERT_TRUE(d.deal.define.definevar_staticloanval_anchor);
  EXPECT_EQ(d.deal.define.definevar_staticloanval_anchor->count, 1);
  EXPECT_EQ(d.deal.define.definevar_staticloanval_anchor->nperiods, 1);
  // AT_PARSE_ONLY shows up as eval_kind 1, and the group name "G1" is resolved to group number 1.
  EXPECT_EQ(d.dv("#G")->eval_kind, 1);
  EXPECT_EQ(d.dv("#G")->group, 1);
}

// A COLLAT SUM whose formula is 1 alone counts the loans (code 58); one that is a LOAN, POOL or
// ASSET call of a single simple item keeps the item's code; everything else keeps the formula.
TEST(SymvarDefine, CollatSumOfOneSimpleItemKeepsItsCode) {
  struct Case {
    const char *record;
    // Zero means that no shortcut was taken and the formula stays in charge.
    int32_t code;
    const char *reason;
  };
  const Case cases[] = {
      {"DEFINE COLLAT SUM #V = 1\n", 58, "a count of the loans"},
      {"DEFINE COLLAT SUM #V = LOAN(\"CURBAL\")\n", 4, "CURBAL is simple item 4"},
      {"DEFINE COLLAT SUM #V = POOL(\"INT\")\n", 16, "POOL names the same items"},
      {"DEFINE COLLAT SUM #V = ASSET(\"ORIGBAL\")\n", 1, "so does ASSET"},
      {"DEFINE COLLAT SUM #V = LOAN(\"AGE\")\n", 0, "AGE (59) is an attribute"},
      {"DEFINE COLLAT SUM #V = 2\n", 0, "a number other than 1"},
      {"DEFINE COLLAT SUM #V = LOAN(\"CURBAL\") * 2\n", 0, "a formula around the item"},
      {"DEFINE COLLAT SUM #V = LOAN(CONTRIBUTED_AMT, \"CURBAL\")\n", 0, "two arguments"},
      {"DEFINE COLLAT AVG #V = LOAN(\"CURBAL\")\n", 0, "only SUM takes the shortcut"},
  };
  for (const Case &c : cases) {
    SymDeal d;
    ASSERT_EQ(d.dispatch(c.record), 0) << c.reason << ": " << d.msg();
    ASSERT_TRUE(d.dv("#V")) << c.reason;
    EXPECT_EQ(d.dv("#V")->dv_simple_code, c.code) << c.reason;
  }
}

TEST(SymvarDefine, EndOfParseConstantsExportFormulasAndImports) {
  SymDeal d;
  // The update-file flag passed with these records is what sets dv_in_update_file on the import
  // below.
  ASSERT_EQ(d.dispatch("DEFINE #X = 3\n"
                       "DEFINE CONSTANT END_OF_PARSE #C = #X * 2\n"
                       "DEFINE EXPORT #E = FORMULA #X + 1;\n"
                       "DEFINE IMPORT #I = #Vx(child1)\n",
                       CMO_PARSE_UPDATE_FILE),
            0)
      << d.msg();
  const definevar *c = d.dv("#C");
  // The formula has to be kept because no value is worked out yet: #C still reads 0 here, although
  // #X * 2 would give 6.
  ASSERT_TRUE(c && c->formula);
  EXPECT_EQ(d.var("#C")->sv_value, 0.0) << "evaluated after the parse";
  EXPECT_EQ(d.deal.pseudo.cmo_has_constant_definevars, 1);
  EXPECT_EQ(d.deal.pseudo.cmo_has_export_definevars, 1);
  EXPECT_TRUE(d.dv("#E")->formula);
  const definevar *i = d.dv("#I");
  ASSERT_TRUE(i);
  // The record spells these as #Vx and child1. Both are stored in upper case, and the deal
  // reference below is likewise found under CHILD1.
  EXPECT_STREQ(i->dv_import_var, "#VX");
  EXPECT_STREQ(i->dv_import_deal, "CHILD1");
  EXPECT_EQ(i->dv_in_update_file, 1);
  const cmo_dealref *ref = cm_find_dealref(&d.deal, "CHILD1");
  ASSERT_TRUE(ref) << "the child deal becomes a deal reference";
  // Only this one bit is tested, so the reference may carry other kinds as well.
  EXPECT_EQ(ref->dr_kinds & 4, 4);
}

TEST(SymvarDefine, UndefHidesAVariableAndADefinitionRevivesIt) {
  SymDeal d;
  // The dispatch returns 0 although #UNKNOWN was never defined, so UNDEF of an unknown name is
  // accepted without an error.
  ASSERT_EQ(d.dispatch("DEFINE #U = 4\nDEFINE UNDEF #U\nDEFINE UNDEF #UNKNOWN\n"), 0) << d.msg();
  const int32_t slot = cm_symvar_lookup(&d.deal, "#U");
  ASSERT_GE(slot, 0);
  // The entry stays in the table and is only marked with state 1, which is why the lookup above
  // still finds a slot.
  EXPECT_EQ(cm_symvar_entry(&d.deal, slot)->sv_state, 1);
  EXPECT_LT(cm_symvar_lookup(&d.deal, "#UNKNOWN"), 0) << "an unknown name is not created";
  ASSERT_EQ(d.dispatch("DEFINE #U = 5\n"), 0) << d.msg();
  // This reads through the slot taken before the redefinition, so it also shows that the old entry
  // is reused and slot numbers held elsewhere stay valid.
  EXPECT_EQ(cm_symvar_entry(&d.deal, slot)->sv_state, CMO_SYMVAR_LIVE);
  EXPECT_EQ(d.eval("#U"), 5.0);
}

TEST(SymvarDefine, APhaseValueNamesItsPhase) {
  SymDeal d;
  ASSERT_EQ(d.dispatch("DEFINE PHASE \"DRAW\" \"AMORT\"\nDEFINE PHASEVAL \"AMORT\" #P = 2 * 3\n"), 0)
      << d.msg();
  const int32_t slot = cm_symvar_lookup(&d.deal, "#P");
  ASSERT_GE(slot, 0);
  const definevar *dv = cm_symvar_entry(&d.deal, slot)->sv_definevar;
  ASSERT_TRUE(dv);
  // Phases are numbered from 0 in the order DEFINE PHASE lists them: DRAW is 0 and AMORT is 1.
  EXPECT_EQ(dv->dv_phaseno, 1) << "the second phase";
  EXPECT_NE(d.dispatch("DEFINE PHASEVAL \"LATE\" #Q = 1\n"), 0) << "an unknown phase";
}

// One row per refusal: the records, the check level and the message the last record raises.
TEST(SymvarDefine, Refusals) {
  struct Case {
    const char *records;
    int32_t level;
    const char *message;
  };
  // Rows at level 0 are errors whatever the check level; the others need at least the level given.
  // In the #P = #Q row the formula of #P holds no LOAN() itself, so the check must follow #Q into
  // its own formula.
  const Case cases[] = {
      {"DEFINE DYNAMIC RATE = 1\n", 0, "DEFINE var must start with # : RATE = 1"},
      {"DEFINE CONSTANT #K = 1\nDEFINE CONSTANT #K = 2\n", 0,
       "Attempt to store into a #var that is already DEFINE CONSTANT #K"},
      {"DEFINE STANDARDSTATIC #K = 1\nDEFINE STANDARDSTATIC #K = 2\n", 0,
       "var #K defined more than once"},
      {"DEFINE IMPORT #V = X(CHILD1)\n", 0,
       "! DEFINE IMPORT var must reference to a #var of a child deal"},
      {"DEFINE STATIC LOANVAL SUM #S\n", 0, "Expecting: \"CLUSTER\""},
      {"DEFINE COLLAT MEDIAN #M = 1\n", 0, "Not a valid keyword"},
      {"DEFINE CONSTANT #K = 1; 2\n", CMO_ERRCHK_SERIOUS,
       "Unexpected characters in record after assignment to #K"},
      {"DEFINE CONSTANT #K 1\n", 0, "Expecting: \"=\""},
      {"DEFINE DYNAMIC PERIOD_STICKY #P = LOAN(\"CURBAL\") * 2\n", CMO_ERRCHK_MODERATE,
       " LOAN(\"CURBAL\") cannot be referenced in PERIOD_STICKY #var #P. Please, use STICKY "
       "instead"},
      {"DEFINE DYNAMIC STICKY #Q = LOAN(\"CURBAL\")\nDEFINE DYNAMIC PERIOD_STICKY #P = #Q\n",
       CMO_ERRCHK_MODERATE, " LOAN(\"CURBAL\") cannot be referenced in PERIOD_STICKY #var #P"},
      {"DEFINE STANDARDIZE ORIG_COLL_BAL GROUP \"G1\" CONSTANT #O1 = 5\n"
       "DEFINE STANDARDIZE ORIG_COLL_BAL GROUP \"G1\" CONSTANT #O2 = 6\n",
       CMO_ERRCHK_MODERATE, "Multiple definitions of ORIG_COLL_BAL for GROUP 1"},
  };
  for (const Case &c : cases) {
    SymDeal d(c.level);
    // The records double as the label that identifies a failing row.
    expect_refused(d, [&] { return d.dispatch(c.records); }, c.message, c.records);
  }
}

TEST(SymvarDefine, PeriodStickyWithoutLoanSymbolsPasses) {
  // This is the level at which Refusals sees LOAN() rejected, so the check is active and passes
  // because #R leads to no loan data.
  SymDeal d(CMO_ERRCHK_MODERATE);
  ASSERT_EQ(d.dispatch("DEFINE #R = 2\nDEFINE DYNAMIC PERIOD_STICKY #P = #R + 1\n"), 0) << d.msg();
  EXPECT_EQ(d.dv("#P")->subkind, CMO_DYNAMIC_PERIOD_STICKY);
  // One step below MODERATE pins the exact level at which the check begins.
  SymDeal below(CMO_ERRCHK_MODERATE - 1);
  ASSERT_EQ(below.dispatch("DEFINE DYNAMIC PERIOD_STICKY #P = LOAN(\"CURBAL\")\n"), 0)
      << "the LOAN() check is MODERATE: " << below.msg();
}

// A tranche of the symbol-variable kind named after a DYNAMIC variable bars LOAN() from its
// formula at MODERATE, whatever the variable's mode.
TEST(SymvarDefine, SymbolVariableTrancheFormulaMayNotReadLoans) {
  SymDeal d(CMO_ERRCHK_MODERATE);
  // The tranche has to exist with this kind before the DEFINE, since the check compares the
  // variable's name with the tranches while the record is handled. STICKY alone would allow
  // LOAN(), as #U shows below.
  d.add_tranche(3, "#T", 1)->t_kind = CMO_TK_SYMVAR;
  expect_refused(d, [&] { return d.dispatch("DEFINE DYNAMIC STICKY #T = LOAN(\"CURBAL\")\n"); },
                 " symvar tranche \"#T\" cannot reference LOAN(\"CURBAL\")", "#T");
  ASSERT_EQ(d.dispatch("DEFINE DYNAMIC STICKY #U = LOAN(\"CURBAL\")\n"), 0)
      << "no tranche of that name: " << d.msg();
}

TEST(SymvarDefine, TextAfterTheValueIsCheckedOnlyAtSerious) {
  SymDeal d(0);
  // The value ends at the semicolon, so #K is 1 and the stray 2 has no effect at this level.
  ASSERT_EQ(d.dispatch("DEFINE CONSTANT #K = 1; 2\n"), 0) << d.msg();
  EXPECT_EQ(d.var("#K")->sv_value, 1.0);
  SymDeal c(CMO_ERRCHK_SERIOUS);
  // A comment after the semicolon does not count as leftover text, even at the level that refuses
  // the stray 2.
  ASSERT_EQ(c.dispatch("DEFINE CONSTANT #K = 1; ! a comment\n"), 0) << c.msg();
}

// The missing DYNAMIC mode is a check for deals settled after 19980430 without control records.
TEST(SymvarDefine, DynamicWithoutModeByVintage) {
  struct Case {
    int32_t settle;
    bool reported;
  };
  // Dates are yyyymmdd integers, one on each side of 19980430. The settle date must be set before
  // the dispatch, which is when it is consulted.
  for (const Case c : {Case{20050301, true}, Case{19970301, false}}) {
    SymDeal d;
    d.deal.settle_date = c.settle;
    const int rc = d.dispatch("DEFINE DYNAMIC #B = #B + 1\n");
    if (c.reported) {
      EXPECT_NE(rc, 0) << c.settle;
      EXPECT_NE(d.msg().find("define DYNAMIC #var requires explicit {SLIPPERY|STICKY} keyword"),
                std::string::npos)
          << d.msg();
    } else {
      ASSERT_EQ(rc, 0) << d.msg();
      // The older deal is given a mode all the same: SLIPPERY is the default.
      EXPECT_EQ(d.dv("#B")->subkind, CMO_DYNAMIC_SLIPPERY);
    }
  }
}

TEST(SymvarDefine, DynamicFormulaIsEvaluatedThroughTheVariable) {
  SymDeal d;
  ASSERT_EQ(d.dispatch("DEFINE #R = 0.25\nDEFINE DYNAMIC SLIPPERY #T = #R * 8\n"), 0) << d.msg();
  // Reading #T works out its formula, 0.25 * 8 = 2, and adding 1 gives 3.
  EXPECT_EQ(d.eval("#T + 1"), 3.0);
}

TEST(SymvarDefine, StandardizedConstantsRegisterAndClipToTheirRange) {
  SymDeal d;
  EXPECT_NE(d.dispatch("DEFINE STANDARDIZE OCT_VAL GROUP \"G1\" RANGE HARD MAX 1000 "
                       "CONSTANT #OC = 5000\n"),
            0)
      << "the clipped start is reported at EXTENDED";
  EXPECT_NE(d.msg().find("for deal DEFDEAL, #OC has starting value (5000.000000) outside a "
                         "defined HARD MIN or HARD MAX range"),
            std::string::npos)
      << d.msg();
  // The same record one deal later, at MODERATE: it is accepted and 5000 is cut to the HARD MAX of
  // 1000.
  SymDeal q(CMO_ERRCHK_MODERATE);
  ASSERT_EQ(q.dispatch("DEFINE STANDARDIZE OCT_VAL GROUP \"G1\" RANGE HARD MAX 1000 "
                       "CONSTANT #OC = 5000\n"),
            0)
      << q.msg();
  const definevar *dv = q.dv("#OC");
  ASSERT_TRUE(dv);
  EXPECT_EQ(q.var("#OC")->sv_value, 1000.0) << "below EXTENDED the clipped value is used silently";
  // Zero is the real type number of OCT_VAL, not a sign that none was set; the lookup below uses
  // it together with group 1.
  EXPECT_EQ(dv->std_type, 0);
  EXPECT_EQ(dv->std_override, 1) << "OCT_VAL callers may override";
  EXPECT_EQ(dv->group, 1);
  // Masking with the full constant and comparing against it requires all of its bits while
  // ignoring other flags.
  EXPECT_EQ(dv->dv_flags & CMO_DV_FLAG_CONSTANT_LIKE, CMO_DV_FLAG_CONSTANT_LIKE);
  // Comparing pointers shows that the registry hands back the variable's own record and not a
  // copy.
  EXPECT_EQ(cm_find_stdvar(&q.deal, 0, 1), dv);
  EXPECT_STREQ(dv->std_type_name, "OCT_VAL") << "no reference table: the built-in name";
}

TEST(SymvarDefine, OrigCollBalOfZeroStoresATinyBalance) {
  SymDeal d(CMO_ERRCHK_MODERATE);
  // A zero balance is replaced by 1e-20, so what is stored is tiny but not zero. The reset value
  // gets the same number.
  ASSERT_EQ(d.dispatch("DEFINE STANDARDIZE ORIG_COLL_BAL GROUP \"G1\" CONSTANT #OCB = 0\n"), 0)
      << d.msg();
  EXPECT_EQ(d.var("#OCB")->sv_value, 1e-20);
  EXPECT_EQ(d.var("#OCB")->sv_init_value, 1e-20);
  // Defining the variable also writes the original balance of its group, so the replacement must
  // reach group 1 too.
  EXPECT_EQ(cm_group_at(&d.deal, 1)->gp_orig_bal, 1e-20);
}

// The example of docs/deal-language.md ("DEFINE of symbol variables").
TEST(SymvarDefine, DocumentedExample) {
  // MODERATE is needed for the example to pass, because its #OC line would be refused at the
  // default level for starting outside its range.
  SymDeal d(CMO_ERRCHK_MODERATE);
  ASSERT_EQ(d.dispatch("DEFINE #RATIO = 0.25\n"
                       "DEFINE DYNAMIC STICKY #CUM_LOSS = #CUM_LOSS + 1\n"
                       "DEFINE COLLAT INIT_VAL 5 MAX_3 OF 2; #M = 1\n"
                       "DEFINE STANDARDIZE OCT_VAL GROUP \"G1\" RANGE HARD MAX 1000 "
                       "CONSTANT #OC = 5000\n"),
            0)
      << d.msg();
  EXPECT_EQ(d.eval("#RATIO * 4"), 1.0);
  EXPECT_EQ(d.var("#OC")->sv_value, 1000.0) << "clipped to its HARD MAX";
  EXPECT_EQ(d.dv("#CUM_LOSS")->subkind, CMO_DYNAMIC_STICKY);
  EXPECT_EQ(d.dv("#M")->dv_count, 3);
}
