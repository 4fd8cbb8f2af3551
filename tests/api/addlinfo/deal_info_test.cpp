// The deal information requests against the descriptive texts of TRINFO, and its refinancing
// dealers (a request of the group family).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/addlinfo/request_fixture.h"
#include "api/ocmo_addl_info.h"
#include "deal/record/deal.h"

namespace {

// Sends text, part-list and mark requests to the TRINFO deal and checks the return code, the
// message and the output fields of the handle's request record. Each test opens its own TextDeal,
// sets inputs through info(), runs a request with ask() and then reads the outputs or msg().
// Inputs stay in the record between requests, so a test that sets one must clear it before a
// request that refuses it. The strings of a part list are counted by retval_int, which vstr()
// relies on when it copies them.
struct TextDeal : RequestDeal {
  TextDeal() : RequestDeal("TRINFO") {}
  std::vector<std::string> vstr() {
    std::vector<std::string> out;
    for (int32_t k = 0; k < info().retval_int; ++k) out.emplace_back(info().retval_vstr[k]);
    return out;
  }
};

// The caller fills the inputs before the first request; the record goes with the handle (the
// sanitizer build sees a leak otherwise).
TEST(DealInfo, TheRequestRecordIsReadyAfterTheOpen) {
  TextDeal t;
  // Read from the handle with no ask() before it in this test, so the values are the ones a caller
  // finds when filling in the first inputs.
  const OCMO_ADDL_INFO *r = t.d.h->ocmo_addl_infop;
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->inpval_pip, nullptr);
  EXPECT_EQ(r->inpval_int, 0);
  EXPECT_EQ(r->inpval_str, nullptr);
  EXPECT_EQ(r->retval_msg, nullptr);
}

TEST(DealInfo, DescriptiveTexts) {
  TextDeal t;
  struct Case {
    int code;
    const char *text; // nullptr: the deal gives none
  } cases[] = {
      {OCMOADDLINFO_DEAL_FULL_NAME, "Example Mortgage Trust 2024-1"},
      {OCMOADDLINFO_TRUSTEE_DEAL, "First Trust Co."},
      {OCMOADDLINFO_SERVICER_MASTER, "Master Servicing"},
      {OCMOADDLINFO_TRUSTEE_INDENTURE, nullptr},
      {OCMOADDLINFO_TRUSTEE_OWNER, nullptr},
      {OCMOADDLINFO_SERVICER_SUB, nullptr},
      {OCMOADDLINFO_SERVICER_SPECIAL, nullptr},
      {OCMOADDLINFO_DEAL_COUNTRY, "USA"},
      {OCMOADDLINFO_DEAL_CMOVER, "3.4E"},
  };
  // A text the deal does not give is still a successful request: the result is 0 and only the null
  // retval_ptr tells the caller.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.code);
    ASSERT_EQ(t.ask(c.code), 0) << t.msg();
    if (c.text) {
      EXPECT_STREQ(t.info().retval_ptr, c.text);
    } else {
      EXPECT_EQ(t.info().retval_ptr, nullptr);
    }
    EXPECT_EQ(t.info().retval_int, OCMOADDLINFO_RETVAL_INT_NA);
  }
  // The country was already answered as USA in the loop; the second answer, GBR, shows that the
  // request reads the header again on each call.
  t.d.deal()->hdr.deal_texts[7] = "GBR";
  ASSERT_EQ(t.ask(OCMOADDLINFO_DEAL_COUNTRY), 0);
  EXPECT_STREQ(t.info().retval_ptr, "GBR");
}

