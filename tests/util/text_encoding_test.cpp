// Tests of the 5-bit text encoding of binary data, the bit repacking beneath it, and the
// self-inverse text substitution.
#include "util/text_encoding.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "util/alloc.h"

namespace {

std::string encode(const std::vector<unsigned char> &bytes) {
  char *text = cryp_data2str(bytes.data(), static_cast<int32_t>(bytes.size()));
  std::string s = text;
  orvexsys_free(text, 0, nullptr);
  return s;
}

std::vector<unsigned char> decode(const char *text) {
  int32_t count = -1;
  unsigned char *bytes = cryp_str2data(text, &count);
  std::vector<unsigned char> v(bytes, bytes + count);
  orvexsys_free(bytes, 0, nullptr);
  return v;
}

TEST(TextEncoding, KnownDigitTexts) {
  struct Case {
    std::vector<unsigned char> bytes;
    const char *text;
    const char *reason;
  };
  const Case cases[] = {
      {{0x01, 0x00, 0x00, 0x00}, "1000000", "the lowest bit comes first"},
      {{0xFF, 0xFF, 0xFF, 0xFF}, "vvvvvv3", "six full digits and two bits left over"},
      {{}, "", "no bytes, no digits"},
      {{0x20}, "01", "bit 5 lands in the second digit"},
      {{0x0A, 0x00}, "a000", "10 is the first letter digit"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(encode(c.bytes), c.text) << c.reason;
    EXPECT_EQ(decode(c.text), c.bytes) << c.reason;
  }
}

TEST(TextEncoding, DecodingRules) {
  // Upper-case digits are not decoded: they read as 0.
  EXPECT_EQ(decode("V000000"), (std::vector<unsigned char>{0, 0, 0, 0}));
  EXPECT_EQ(decode("v000000"), (std::vector<unsigned char>{31, 0, 0, 0}));
  // floor(length x 5 / 8) bytes.
  EXPECT_EQ(decode("1").size(), 0u);
  EXPECT_EQ(decode("12").size(), 1u);
  EXPECT_EQ(decode("1234567").size(), 4u);
  int32_t count = -1;
  unsigned char *none = cryp_str2data(nullptr, &count);
  EXPECT_EQ(count, 0);
  orvexsys_free(none, 0, nullptr);
}

TEST(TextEncoding, RoundTripsEveryLength) {
  std::mt19937 gen(7);
  for (int n = 0; n <= 40; ++n) {
    std::vector<unsigned char> bytes(n);
    for (auto &b : bytes) b = static_cast<unsigned char>(gen());
    const std::string text = encode(bytes);
    ASSERT_EQ(text.size(), static_cast<size_t>((n * 8 + 4) / 5)) << n;
    ASSERT_EQ(text.find_first_not_of("0123456789abcdefghijklmnopqrstuv"), std::string::npos);
    ASSERT_EQ(decode(text.c_str()), bytes) << n;
  }
}

TEST(TextEncoding, ByteConvRepacksBits) {
  struct Case {
    int in_bits;
    std::vector<unsigned char> in;
    int out_bits;
    int32_t out_count;
    std::vector<unsigned char> expected;
    const char *reason;
  };
  const Case cases[] = {
      {8, {0xFF}, 3, 2, {7, 7}, "stops when the output units are used up"},
      {8, {0xFF}, 3, 4, {7, 7, 3, 0}, "stops when the input is used up; the rest stays 0"},
      {3, {5, 2, 7}, 8, 2, {0xD5, 0x01}, "3-bit units 101, 010, 111 read from the lowest bit"},
      {5, {31, 1}, 8, 1, {0x3F}, "partial last byte"},
      {8, {0xAB}, 9, 2, {0, 0}, "a width above 8 leaves the output zeroed"},
  };
  for (const Case &c : cases) {
    std::vector<unsigned char> out(c.out_count, 0xEE);
    cryp_byte_conv(c.in_bits, static_cast<int32_t>(c.in.size()), c.in.data(), c.out_bits,
                   c.out_count, out.data());
    EXPECT_EQ(out, c.expected) << c.reason;
  }
}

TEST(TextEncoding, GeneralEncoderWidths) {
  // 4-bit digits: each byte becomes two digits, low half first.
  const unsigned char bytes[] = {0x1F, 0xA2};
  char *text = cryp_data2str_v2(bytes, 2, 8, 4, nullptr, 0);
  EXPECT_STREQ(text, "f12a");
  int32_t count = 0;
  unsigned char *back = cryp_str2data_v2(text, &count, 8, 4, nullptr, 0);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(back[0], 0x1F);
  EXPECT_EQ(back[1], 0xA2);
  orvexsys_free(text, 0, nullptr);
  orvexsys_free(back, 0, nullptr);
}

TEST(TextEncoding, CoderIsSelfInverse) {
  char text[] = "Deal 42-b";
  coder(text);
  EXPECT_STREQ(text, "WVZO 57-Y");
  coder(text);
  EXPECT_STREQ(text, "DEAL 42-B");

  struct Case {
    const char *text;
    int marker;
  };
  for (const Case &c : {Case{"#~ABC", 1}, Case{"~#ABC", 2}, Case{"#ABC", 0}, Case{"", 0}})
    EXPECT_EQ(ifcoder(c.text), c.marker) << c.text;
  EXPECT_EQ(ifcoder(nullptr), 0);

  char marked[] = "#~WVZO";
  uncoder(marked);
  EXPECT_STREQ(marked, "  DEAL");
  char unmarked[] = "WVZO";
  uncoder(unmarked);
  EXPECT_STREQ(unmarked, "WVZO");
}

} // namespace
