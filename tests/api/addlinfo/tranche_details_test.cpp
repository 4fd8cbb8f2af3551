// The further tranche attributes (request 217) on the tranches of TRIDS: A's CSI identifiers,
// refinancing labels, reduced original balance, passed-through value and full name, against B
// and C, which have none or others; and the refused attributes.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "api/addlinfo/request_fixture.h"
#include "api/ocmo_addl_info.h"
#include "deal/items/blocks.h"

namespace {

constexpr int32_t kA = 1, kB = 2, kC = 3;

struct DetailDeal : RequestDeal {
  DetailDeal() : RequestDeal("TRIDS") {}
  tranche &tr(int no) { return *d.deal()->items.cmo_vtranches[no]; }
  int get(int32_t attribute, int32_t no) {
    info().inpval_int = attribute;
    return ask(OCMOADDLINFO_GET_TR_INFO, no);
  }
  // The refinancing labels handed out: (date, side) pairs.
  std::vector<std::pair<int32_t, int32_t>> labels() {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int32_t k = 0; k < info().retval_int; ++k)
      out.emplace_back(info().retval_vlong[k], info().retval_vint[k]);
    return out;
  }
};

TEST(TrancheDetails, CsiIdentifiers) {
  DetailDeal t;
  ASSERT_EQ(t.get(1, kA), 0) << t.msg();
  ASSERT_EQ(t.info().retval_int, 2);
  EXPECT_STREQ(t.info().retval_vstr[0], "123456");
  EXPECT_STREQ(t.info().retval_vstr[1], "7654321");
  ASSERT_NE(t.info().retval_ptr, nullptr);
  EXPECT_STREQ(t.info().retval_ptr, "123456");
  EXPECT_NE(t.info().retval_ptr, t.tr(kA).t_csis[0]) << "the first identifier is a copy";
  ASSERT_EQ(t.get(1, kC), 0) << t.msg();
  EXPECT_EQ(t.info().retval_int, 0);
  EXPECT_EQ(t.info().retval_vstr, nullptr);
  EXPECT_EQ(t.info().retval_ptr, nullptr);
}

// A stands on both sides of the 2024 refinancing and on the left of the 2025 one; B on both
// sides of the 2024 one; C on the right of the 2025 one.
TEST(TrancheDetails, RefinancingLabels) {
  DetailDeal t;
  using Labels = std::vector<std::pair<int32_t, int32_t>>;
  const struct {
    int32_t no;
    Labels want;
  } cases[] = {
      {kA, {{20240115, 2}, {20250115, 0}}},
      {kB, {{20240115, 2}}},
      {kC, {{20250115, 1}}},
  };
  for (const auto &c : cases) {
    ASSERT_EQ(t.get(2, c.no), 0) << t.msg();
    EXPECT_EQ(t.labels(), c.want) << c.no;
  }
  ASSERT_EQ(t.get(2, 0), 0) << t.msg();
  EXPECT_EQ(t.info().retval_int, 0) << "the residual has no labels";
  EXPECT_EQ(t.info().retval_vlong, nullptr);
  EXPECT_EQ(t.info().retval_vint, nullptr);
}

// A's block of 5,000,000 is reduced to 4,000,000 from 20240325 after the payment: the request
// hands out the tranche's own schedule, the same list on every request. B has none.
TEST(TrancheDetails, ReducedOriginalBalance) {
  DetailDeal t;
  ASSERT_NE(t.tr(kA).t_pbbr_kind, 0);
  ASSERT_EQ(t.get(3, kA), 0) << t.msg();
  const auto *head = static_cast<const pbbr *>(t.info().retval_ptr2);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head, t.tr(kA).t_pbbr_list);
  EXPECT_EQ(head->pbbr_date, 0);
  EXPECT_DOUBLE_EQ(head->pbbr_balance, 5000000.0);
  const pbbr *reduced = head->pbbr_next;
  ASSERT_NE(reduced, nullptr);
  EXPECT_EQ(reduced->pbbr_date, 20240325);
  EXPECT_EQ(reduced->pbbr_timing, 1);
  EXPECT_DOUBLE_EQ(reduced->pbbr_balance, 4000000.0);
  EXPECT_EQ(reduced->pbbr_next, nullptr);
  ASSERT_EQ(t.get(3, kA), 0) << t.msg();
  EXPECT_EQ(t.info().retval_ptr2, head);
  ASSERT_EQ(t.get(3, kB), 0) << t.msg();
  EXPECT_EQ(t.info().retval_ptr2, nullptr);
}

TEST(TrancheDetails, PassedValueAndFullName) {
  DetailDeal t;
  ASSERT_EQ(t.get(4, kB), 0) << t.msg();
  EXPECT_EQ(t.info().retval_dbl, 0.0);
  t.tr(kB).t_info_value = 2.5;
  ASSERT_EQ(t.get(4, kB), 0) << t.msg();
  EXPECT_EQ(t.info().retval_dbl, 2.5);
  ASSERT_EQ(t.get(5, kA), 0) << t.msg();
  ASSERT_NE(t.info().retval_ptr, nullptr);
  EXPECT_STREQ(t.info().retval_ptr, "Class A Senior Notes");
  EXPECT_NE(t.info().retval_ptr, t.tr(kA).t_full_name);
  ASSERT_EQ(t.get(5, kB), 0) << t.msg();
  EXPECT_EQ(t.info().retval_ptr, nullptr);
}

TEST(TrancheDetails, RefusedAttributes) {
  DetailDeal t;
  for (int32_t attribute : {0, 6, -1}) {
    EXPECT_EQ(t.get(attribute, kA), 1) << attribute;
    EXPECT_EQ(t.msg(), "OCMOADDLINFO_GET_TR_INFO: Invalid inpval_int value passed  ");
    expect_all_unset(t.info());
  }
}

} // namespace
