// Raw readers of fixed-width record fields.
#include "pooldata/files/raw_fields.h"

#include <gtest/gtest.h>

#include <string>

#include "pooldata/pipe/pool_connection.h"

namespace {

// Each reader takes the address of a cursor into the record, converts the field found there and
// moves the cursor past it, so consecutive calls walk through a record. The tests check both the
// value and where the cursor stops.
TEST(RawFieldReaders, ImpliedDecimalsAndIntegers) {
  struct Case {
    const char *text;
    int32_t iw, dw;
    double value;
  };
  const Case cases[] = {
      {"  12345", 5, 2, 123.45},
      {"1  25", 3, 2, 1.0},   // the blank ends the number
      {"       ", 5, 2, 0.0}, // all blank
      {"-5000", 2, 3, -5.0},
      {"0650000000", 0, 10, 0.065},
  };
  for (const Case &c : cases) {
    const char *cursor = c.text;
    EXPECT_DOUBLE_EQ(pool_parse_dbl(&cursor, c.iw, c.dw), c.value) << c.text;
    // The cursor moves by the full width even when a blank ends the number early.
    EXPECT_EQ(cursor, c.text + c.iw + c.dw);
  }
  const char *digits = "  042";
  // Leading zeros do not make the number octal, which would give 34.
  EXPECT_EQ(pool_parse_long(&digits, 5), 42);
}

TEST(RawFieldReaders, BinaryNumbersAreMostSignificantFirst) {
  const char ints[] = {'\xFF', '\xFE'};
  const char *cursor = ints;
  // Bytes FF FE make -2; in the opposite order they would make -257.
  EXPECT_EQ(pool_read_int(&cursor), -2);
  EXPECT_EQ(cursor, ints + 2);
  const char one[] = {'\x3F', '\x80', '\x00', '\x00'}; // IEEE 754 single 1.0
  cursor = one;
  EXPECT_EQ(pool_read_float(&cursor), 1.0f);
  const char ch[] = {'\xF0'};
  cursor = ch;
  // The byte is signed: 240 - 256 = -16.
  EXPECT_EQ(pool_read_1ch(&cursor), -16);
}

TEST(RawFieldReaders, WordsAndTexts) {
  const std::string blanks = " \t \n";
  const char *cursor = blanks.c_str();
  char word[8] = "x";
  pool_read_word(&cursor, word);
  EXPECT_STREQ(word, "");
  EXPECT_EQ(cursor, blanks.c_str() + blanks.size());
  const char *line = "  ab cd";
  pool_read_word(&line, word);
  EXPECT_STREQ(word, "ab");
  EXPECT_STREQ(line, " cd");
  const char *rec = "ABCDEF";
  pool_read_str(&rec, word, 0);
  EXPECT_STREQ(word, "");
  // The zero-width read above moved nothing, so this one starts at A.
  pool_read_str(&rec, word, 3);
  EXPECT_STREQ(word, "ABC");
}

TEST(RawFieldReaders, MemoryCopiesMoveTheirCursor) {
  char data[] = "0123456789";
  char *pos = data;
  char buf[4] = {};
  // The last argument selects memory, so the file may be null.
  EXPECT_EQ(pool_fread(buf, 1, 3, nullptr, &pos, 1), 3u);
  EXPECT_STREQ(buf, "012");
  EXPECT_EQ(pool_fseek(nullptr, &pos, 4, SEEK_SET, 1), 0); // relative, whatever the origin
  EXPECT_EQ(*pos, '7');
}

} // namespace