TEST(DealInfo, PartLists) {
  TextDeal t;
  struct Case {
    int code;
    std::vector<std::string> parts;
  } cases[] = {
      {OCMOADDLINFO_PREVIOUS_TRUSTEE_DEAL, {"T1", "T2", "T3"}},
      {OCMOADDLINFO_PREVIOUS_SERVICER_MASTER, {}},
      {OCMOADDLINFO_PREVIOUS_SERVICER_SPECIAL, {}},
      {OCMOADDLINFO_PREVIOUS_FULL_DEALNAME, {}},
      {OCMOADDLINFO_MANAGER_COLLATERAL, {"Alpha Mgmt", "Beta Mgmt"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.code);
    ASSERT_EQ(t.ask(c.code), 0) << t.msg();
    // For an empty list this also proves a count of 0, because vstr() adds one string for each
    // step up to retval_int.
    EXPECT_EQ(t.vstr(), c.parts);
    if (c.parts.empty()) {
      EXPECT_EQ(t.info().retval_vstr, nullptr);
    }
  }
  ASSERT_EQ(t.ask(OCMOADDLINFO_MANAGER_COLLATERAL), 0);
  EXPECT_STREQ(t.info().retval_ptr, "Alpha Mgmt");
  // Compares addresses, not characters: retval_ptr has the same text as the first part but its own
  // storage.
  EXPECT_NE(t.info().retval_ptr, t.info().retval_vstr[0]) << "the text is a copy";
}

TEST(DealInfo, MasterTrustMark) {
  TextDeal t;
  ASSERT_EQ(t.ask(OCMOADDLINFO_IS_MASTER_TRUST), 0);
  EXPECT_EQ(t.info().retval_int, 0);
  t.d.deal()->hdr.master_trust = 1;
  ASSERT_EQ(t.ask(OCMOADDLINFO_IS_MASTER_TRUST), 0);
  EXPECT_EQ(t.info().retval_int, 1);
  EXPECT_EQ(t.ask(OCMOADDLINFO_IS_MASTER_TRUST, 1), 1);
  EXPECT_EQ(t.msg(), "Third argument to ocmo_addl_info must be 0.");
  // The number is 0 again here, so the refusal comes from the double input alone.
  t.info().inpval_dbl = 1.5;
  EXPECT_EQ(t.ask(OCMOADDLINFO_IS_MASTER_TRUST), 1);
  EXPECT_EQ(t.msg(), "inpval_dbl must be 0");
  t.info().inpval_dbl = 0.0;
}

TEST(DealInfo, RequestsOfTheFamilyNotBuiltYet) {
  TextDeal t;
  for (int code : {32, 43, 100, 211, 990, 10000}) {
    EXPECT_EQ(t.ask(code), 1) << code;
    EXPECT_EQ(t.msg(), "OCMOADDLINFO type " + std::to_string(code) + " is not supported yet");
  }
}

TEST(DealInfo, RefinancingDealersWithTheirDates) {
  TextDeal t;
  ASSERT_EQ(t.ask(OCMOADDLINFO_DEALER_REFI), 0) << t.msg();
  EXPECT_EQ(t.vstr(), (std::vector<std::string>{"Dealer One", "Dealer Two"}));
  // Dates stand at the same positions as the names: Dealer One has 20230115 and Dealer Two has 0,
  // so an entry is kept even when it is 0.
  EXPECT_EQ(std::vector<int32_t>(t.info().retval_vlong, t.info().retval_vlong + 2),
            (std::vector<int32_t>{20230115, 0}));
  t.info().inpval_int = 1;
  EXPECT_EQ(t.ask(OCMOADDLINFO_DEALER_REFI), 1);
  EXPECT_EQ(t.msg(), "inpval_int must be 0");
  // Left at 1, this input would make the request after the clearing fail too.
  t.info().inpval_int = 0;
  // Names and dates are matched by position, so both lists are emptied together.
  t.d.deal()->hdr.dealer_refi_names.clear();
  t.d.deal()->hdr.dealer_refi_dates.clear();
  ASSERT_EQ(t.ask(OCMOADDLINFO_DEALER_REFI), 0);
  EXPECT_EQ(t.info().retval_int, 0);
  EXPECT_EQ(t.info().retval_vstr, nullptr);
  EXPECT_EQ(t.info().retval_vlong, nullptr);
}

} // namespace
