// The M-suffixed identifier form: valid CUSIPs and the placeholder stay, other identifiers are
// converted, identifiers of a wrong length or with a character without value are refused.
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
