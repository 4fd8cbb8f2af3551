// Identifiers a caller sets on the tranches of TRIDS (request 202): the CUSIP and its shown
// copy, ISIN and CSI moved to the front of their lists, the pending texts kept for the
// alternate-identifier request, and the refusals, which change nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/addlinfo/request_fixture.h"
#include "api/ocmo_addl_info.h"
#include "deal/items/blocks.h"

namespace {

constexpr int32_t kA = 1, kC = 3;
constexpr int32_t kCusip = 1, kIsin = 2, kBbgId = 3, kBbgTicker = 4, kCsi = 5;

struct SetterDeal : RequestDeal {
  SetterDeal() : RequestDeal("TRIDS") {}
  tranche &tr(int no) { return *d.deal()->items.cmo_vtranches[no]; }
  int set(int32_t attribute, const char *text, int32_t no = kA) {
    info().inpval_int = attribute;
    info().inpval_str = const_cast<char *>(text);
    const int rc = ask(OCMOADDLINFO_SET_TR_INFO, no);
    info().inpval_str = nullptr;
    return rc;
  }
  const char *pending(int32_t attribute, int32_t no = kA) {
    char **slots = tr(no).t_pending_ids;
    return slots ? slots[attribute] : nullptr;
  }
  static std::vector<std::string> list(char **ids, int32_t n) {
    return std::vector<std::string>(ids, ids + n);
  }
};

TEST(TrancheIdSetter, Cusip) {
  SetterDeal t;
  ASSERT_EQ(t.set(kCusip, "987654ZZ1"), 0) << t.msg();
  EXPECT_STREQ(t.tr(kA).t_cusip, "987654ZZ1");
  EXPECT_STREQ(t.tr(kA).t_used_cusip, "987654ZZ1") << "the shown copy follows";
  EXPECT_STREQ(t.pending(kCusip), "987654ZZ1");
  for (int32_t other = 0; other < CMO_N_PENDING_TR_IDS; ++other) {
    if (other == kCusip) continue;
    EXPECT_EQ(t.pending(other), nullptr) << other;
  }
  ASSERT_EQ(t.set(kCusip, "1234"), 0) << t.msg();
  EXPECT_STREQ(t.tr(kA).t_cusip, "1234") << "a shorter text replaces the whole identifier";
  EXPECT_STREQ(t.pending(kCusip), "1234");
}

// A listed ISIN trades places with the first; a new one is appended and then trades places.
TEST(TrancheIdSetter, IsinMovesToTheFront) {
  SetterDeal t;
  ASSERT_EQ(t.set(kIsin, "US88160R1014"), 0) << t.msg();
  EXPECT_EQ(SetterDeal::list(t.tr(kA).t_isins, t.tr(kA).t_nisins),
            (std::vector<std::string>{"US88160R1014", "US5949181045", "US0378331005"}));
  EXPECT_STREQ(t.pending(kIsin), "US88160R1014");
  ASSERT_EQ(t.set(kIsin, "US02079K3059"), 0) << t.msg();
  EXPECT_EQ(SetterDeal::list(t.tr(kA).t_isins, t.tr(kA).t_nisins),
            (std::vector<std::string>{"US02079K3059", "US5949181045", "US0378331005",
                                      "US88160R1014"}));
  EXPECT_STREQ(t.pending(kIsin), "US02079K3059");
  ASSERT_EQ(t.set(kIsin, "US02079K3059"), 0) << t.msg();
  EXPECT_EQ(t.tr(kA).t_nisins, 4) << "already first: nothing moves";
  ASSERT_EQ(t.set(kIsin, "GB0002634946", kC), 0) << t.msg();
  EXPECT_EQ(SetterDeal::list(t.tr(kC).t_isins, t.tr(kC).t_nisins),
            (std::vector<std::string>{"GB0002634946"}))
      << "a tranche without ISINs gets its first";
}

// The CSI moves to the front like the ISIN but leaves no pending text.
TEST(TrancheIdSetter, CsiMovesToTheFront) {
  SetterDeal t;
  ASSERT_EQ(t.set(kCsi, "7654321"), 0) << t.msg();
  EXPECT_EQ(SetterDeal::list(t.tr(kA).t_csis, t.tr(kA).t_ncsis),
            (std::vector<std::string>{"7654321", "123456"}));
  EXPECT_EQ(t.tr(kA).t_pending_ids, nullptr);
}

// A second text replaces the first in its slot; each attribute keeps its own slot.
TEST(TrancheIdSetter, BloombergTextsPending) {
  SetterDeal t;
  ASSERT_EQ(t.set(kBbgId, "BBG000BLNNH6"), 0) << t.msg();
  ASSERT_EQ(t.set(kBbgTicker, "EMT 2024-1 A"), 0) << t.msg();
  ASSERT_EQ(t.set(kBbgId, "BBG000B9XRY4"), 0) << t.msg();
  EXPECT_STREQ(t.pending(kBbgId), "BBG000B9XRY4");
  EXPECT_STREQ(t.pending(kBbgTicker), "EMT 2024-1 A");
  EXPECT_EQ(t.pending(kCusip), nullptr);
}

// Each refusal keeps the tranche's identifiers and makes no pending slots.
TEST(TrancheIdSetter, Refusals) {
  const auto bad_text = [](const char *attribute) {
    return std::string("OCMOADDLINFO_SET_TR_INFO/") + attribute +
           ": Invalid inpval_str value passed  ";
  };
  const std::string combined = bad_text("SET_TR_BBGID|SET_TR_BBGTK|SET_TR_ISIN|SET_TR_CUSIP");
  const std::string bad_attribute = "OCMOADDLINFO_SET_TR_INFO: Invalid inpval_int value passed  ";
  const struct {
    int32_t attribute;
    const char *text;
    std::string message;
  } cases[] = {
      {kCusip, "1234567890", bad_text("SET_TR_CUSIP")},
      {kCusip, nullptr, bad_text("SET_TR_CUSIP")},
      {kIsin, "US03783310051", bad_text("SET_TR_ISIN")},
      {kIsin, "", bad_text("SET_TR_ISIN")},
      {kCsi, "1234567890", bad_text("SET_TR_CSI")},
      {kBbgId, nullptr, combined},
      {kBbgTicker, "", combined},
      {0, "X", bad_attribute},
      {6, "X", bad_attribute},
  };
  for (const auto &c : cases) {
    SetterDeal t;
    EXPECT_EQ(t.set(c.attribute, c.text), 1) << c.attribute;
    EXPECT_EQ(t.msg(), c.message) << c.attribute;
    EXPECT_STREQ(t.tr(kA).t_cusip, "123456AA3");
    EXPECT_EQ(t.tr(kA).t_nisins, 3);
    EXPECT_STREQ(t.tr(kA).t_isins[0], "US0378331005");
    EXPECT_EQ(t.tr(kA).t_ncsis, 2);
    EXPECT_EQ(t.tr(kA).t_pending_ids, nullptr) << c.attribute;
  }
}

} // namespace
