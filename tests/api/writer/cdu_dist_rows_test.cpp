// The distribution rows of an update file as exact text: the columns of each row kind in the
// short and the full column sets, the coupon-cap columns by format version, the "NA" columns of
// collateral rows and a long name. The read-back of rows written into an update text is shown by
// the INSTRUCT update writer's test (instruct_callbacks_test).
#include "api/writer/cdu_dist_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/handle/open_fixture.h"
#include "api/writer/cdu_sink.h"
#include "deal/record/deal.h"

namespace {

constexpr int32_t kPrivate = 1;
constexpr int32_t kWholeLoan = 2;

// A row whose slot i holds i + 1 + i / 100, so that each column shows which slot it took.
OCMO_WCDUDST numbered_row(int32_t kind, const char *name) {
  OCMO_WCDUDST row{};
  row.wcdudst_kind = kind;
  row.wcdudst_name = name;
  for (int32_t i = 0; i < OCMO_WCDUDST_NVALUES; ++i) row.wcdudst_values[i] = i + 1 + i / 100.0;
  return row;
}

// The expected row: the name, then each slot's value (-1 the text "NA"), eight decimals for the
// slot given as `fine`.
std::string expected(const char *name, const std::vector<int32_t> &slots, int32_t fine = -99) {
  std::string out = cdu_format("  %-15s", name);
  for (int32_t s : slots) {
    if (s < 0) out += cdu_format(" %16s", "NA");
    else out += cdu_format(s == fine ? " %16.8f" : " %16.2f", s + 1 + s / 100.0);
  }
  return out + "\n";
}

TEST(CduDistRows, ColumnsByKindCategoryAndVersion) {
  const std::vector<int32_t> tranche_full = {0,  1,  2,  3,  4,  5,  6, 8, 9,  10, 11,
                                             12, 13, 14, 15, 16, 18, 19, 7, 17, 20};
  const std::vector<int32_t> tranche_short = {0, 1, 2, 3, 4, 5, 6};
  std::vector<int32_t> short_capped = tranche_short;
  short_capped.insert(short_capped.end(), {21, 22, 23});
  struct Case {
    int32_t kind, category;
    bool couponcap;
    int32_t version;
    std::string row;
    const char *why;
  } cases[] = {
      {0, kPrivate, false, 4, expected("A", tranche_short), "a PRIVATE deal: seven columns"},
      {0, kWholeLoan, false, 4, expected("A", tranche_full, 18),
       "a WL deal: 21 columns, Class%Prepay (18) in column 17 with 8 decimals, slot 7 in 19"},
      {15, 8, false, 4, expected("A", tranche_full, 18), "AGENCY_CREDIT has the full set too"},
      {9, kPrivate, true, 4, expected("A", short_capped), "coupon caps from version 4 on"},
      {3, kPrivate, true, 3, expected("A", tranche_short), "no coupon-cap columns in version 3"},
      {4, kPrivate, true, 4, expected("A", {0, 1, -1, -1, 4, 5, 6, 8, 9, 10}),
       "collateral, short: NA for the scheduled and unscheduled principal"},
      {4, 10, false, 4,
       expected("A", {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, -1, 16, 18, 19, 7, -1, 20},
                14),
       "collateral, full: GrossMargin (14) with 8 decimals and two NA columns"},
      {6, kWholeLoan, true, 4, expected("A", {0, 1, 2, 3, 4, 5, 6, 8, 9, 10}), "credit rows"},
      {10, kPrivate, false, 4, expected("A", {0, 1, 2}), "expense rows"},
      {13, kPrivate, false, 4, expected("A", {0, 6}), "hedge rows"},
      {8, kWholeLoan, false, 4, "", "kinds 8, 11, 14 and above 15 have no row"},
      {16, kWholeLoan, false, 4, "", "kinds 8, 11, 14 and above 15 have no row"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(cm_cdu_dist_row(numbered_row(c.kind, "A"), c.category, c.couponcap, c.version), c.row)
        << c.why;
  }
}

// A name longer than 15 characters is not cut: it pushes every column of its row to the right.
TEST(CduDistRows, LongNameShiftsTheColumns) {
  const std::string row = cm_cdu_dist_row(numbered_row(0, "TWENTY_CHARACTERS_XX"), kPrivate,
                                          false, 3);
  const std::string plain = cm_cdu_dist_row(numbered_row(0, "A"), kPrivate, false, 3);
  EXPECT_EQ(row.size(), plain.size() + 5);
  EXPECT_EQ(row.substr(0, 22), "  TWENTY_CHARACTERS_XX");
  EXPECT_EQ(row.substr(22), plain.substr(17));
}

// The public writer takes the columns from the handle's deal category and writes the row with its
// terminator at the memory position.
TEST(CduDistRows, PublicWriterWritesAtTheMemoryPosition) {
  OpenSlots slots;
  QuietSettings settings;
  OCMO *h = open_fixture(&settings, "PLAINDEAL");
  ASSERT_NE(h, nullptr);
  OCMO_WCDUDST row = numbered_row(0, "A");
  for (int32_t category : {kPrivate, kWholeLoan}) {
    h->ocmo_deal_category = category;
    std::vector<char> mem(4096, 'x');
    mem.back() = '\0';
    ocmo_write_cdu_1dst(h, nullptr, mem.data(), &row, 4);
    EXPECT_EQ(std::string(mem.data()), cm_cdu_dist_row(row, category, false, 4));
  }
  ocmo_free(&h);
}

} // namespace
