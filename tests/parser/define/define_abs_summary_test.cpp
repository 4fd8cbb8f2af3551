// DEFINE ABS_SUMMARY_INFO: the item and its number, the formula on the item's record (found or
// made), and the refusals: before the deal declared its ABS summary information, twice for one
// item, broken forms.
#include "parser/define/define_abs_summary.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

#include "deal/items/abssum_ids.h"
#include "deal/items/abssum_records.h"
#include "parser/define/define_fixture.h"

namespace {

constexpr int32_t k1moCpr = 34;   // a GROUP type
constexpr int32_t k1moCoupon = 5; // a TRANCHE type

struct AbsiDefineDeal : DefineDeal {
  explicit AbsiDefineDeal(bool declared = true) : DefineDeal(0) {
    const std::string dir = std::string(::testing::TempDir()) + "absi_define_none/";
    ::mkdir(dir.c_str(), 0755);
    deal.conv.idl_dir = dir; // no ABSSUMID.IDL: the built-in identifier list
    if (declared) cm_abssum_lists(&deal)->absi_section_seen = 1;
  }
  ~AbsiDefineDeal() {
    cmo_abs_summary_info_free(&deal);
    cmo_free_v_abssumid_idl(&deal, &env);
  }
};

TEST(DefineAbsSummary, FormulaOnTheItem) {
  struct Case {
    const char *record;
    int32_t type, itemno;
    const char *name;
  } cases[] = {
      {"DEFINE ABS_SUMMARY_INFO (\"1MO_CPR\") = 1 + 2\n", k1moCpr, -1, "1MO_CPR"},
      {"DEFINE ABS_SUMMARY_INFO (\"1MO_CPR\", 0) = 4\n", k1moCpr, 0, "1MO_CPR"},
      {"DEFINE ABS_SUMMARY_INFO (\"1MO_COUPON\", 2) = 4\n", k1moCoupon, 2, "1MO_COUPON"},
      {"DEFINE ABS_SUMMARY_INFO ( \"1MO_COUPON\" , -2 ) = 4\n", k1moCoupon, 2, "1MO_COUPON"},
  };
  for (const Case &c : cases) {
    AbsiDefineDeal d;
    ASSERT_EQ(d.dispatch(c.record), 0) << c.record << ": " << d.msg();
    const absip *r = cm_find_abs_summary_info(&d.deal, nullptr, c.type, c.itemno, 0);
    ASSERT_NE(r, nullptr) << c.record;
    EXPECT_EQ(r->absi_itemno, c.itemno) << c.record;
    EXPECT_NE(r->absi_define_expr, nullptr) << c.record;
    EXPECT_EQ(r->absi_footnote_code, -1) << c.record;
    EXPECT_STREQ(r->absi_name, c.name) << c.record;
  }
  // A record the section made takes the formula.
  AbsiDefineDeal made;
  cm_alloc_absi_refs(&made.deal);
  cm_load_abssumid_idl(nullptr, &made.deal, 0);
  absip *existing = cmo_add_absi_link(&made.deal, k1moCoupon, 1, 2, nullptr, nullptr);
  ASSERT_EQ(made.dispatch("DEFINE ABS_SUMMARY_INFO (\"1MO_COUPON\", 1) = 7\n"), 0) << made.msg();
  EXPECT_NE(existing->absi_define_expr, nullptr);
  EXPECT_EQ(existing->absi_footnote_code, 2);
}

TEST(DefineAbsSummary, Refusals) {
  struct Case {
    bool declared;
    const char *records;
    const char *message;
  } cases[] = {
      {false, "DEFINE ABS_SUMMARY_INFO (\"1MO_CPR\") = 1\n",
       "define ABS_SUMMARY_INFO can't be used if ABS_SUMMARY_INFO is not declared in CDI"},
      {true, "DEFINE ABS_SUMMARY_INFO (\"1MO_COUPON\", 1) = 1\nDEFINE ABS_SUMMARY_INFO (\"1MO_COUPON\", 1) = 2\n",
       "define ABS_SUMMARY_INFO(1MO_COUPON) twice not allowed"},
      {true, "DEFINE ABS_SUMMARY_INFO \"1MO_CPR\" = 1\n", "Expecting: \"(\""},
      {true, "DEFINE ABS_SUMMARY_INFO (\"1MO_CPR\" = 1\n", "Expecting: \")\""},
      {true, "DEFINE ABS_SUMMARY_INFO (\"1MO_CPR\") 1\n", "Expecting: \"=\""},
      {true, "DEFINE ABS_SUMMARY_INFO (\"NO_SUCH_TYPE\") = 1\n", "Not a valid keyword"},
  };
  for (const Case &c : cases) {
    AbsiDefineDeal d(c.declared);
    expect_refused(d, [&] { return d.dispatch(c.records); }, c.message, c.records);
  }
  // Another item of the same type is a record of its own.
  AbsiDefineDeal d;
  EXPECT_EQ(d.dispatch("DEFINE ABS_SUMMARY_INFO (\"1MO_COUPON\", 1) = 1\n"
                       "DEFINE ABS_SUMMARY_INFO (\"1MO_COUPON\", 2) = 2\n"),
            0)
      << d.msg();
}

} // namespace
