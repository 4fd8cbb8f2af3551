// COMMERCIAL_OP and ASSET_INFO lists through the pool keyword dispatcher: the stored values, the
// names that set identifiers, categories, lock-outs and deal marks, the checks with their exact
// messages, property lists, and mutated lines.
#include "parser/features/loan_data_list.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "deal/items/loandata_requests.h"
#include "deal/items/map_legend.h"
#include "deal/items/rating_agencies.h"
#include "expr/parseval.h"
#include "parser/collateral/keyword_line_fixture.h"
#include "parser/collateral/pool_liveness.h"
#include "support/random_pick.h"

namespace {

// A keyword line of loan "P1" whose loan data and rating table are released with it. The rating
// table is loaded first (at level 0: a missing table file is an EXTENDED check of its own).
struct ListLine : KeywordLine {
  OCMOMISC_ALTEROPT opt{};
  cmo_altu_settings altu{};
  std::string asread;

  explicit ListLine(const char *text, int32_t level = 0) : KeywordLine(text, 0) {
    deal.alteropt = &opt;
    cm_load_rating_agency_idl_info_TS(&env, &deal);
    err()->errchk_level = level;
  }
  ~ListLine() {
    deal.alteropt = nullptr;
    deal.altu = nullptr;
    deal.rec_asread = nullptr;
  }
  // The record as read before it was upper-cased.
  void read_as(const char *text) {
    asread.assign(text);
    asread.resize(CMO_REC_MAXLEN + 1);
    deal.rec_asread = asread.data();
  }
  // Host overrides asset parsing: rep-line identifiers are read.
  void with_override() {
    altu.altu_override_asset_parse_fcn = [] {};
    deal.altu = &altu;
  }
  const cmo_loandata *value(const char *name) {
    const cmo_loandata_item *e = cmo_find_pi_loandatap(&deal, pip, -1, name);
    return e ? &e->ld : nullptr;
  }
  double number(const char *name) {
    const cmo_loandata *v = value(name);
    return v && v->ld_numeric ? v->ld_value : -1.0;
  }
  std::string text_of(const char *name) {
    const cmo_loandata *v = value(name);
    return v && v->ld_strval ? v->ld_strval : "(none)";
  }
  std::string id(int which) {
    const pi_internal *b = pip->pi_internalp;
    const char *t = which == 1 ? b->pint_unique_id1 : b->pint_unique_id2;
    return t ? t : "(none)";
  }
};

// Numbers, dates, texts and NA, written in either keyword; a ";" lets the line go on.
TEST(LoanDataList, StoredValues) {
  ListLine l("COMMERCIAL_OP NOI ASOF 20230630 125000.5 DSCR (1 + 0.25) VACANCY NA ; SERVFEE 0.25 "
             "ASSET_INFO TENANT_1 \"Acme Corp\" \"GROSS AREA\" 5000 XEND WAC 6");
  ASSERT_EQ(l.run(), 0) << l.msg();
  const cmo_loandata *noi = l.value("NOI");
  ASSERT_NE(noi, nullptr);
  EXPECT_EQ(noi->ld_numeric, 1);
  EXPECT_EQ(noi->ld_value, 125000.5);
  EXPECT_EQ(noi->ld_asof, 20230630);
  EXPECT_EQ(l.number("DSCR"), 1.25);
  EXPECT_EQ(l.value("DSCR")->ld_asof, 0);
  const cmo_loandata *vacancy = l.value("VACANCY");
  ASSERT_NE(vacancy, nullptr) << "NA keeps an unset value";
  EXPECT_EQ(vacancy->ld_numeric, 0);
  EXPECT_EQ(vacancy->ld_strval, nullptr);
  EXPECT_EQ(l.text_of("TENANT_1"), "Acme Corp");
  EXPECT_EQ(l.number("GROSS AREA"), 5000.0);
  EXPECT_EQ(l.pip->pi_servfee, 0.25) << "the keyword after the first list";
  EXPECT_EQ(l.pip->pi_wac, 6.0) << "the keyword after XEND";
  EXPECT_EQ(l.deal.loandata.has_tenant_ld, 1);
  EXPECT_EQ(l.pip->pi_internalp->pint_n_loandata, 5);
}

// A quoted text keeps the letter case of the record as read.
TEST(LoanDataList, TextsKeepTheirCase) {
  ListLine l("COMMERCIAL_OP PROPTYPE \"OFFICE PARK\" CITY \"OFFICE PARK\"");
  l.read_as("COMMERCIAL_OP PROPTYPE \"Office Park\" CITY \"Office Park\"");
  ASSERT_EQ(l.run(), 0) << l.msg();
  EXPECT_EQ(l.text_of("PROPTYPE"), "Office Park");
  EXPECT_EQ(l.value("PROPTYPE")->ld_strval, l.value("CITY")->ld_strval) << "one interned copy";
}

// The identifiers: the list order of the names gives the priority; CUSIP is never the first.
// "CU12AB" disguised by hand: "X" second, then "12AB" reversed ("BA21") with letters moved 13
// on (B->O, A->N) and digits d -> (7d + 3) mod 10 (2->7, 1->0).
TEST(LoanDataList, UniqueIdentifiers) {
  struct Case {
    const char *list;
    const char *first;
    const char *second;
  };
  const Case cases[] = {
      {"LOANX \"L77\" ISIN \"US0001\"", "ISUS0001", "ISUS0001"},
      {"CUSIP \"12345ABC\" LOANX \"L1\"", "LXL1", "CU12345ABC"},
      {"CUSIP \"12345ABC\"", "(none)", "CU12345ABC"},
      {"OTHERID \"O1\" OTHERID \"O2\"", "OTHO1", "OTHO1"},
      {"EXPLICIT_UNIQUE_ID \"CU12AB\" ISIN \"US1\"", "CXON70", "CXON70"},
      {"EXPLICIT_UNIQUE_ID \"AB12\"", "AB12", "AB12"},
      {"SPLIT_LOAN_ID \"7\" NOI 5", "SPLIT_LOAN_7", "SPLIT_LOAN_7"},
      {"NOI 5", "(none)", "(none)"},
  };
  for (const Case &c : cases) {
    const std::string text = std::string("COMMERCIAL_OP ") + c.list;
    ListLine l(text.c_str());
    ASSERT_EQ(l.run(), 0) << c.list << ": " << l.msg();
    EXPECT_EQ(l.id(1), c.first) << c.list;
    EXPECT_EQ(l.id(2), c.second) << c.list;
  }
  ListLine explicit_id("COMMERCIAL_OP EXPLICIT_UNIQUE_ID \"CU12AB\"");
  ASSERT_EQ(explicit_id.run(), 0);
  EXPECT_EQ(explicit_id.text_of("EXPLICIT_UNIQUE_ID"), "CXON70") << "the value is kept disguised";
  ListLine update("COMMERCIAL_OP ISIN \"US1\"");
  ASSERT_EQ(update.run(CMO_PK_MODE_PLAIN, nullptr, 0), 0);
  EXPECT_EQ(update.pip->pi_internalp->pint_unique_id1, nullptr) << "only a new section's line";
}

// ASSET_TYPE EQUITY in any case makes the category EQUITY; DEF_STAT "F" locks the loan out.
TEST(LoanDataList, CategoryAndDefaultLockout) {
  ListLine equity("COMMERCIAL_OP ASSET_TYPE \"equity\"");
  ASSERT_EQ(equity.run(), 0) << equity.msg();
  EXPECT_EQ(equity.pip->pi_category, CMO_POOL_CAT_EQUITY);
  ListLine other("COMMERCIAL_OP ASSET_TYPE \"EQUITIES\"");
  ASSERT_EQ(other.run(), 0);
  EXPECT_NE(other.pip->pi_category, CMO_POOL_CAT_EQUITY);

  ListLine f("COMMERCIAL_OP DEF_STAT \"F\"");
  ASSERT_EQ(f.run(), 0) << f.msg();
  ASSERT_NE(f.pip->pi_ymp, nullptr);
  exprp lockout = f.pip->pi_ymp->lockout_when;
  ASSERT_NE(lockout, nullptr);
  EXPECT_EQ(expr_get_origexpr(lockout), lockout) << "counts as derived from loan data";
  const cmpiserv *s = f.pip->pi_cmpiservp;
  ASSERT_NE(s, nullptr);
  EXPECT_NE(s->cmpiserv_expr_default_lockout, nullptr);
  EXPECT_TRUE(s->cmpiserv_flags & CMO_SERV_LOAN_EXEMPT);
  EXPECT_TRUE(s->cmpiserv_flags & CMO_SERV_INFO);
  EXPECT_FALSE(s->cmpiserv_flags2 & CMO_SERV_MADE_BY_SEASONED);
  EXPECT_TRUE(f.deal.items.coll_need_flags & 0x200);
  for (const char *status : {"D", "FF", "f"}) {
    const std::string list = std::string("COMMERCIAL_OP DEF_STAT \"") + status + "\"";
    ListLine d(list.c_str());
    ASSERT_EQ(d.run(), 0) << list;
    EXPECT_EQ(d.pip->pi_ymp, nullptr) << list;
    EXPECT_FALSE(d.deal.items.coll_need_flags & 0x200) << list;
    EXPECT_EQ(d.text_of("DEF_STAT"), status) << list;
  }
}

// Required-only mode: names the deal does not require are passed over with their values;
// DEF_STAT and PREMOD_ARMINDEX are kept anyway.
TEST(LoanDataList, RequiredOnly) {
  ListLine l("COMMERCIAL_OP NOI 5 OTHER (2 * 3) TENANT_1 \"X\" DEF_STAT \"D\" "
             "PREMOD_ARMINDEX \"LIBOR1M\" DSCR 1.5");
  l.opt.alto_ignore_descriptive_info = 2;
  cmo_add_req_loandata(&l.deal, "NOI", 1);
  ASSERT_EQ(l.run(), 0) << l.msg();
  EXPECT_EQ(l.number("NOI"), 5.0);
  EXPECT_EQ(cmo_find_loandata_no(&l.deal, "OTHER"), -1) << "not even registered";
  EXPECT_EQ(l.value("DSCR"), nullptr);
  EXPECT_EQ(l.text_of("DEF_STAT"), "D");
  EXPECT_EQ(l.text_of("PREMOD_ARMINDEX"), "LIBOR1M");
  EXPECT_EQ(l.deal.loandata.has_tenant_ld, 0);
  EXPECT_EQ(l.pip->pi_loanattrp, nullptr) << "the block is not the attribute list";
}

// A second list on an update line starts from the loan's packed values; names it does not
// repeat keep their values.
TEST(LoanDataList, SecondListKeepsEarlierValues) {
  ListLine l("COMMERCIAL_OP NOI 5 DSCR 1.2");
  ASSERT_EQ(l.run(), 0) << l.msg();
  l.set("COMMERCIAL_OP NOI 6 TENANT_1 \"B\"");
  ASSERT_EQ(l.run(CMO_PK_MODE_PLAIN, nullptr, 0), 0) << l.msg();
  EXPECT_EQ(l.number("NOI"), 6.0);
  EXPECT_EQ(l.number("DSCR"), 1.2);
  EXPECT_EQ(l.text_of("TENANT_1"), "B");
  EXPECT_EQ(l.pip->pi_internalp->pint_n_loandata, 3);
}

// A name repeated on a line: the same value passes, another one is reported at EXTENDED; the
// later value wins either way.
TEST(LoanDataList, RepeatedNames) {
  struct Case {
    const char *text;
    int32_t level;
    bool reported;
    double noi;
  };
  const Case cases[] = {
      {"COMMERCIAL_OP NOI 5 NOI 5", 12, false, 5.0},
      {"COMMERCIAL_OP NOI 5 NOI ASOF 20240101 5", 12, false, 5.0},
      {"COMMERCIAL_OP NOI 5 NOI NA", 12, false, 5.0},
      {"COMMERCIAL_OP NOI 5 NOI 6", 12, true, 6.0},
      {"COMMERCIAL_OP NOI 5 NOI \"5\"", 12, true, -1.0},
      {"COMMERCIAL_OP NOI 5 NOI 6", 11, false, 6.0},
  };
  for (const Case &c : cases) {
    ListLine l(c.text, c.level);
    TakingTrap trap(&l.deal, true);
    ASSERT_EQ(l.run(), 0) << c.text;
    EXPECT_EQ(trap.took("For deal TESTDEAL loan P1 COMMERCIAL_OP: \"NOI\" duplicated with "
                        "different value"),
              c.reported)
        << c.text;
    EXPECT_EQ(l.number("NOI"), c.noi) << c.text;
  }
}

// The common-asset values are every pool's starting values; in a REAL_COLLAT deal file their
// names may not be given on another asset (EXTENDED).
TEST(LoanDataList, CommonAssetValues) {
  ListLine common("COMMERCIAL_OP REGION \"EAST\" NOI 1");
  ASSERT_EQ(common.run(), 0) << common.msg();
  pool *template_pip = common.pip;
  common.pip = new_line_pool(&common.deal);
  common.deal.coll.common_asset_pip = template_pip;
  common.set("COMMERCIAL_OP NOI 5");
  ASSERT_EQ(common.run(), 0) << common.msg();
  EXPECT_EQ(common.text_of("REGION"), "EAST");
  EXPECT_EQ(common.number("NOI"), 5.0);

  common.deal.hdr.real_collat = 1;
  common.err()->errchk_level = 12;
  pool *first = common.pip;
  common.pip = new_line_pool(&common.deal);
  common.set("COMMERCIAL_OP REGION \"WEST\"");
  TakingTrap trap(&common.deal, true);
  ASSERT_EQ(common.run(), 0);
  EXPECT_TRUE(trap.took("For deal TESTDEAL with REAL_COLLAT COMMERCIAL_OP: \"REGION\" defined in "
                        "COMMON_ASSET_VALUES cannot be used on individual asset P1 in CDI "));
  EXPECT_EQ(common.text_of("REGION"), "WEST");
  common.deal.coll.common_asset_pip = nullptr;
  cm_free_pip(&common.deal, first);
  cm_free_pip(&common.deal, template_pip);
}

// The checks of the list, at their levels, with their exact texts.
TEST(LoanDataList, Messages) {
  struct Case {
    const char *text;
    int32_t level;
    int line_kind;
    const char *message; // NULL: nothing raised
  };
  const Case cases[] = {
      {"COMMERCIAL_OP A \"x\"B 5", 10, 'M', "Need a space before B 5 "},
      {"COMMERCIAL_OP A \"x\"B 5", 9, 'M', nullptr},
      {"COMMERCIAL_OP \"A\"5", 0, 'M', "Need a space before 5 "},
      {"COMMERCIAL_OP A\" 5", 10, 'M', "Unmatched quote in loandata name A\" "},
      {"COMMERCIAL_OP \"AB 5", 0, 'M', "Unmatched quote in loandata name AB 5 "},
      {"COMMERCIAL_OP \"\" 5", 10, 'M', "Empty loandata name not allowed"},
      {"COMMERCIAL_OP _X 5", 12, 'M', "loandata name _X may not start with an underscore"},
      {"COMMERCIAL_OP _X 5", 11, 'M', nullptr},
      {"COMMERCIAL_OP _HPI_LTV 5 _ZHPI_LTV 6", 12, 'M', nullptr},
      {"COMMERCIAL_OP EXPLICIT_UNIQUE_ID \"CU1\"", 12, 'C',
       "For deal TESTDEAL asset P1-A1 \"EXPLICIT_UNIQUE_ID\" is not allowed for re-remic "
       "collateral line"},
      {"COMMERCIAL_OP EXPLICIT_UNIQUE_ID \"CU1\"", 12, 'M', nullptr},
      {"COMMERCIAL_OP A \"abc", 0, 'M',
       "For deal TESTDEAL loan P1 for commercial op info \"A\" string has no closing '\"' "},
  };
  for (const Case &c : cases) {
    ListLine l(c.text, c.level);
    std::snprintf(l.pip->pi_pooltype, sizeof l.pip->pi_pooltype, "A1");
    TakingTrap trap(&l.deal, true);
    l.run(CMO_PK_MODE_PLAIN, nullptr, 1, nullptr, c.line_kind);
    EXPECT_TRUE(took_as_expected(trap, c.message)) << c.text;
  }
}

// Untaken, the fatal ones end the line with their message.
TEST(LoanDataList, FatalMessagesEndTheLine) {
  ListLine l("COMMERCIAL_OP A 5 B \"abc");
  EXPECT_NE(l.run(), 0);
  EXPECT_EQ(l.text(),
            "For deal TESTDEAL loan P1 for commercial op info \"B\" string has no closing '\"' ");
}

// Rep-line identifiers when the host overrides asset parsing: both names into the rep-line
// record; the tranche name from the pool's name; a second deal name reported at EXTENDED.
TEST(LoanDataList, RepLines) {
  ListLine both("COMMERCIAL_OP ORVEX_DEALNAME \"DEAL1\" ORVEX_TRNAME \"A1\"");
  both.with_override();
  ASSERT_EQ(both.run(), 0) << both.msg();
  const pi_asset_info *ai = both.pip->pi_internalp->pint_asset_info;
  ASSERT_NE(ai, nullptr);
  EXPECT_STREQ(ai->ai_saved_pnum, "DEAL1");
  EXPECT_STREQ(ai->ai_saved_tranche, "A1");
  EXPECT_EQ(ai->ai_ref_value, -1e-20);
  EXPECT_EQ(both.deal.coll.replines, 1);

  ListLine from_name("COMMERCIAL_OP ORVEX_DEALNAME \"DEAL2\"");
  from_name.with_override();
  std::snprintf(from_name.pip->pi_pnum, sizeof from_name.pip->pi_pnum, "DEAL2-B2");
  std::snprintf(from_name.pip->pi_pooltype, sizeof from_name.pip->pi_pooltype, "B2");
  ASSERT_EQ(from_name.run(), 0) << from_name.msg();
  ASSERT_NE(from_name.pip->pi_internalp->pint_asset_info, nullptr);
  EXPECT_STREQ(from_name.pip->pi_internalp->pint_asset_info->ai_saved_tranche, "B2");

  ListLine too_long("COMMERCIAL_OP ORVEX_DEALNAME \"ABCDEFGHIJKLMNOPQRSTU\" ORVEX_TRNAME \"A\"");
  too_long.with_override();
  ASSERT_EQ(too_long.run(), 0);
  EXPECT_EQ(too_long.deal.coll.replines, 0) << "21 characters";

  ListLine twice("COMMERCIAL_OP ORVEX_DEALNAME \"D1\" ORVEX_DEALNAME \"D2\" ORVEX_TRNAME \"A\"", 12);
  twice.with_override();
  TakingTrap trap(&twice.deal, true);
  ASSERT_EQ(twice.run(), 0);
  EXPECT_TRUE(trap.took("For deal TESTDEAL loan P1 duplicated \"ORVEX_DEALNAME\" "));
  EXPECT_STREQ(twice.pip->pi_internalp->pint_asset_info->ai_saved_pnum, "D2");

  ListLine no_host("COMMERCIAL_OP ORVEX_DEALNAME \"DEAL1\" ORVEX_TRNAME \"A1\"");
  ASSERT_EQ(no_host.run(), 0);
  EXPECT_EQ(no_host.deal.coll.replines, 0);
}

// Deal-wide marks: a rating agency's code, tenants and industries.
TEST(LoanDataList, DealMarks) {
  struct Case {
    const char *text;
    uint8_t rating, tenant, industry;
  };
  const Case cases[] = {
      {"COMMERCIAL_OP MD \"A2\"", 1, 0, 0},
      {"COMMERCIAL_OP MDX \"A2\"", 0, 0, 0},
      {"COMMERCIAL_OP TENANT 1", 0, 1, 0},
      {"COMMERCIAL_OP TENAN 1", 0, 0, 0},
      {"COMMERCIAL_OP INDUSTRY_S&P \"X\"", 0, 0, 1},
      {"COMMERCIAL_OP INDUSTRY_FITCH NA", 0, 0, 0},
  };
  for (const Case &c : cases) {
    ListLine l(c.text);
    ASSERT_EQ(l.run(), 0) << c.text << ": " << l.msg();
    EXPECT_EQ(l.deal.loandata.has_rating_agency_ld, c.rating) << c.text;
    EXPECT_EQ(l.deal.loandata.has_tenant_ld, c.tenant) << c.text;
    EXPECT_EQ(l.deal.loandata.has_industry_ld, c.industry) << c.text;
  }
}

// The map legend: the rows of the name under the deal's legend, looked up once per name. The
// table: PROPTYPE 1 and 2 under STD, LIEN 1 under ALT, LIEN 2 under STD.
TEST(LoanDataList, MapLegend) {
  ListLine l("COMMERCIAL_OP PROPTYPE \"1\" LIEN \"2\" OTHER 3");
  l.deal.loandata.map_legend = "STD";
  l.deal.conv.idl_dir = std::string(OCMO_TEST_DATA) + "/loandata/";
  cm_load_maplegnd_idl(nullptr, &l.deal);
  ASSERT_EQ(l.env.maplegnd_rows.size(), 4u);
  ASSERT_EQ(l.run(), 0) << l.msg();
  EXPECT_TRUE(l.value("PROPTYPE")->ld_flags & CMO_LD_IN_MAP_LEGEND);
  EXPECT_TRUE(l.value("LIEN")->ld_flags & CMO_LD_IN_MAP_LEGEND);
  EXPECT_FALSE(l.value("OTHER")->ld_flags & CMO_LD_IN_MAP_LEGEND);
  const cmo_loandata_entry *prop = cmo_loandata_entry_of(&l.deal, cmo_find_loandata_no(&l.deal, "PROPTYPE"));
  EXPECT_EQ(prop->ld_legend_first, 1);
  EXPECT_EQ(prop->ld_legend_end, 2);
  const cmo_loandata_entry *lien = cmo_loandata_entry_of(&l.deal, cmo_find_loandata_no(&l.deal, "LIEN"));
  EXPECT_EQ(lien->ld_legend_first, 4);
  EXPECT_EQ(lien->ld_legend_end, 4) << "no end row: the row count";
  EXPECT_EQ(cmo_loandata_entry_of(&l.deal, cmo_find_loandata_no(&l.deal, "OTHER"))->ld_legend_first,
            -1);
}

// A property's list (no pool) goes into the given list head.
TEST(LoanDataList, PropertyList) {
  ListLine l("TENANT_1 \"Shop\" AREA 1200 ; NEXT");
  cmo_loandata_item *head = nullptr;
  l.land([&] { cm_pars_loandata_list(&l.deal, nullptr, 1, 0, 0, &head); });
  ASSERT_NE(head, nullptr);
  EXPECT_STREQ(head->ld_name, "TENANT_1");
  EXPECT_STREQ(head->ld.ld_strval, "Shop");
  ASSERT_NE(head->next, nullptr);
  EXPECT_EQ(head->next->ld.ld_value, 1200.0);
  EXPECT_EQ(l.rest(), " NEXT");
  cm_free_loandata_list(&l.deal, head);
}

// pars_maybe_asof reads "ASOF" with no word boundary.
TEST(LoanDataList, MaybeAsof) {
  struct Case {
    const char *text;
    int32_t result;
    const char *rest;
  };
  const Case cases[] = {{"  ASOF 2024", 4, " 2024"}, {"ASOF20240101", 4, "20240101"}, {"AS OF", 0, "AS OF"}};
  for (const Case &c : cases) {
    Cursor cur(c.text);
    EXPECT_EQ(pars_maybe_asof(&cur.deal), c.result) << c.text;
    EXPECT_EQ(cur.rest(), c.rest) << c.text;
  }
}

// Cut and changed lists end in a message or in success, never a crash, a hang or a leak (ASan).
TEST(LoanDataList, MutatedLines) {
  const std::vector<std::string> good = {
      "COMMERCIAL_OP NOI ASOF 20230630 125000 DSCR (1+0.25) VACANCY NA ; SERVFEE 0.25",
      "ASSET_INFO TENANT_1 \"Acme\" \"GROSS AREA\" 5000 ASSET_TYPE \"equity\" XEND",
      "COMMERCIAL_OP CUSIP \"12345\" LOANX \"L1\" EXPLICIT_UNIQUE_ID \"CU77\" DEF_STAT \"F\"",
      "COMMERCIAL_OP ORVEX_DEALNAME \"D\" ORVEX_TRNAME \"T\" _X 1 PREMOD_ARMINDEX \"LIBOR1M\"",
  };
  const char bytes[] = "\"();0123456789 .ASOFNX_";
  Rng rng(20240630);
  for (int round = 0; round < 400; ++round) {
    std::string text = pick_of(rng, good);
    if (chance(rng, 50)) text.resize(pick(rng, text.size() + 1));
    for (int n = static_cast<int>(pick(rng, 4)); n > 0 && !text.empty(); --n)
      text[pick(rng, text.size())] = bytes[pick(rng, sizeof bytes - 1)];
    ListLine l(text.c_str(), static_cast<int32_t>(pick(rng, 13)));
    if (chance(rng, 50)) l.with_override();
    if (l.run() != 0) {
      EXPECT_FALSE(l.msg().empty()) << text;
    }
  }
}

} // namespace
