// Security identifier conversions: CUSIP to ISIN and back; the M-suffixed form, where valid
// CUSIPs and the placeholder stay, other identifiers are converted, identifiers of a wrong length
// or with a character without value are refused.
#include "util/security_ids.h"

#include <gtest/gtest.h>

namespace {

// 037833100 is a published CUSIP (check digit 0 by the double-add-double rule); 037833101 is the
// same with a wrong check digit.
TEST(SecurityIds, MusipForms) {
  struct Case {
    const char *id;
    int32_t result;
    const char *out;
    const char *reason;
  } cases[] = {
      {"037833100", 0, "037833100", "a valid CUSIP is kept"},
      {"037833101", 0, "Z7833101M", "a wrong check digit: Z, characters 3 to 9, M"},
      {"A1234567X", 0, "A234567XM", "letter first: that letter, characters 3 to 9, M"},
      {"XXXXXXXXX", 0, "XXXXXXXXX", "the placeholder is kept"},
      {"03783310", 1, "", "eight characters"},
      {"0378331000", 1, "", "ten characters"},
      {"0378331$0", 1, "", "digit first with a character without value"},
  };
  for (const Case &c : cases) {
    char out[10] = "junk";
    EXPECT_EQ(cmo_cusip_to_musip(c.id, out), c.result) << c.reason;
    EXPECT_STREQ(out, c.out) << c.reason;
  }
  char out[10] = "junk";
  EXPECT_EQ(cmo_cusip_to_musip(nullptr, out), 1);
  EXPECT_STREQ(out, "");
}

} // namespace

// Published ISINs (ISO 6166 check digit): Apple US0378331005 carries CUSIP 037833100, Microsoft
// US5949181045 carries CUSIP 594918104.
TEST(SecurityIds, CusipToIsin) {
  struct Case {
    const char *cusip;
    const char *prefix;
    const char *isin;
    const char *reason;
  } cases[] = {
      {"037833100", "US", "US0378331005", "nine characters"},
      {"03783310", "US", "US0378331005", "eight characters get the CUSIP check digit first"},
      {"594918104", "US", "US5949181045", "nine characters"},
      {"0378331$", "US", "", "eight characters with a character without value"},
      {"0378331", "US", "", "seven characters take no check digit"},
      {"0378331000", "US", "", "ten characters would not fit an ISIN"},
  };
  for (const Case &c : cases) {
    char out[13] = "junk";
    cm_conv_cusip_to_isin(c.cusip, c.prefix, out);
    EXPECT_STREQ(out, c.isin) << c.reason;
  }
}

TEST(SecurityIds, IsinToCusip) {
  struct Case {
    const char *isin;
    int32_t result;
    const char *cusip;
  } cases[] = {
      {"US0378331005", 1, "037833100"},
      {"CA0378331005", 0, "037833100"},
      {"GB0002634946", 0, ""},
      {"US03783310", 0, ""},
  };
  for (const Case &c : cases) {
    char out[10] = "junk";
    EXPECT_EQ(cmo_conv_isin_to_cusip(c.isin, out), c.result) << c.isin;
    EXPECT_STREQ(out, c.cusip) << c.isin;
  }
}
