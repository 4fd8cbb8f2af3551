// The descriptive texts of a deal: each keyword's text as written, the part lists split at "|"
// with their limits, and a later record replacing an earlier one.
#include "parser/records/deal_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parser/records/records_fixture.h"

using Parts = std::vector<std::string>;

TEST(DealTexts, TextsAndPartsAsWritten) {
  RecordDeal d;
  ASSERT_EQ(d.dispatch("FULL_DEALNAME \"Example Mortgage Trust 2024-1\"\n"
                       "TRUSTEE_DEAL: First Trust Co.\n"
                       "TRUSTEE_INDENTURE Indenture Bank\n"
                       "TRUSTEE_OWNER Owner Trust\n"
                       "SERVICER_SUB Sub Servicing LLC\n"
                       "SERVICER_MASTER Master Servicing\n"
                       "SERVICER_SPECIAL Special One\n"
                       "COUNTRY US\n"
                       "COUNTRY GB\n"
                       "PREVIOUS_SERVICER_MASTER Old A|Old B\n"
                       "PREVIOUS_SERVICER_SPECIAL Former\n"
                       "PREVIOUS_TRUSTEE_DEAL T1|T2|T3\n"
                       "PREVIOUS_FULL_DEALNAME 1|2|3|4|5|6|7|8|9|10\n"
                       "MANAGER_COLLATERAL Alpha Mgmt|Beta Mgmt\n"),
            0)
      << d.msg();
  const cmo_deal_header &h = d.deal.hdr;
  const char *expected[] = {"Example Mortgage Trust 2024-1", "First Trust Co.", "Indenture Bank",
                            "Owner Trust", "Sub Servicing LLC", "Master Servicing",
                            "Special One", "GB"};
  for (int i = 0; i < CMO_N_DEAL_TEXTS; ++i) EXPECT_EQ(h.deal_texts[i], expected[i]) << i;
  EXPECT_EQ(h.deal_text_parts[CMO_PARTS_PREVIOUS_SERVICER_MASTER], (Parts{"Old A", "Old B"}));
  EXPECT_EQ(h.deal_text_parts[CMO_PARTS_PREVIOUS_SERVICER_SPECIAL], (Parts{"Former"}));
  EXPECT_EQ(h.deal_text_parts[CMO_PARTS_PREVIOUS_TRUSTEE_DEAL], (Parts{"T1", "T2", "T3"}));
  EXPECT_EQ(h.deal_text_parts[CMO_PARTS_PREVIOUS_FULL_DEALNAME].size(), 10u) << "ten parts fit";
  EXPECT_EQ(h.deal_text_parts[CMO_PARTS_MANAGER_COLLATERAL], (Parts{"Alpha Mgmt", "Beta Mgmt"}));
}

TEST(DealTexts, TooManyParts) {
  struct Case {
    const char *record;
    const char *message;
  };
  const Case cases[] = {
      {"PREVIOUS_FULL_DEALNAME 1|2|3|4|5|6|7|8|9|10|11\n",
       "PREVIOUS_FULL_DEALNAME has more than 10 parts"},
      {"PREVIOUS_SERVICER_MASTER a|b|c|d|e|f|g|h|i|j|k\n",
       "PREVIOUS_SERVICER_MASTER has more than 10 parts"},
      {"MANAGER_COLLATERAL A|B|C\n", "MANAGER_COLLATERAL has more than 2 parts"},
  };
  for (const Case &c : cases) {
    RecordDeal d;
    expect_refused(d, [&] { return d.dispatch(c.record); }, c.message, c.record);
  }
}

// The portfolio string keeps its quoted text as written; a later record replaces it, and an
// unclosed text is refused.
TEST(DealTexts, PortfolioString) {
  RecordDeal d;
  EXPECT_EQ(d.deal.portfolio, "") << "none without the record";
  ASSERT_EQ(d.dispatch("PORTFOLIO_STRING \"Old\"\nPORTFOLIO_STRING \"INFO_ONLY Mixed Case|A=1\"\n"),
            0)
      << d.msg();
  EXPECT_EQ(d.deal.portfolio, "INFO_ONLY Mixed Case|A=1");
  RecordDeal open;
  expect_refused(open, [&] { return open.dispatch("PORTFOLIO_STRING \"no end\n"); },
                 "PORTFOLIO_STRING", "no closing quote");
}

// DEAL_USERSTR texts are kept in order; each DEALER_REFI_DATE: dates the name before it.
TEST(DealTexts, UserTextsAndDealerRefinancing) {
  RecordDeal d;
  ASSERT_EQ(d.dispatch("DEAL_USERSTR Shelf 2024-A\n"
                       "DEALER_REFI: First Dealer LLC\n"
                       "DEALER_REFI: Second Dealer\n"
                       "DEALER_REFI_DATE: 20240315\n"
                       "DEAL_USERSTR \"Quoted Note\"\n"),
            0)
      << d.msg();
  const cmo_deal_header &h = d.deal.hdr;
  EXPECT_EQ(h.deal_userstrs, (Parts{"Shelf 2024-A", "Quoted Note"}));
  EXPECT_EQ(h.dealer_refi_names, (Parts{"First Dealer LLC", "Second Dealer"}));
  EXPECT_EQ(h.dealer_refi_dates, (std::vector<int32_t>{0, 20240315}));

  RecordDeal early;
  expect_refused(early, [&] { return early.dispatch("DEALER_REFI_DATE: 20240315\n"); },
                 "DEALER_REFI_DATE: needs a DEALER_REFI: name before it", "no name yet");
}

// The COUNTRY code is looked up in the COUNTRY_CODE column of the COUNTRY table; the check is
// graded, so a deal below its level takes any code.
TEST(DealTexts, CountryCodeCheck) {
  const std::string dir = write_idl_table("country_table", "country.idl", "COUNTRY_CODE", {"US", "GB"});
  struct Case {
    int32_t level;
    const char *record;
    const char *message; // empty: accepted
  };
  const Case cases[] = {
      {10, "COUNTRY GB\n", ""},
      {10, "COUNTRY XX\n", "Can't find field \"COUNTRY_CODE\" = \"XX\" in file:  \"COUNTRY.IDL\""},
      {9, "COUNTRY XX\n", ""},
  };
  for (const Case &c : cases) {
    RecordDeal d(c.level);
    d.deal.conv.idl_dir = dir;
    expect_outcome(d, [&] { return d.dispatch(c.record); }, c.message, c.record);
  }
}
