// Index references: the names and aliases that resolve, the plain and INDEX() forms with their
// subnames and lags, the unknown names with and without force, the graded and fatal messages,
// the placeholders of defined indexes while a file is parsed, and the recording in the zone list.
#include "parser/reference/index_refs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "deal/items/index_table.h"
#include "deal/items/item_records.h"
#include "deal/items/zone_indrefs.h"
#include "deal/runstate/run_fixture.h"
#include "parser/front/expr_prepare.h"
#include "parser/front/front_fixture.h"
#include "support/idl_text.h"
#include "support/temp_dir.h"

using ::testing::HasSubstr;

namespace {

// A front-end deal whose environment also describes the built-in indexes (22 to 24 "DEFINED").
struct IndexDeal : FrontDeal {
  indexidl records[CMO_N_BUILTIN_INDEXES] = {};
  indexidl *info[CMO_N_BUILTIN_INDEXES] = {};
  explicit IndexDeal(const char *text, int32_t level = 0) : FrontDeal(text, level) {
    for (int32_t i = 0; i < CMO_N_BUILTIN_INDEXES; ++i) {
      records[i].kind = const_cast<char *>(i < 22 ? "S" : i < 25 ? "DEFINED" : "UNKNOWN");
      info[i] = &records[i];
    }
    env.env_vindex_defs = info;
  }
  ~IndexDeal() {
    env.env_vindex_defs = nullptr;
    cmo_free_indexes_idl(&deal, env.indexes_idl); // the index table a look-up loaded
    cm_free_item_records(&deal); // the largest lags the references raised
  }
};

struct Read {
  int jump = 0;
  int32_t index = -9;
  std::string subname;
  int32_t lag = 0;
  std::string rest;
};

Read read(IndexDeal &d, int force = 0, bool takes_subname = true, bool takes_lag = true) {
  Read r;
  char subname[CMO_INDEX_SUBNAME_SIZE] = "0DELAY";
  r.jump = d.land([&] {
    r.index = cm_pars_index_force(&d.deal, takes_subname ? subname : nullptr, force,
                                  takes_lag ? &r.lag : nullptr);
  });
  r.subname = subname;
  r.rest = d.rest();
  return r;
}

TEST(IndexRefs, ResolvedReferences) {
  struct Case {
    const char *text;
    int32_t index;
    const char *subname;
    int32_t lag;
    const char *rest;
  };
  const Case cases[] = {
      {"LIBOR_1MO + 1", 0, "0DELAY", 0, "+ 1"},
      {"1MO_LIBOR", 0, "0DELAY", 0, ""},
      {"INDEX(LIBOR_1MO)", 0, "0DELAY", 0, ""},
      {"FNMA_30YR", 16, "0DELAY", 0, ""},
      {"UNKNOWN", 25, "0DELAY", 0, ""},
      {"yen", 14, "0DELAY", 0, ""},
      {"INDEX(LIBOR_1MO, -1200)", 0, "0DELAY", 8800, ""},
      {"INDEX(LIBOR_1MO, 0)", 0, "0DELAY", 10000, ""},
      {"LIBOR_3MO(\"IAC\", 3) * 2", 1, "IAC", 10003, " * 2"},
      {"INDEX(LIBOR_6MO, \"ABC\", -2)", 2, "ABC", 9998, ""},
      {"INDEX ( CMT_1YR , \"Q\" )", 5, "Q", 0, ""},
      {"PRIME; X", 10, "0DELAY", 0, "X"},
      {"PRIME, X", 10, "0DELAY", 0, "X"},
  };
  for (const Case &c : cases) {
    IndexDeal d(c.text);
    const Read r = read(d);
    EXPECT_EQ(r.jump, 0) << c.text << ": " << d.msg();
    EXPECT_EQ(r.index, c.index) << c.text;
    EXPECT_EQ(r.subname, c.subname) << c.text;
    EXPECT_EQ(r.lag, c.lag) << c.text;
    EXPECT_EQ(r.rest, c.rest) << c.text;
  }
  IndexDeal lagged("INDEX(LIBOR_1MO, -5)");
  read(lagged);
  EXPECT_EQ(lagged.deal.items.uses_index_lags, 1);
  IndexDeal named("LIBOR_1MO(\"X\")");
  read(named);
  EXPECT_EQ(named.deal.items.uses_index_subnames, 1);
}

TEST(IndexRefs, UnknownNames) {
  // Without force: -1 and the cursor where it was, for both forms.
  for (const char *text : {"BOGUS + 1", "INDEX(BOGUS)"}) {
    IndexDeal d(text);
    const Read r = read(d);
    EXPECT_EQ(r.jump, 0) << text;
    EXPECT_EQ(r.index, -1) << text;
    EXPECT_EQ(r.rest, text);
  }
  // With force: fatal, the index names offered as the choices.
  IndexDeal d("BOGUS(\"A\", 3)");
  EXPECT_NE(read(d, 1).jump, 0);
  EXPECT_THAT(d.msg(), HasSubstr("Unknown index name BOGUS"));
  // Muted errors: UNKNOWN, and nothing further is read.
  IndexDeal muted("BOGUS(\"A\", 3)", -1);
  const Read r = read(muted, 1);
  EXPECT_EQ(r.jump, 0);
  EXPECT_EQ(r.index, 25);
  EXPECT_EQ(r.subname, "0DELAY");
  EXPECT_EQ(r.rest, "(\"A\", 3)");
}

TEST(IndexRefs, RefusedReferences) {
  const std::string long_sub = "\"" + std::string(30, 'S') + "\"";
  struct Case {
    std::string text;
    int32_t level;
    bool takes_lag;
    const char *message;
  };
  const Case cases[] = {
      {"INDEXLIBOR_1MO", 0, true, "Expecting: \"(\""},
      {"INDEX_1", 0, true, "Expecting: \"(\""},
      {std::string(21, 'L'), 0, true, " Exceeded maximum allowed word length "},
      {"INDEX(LIBOR_1MO, -1201)", 0, true, "Negative index lag -1201 exceeds limit -1200"},
      {"LIBOR_1MO(IAC)", 10, true, "Index subname IAC should be in quotes"},
      {"LIBOR_1MO(" + long_sub + ")", 0, true, "Index subname too long"},
      {"LIBOR_1MO(\"IAC\", 3)", 0, false,
       "Lag parameter allowed only for INDEX() function or index within expression formula"},
      {"INDEX(LIBOR_1MO, 3)", 0, false, "Lag parameter allowed only for INDEX() function"},
      {"LIBOR_1MO(\"IAC\"", 0, false, "Expecting: \")\""},
      {"MISC_7", 12, true, "MISC_n index not allowed"},
      {"LIBOR_1MO()", 0, true, "Index subname name missing"},
  };
  for (const Case &c : cases) {
    IndexDeal d(c.text.c_str(), c.level);
    EXPECT_NE(read(d, 0, true, c.takes_lag).jump, 0) << c.text;
    EXPECT_THAT(d.msg(), HasSubstr(c.message)) << c.text;
  }
  // Below their levels the graded checks pass: the subname is taken, MISC_7 is just unknown.
  IndexDeal unquoted("LIBOR_1MO(IAC)", 9);
  const Read r = read(unquoted);
  EXPECT_EQ(r.jump, 0) << unquoted.msg();
  EXPECT_EQ(r.subname, "IAC");
  IndexDeal misc("MISC_7", 11);
  EXPECT_EQ(read(misc).index, -1);
}

TEST(IndexRefs, DefinedPlaceholdersWhileParsing) {
  IndexDeal parsing("MISC_2");
  parsing.deal.parse_status = CMO_PARSE_DEAL_FILE;
  EXPECT_EQ(read(parsing).index, 25) << "no DEFINE INDEX took the placeholder over";
  IndexDeal parsed("MISC_2");
  parsed.deal.parse_status = CMO_PARSED;
  EXPECT_EQ(read(parsed).index, 23);
}

TEST(IndexRefs, OldUpdateFilesAreCheckedLightly) {
  // The reference tables of the deal: an index table without rows.
  TempDir tables("ocmo_index_refs_tables");
  tables.put("indexes.idl", idl_text_head("Index table", {"NAME", "FULLNAME", "HISTORY"}));
  // An update file before the cut-off: an unknown name is a LIGHT error, passed over below 20.
  for (int32_t level : {19, 20}) {
    IndexDeal d("BOGUS", level);
    d.deal.conv.idl_dir = tables.dir.string() + "/";
    d.deal.parse_status = CMO_PARSE_UPDATE_FILE;
    d.deal.ref_date = 20250101;
    d.deal.clock.cdu_date = 20231201;
    const Read r = read(d, 1);
    EXPECT_EQ(r.jump != 0, level == 20) << level;
    if (level == 19) {
      EXPECT_EQ(r.index, 25);
    }
  }
}

TEST(IndexRefs, RecordedWhileCollecting) {
  IndexDeal d("LIBOR_3MO(\"IAC\", 3) INDEX(CMT_1YR) LIBOR_3MO");
  d.deal.cmo_collect_indrefs = 1;
  read(d);
  read(d);
  ASSERT_EQ(d.deal.cmo_indrefs.size(), 2u);
  EXPECT_EQ(d.deal.cmo_indrefs[0].index, 1);
  EXPECT_EQ(d.deal.cmo_indrefs[0].subname_flag, 1);
  EXPECT_EQ(d.deal.cmo_indrefs[0].lag_code, 10003);
  EXPECT_EQ(d.deal.cmo_indrefs[1].index, 5);
  read(d);
  EXPECT_EQ(d.deal.cmo_indrefs[0].subname_flag, 1) << "a later plain reference keeps the mark";
  EXPECT_EQ(d.deal.cmo_indrefs[0].lag_code, 0);

  IndexDeal off("LIBOR_1MO");
  read(off);
  EXPECT_TRUE(off.deal.cmo_indrefs.empty());
}

// Formulas parsed while the zone collects record the indexes they name, with the subname mark
// and the lag of the INDEX() calls; outside a zone they record nothing.
using FormulaIndexRefs = RunFixture;

TEST_F(FormulaIndexRefs, RecordedWhileCollecting) {
  const auto parse = [&](const char *text) {
    exprp e = nullptr;
    EXPECT_EQ(d.run([&] { e = cm_pars_expr_str(deal, text); }), 0) << text << ": " << d.msg();
    free_expr_unlink(e);
  };
  parse("LIBOR_1MO * 2");
  EXPECT_TRUE(deal->cmo_indrefs.empty());
  {
    cmo_zone_indref_frame zone(deal);
    parse("2 * LIBOR_3MO + INDEX(PRIME, \"SUB\") + INDEX(CMT_1YR, -3)");
    ASSERT_EQ(deal->cmo_indrefs.size(), 3u);
    EXPECT_EQ(deal->cmo_indrefs[0].index, 1);
    EXPECT_EQ(deal->cmo_indrefs[0].subname_flag, 0);
    EXPECT_EQ(deal->cmo_indrefs[1].index, 10);
    EXPECT_EQ(deal->cmo_indrefs[1].subname_flag, 1);
    EXPECT_EQ(deal->cmo_indrefs[2].index, 5);
    EXPECT_EQ(deal->cmo_indrefs[2].lag_code, 9997);
    zone.close();
  }
  EXPECT_EQ(deal->cmo_indrefs.size(), 3u) << "closed into the outer list";
  EXPECT_EQ(deal->cmo_collect_indrefs, 0);
  cm_free_temp_zone_indrefp(deal);
}

} // namespace
