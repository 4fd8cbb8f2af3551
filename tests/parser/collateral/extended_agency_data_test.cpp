// Extended agency data: the agency pool loop (a test loop in place of the pool-data
// connectors) is asked for the pool's number and its found loan data move into the pool; agency
// master deals and deals without settings are not looked up; the settings' merge text is the
// same afterwards; the unfilled connectors are reported as not supported.
#include "parser/collateral/extended_agency_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/ocmo_parse_control.h"
#include "deal/items/loan_data.h"
#include "deal/items/loandata_requests.h"
#include "deal/items/mbspool_conn.h"
#include "deal/items/pool_loandata.h"
#include "deal/items/pool_record.h"
#include "deal/items/pool_side_records.h"
#include "deal/record/deal_alloc.h"
#include "parser/collateral/collat_fixture.h"
#include "parser/collateral/line_checks.h"
#include "support/taking_trap.h"
#include "util/hash_table.h"

namespace {

// What the test loop saw, and the pool it "finds".
struct LoopRecord {
  int calls = 0;
  std::string pnum;
  int32_t agency = -1;
  bool merge_text_cleared = false;
  pool *found = nullptr;
  std::vector<std::string> forecasts; // texts given to pool_ldp_set_strval
};
LoopRecord *g_loop = nullptr; // the record of the running test

int32_t test_loop(cmo_mbspool_conn *conn, const char *, int32_t agency, int32_t,
                  cmo_poolinfo_fcn callback) {
  ++g_loop->calls;
  g_loop->pnum = conn->pnum;
  g_loop->agency = agency;
  g_loop->merge_text_cleared = conn->settings->ocmomisc_merge_into_cdi == nullptr;
  callback(conn, nullptr, g_loop->found);
  return g_loop->found ? 1 : 0;
}
void test_set_strval(OCMO *, cmo_loandata_item **, const char *text) {
  g_loop->forecasts.emplace_back(text);
}

// A loan-data item of the pool's list, a text or a number.
void add_value(cmop deal, pool *pip, const char *name, const char *text, double number = 0) {
  cmo_loandata_item *e = cmo_addto_pi_loandata_ext_list(deal, pip, name);
  e->ld.ld_value = number;
  e->ld.ld_numeric = text ? 0 : 1;
  if (text) e->ld.ld_strval = cm_intern_loandata_text(deal, text);
}

pi_loandata_value *value(cmop deal, int32_t no, const char *text) {
  auto *v = cmo_alloc_record<pi_loandata_value>(deal);
  v->ld_no = no;
  v->strval = cmo_copy_text(deal, text);
  return v;
}

struct Agency {
  CollatDeal d;
  OCMOMISC settings{};
  char merge_text[8] = "MERGE";
  LoopRecord rec;
  pool *pip;
  pool *found;
  explicit Agency(bool fill_connectors = true) {
    g_loop = &rec;
    d.deal.ocmomiscp = &settings;
    settings.ocmomisc_merge_into_cdi = merge_text;
    pip = d.add_pool(0, 1, 1000, "3138A1");
    pip->pi_agency = CMO_AGENCY_FNMA;
    found = cm_new_pip(&d.deal);
    rec.found = found;
    d.deal.coll.mbs_conn = std::make_unique<cmo_mbspool_conn>();
    d.deal.coll.mbs_conn->settings = &settings;
    if (fill_connectors) {
      d.deal.coll.mbs_conn->ocmo_mbspool_loop = test_loop;
      d.deal.coll.mbs_conn->pool_ldp_set_strval = test_set_strval;
    }
  }
  ~Agency() {
    cm_free_pip(&d.deal, found);
    cmo_free_loandata_table(&d.deal);
    Orvexsys_free_hash_table(&d.deal.loandata_names, &d.deal.ctx);
    g_loop = nullptr;
  }
  int run() { return d.land([&] { cm_pars_extended_agency_data(&d.deal, pip); }); }
};

TEST(ExtendedAgencyData, FoundLoanDataJoinThePool) {
  Agency t;
  add_value(&t.d.deal, t.found, "PROGRAM", "FIXED");
  add_value(&t.d.deal, t.found, "WALTV", nullptr, 4.5);
  loanattr *fa = t.found->pi_loanattrp;
  fa->la_attr2 = value(&t.d.deal, 3, "A2");
  // The pool has a value of its own already: the found ones are appended.
  add_value(&t.d.deal, t.pip, "OWN", nullptr, 1.0);
  loanattr *ta = t.pip->pi_loanattrp;
  ASSERT_EQ(t.run(), 0) << t.d.msg();
  EXPECT_EQ(t.rec.calls, 1);
  EXPECT_EQ(t.rec.pnum, "3138A1");
  EXPECT_EQ(t.rec.agency, CMO_AGENCY_FNMA);
  EXPECT_TRUE(t.rec.merge_text_cleared);
  EXPECT_EQ(t.settings.ocmomisc_merge_into_cdi, t.merge_text) << "put back after the loop";
  EXPECT_EQ(t.rec.forecasts, std::vector<std::string>{"FIXED"}) << "text values only";
  std::vector<std::string> names;
  for (const cmo_loandata_item *v = ta->la_loandata; v; v = v->next) names.emplace_back(v->ld_name);
  EXPECT_EQ(names, (std::vector<std::string>{"OWN", "PROGRAM", "WALTV"}));
  const cmo_loandata_item *program = cmo_find_pi_loandatap(&t.d.deal, t.pip, -1, "PROGRAM");
  ASSERT_NE(program, nullptr);
  EXPECT_STREQ(program->ld.ld_strval, "FIXED");
  const cmo_loandata_item *waltv = cmo_find_pi_loandatap(&t.d.deal, t.pip, -1, "WALTV");
  ASSERT_NE(waltv, nullptr);
  EXPECT_EQ(waltv->ld.ld_value, 4.5);
  EXPECT_EQ(waltv->ld.ld_numeric, 1);
  ASSERT_NE(ta->la_attr2, nullptr);
  EXPECT_STREQ(ta->la_attr2->strval, "A2");
  EXPECT_EQ(fa->la_attr2, nullptr);
}

// Deals that are not looked up, and a found pool without loan data.
TEST(ExtendedAgencyData, NothingToMerge) {
  {
    Agency t;
    t.d.deal.deal_name = "G#MASTER";
    t.run();
    EXPECT_EQ(t.rec.calls, 0) << "an agency master deal";
  }
  {
    Agency t;
    t.d.deal.ocmomiscp = nullptr;
    t.run();
    EXPECT_EQ(t.rec.calls, 0) << "no settings record";
  }
  {
    Agency t;
    t.run();
    EXPECT_EQ(t.rec.calls, 1);
    EXPECT_EQ(t.pip->pi_loanattrp, nullptr) << "found pool without loan data";
  }
}

// A GNMA pool of an agency-pool deal is looked up by its ACTUAL_POOLNUM, when that is shorter
// than 21 characters.
TEST(ExtendedAgencyData, ActualPoolNumber) {
  const struct Case {
    const char *actual;
    const char *looked_up;
  } cases[] = {
      {"G2123456", "G2123456"},
      {"123456789012345678901", "3138A1"},
  };
  for (const Case &k : cases) {
    Agency t;
    t.d.deal.hdr.collat_kind = 2;
    t.d.deal.coll.deal_kind = 9;
    t.pip->pi_agency = CMO_AGENCY_GNMA;
    add_value(&t.d.deal, t.pip, "ACTUAL_POOLNUM", k.actual);
    t.run();
    EXPECT_EQ(t.rec.pnum, k.looked_up) << k.actual;
  }
}

TEST(ExtendedAgencyData, UnfilledConnectors) {
  {
    Agency t(false);
    TakingTrap trap(&t.d.deal);
    t.run();
    EXPECT_TRUE(trap.took("Agency pool loop ocmo_mbspool_loop is not supported yet"));
    EXPECT_EQ(t.settings.ocmomisc_merge_into_cdi, t.merge_text);
  }
  {
    Agency t;
    t.d.deal.coll.mbs_conn->pool_ldp_set_strval = nullptr;
    add_value(&t.d.deal, t.found, "PROGRAM", "FIXED");
    TakingTrap trap(&t.d.deal);
    t.run();
    EXPECT_TRUE(trap.took("Loan-data forecast pool_ldp_set_strval is not supported yet"));
  }
}

// The line checks reach the lookup for a new agency pool when the settings ask for it.
TEST(ExtendedAgencyData, ReachedFromTheLineChecks) {
  for (int32_t bits : {0, 16}) {
    Agency t;
    OCMOMISC_ALTEROPT opt{};
    opt.alto_use_mbspool_addl_files = bits;
    t.d.deal.alteropt = &opt;
    cm_line_check_args a;
    a.pip = t.pip;
    a.line_kind = 'M';
    t.d.land([&] { cm_pars_collat_line_checks(&t.d.deal, a); });
    t.d.deal.alteropt = nullptr;
    EXPECT_EQ(t.rec.calls, bits ? 1 : 0) << bits;
  }
}

// The library's optimised parse control, installed in the deal's settings copy, saves the lookup
// of a deal in mode 3 or 7 under a top deal opened in mode 1; a caller's own function with the
// same decisions does not.
TEST(ExtendedAgencyData, SkippedUnderTheOptimisedParseControl) {
  const auto optimized = reinterpret_cast<ocmo_callback_fcn>(&ocmo_use_optimized_parse_control_fcn);
  const auto own = reinterpret_cast<ocmo_callback_fcn>(&ocmo_typical_parse_control_fcn);
  struct Case {
    ocmo_callback_fcn fcn;
    uint8_t top_mode;
    uint8_t mode;
    int calls;
  };
  const Case cases[] = {
      {optimized, 1, 7, 0}, {optimized, 1, 3, 0}, {optimized, 1, 1, 1},
      {optimized, 2, 7, 1}, {own, 1, 7, 1},       {nullptr, 1, 7, 1},
  };
  for (const Case &c : cases) {
    Agency t;
    OCMOMISC_ALTEROPT opt{};
    opt.alto_use_mbspool_addl_files = 16;
    cmo_altu_settings altu;
    altu.altu_parse_control_fcn = c.fcn;
    TestDeal top("TOPDEAL"); // the tree's pool-data connection and settings are the top deal's
    top.deal.open_mode = c.top_mode;
    top.deal.ocmomiscp = &t.settings;
    top.deal.coll.mbs_conn = std::move(t.d.deal.coll.mbs_conn);
    t.d.deal.alteropt = &opt;
    t.d.deal.cmo_lasting::altu = &altu;
    t.d.deal.matriarch = &top.deal;
    t.d.deal.open_mode = c.mode;
    cm_line_check_args a;
    a.pip = t.pip;
    a.line_kind = 'M';
    t.d.land([&] { cm_pars_collat_line_checks(&t.d.deal, a); });
    t.d.deal.alteropt = nullptr;
    t.d.deal.cmo_lasting::altu = nullptr;
    t.d.deal.matriarch = &t.d.deal;
    t.d.deal.coll.mbs_conn = std::move(top.deal.coll.mbs_conn);
    EXPECT_EQ(t.rec.calls, c.calls) << int(c.top_mode) << " over " << int(c.mode);
  }
}

} // namespace
