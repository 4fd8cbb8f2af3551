// PREPAYMENT scripts: the kind's statement (keyword, "=", expression or SERIES, the semicolon rule
// of LOOSE and FORMAL syntax), what the parse notes on the script and the deal, and the checks a
// statement's run makes before it reaches the loan.
#include "symbols/scripts/script_prepay.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"
#include "symbols/scripts/script_fixture.h"

namespace {

using ::testing::HasSubstr;

// No SCRIPT_SYNTAX_CHECK line is given, so the semicolon is required in these scripts unless a
// case adds LOOSE.
const std::string kPrepay = "SCRIPT_NAME = \"PP\"\nSCRIPT_TYPE = PREPAYMENT\n";

// The kind nodes of a statement list, depth first.
void kind_nodes(scriptnodep list, std::vector<scriptnodep> &out) {
  // Each node is taken before its children and `child` before `child2`, so nodes come out in
  // source order: for the IF case below that is MDR, SEVERITY, then the CDR of the ELSE.
  for (scriptnodep n = list; n; n = n->next) {
    if (n->kind == CM_SNODE_KIND) out.push_back(n);
    kind_nodes(n->child, out);
    kind_nodes(n->child2, out);
  }
}

std::vector<scriptnodep> kind_nodes(const scrhdl *h) {
  std::vector<scriptnodep> out;
  kind_nodes(h->top_node, out);
  return out;
}

// A kind node keeps its keyword's code in `number`; CPR is 2. SMM_FRAC must give 0 and not the 1
// of SMM, which would happen if the shorter keyword were matched first.
TEST(PrepayStatements, KeywordsParseIntoKindNodes) {
  struct Case {
    const char *what;
    std::string body;
    std::vector<int32_t> codes;
  } cases[] = {
      {"a keyword and an expression", "{\n CPR = 6 * 2;\n}\n", {2}},
      {"the longer keywords before their prefixes",
       "{\n SMM_FRAC = 1;\n SMM = 2;\n BALLOON_EXTEND% = 3;\n BALLOON_EXTEND = 4;\n"
       " SERV_ADV_PRINC% = 5;\n SERV_ADV = 6;\n}\n",
       {0, 1, 19, 20, 23, 25}},
      {"inside IF and a FUNCTION-free block",
       "{\n VAR DOUBLE X = 1;\n IF (X > 0) { MDR = 1; SEVERITY = 40; }\n ELSE CDR = 2;\n}\n",
       {8, 13, 9}},
      {"the last keyword of the list", "{\n ALLOW_MONTHLY_DEFAULT = 1;\n}\n", {34}},
  };
  for (const Case &c : cases) {
    ScriptDeal d;
    ASSERT_TRUE(d.parse(kPrepay + c.body)) << c.what << ": "
                                           << ::testing::PrintToString(d.messages());
    std::vector<int32_t> codes;
    for (scriptnodep n : kind_nodes(d.h)) {
      // A statement with an expression keeps it in `expr`; the SERIES form leaves that field NULL.
      EXPECT_NE(n->expr, nullptr) << c.what;
      codes.push_back(n->number);
    }
    EXPECT_EQ(codes, c.codes) << c.what;
  }
}

TEST(PrepayStatements, TheSemicolonRuleAndErrors) {
  struct Case {
    const char *what;
    std::string text;
    const char *message; // NULL: parses
  } cases[] = {
      {"LOOSE: the semicolon may be left out",
       kPrepay + "SCRIPT_SYNTAX_CHECK = LOOSE\n{\n CPR = 6\n MDR = 1\n}\n", nullptr},
      {"FORMAL: the semicolon is required", kPrepay + "{\n CPR = 6\n}\n", "token \";\" expected"},
      {"the assignment sign is required", kPrepay + "{\n CPR 6;\n}\n", "token \"=\" expected"},
      {"a keyword is a whole word", kPrepay + "{\n CPRX = 6;\n}\n", "unknown statement"},
      {"other kinds do not know the statement",
       "SCRIPT_TYPE = ASSET_QUERY\nSCRIPT_RETURN_TYPE = NONE\n{\n CPR = 6;\n}\n",
       "unknown statement"},
  };
  for (const Case &c : cases) {
    ScriptDeal d;
    const bool parsed = d.parse(c.text);
    if (!c.message) {
      EXPECT_TRUE(parsed) << c.what << ": " << ::testing::PrintToString(d.messages());
      continue;
    }
    EXPECT_FALSE(parsed) << c.what;
    // One matching message is enough here, since an error can bring further messages after it.
    EXPECT_THAT(d.messages(), ::testing::Contains(HasSubstr(c.message))) << c.what;
  }
}

TEST(PrepayStatements, SeriesValues) {
  ScriptDeal d;
  ASSERT_TRUE(d.parse(kPrepay + "{\n CDR = SERIES 1 2 3;\n}\n"))
      << ::testing::PrintToString(d.messages());
  const std::vector<scriptnodep> nodes = kind_nodes(d.h);
  // ASSERT stops the test before nodes[0] is read from an empty list.
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(nodes[0]->expr, nullptr);
  ASSERT_NE(nodes[0]->series, nullptr);
  EXPECT_EQ(nodes[0]->nseries, 3);
}

TEST(PrepayStatements, WhatTheParseNotes) {
  // RECOV_LAG marks the deal.
  ScriptDeal lag;
  ASSERT_TRUE(lag.parse(kPrepay + "{\n MDR = 1;\n RECOV_LAG = 2;\n}\n"));
  EXPECT_EQ(lag.deal.pps.prepayscript_recov_lag, 1);
  // The mark is kept on the deal and not on the script, so the opposite case needs a deal of its
  // own.
  ScriptDeal none;
  ASSERT_TRUE(none.parse(kPrepay + "{\n MDR = 1;\n}\n"));
  EXPECT_EQ(none.deal.pps.prepayscript_recov_lag, 0);

  // BALLOON_EXTEND read from the deal file raises the deal's longest extension (truncated), and
  // never lowers it; read from a caller's text it is left to the run.
  FrontDeal file("");
  file.load("SCRIPT_NAME = \"PP\"\n{\n BALLOON_EXTEND = 12.7;\n BALLOON_EXTEND = 6;\n}\n");
  file.read();
  // The status must be set before the parse, which looks at it when it meets BALLOON_EXTEND. Here
  // 12.7 is truncated to 12, and the 6 that follows leaves 12 in place.
  file.deal.parse_status = CMO_PARSE_DEAL_FILE;
  scrhdlp h = nullptr;
  ASSERT_EQ(file.land([&] { h = cm_pars_cdi_script(&file.deal, OCMO_SCRIPT_PREPAYMENT, nullptr); }),
            0)
      << file.msg();
  // A plain FrontDeal does not own a script handle, so it is freed by hand. The extension is read
  // afterwards because it belongs to the deal.
  cm_free_script_handle(&file.deal, &h);
  EXPECT_EQ(file.deal.run.balloonext.balloonext_nmonths, 12);

  ScriptDeal caller;
  // The status is the same as above, so the 0 below comes from the script being passed as text.
  caller.deal.parse_status = CMO_PARSE_DEAL_FILE;
  ASSERT_TRUE(caller.parse(kPrepay + "{\n BALLOON_EXTEND = 12;\n}\n"));
  EXPECT_EQ(caller.deal.run.balloonext.balloonext_nmonths, 0);
}

// The checks run in a fixed order: pool, block, then the block's work record. Each step supplies
// one more piece and expects the next error.
TEST(PrepayStatements, ARunChecksItsPoolAndBlockFirst) {
  ScriptDeal d;
  ASSERT_TRUE(d.parse(kPrepay + "{\n CPR = 6;\n}\n"));
  EXPECT_NE(d.run(), 0);
  EXPECT_THAT(d.msg(), HasSubstr("CM_EXEC_SCRIPT_PREPAY: NULL pip"));

  int pool_stand_in = 0;
  // Any non-NULL address passes the pool check, and the run stops at the block before it needs a
  // real pool.
  d.h->args[0].v.p = &pool_stand_in;
  EXPECT_NE(d.run(), 0);
  EXPECT_THAT(d.msg(), HasSubstr("CM_STORE_LOANCF: NULL mbp"));

  mb block{}; // a memory block without its work record
  d.h->args[1].v.p = &block;
  EXPECT_NE(d.run(), 0);
  EXPECT_THAT(d.msg(), HasSubstr("CM_STORE_LOANCF: NULL mbp"));
  mb_work w{};
  block.mb_workp = &w;
  // This calls the store step directly, because no keyword gives code 35: the last one in the list
  // has 34. The NULL pointers do no harm, as the code is refused before they are needed.
  EXPECT_NE(d.land([&] { cm_store_loancf(&d.deal, d.h, nullptr, 35, nullptr, 0.0, nullptr); }), 0);
  EXPECT_THAT(d.msg(), HasSubstr("CM_STORE_LOANCF: bad cftype 35"));
}

// A NULL script ends the call without an error, even with the other pointers NULL.
TEST(PrepayStatements, APoolRunWithoutAScriptDoesNothing) {
  ScriptDeal d;
  EXPECT_EQ(d.land([&] { cm_eval_prepayscript(&d.deal, nullptr, nullptr, nullptr); }), 0);
}

} // namespace
