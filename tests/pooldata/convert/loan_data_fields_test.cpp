// The loan-data fields of POOLPIPE records: a history header's records turned into the
// connection's loan-data items ("@LDI" suffixes, "@LDX_" instructions, the faults that stop the
// conversion), a collateral pool's loan data added to its pool record with the index name and
// as-of date it carries, and the forward-settlement adjustment of single items.
#include "pooldata/convert/loan_data_fields.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "deal/record/deal_alloc.h"
#include "deal/items/pools.h"
#include "pooldata/connection_fixture.h"
#include "pooldata/convert/rpi_to_mpl.h"
#include "pooldata/masterlist/loan_data_items.h"
#include "pooldata/pipe/poolpipe_files.h"
#include "support/temp_dir.h"

namespace {

// One pool of one or more rows converted for a request kind; the items it leaves on the
// connection, by name.
struct ld_pool {
  TempDir dir{"ocmo_loan_data_fields"};
  test_connection c;
  std::string poolnum = "123457";
  std::unique_ptr<PpReader> reader;
  int32_t convert(const std::vector<PpField> &fields, const std::vector<std::string> &rows,
                  int32_t kind = 32) {
    dir.put("pool.pp", pp_file_text(fields, rows));
    reader = std::make_unique<PpReader>((dir.dir / "pool.pp").string());
    if (!reader->pp || reader->next() != 0) return -1;
    c->mpl_poolnum = poolnum.data();
    c->mpl_asof_date = 20230501;
    c->mpl_request_kind = kind;
    c->mpl_agency = MPL_FNMA;
    // The test holds the items as the engine's release does: the connection's clean-up frees them.
    c->mpl_fini_frees_ldp = 1;
    return pool_rpi_to_mpl_maybe_ovr(c.m, reader->r(), 0);
  }
  std::map<std::string, const cmo_loandata_item *> items() const {
    std::map<std::string, const cmo_loandata_item *> out;
    for (const cmo_loandata_item *e = c->mpl_ldp; e; e = e->next) out[e->ld_name] = e;
    return out;
  }
};

const std::vector<PpField> kIndexedFields = {{"POOLNUM", "CHAR", 8},
                                             {"@LDI", "INT", 4},
                                             {"@LD_CURBAL", "FLOAT", 12},
                                             {"@LDX_RATE", "CHAR", 12},
                                             {"@LD_RATE", "FLOAT", 8}};

TEST(LoanDataFields, RecordsBecomeItemsNamedByTheirIndex) {
  ld_pool p;
  // Row 1: index 3. Row 2: no index, CURBAL; RATE removed before its new value is set.
  // Row 3: no index and no CURBAL value, so CURBAL keeps row 2's value; RATE's as-of kept off.
  ASSERT_EQ(p.convert(kIndexedFields, {"123457|3|100|KEEP_LATEST|4.5", "123457||200|REMOVE|5.0",
                                       "123457|||REMOVE_ASOF|"}),
            0)
      << p.c.msg();
  const auto items = p.items();
  ASSERT_EQ(items.size(), 4u) << p.c.msg();
  const struct {
    const char *name;
    double value;
  } expected[] = {{"CURBAL_3", 100}, {"RATE_3", 4.5}, {"CURBAL", 200}, {"RATE", 5.0}};
  for (const auto &e : expected) {
    ASSERT_TRUE(items.count(e.name)) << e.name;
    const cmo_loandata_item *item = items.at(e.name);
    EXPECT_DOUBLE_EQ(item->ld.ld_value, e.value) << e.name;
    EXPECT_EQ(item->ld.ld_numeric, 1) << e.name;
    EXPECT_EQ(item->ld.ld_asof, 0) << e.name;
  }
  EXPECT_EQ(p.c->mpl_msg_flag, 0);
}

TEST(LoanDataFields, FaultsStopTheConversionWithTheLineAlone) {
  const std::string long_name(41, 'N');
  struct Case {
    std::vector<PpField> fields;
    std::string row;
    std::string message;
    size_t items_left;
    const char *why;
  } cases[] = {
      {{{"POOLNUM", "CHAR", 8}, {"@LDI", "FLOAT", 4}, {"@LD_CURBAL", "FLOAT", 8}},
       "123457|3|100", "ERROR: LOANDATA field (@LDI) needs to be an Int\n", 0,
       "an index field that is not an integer"},
      {{{"POOLNUM", "CHAR", 8}, {"@LD_CURBAL", "FLOAT", 8}, {"@LDX_CURBAL", "CHAR", 8}},
       "123457|100|KEEP",
       "ERROR: LOANDATA field (@LDX_CURBAL) holds invalid keyword "
       "(use:OVER_ALL,KEEP_LATEST,REMOVE,REMOVE_ASOF)\n",
       1, "an unknown instruction; the item stored before it stays"},
      {{{"POOLNUM", "CHAR", 8}, {"@LDI", "INT", 4}, {"@LD_" + long_name.substr(0, 40), "FLOAT", 8}},
       "123457|12345|1",
       "ERROR: LOANDATA field name too long (@LD_" + long_name.substr(0, 40) + ")\n", 0,
       "40 characters and the index suffix pass the 44 an item name holds"},
  };
  for (const Case &k : cases) {
    ld_pool p;
    p.c->mpl_msg[0] = 'x';
    p.c->mpl_msg[1] = '\0';
    EXPECT_EQ(p.convert(k.fields, {k.row}), 0) << k.why << ": the conversion goes on";
    EXPECT_EQ(p.c.msg(), k.message) << k.why;
    EXPECT_EQ(p.c->mpl_msg_flag, 1) << k.why;
    EXPECT_EQ(p.items().size(), k.items_left) << k.why;
  }
}

TEST(LoanDataFields, MarksOfTheItems) {
  const std::vector<PpField> fields = {{"POOLNUM", "CHAR", 8}, {"@LD_MOS_EXTENDED_A", "INT", 4},
                                       {"@LD_GRADE", "CHAR", 1}};
  struct Case {
    int32_t ovr_slot;
    int32_t first_file_agency;
    bool marked;
  } cases[] = {{-1, MPL_FNMA, false}, {3, MPL_FNMA, true}, {4, MPL_FNMA, true},
               {3, MPL_DEAL_FILE, false}, {2, MPL_FNMA, false}};
  for (const Case &k : cases) {
    ld_pool p;
    p.c->mpl_files[0].mplfile_agency = k.first_file_agency;
    p.dir.put("pool.pp", pp_file_text(fields, {"123457|7|A"}));
    p.reader = std::make_unique<PpReader>((p.dir.dir / "pool.pp").string());
    ASSERT_EQ(p.reader->next(), 0);
    p.c->mpl_poolnum = p.poolnum.data();
    p.c->mpl_request_kind = 32;
    p.c->mpl_agency = MPL_FNMA;
    p.c->mpl_ovr_slot = k.ovr_slot;
    cmo_loandata_item *items = nullptr;
    ASSERT_EQ(pool_dpp_to_ldp(p.c.m, p.reader->r()->loandata_dpp, p.reader->r()->loandata_list,
                              &items, nullptr),
              0);
    EXPECT_EQ(p.c->mpl_mos_extended, 1);
    // Without a deal handle a text sets nothing but the item and its marks.
    const cmo_loandata_item *grade = pool_name_to_ldp(nullptr, &items, "GRADE", 0);
    ASSERT_NE(grade, nullptr);
    EXPECT_EQ(grade->ld.ld_strval, nullptr);
    EXPECT_EQ(grade->ld.ld_numeric, 0) << "a one-character field holds a text, not its code";
    for (const cmo_loandata_item *e = items; e; e = e->next)
      EXPECT_EQ((e->ld.ld_flags & MPL_LD_FROM_OVERRIDE) != 0, k.marked)
          << e->ld_name << " slot " << k.ovr_slot << " agency " << k.first_file_agency;
    pool_free_ldp_list(nullptr, &items);
  }
}

// The items of a history request's later record join those already on the connection, which
// the next request's clean releases.
TEST(LoanDataFields, ItemsAreAppendedAndReleasedByTheNextRequest) {
  ld_pool p;
  cmo_loandata_item *earlier = pool_name_to_ldp(nullptr, &p.c->mpl_ldp, "HEADER_ITEM", 1);
  ASSERT_EQ(p.convert(kIndexedFields, {"123457|2|20||"}, 36), 0) << p.c.msg();
  ASSERT_EQ(p.c->mpl_ldp, earlier);
  ASSERT_NE(earlier->next, nullptr);
  EXPECT_STREQ(earlier->next->ld_name, "CURBAL_2");
  pool_clean_mpl(p.c.m);
  EXPECT_EQ(p.c->mpl_ldp, nullptr);
}

// Other request kinds with a pool record attached: the items join the pool's loan attributes,
// and the collateral as-of date among them is kept on the connection.
TEST(LoanDataFields, CollateralLoanDataGoesToThePoolRecord) {
  ld_pool p;
  pool pip{};
  p.c->mpl_pip = &pip;
  const std::vector<PpField> fields = {{"POOLNUM", "CHAR", 8}, {"@LD_COLLAT_ASOF_DATE", "INT", 8},
                                       {"@LD_LTV", "FLOAT", 8}};
  ASSERT_EQ(p.convert(fields, {"123457|20230415|80", "123457|20230420|"}, 37), 0) << p.c.msg();
  EXPECT_EQ(p.c->mpl_ldp, nullptr);
  ASSERT_NE(pip.pi_loanattrp, nullptr);
  cmo_loandata_item **list = &pip.pi_loanattrp->la_loandata;
  const cmo_loandata_item *asof = pool_name_to_ldp(nullptr, list, "COLLAT_ASOF_DATE", 0);
  ASSERT_NE(asof, nullptr);
  EXPECT_DOUBLE_EQ(asof->ld.ld_value, 20230420) << "the later record overwrites";
  ASSERT_NE(pool_name_to_ldp(nullptr, list, "LTV", 0), nullptr);
  EXPECT_EQ(p.c->mpl_collat_asof_date, 20230420);
  EXPECT_EQ(p.c->mpl_ext_index_given, 0) << "no text without a deal handle";
  pool_free_ldp_list(nullptr, list);
  cmo_free_record(nullptr, pip.pi_loanattrp);
}

// Forward settlement: with the loan data two months behind the pool's month and the forward
// month one month after the as-of month, terms and ages move by three months and balances follow
// the factors.
TEST(LoanDataAdjustment, ItemsMoveToTheForwardMonth) {
  test_connection c;
  c->mpl_request_kind = 39;
  c->mpl_ld_lag_39 = 2;
  c->mpl_asof_date = 20230501;
  c->mpl_fwd_yymm = 2306;
  c->mpl_fwd_factor = 0.5;
  c->mpl_origbal = 1000.0;
  struct Case {
    const char *name;
    double value;
    double factor; // of the loan data's month
    const char *other;
    double other_value;
    const char *changed;
    double expected;
  } cases[] = {
      {"MIN_WARM", 100, 0.8, nullptr, 0, "MIN_WARM", 97},
      {"MAX_WARM_Q2", 2, 0.8, nullptr, 0, "MAX_WARM_Q2", 0},
      {"LOAN_CURR_SERV_WARM", 50, 0.8, nullptr, 0, "LOAN_CURR_SERV_WARM", 47},
      {"MIN_WALA_Q3", 10, 0.8, nullptr, 0, "MIN_WALA_Q3", 13},
      {"MAX_WARM", 100, 0.8, nullptr, 0, "MAX_WARM", 100},
      {"TOP_CURBAL", 400, 0.8, nullptr, 0, "TOP_CURBAL", 250},
      {"TOP_UPB_X", 400, 0.8, nullptr, 0, "TOP_UPB_X", 250},
      {"TOP_CURBAL_PCT", 40, 0.8, nullptr, 0, "TOP_CURBAL_PCT", 40},
      {"TOP_CURBAL_PCT", 40, 0.0, "TOP_CURBAL", 7, "TOP_CURBAL", 200},
      {"TOP_CURBAL", 7, 0.0, "TOP_CURBAL_PCT", 40, "TOP_CURBAL", 200},
      {"TOP_UPB", 7, 0.0, "TOP_UPB_PCT", 10, "TOP_UPB", 50},
      {"TOP_CURBAL", 7, 0.0, nullptr, 0, "TOP_CURBAL", 7},
  };
  for (const Case &k : cases) {
    c->mpl_factors[2] = k.factor;
    cmo_loandata_item *items = nullptr;
    if (k.other) pool_name_to_ldp(nullptr, &items, k.other, 1)->ld.ld_value = k.other_value;
    cmo_loandata_item *item = pool_name_to_ldp(nullptr, &items, k.name, 1);
    item->ld.ld_value = k.value;
    data_adjustment_callback_fcn(c.m, items, item);
    EXPECT_DOUBLE_EQ(pool_name_to_ldp(nullptr, &items, k.changed, 0)->ld.ld_value, k.expected)
        << k.name << " at factor " << k.factor;
    pool_free_ldp_list(nullptr, &items);
  }
  // Request kinds without a loan-data lag leave the items alone.
  c->mpl_request_kind = 40;
  cmo_loandata_item *items = nullptr;
  cmo_loandata_item *item = pool_name_to_ldp(nullptr, &items, "MIN_WARM", 1);
  item->ld.ld_value = 100;
  data_adjustment_callback_fcn(c.m, items, item);
  EXPECT_DOUBLE_EQ(item->ld.ld_value, 100);
  pool_free_ldp_list(nullptr, &items);
}

} // namespace
