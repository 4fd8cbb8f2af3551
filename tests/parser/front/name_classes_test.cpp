// Tests of formula names: the old-syntax rewriting in the record, the classification of names,
// the marks names set on the deal, the LOOKUP report and the argument families.
#include "parser/front/name_classes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "deal/record/deal_alloc.h"
#include "deal/items/definevar.h"
#include "deal/record/teardown.h"
#include "parser/front/front_fixture.h"
#include "parser/lexer/parse_cursor.h"
#include "symbols/functions/deal_callbacks.h"

namespace {

using ::testing::HasSubstr;

TEST(OldSyntax, NamesAreRewrittenInTheRecord) {
  struct Case {
    const char *text;
    const char *rewritten;
    const char *reason;
  } cases[] = {
      {"COLL_BAL+1", "COLL(\"CURBAL\")+1", "old symbol"},
      {"AVG_BAL_3MO(2)", "AVG_COLL(\"BAL\",0,0,3,2)", "old function with its own argument"},
      {"COLL_YM", "COLL(\"PREPAYPENALTY\")", "the symbol COLL_YM"},
      {"COLL_YM(1)", "COLL(\"YM\",1)", "the function COLL_YM differs from the symbol"},
      {"1MO_LIBOR*2", "INDEX(LIBOR_1MO)*2", "alternate index name"},
      {"1MO_LIBOR(3)", "INDEX(LIBOR_1MO,3)", "alternate index name called with a lag"},
      {"LIBOR_6MO+1", "INDEX(LIBOR_6MO)+1", "index name written as a symbol"},
      {"TREASURY_10YR", "INDEX(CMT_10YR)", "TREASURY_10YR stands for CMT_10YR"},
      {"SUB_LOCKOUT_RATIO*2", "1.               *2", "a shorter text is padded with blanks"},
      {"RESERVE", "CREDIT_ENHANCEMENT", "RESERVE as a symbol"},
      {"RESERVE(1)", "CREDIT_ENHANCEMENT(1)", "RESERVE as a function"},
      {"V3+1", "SYMVAR(V3)+1", "built-in symbol variable"},
      {"DBAL+1", "DBAL+1", "a current name stays"},
      {"V10", "V10", "not a symbol variable"},
  };
  // What follows the name decides the rewriting: COLL_YM alone and COLL_YM( give different calls.
  // A function's own arguments are kept behind the inserted ones, so AVG_BAL_3MO(2) ends in
  // 0,0,3,2. SUB_LOCKOUT_RATIO has 17 characters, and its replacement is two characters and 15
  // blanks. With the cursor back at the start, the new text can be read as if it had been written
  // that way.
  for (const Case &c : cases) {
    FrontDeal d(c.text);
    cm_set_symbol_flags_and_conv_old_syntax(&d.deal);
    EXPECT_EQ(d.rest(), c.rewritten) << c.text << ": " << c.reason;
    EXPECT_EQ(d.deal.rec_cursor, d.deal.rec_buf) << c.text << ": the cursor is back at the name";
  }
}

TEST(OldSyntax, DeclaredVariablesBecomeCalls) {
  struct Case {
    const char *text;
    uint8_t kind;      // DEFINE kind of #V, or 255 for a variable without a DEFINE record
    bool with_formula;
    bool stdvar;
    const char *rewritten;
    const char *reason;
  } cases[] = {
      {"#V*2", 255, false, false, "SYMVAR(#V)*2", "a plain variable"},
      {"#V*2", CMO_DEFVAR_CONSTANT, false, false, "CONST_SYMVAR(#V)*2", "a constant"},
      {"#V*2", CMO_DEFVAR_CONSTANT, true, false, "SYMVAR(#V)*2", "a constant given by a formula"},
      {"#V*2", CMO_DEFVAR_CONSTANT, false, true, "SYMVAR(#V)*2", "a standardized constant"},
      {"#V*2", CMO_DEFVAR_DYNAMIC, false, false, "SYMVAR(#V)*2", "a dynamic variable"},
  };
  for (const Case &c : cases) {
    FrontDeal d(c.text);
    const int32_t slot = cm_addnew_symvar(&d.deal, "#V", 0.0);
    // 255 leaves the variable without a definition record. CONST_SYMVAR needs a record of the
    // constant kind that has no formula and is not standardized; the other rows each miss one of
    // these conditions and get SYMVAR.
    if (c.kind != 255) {
      auto *dv = cmo_alloc_record<definevar>(&d.deal);
      dv->kind = c.kind;
      dv->is_stdvar = c.stdvar;
      dv->formula = c.with_formula ? expr_dummy_parser("1") : nullptr;
      d.deal.definevars = dv;
      cm_symvar_entry(&d.deal, slot)->sv_definevar = dv;
    }
    cm_set_symbol_flags_and_conv_old_syntax(&d.deal);
    EXPECT_EQ(d.rest(), c.rewritten) << c.reason;
    // The definition record and its formula belong to the deal's list and are freed while the deal
    // of this pass still exists.
    cmo_definevars_free(&d.deal);
  }

  // A variable that holds a loan identifier, compared while another variable is defined.
  FrontDeal d("#ID EQ \"L1\"");
  auto *dv = cmo_alloc_record<definevar>(&d.deal);
  dv->holds_loan_id = 1;
  d.deal.definevars = dv;
  cm_symvar_entry(&d.deal, cm_addnew_symvar(&d.deal, "#ID", 0.0))->sv_definevar = dv;
  // A non-null pointer here says that a definition is being read. In that state, comparing a
  // variable that holds a loan identifier enters the quoted literal in the deal's list, and the
  // literal also stays in the record.
  d.deal.items.symvar_in_def = dv;
  cm_set_symbol_flags_and_conv_old_syntax(&d.deal);
  EXPECT_EQ(d.rest(), "SYMVAR(#ID) EQ \"L1\"");
  ASSERT_EQ(d.deal.items.n_vref_loan_ids, 1);
  EXPECT_STREQ(d.deal.items.vref_loan_ids[0], "L1");
  // The pointer is cleared first, so that the deal does not keep the address of a record that the
  // next call frees.
  d.deal.items.symvar_in_def = nullptr;
  cmo_definevars_free(&d.deal);
}

TEST(OldSyntax, RewritingKeepsTheAsReadCopyAligned) {
  FrontDeal d;
  // Loading and reading the line, instead of setting the record directly, yields both forms: the
  // upper-case record and the copy as read. The old name and its blank are 9 characters and the
  // new call 14, so the tail has to move by 5 in both.
  d.load("COLL_BAL + lookup(\"MyTab\")\n");
  ASSERT_EQ(d.read(), 0);
  ASSERT_NE(d.deal.rec_asread, nullptr);
  cm_set_symbol_flags_and_conv_old_syntax(&d.deal);
  // The blanks read while looking for a "(" after the old name go with it.
  EXPECT_EQ(d.rec(), "COLL(\"CURBAL\")+ LOOKUP(\"MYTAB\")");
  EXPECT_EQ(d.asread(), "COLL(\"CURBAL\")+ lookup(\"MyTab\")");
}

TEST(OldSyntax, TbalSeniorBeforeAnyClass) {
  // No class is declared in this deal. The 14 characters of the old call become the 8 of BBAL(-1)
  // and 6 blanks, and the front-end state remembers that the conversion took place.
  FrontDeal d("TBAL(\"SENIOR\")*2");
  cm_set_symbol_flags_and_conv_old_syntax(&d.deal);
  EXPECT_EQ(d.rest(), "BBAL(-1)      *2") << "same length: nothing moves";
  EXPECT_EQ(d.state().tbal_senior_converted, 1);
}

TEST(OldSyntax, NamesSetTheCollateralMarks) {
  FrontDeal d("COLL_NET_LIFECAP COLL_REMTERM COLL_END_NETRATE COLL_GROSSRATE "
              "COLL_NETRATE_MTGDUE PREPAY_SPEED(1)");
  for (int i = 0; i < 6; ++i) {
    pars_skip_blanks(&d.deal);
    cm_set_symbol_flags_and_conv_old_syntax(&d.deal);
    // Marking leaves the cursor on the name, so the word has to be read past here; otherwise the
    // loop would meet the first name again on its next pass.
    cm_pars_word(&d.deal, nullptr, 100, 1);
  }
  // Marks go to two places: the need bits collect in one word on the deal, 1 + 2 + 8 = 11, and the
  // remaining uses are separate flags in the front-end state.
  EXPECT_EQ(d.deal.items.coll_need_flags, 1u | 2u | 8u);
  EXPECT_EQ(d.state().uses_coll_gross, 1);
  EXPECT_EQ(d.state().uses_coll_netrate_mtgdue, 1);
  EXPECT_EQ(d.state().uses_prepay_speed, 1);

  FrontDeal dbg("COLL_NET_LIFECAP");
  // The flag has to be set before the name is looked at. The same name in an ordinary formula does
  // leave a need bit.
  dbg.deal.items.in_debugger = 1;
  cm_set_symbol_flags_and_conv_old_syntax(&dbg.deal);
  EXPECT_EQ(dbg.deal.items.coll_need_flags, 0u) << "the debugger's formulas mark nothing";
}

TEST(OldSyntax, LookupIsReportedInNewDealFilesAtExtended) {
  struct Case {
    const char *text;
    uint8_t file_kind;
    int32_t level;
    bool reported;
  } cases[] = {
      {"LOOKUP(1)", CMO_PARSE_DEAL_FILE, CMO_ERRCHK_EXTENDED, true},
      {"LOOKUP_TBL(1)", CMO_PARSE_DEAL_FILE, CMO_ERRCHK_EXTENDED, false},
      {"LOOKUP(1)", CMO_PARSE_UPDATE_FILE, CMO_ERRCHK_EXTENDED, false},
      {"LOOKUP(1)", CMO_PARSE_DEAL_FILE, CMO_ERRCHK_MODERATE, false},
  };
  // The first row is the one that is reported. The others each change one thing in it, the name,
  // the kind of file or the check level, and any one of these is enough to silence the report.
  for (const Case &c : cases) {
    FrontDeal d(c.text, c.level);
    d.deal.rec_file_kind = c.file_kind;
    d.deal.settle_date = 20000101;
    // The report is raised as an error through the deal, so a non-zero result from land means that
    // it was made.
    const int jump = d.land([&] { cm_set_symbol_flags_and_conv_old_syntax(&d.deal); });
    EXPECT_EQ(jump != 0, c.reported) << c.text;
    if (c.reported) {
      EXPECT_THAT(d.msg(), HasSubstr("Instead of using LOOKUP, please use LOOKUP_TBL"));
    }
  }
  FrontDeal old_deal("LOOKUP(1)", CMO_ERRCHK_EXTENDED);
  // The text and level are those of the reported row, but the settle date is in 1997 instead of
  // 2000, and no error is raised.
  old_deal.deal.settle_date = 19970101;
  EXPECT_EQ(old_deal.land([&] { cm_set_symbol_flags_and_conv_old_syntax(&old_deal.deal); }), 0)
      << "a deal file of the older generation";
}

TEST(NameClasses, KindsAndNumbers) {
  struct Case {
    const char *text;
    int32_t kind;
    int32_t number;
    const char *rest;
    const char *reason;
  } cases[] = {
      {"DBAL+1", CMO_NAME_SYMBOL, 0, "+1", "system symbol"},
      {"COLL_NETRATE", CMO_NAME_SYMBOL, 10, "", "a symbol when no ( follows"},
      {"COLL_NETRATE(1)", CMO_NAME_FUNCTION, 160, "(1)", "then the group function"},
      {"BBAL(1)", CMO_NAME_FUNCTION, 103, "(1)", "block function, ( unread"},
      {"DBAL(1)", CMO_NAME_UNDEFINED, -1, "DBAL(1)", "a symbol with ( is no symbol"},
      {"LIBOR_1MO", CMO_NAME_INDEX, 0, "", "index name"},
      {"MISC_1(2)", CMO_NAME_INDEX_CALL, 22, "2)", "index call, ( consumed"},
      {"1MO_LIBOR", CMO_NAME_INDEX, 0, "", "alternate index name"},
      {"V7", CMO_NAME_SYMVAR, 7, "", "built-in symbol variable"},
      {"#NOPE", CMO_NAME_UNDEFINED, -1, "#NOPE", "undeclared variable"},
      {"#K+1", CMO_NAME_SYMVAR, 10, "+1", "declared variable"},
      {"V10", CMO_NAME_UNDEFINED, -1, "V10", "an ordinary name that is not declared"},
      {"NOTHING", CMO_NAME_UNDEFINED, -1, "NOTHING", "nothing"},
  };
  for (const Case &c : cases) {
    FrontDeal d(c.text);
    // Built-in variables V0 to V9 take the numbers 0 to 9, so the first declared variable gets 10.
    // The undeclared name V10 must not be mistaken for it.
    cm_addnew_symvar(&d.deal, "#K", 0.0);
    const cmo_deal_names &n = cm_deal_names(&d.deal);
    // The start value is no kind that the table expects, so a call that leaves kind unset fails
    // the check.
    int32_t kind = -9;
    // The number is returned and the kind written through the pointer; numbers overlap between
    // kinds, so both are needed to identify a name. An undefined name gives -1 and leaves the
    // cursor where it was. An index call consumes its opening parenthesis, while a function leaves
    // it for the argument reader.
    EXPECT_EQ(cm_pars_sym_fcn(&d.deal, n.sym_names, 0, n.fcn_names, 0, 0, 0, &kind, 0), c.number)
        << c.text << ": " << c.reason;
    EXPECT_EQ(kind, c.kind) << c.text;
    EXPECT_EQ(d.rest(), c.rest) << c.text;
  }
}

TEST(NameClasses, DefinedIndexesCountOnlyInAChildDeal) {
  FrontDeal d("MY_INDEX");
  // The name is put in the environment's index hash by hand with number 26. Being in the hash is
  // not enough, as the first lookup shows: it gives -1 and reads nothing.
  orvexsys_add_to_hash_table(d.formulas.hashes[CMO_ENV_INDEX_HASH_SLOT], "MY_INDEX", 26, &d.deal.ctx);
  const cmo_deal_names &n = cm_deal_names(&d.deal);
  int32_t kind = 0;
  EXPECT_EQ(cm_pars_sym_fcn(&d.deal, n.sym_names, 0, n.fcn_names, 0, 0, 0, &kind, 0), -1);
  EXPECT_EQ(d.rest(), "MY_INDEX");
  cmo parent;
  // A parent is what makes this a child deal. Nothing else changes between the two lookups, so the
  // 26 comes from this pointer alone.
  d.deal.parent = &parent;
  EXPECT_EQ(cm_pars_sym_fcn(&d.deal, n.sym_names, 0, n.fcn_names, 0, 0, 0, &kind, 0), 26);
  EXPECT_EQ(kind, CMO_NAME_INDEX);
  // The parent is a local that is destroyed before the outer deal, so the link is cut while it is
  // still valid.
  d.deal.parent = nullptr;
}

TEST(NameClasses, FamilyTypes) {
  FrontDeal d;
  // Function families are ranges in one list of names, so the cases are written as offsets from
  // each range's start. The types are the ones the argument parser dispatches on, such as 1 for
  // BBAL and 2 for TBAL.
  const cmo_deal_names &n = cm_deal_names(&d.deal);
  struct Case {
    int32_t fcnno;
    int32_t type;
  } cases[] = {
      {0, 32},                    // SYMVAR
      {2, 28},                    // COLL
      {n.fcn_start_exp + 82, 31}, // CONSTANT
      {n.fcn_start_num, 30},      // U: arguments as written
      {n.fcn_start_tr + 1, 2},    // TBAL
      {n.fcn_start_blk + 1, 1},   // BBAL
      {n.fcn_start_grp, 3},       // GROUPNO
  };
  for (const Case &c : cases)
    EXPECT_EQ(cm_get_fcn_family_type(&d.deal, c.fcnno), c.type) << n.fcn_names[c.fcnno];
  // The count is the first number past the end of the list. It has to raise a parse error, whose
  // message shows an empty name.
  EXPECT_EQ(d.land([&] { cm_get_fcn_family_type(&d.deal, n.n_fcn_names); }), CMO_JUMP_PARSE);
  EXPECT_THAT(d.msg(), HasSubstr("Bad fcn name () in expression"));
}

} // namespace
