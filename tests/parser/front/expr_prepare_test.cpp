// Tests of formula preparation and parsing: old names rewritten for the parser while the stored
// text and the rest of the record keep the formula as written, string literals in their letter
// case, where a formula stops, the terminator check, the stored form, parse errors with macro
// references, line feeds, the token map and the other entries.
#include "parser/front/expr_prepare.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "deal/items/symvar_table.h"
#include "expr/expr_handle.h"
#include "parser/front/expr_eval.h"
#include "parser/front/front_fixture.h"
#include "support/bounded_trap.h"
#include "support/taking_trap.h"

namespace {

using ::testing::HasSubstr;

struct Parsed {
  exprp e = nullptr;
  ~Parsed() { free_expr_unlink(e); }
};

TEST(ExprPrepare, StoredTextAndRecordKeepTheFormulaAsWritten) {
  struct Case {
    const char *text;
    const char *stored;
    const char *rest;
    const char *reason;
  } cases[] = {
      {"COLL_BAL + 1 ; NEXT", "COLL_BAL+1", "; NEXT", "old name, blanks removed"},
      {"COLL_BAL+COLL_I; X", "COLL_BAL+COLL_I", "; X", "two rewrites that grow the text"},
      {"COLL_P*SUB_LOCKOUT_RATIO, 4", "COLL_P*SUB_LOCKOUT_RATIO", ", 4",
       "a longer and a padded rewrite"},
      {"1+2, 5", "1+2", ", 5", "a comma at depth 0 ends the formula"},
      {"MAX(1,2)+1;", "MAX(1,2)+1", ";", "inside a call the comma is stepped over"},
      {"( ( DBAL + 1 ) ) ) X", "(DBAL+1)", ") X", "redundant parentheses dropped"},
      {"(1)+(2) XEND", "(1)+(2)", "XEND", "XEND ends the formula"},
  };
  for (const Case &c : cases) {
    FrontDeal d(c.text, CMO_ERRCHK_SERIOUS);
    Parsed p;
    EXPECT_EQ(d.land([&] { p.e = cm_pars_expr_full(&d.deal, nullptr, nullptr, 1, 1, 1); }), 0)
        << c.text << ": " << d.msg();
    EXPECT_EQ(stored(p.e), c.stored) << c.text << ": " << c.reason;
    EXPECT_EQ(d.rest(), c.rest) << c.text << ": " << c.reason;
  }
}

TEST(ExprPrepare, StringLiteralsKeepTheirCaseAsRead) {
  FrontDeal d;
  d.load("COLL_BAL + MAX(\"MyTab\", 2) ; rest\n");
  ASSERT_EQ(d.read(), 0);
  char *const start = d.deal.rec_cursor;
  Parsed p;
  ASSERT_EQ(d.land([&] { p.e = cm_pars_expr_full(&d.deal, nullptr, nullptr, 1, 1, 1); }), 0)
      << d.msg();
  EXPECT_EQ(stored(p.e), "COLL_BAL+MAX(\"MyTab\",2)");
  EXPECT_THAT(std::string(start), HasSubstr("MAX(\"MyTab\", 2)")) << "the prepared text";
  EXPECT_EQ(d.rest(), "; REST") << "the record after the formula as it was";
}

// The preparation rewrites old names in the record and its as-read copy alike; the rest of the
// record put back as written must be put back in both, or letters taken from the as-read copy
// (a quoted name after the formula) come from the wrong place.
TEST(ExprPrepare, AsReadCopyOfTheRestIsPutBackToo) {
  struct Case {
    const char *line;
    int32_t level;
    int jump;
    const char *rest_as_read;
    const char *reason;
  } cases[] = {
      {"coll_bal x \"Name\" coll_i\n", CMO_ERRCHK_FATAL, 0, "x \"Name\" coll_i",
       "no terminator check: the formula stops at x, the rest was prepared"},
      {"coll_bal + {#rate} \"Name\" coll_i\n", CMO_ERRCHK_FATAL, CMO_JUMP_PARSE,
       "coll_bal + {#rate} \"Name\" coll_i", "a parse error puts the whole text back"},
  };
  for (const Case &c : cases) {
    FrontDeal d("", c.level);
    d.load(c.line);
    ASSERT_EQ(d.read(), 0);
    ASSERT_NE(d.deal.rec_asread, nullptr);
    Parsed p;
    EXPECT_EQ(d.land([&] { p.e = cm_pars_expr_full(&d.deal, nullptr, nullptr, 1, 1, 1); }), c.jump)
        << c.reason;
    EXPECT_EQ(std::strlen(d.deal.rec_asread), std::strlen(d.deal.rec_buf)) << c.reason;
    EXPECT_EQ(std::string(d.deal.rec_asread + (d.deal.rec_cursor - d.deal.rec_buf)), c.rest_as_read)
        << c.reason;
  }
}

TEST(ExprPrepare, TerminatorIsCheckedFromSerious) {
  FrontDeal serious("1+2 ABC", CMO_ERRCHK_SERIOUS);
  EXPECT_EQ(serious.land([&] { cm_pars_expr_full(&serious.deal, nullptr, nullptr, 1, 1, 1); }),
            CMO_JUMP_PARSE);
  EXPECT_THAT(serious.msg(), HasSubstr("\";\" required after a formula"));

  FrontDeal fatal_only("1+2 ABC", CMO_ERRCHK_FATAL);
  Parsed p;
  p.e = cm_pars_expr_full(&fatal_only.deal, nullptr, nullptr, 1, 1, 1);
  EXPECT_EQ(stored(p.e), "1+2");
  EXPECT_EQ(fatal_only.rest(), "ABC");

  FrontDeal of("1+2 OF X", CMO_ERRCHK_SERIOUS);
  Parsed q;
  EXPECT_EQ(of.land([&] { q.e = cm_pars_expr_full(&of.deal, nullptr, nullptr, 1, 1, 0); }), 0);
  EXPECT_EQ(of.rest(), "OF X");
}

TEST(ExprPrepare, ParseErrorNamesTheMacroAndPutsTheRecordBack) {
  FrontDeal d("COLL_BAL + {#RATE} ; X");
  EXPECT_EQ(d.land([&] { cm_pars_expr_full(&d.deal, nullptr, nullptr, 1, 1, 1); }),
            CMO_JUMP_PARSE);
  EXPECT_THAT(d.msg(), HasSubstr(". Macro is not defined: {#RATE}"));
  EXPECT_EQ(d.rest(), "COLL_BAL + {#RATE} ; X");
}

TEST(ExprPrepare, UnclosedStringIsFatal) {
  FrontDeal d("MAX(\"ABC");
  EXPECT_EQ(d.land([&] { cm_pars_expr_full(&d.deal, nullptr, nullptr, 1, 1, 1); }),
            CMO_JUMP_PARSE);
  EXPECT_THAT(d.msg(), HasSubstr("For deal TESTDEAL expression string has no closing '\"' "));

  // Taken by an error trap, the preparation ends there instead of meeting the quote again.
  FrontDeal taken("MAX(\"ABC");
  TakingTrap trap(&taken.deal);
  taken.land([&] { free_expr_unlink(cm_pars_expr_full(&taken.deal, nullptr, nullptr, 1, 1, 1)); });
  EXPECT_TRUE(trap.took("expression string has no closing"));
}

// A word too long for a name, its error taken by an error trap: the preparation steps over the
// word and goes on, as after the unclosed string above. The trap's bound, far above the
// messages a case can give, turns an error met again and again into a failure, not a hang.
TEST(ExprPrepare, LongWordTakenMovesOn) {
  const std::string long_word(120, 'A');
  struct Case {
    std::string text;
    const char *message;
  } cases[] = {
      {long_word + " + 1", " Exceeded maximum allowed word length "},
      {"(" + long_word + ") + (" + long_word + "B)", " Exceeded maximum allowed word length "},
  };
  for (const Case &c : cases) {
    FrontDeal d(c.text.c_str());
    BoundedTrap trap(&d.deal, 16);
    d.land([&] { free_expr_unlink(cm_pars_expr_full(&d.deal, nullptr, nullptr, 1, 1, 1)); });
    EXPECT_TRUE(trap.took(c.message)) << c.text;
    EXPECT_FALSE(trap.overran()) << c.text;
  }
}

TEST(ExprPrepare, LineFeedIsABlankNotAnOperator) {
  FrontDeal d;
  Parsed p;
  ASSERT_EQ(d.land([&] { p.e = cm_pars_expr_str(&d.deal, "4\n-1"); }), 0) << d.msg();
  EXPECT_EQ(cm_eval_expr(&d.deal, p.e), 3) << "4<>-1 would be 1";
  EXPECT_EQ(stored(p.e), "4-1");
}

TEST(ExprPrepare, NormalisedStoredText) {
  struct Case {
    const char *text;
    const char *normal;
  } cases[] = {
      {"( ( A + B ) )", "(A+B)"},
      {"(((A)))", "(A)"},
      {"(A)+(B)", "(A)+(B)"},
      {"((A))+((B))", "((A))+((B))"}, // the outer parentheses do not enclose each other
      {"((\")\"))", "(\")\")"},       // a parenthesis inside a literal does not count
      {"\"a b\" \t+1", "\"ab\"+1"},    // no blank survives, not even in a literal
  };
  for (const Case &c : cases) {
    std::string text = c.text;
    cm_normalizes_expr_str(nullptr, text.data());
    EXPECT_EQ(std::string(text.c_str()), c.normal) << c.text;
  }
}

TEST(ExprPrepare, TokenMap) {
  cmo_tkn_map map;
  cm_updt_tkn_map_strv(&map, 10, 6);
  cm_updt_tkn_map_strv(&map, 2, 4);
  cm_updt_tkn_map_strv(&map, 2, 1);
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(map[0].pos, 2);
  EXPECT_EQ(map[0].shift, 5) << "an entry at the place grows";
  EXPECT_EQ(map[1].pos, 15) << "an entry above moves";
  EXPECT_EQ(map[1].shift, 11);
  struct Case {
    int32_t pos;
    int32_t orig;
  } cases[] = {{1, 1}, {2, 2}, {3, -8}, {16, 5}, {40, 29}};
  // At 3 the shift gives a negative place, so the place without a map is taken.
  for (const Case &c : cases)
    EXPECT_EQ(cm_get_orig_tkn_len(&map, 50, 39, c.pos), c.orig) << c.pos;
  EXPECT_EQ(cm_get_orig_tkn_len(nullptr, 50, 39, 20), 9) << "without a map";
}

TEST(ExprPrepare, OtherEntries) {
  FrontDeal d("COLL_BAL * 2 ; X");
  char *const at = d.deal.rec_cursor;
  Parsed str;
  str.e = cm_pars_expr_str(&d.deal, "COLL_I + 1");
  EXPECT_EQ(stored(str.e), "COLL_I+1");
  EXPECT_EQ(d.deal.rec_cursor, at) << "the cursor is unchanged";

  char *text = cm_pars_expr_as_str(&d.deal);
  EXPECT_STREQ(text, "COLL_BAL*2") << "old names as written";
  orvexsys_free(text, 0, &d.deal.ctx);
  EXPECT_EQ(d.rest(), "; X");

  FrontDeal when("SYMVAR(V3)");
  Parsed w;
  ASSERT_EQ(when.land([&] { w.e = cm_pars_stdvar_active_when_expr(&when.deal); }), 0);
  FrontDeal other("BBAL(1)");
  EXPECT_EQ(other.land([&] { cm_pars_stdvar_active_when_expr(&other.deal); }), CMO_JUMP_PARSE)
      << "only SYMVAR may be called";
}

TEST(ExprPrepare, ArgumentsOfDealFunctionsAreRewritten) {
  struct Case {
    const char *text;
    const char *prepared; // the record from the formula's start to the cursor after the parse
    const char *stored;
    const char *rest;
    const char *reason;
  } cases[] = {
      {"#X + 1 ; NEXT", "SYMVAR(10) + 1 ", "#X+1", "; NEXT",
       "a variable written as a name is called and its name becomes its slot"},
      {"V3*SYMVAR(#X), 4", "SYMVAR(3 )*SYMVAR(10)", "V3*SYMVAR(#X)", ", 4",
       "two calls, the first one brought in by the rewrite"},
      {"SYMVAR(#X)[1] + 2;", "SYMVAR(10,0,1) + 2", "SYMVAR(#X)[1]+2", ";",
       "an argument that grows the text keeps the rest of the record in place"},
      {"MAX(SYMVAR(#X), 2) , 5", "MAX(SYMVAR(10), 2) ", "MAX(SYMVAR(#X),2)", ", 5",
       "the arguments of a numeric function are scanned, a call inside them rewritten"},
      {"BBAL(3) + 1", "BBAL(3) + 1", "BBAL(3)+1", "", "a block number stays"},
      {"#X[0]*2 ;", "SYMVAR(10,0,0)*2 ", "#X[0]*2", ";",
       "an element written after a name takes the element form of the call"},
  };
  for (const Case &c : cases) {
    FrontDeal d(c.text, CMO_ERRCHK_SERIOUS);
    ASSERT_EQ(cm_addnew_symvar(&d.deal, "#X", 0.0), 10);
    d.deal.items.cur_fcn_no = 77;
    char *const start = d.deal.rec_cursor;
    Parsed p;
    EXPECT_EQ(d.land([&] { p.e = cm_pars_expr_full(&d.deal, nullptr, nullptr, 1, 1, 1); }), 0)
        << c.text << ": " << d.msg();
    EXPECT_EQ(std::string(start, d.deal.rec_cursor), c.prepared) << c.text << ": " << c.reason;
    EXPECT_EQ(stored(p.e), c.stored) << c.text << ": " << c.reason;
    EXPECT_EQ(d.rest(), c.rest) << c.text << ": " << c.reason;
    EXPECT_EQ(d.deal.items.cur_fcn_no, 77) << c.text << ": the caller's function is back";
  }

  FrontDeal d("1 + SYMVAR(#NOPE)");
  d.deal.items.cur_fcn_no = 77;
  EXPECT_EQ(d.land([&] { cm_pars_expr_full(&d.deal, nullptr, nullptr, 1, 1, 1); }),
            CMO_JUMP_PARSE);
  EXPECT_THAT(d.msg(), HasSubstr("Not a known symbol var name. Expecting V0..V9 or declared var."));
  EXPECT_EQ(d.deal.items.cur_fcn_no, 77) << "the caller's function is back after an error";
  EXPECT_EQ(d.deal.items.cur_fcn_name, nullptr);
}

TEST(ExprPrepare, NoiseCallbackAtExprnoise) {
  for (int32_t level : {CMO_ERRCHK_EXTENDED, CMO_ERRCHK_EXPRNOISE}) {
    FrontDeal d("1+1", level);
    Parsed p;
    p.e = cm_pars_expr_full(&d.deal, nullptr, nullptr, 1, 1, 1);
    EXPECT_EQ(expr_header_of(p.e)->noise_fcn != nullptr, level == CMO_ERRCHK_EXPRNOISE) << level;
    EXPECT_EQ(expr_header_of(p.e)->err_callback, &cm_expr_errdie);
    d.skip_non_fatal();
    EXPECT_EQ(cm_expr_noisechk_fcn(p.e, "near zero"), 0);
    EXPECT_EQ(d.msg() == "EXPRNOISE: near zero" || d.msg().find("EXPRNOISE: near zero") == 0,
              level == CMO_ERRCHK_EXPRNOISE)
        << d.msg();
  }
}


// A formula handed over as a text grows while it is prepared (V1 becomes SYMVAR(V1)): it is held
// to a record's length as a formula in a record is, also for a deal whose reading has ended.
TEST(ExprPrepare, TextFormulaThatOutgrowsARecord) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "V1+";
  text += "1";
  FrontDeal d("V1 ; REST");
  char *const record = d.deal.rec_buf;
  char *const at = d.deal.rec_cursor;
  Parsed p;
  EXPECT_NE(d.land([&] { p.e = cm_pars_expr_str(&d.deal, text.c_str()); }), 0);
  EXPECT_THAT(d.msg(), HasSubstr("Record too long for expression replacement"));
  EXPECT_EQ(d.deal.rec_buf, record) << "the record buffer is the deal's again";
  EXPECT_EQ(d.deal.rec_cursor, at);
  EXPECT_EQ(d.rest(), "V1 ; REST");

  Parsed fits;
  ASSERT_EQ(d.land([&] { fits.e = cm_pars_expr_str(&d.deal, "V1+V2"); }), 0) << d.msg();
  EXPECT_EQ(stored(fits.e), "V1+V2") << "the stored text is the one given";

  d.deal.rec_buf = nullptr; // a deal whose record buffer is gone
  EXPECT_NE(d.land([&] { p.e = cm_pars_expr_str(&d.deal, text.c_str()); }), 0);
  EXPECT_EQ(d.deal.rec_buf, nullptr);
  d.deal.rec_buf = record;
}

} // namespace
