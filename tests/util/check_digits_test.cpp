// Tests of the CUSIP and ISIN check digits against identifiers published by their issuers and
// numbering agencies, and of the refusals for bad lengths and characters.
#include "util/check_digits.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Real identifiers with their published check digits. CUSIPs follow the CUSIP Global Services
// modulus 10 double-add-double rule (ANSI X9.6); ISINs the ISO 6166 Luhn rule over the digits of
// the characters' values. The identifiers are the issuers' published ones (the Apple, BAE
// Systems and Treasury Corporation of Victoria ISINs are also the worked examples usually cited
// for ISO 6166).
TEST(CheckDigits, RealCusips) {
  struct Case {
    const char *cusip;
    const char *issuer;
  };
  const Case cases[] = {
      {"037833100", "Apple Inc. common stock"},
      {"594918104", "Microsoft Corp. common stock"},
      {"38259P508", "Google Inc. class A (letter inside the issue number)"},
      {"931142103", "Walmart Inc. common stock"},
      {"912810RZ3", "US Treasury bond (letters among the issue characters)"},
  };
  for (const Case &c : cases) {
    const std::string text = c.cusip;
    // The check digit lifts the weighted sum to a multiple of 10. For 03783310 every second value
    // is doubled and its digits are added: 0+6+7+7+3+6+1+0 = 30, so the digit is 0, a case where
    // subtracting the last digit of the sum from 10 would give 10.
    EXPECT_EQ(cusip_chk_digit_calc(text.substr(0, 8).c_str()), text[8] - '0') << c.issuer;
    EXPECT_EQ(cusip_chk_digit_calc(c.cusip), text[8] - '0') << c.issuer << " (9 characters)";
    EXPECT_EQ(cusip_chk_digit_validate(c.cusip), 0) << c.issuer;
  }
}

TEST(CheckDigits, RealIsins) {
  struct Case {
    const char *isin;
    const char *issuer;
  };
  const Case cases[] = {
      {"US0378331005", "Apple Inc."},
      {"US5949181045", "Microsoft Corp."},
      {"US38259P5089", "Google Inc. class A"},
      {"GB0002634946", "BAE Systems plc"},
      {"AU0000XVGZA3", "Treasury Corporation of Victoria (letters in the national code)"},
      {"DE0007164600", "SAP SE"},
  };
  for (const Case &c : cases) {
    const std::string text = c.isin;
    // Letters become two digits before the sum, U 30 and S 28. US037833100 expands to
    // 3028037833100; doubling every second digit from the right and adding the digits gives 45, so
    // the check digit is 5, although the CUSIP inside ends in its own check digit 0.
    EXPECT_EQ(isin_calc_check_digit(text.substr(0, 11).c_str()), text[11] - '0') << c.issuer;
    EXPECT_EQ(isin_calc_check_digit(c.isin), text[11] - '0') << c.issuer << " (12 characters)";
  }
}

TEST(CheckDigits, CusipCalculation) {
  struct Case {
    const char *text;
    int32_t expected;
    const char *reason;
  };
  // A result of 0 to 9 is the digit, -1 reports a null pointer or a wrong length, and -2 a
  // character without a value. AB12CD34 gives 1+4+1+4+3+8+3+8 = 32, hence 8. With '@' last, 37
  // doubled is 74, which adds 7+4 = 11 to the 24 before it: 35, hence 5.
  const Case cases[] = {
      {"12345678", 2, "digits only"},
      {"AB12CD34", 8, "letters count 10 to 35"},
      {"ab12cd34", 8, "lower case counts as upper case"},
      {"AB12CD3@", 5, "'@' counts 37"},
      {"AB12CD3_", 5, "'_' counts as '@'"},
      {"AB12CD3*", 7, "'*' counts 36"},
      {"AB12CD3#", 3, "'#' counts 38"},
      {"AB12CD34X", 8, "a ninth character is not part of the sum"},
      {"1234567", -1, "too short"},
      {"1234567890", -1, "too long"},
      {"", -1, "empty"},
      {nullptr, -1, "absent"},
      {"1234-678", -2, "'-' has no value"},
      {"1234 678", -2, "a space has no value"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(cusip_chk_digit_calc(c.text), c.expected)
        << (c.text ? c.text : "(null)") << ": " << c.reason;
}

TEST(CheckDigits, CusipValidation) {
  struct Case {
    const char *text;
    int32_t expected;
    const char *reason;
  };
  // 0 means that the ninth character matches, 1 that it does not, and 2 that the text cannot be
  // checked. Eight characters alone give 1, not 2, so a result of 1 does not prove that a ninth
  // character was there.
  const Case cases[] = {
      {"AB12CD348", 0, "right check digit"},
      {"ab12cd348", 0, "lower case"},
      {"AB12CD347", 1, "wrong check digit"},
      {"AB12CD34X", 1, "ninth character not a digit"},
      {"AB12CD34", 1, "8 characters: no check digit"},
      {"AB12CD3480", 2, "10 characters"},
      {"AB1", 2, "too short"},
      {"AB-2CD348", 2, "'-' among the first 8"},
      {nullptr, 2, "absent"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(cusip_chk_digit_validate(c.text), c.expected)
        << (c.text ? c.text : "(null)") << ": " << c.reason;
}

TEST(CheckDigits, IsinCalculation) {
  struct Case {
    const char *text;
    int32_t expected;
    const char *reason;
  };
  // ZZAB12CD348 expands to 35351011121213348, whose Luhn sum is 57, so the digit is 3. A twelfth
  // character changes neither the sum nor the result.
  const Case cases[] = {
      {"ZZAB12CD348", 3, "letters as two digits"},
      {"ZZAB12CD3483", 3, "the twelfth character is ignored"},
      {"ZZAB12CD3489", 3, "even when it is the wrong digit"},
      {"zzab12cd348", 3, "lower case counts as upper case"},
      {"US037833100", 5, "Apple from its CUSIP"},
      {"ZZAB12CD348_", 3, "the ignored twelfth character is not checked"},
      {"ZZAB12CD34", -1, "10 characters"},
      {"ZZAB12CD34830", -1, "13 characters"},
      {nullptr, -1, "absent"},
      {"ZZAB12CD-48", -2, "'-' has no value"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(isin_calc_check_digit(c.text), c.expected)
        << (c.text ? c.text : "(null)") << ": " << c.reason;
}

TEST(CheckDigits, CallerTextIsNotChanged) {
  // Writable arrays in lower case, so that upper-casing the caller's text in place would show in
  // the string comparisons below.
  char cusip[] = "ab12cd348";
  char isin[] = "zzab12cd348";
  EXPECT_EQ(cusip_chk_digit_validate(cusip), 0);
  EXPECT_EQ(isin_calc_check_digit(isin), 3);
  EXPECT_STREQ(cusip, "ab12cd348");
  EXPECT_STREQ(isin, "zzab12cd348");
}

} // namespace
