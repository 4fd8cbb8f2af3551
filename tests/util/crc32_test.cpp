// Tests of CRC-32/BZIP2: the catalogue's reference values, agreement of the fast table method
// with the plain byte-at-a-time definition, piecewise computation and whole-file CRCs.
#include "util/crc32.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

// The CRC straight from its definition, one bit at a time: the reference for the table methods.
uint32_t bitwise_step(uint32_t reg, unsigned char byte) {
  reg ^= uint32_t{byte} << 24;
  for (int bit = 0; bit < 8; ++bit) reg = (reg & 0x80000000u) ? (reg << 1) ^ 0x04C11DB7u : reg << 1;
  return reg;
}

uint32_t bitwise_crc32(const unsigned char *p, size_t n) {
  uint32_t reg = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) reg = bitwise_step(reg, p[i]);
  return ~reg;
}

std::vector<unsigned char> random_bytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::vector<unsigned char> v(n);
  for (auto &b : v) b = static_cast<unsigned char>(gen());
  return v;
}

// Reference values from Greg Cook's "Catalogue of parametrised CRC algorithms", entry
// CRC-32/BZIP2 (aliases CRC-32/AAL5, CRC-32/DECT-B, B-CRC-32): width=32 poly=0x04c11db7
// init=0xffffffff refin=false refout=false xorout=0xffffffff check=0xfc891918 residue=0xc704dd7b.
TEST(Crc32, CatalogueCheckAndResidue) {
  const char *check = "123456789";
  EXPECT_EQ(gen_crc32(check, 9), 0xFC891918u);
  EXPECT_EQ(cryp_getcrc(check, 9), 0xFC891918u);

  // The residue: the register (before the final complement) after a message followed by its own
  // CRC, most significant byte first.
  std::string message = check;
  const uint32_t crc = gen_crc32(message.data(), message.size());
  for (int shift = 24; shift >= 0; shift -= 8) message += static_cast<char>(crc >> shift);
  uint32_t table[256];
  const uint32_t reg = add_crc32(message.data(), message.size(), init_crc32(table), table);
  EXPECT_EQ(reg, 0xC704DD7Bu);
}

TEST(Crc32, TableAndEmptyInput) {
  uint32_t table[256];
  EXPECT_EQ(init_crc32(table), 0xFFFFFFFFu);
  EXPECT_EQ(table[0], 0u);
  EXPECT_EQ(table[1], 0x04C11DB7u); // one bit through the polynomial
  EXPECT_EQ(table[128], 0x690CE0EEu);
  EXPECT_EQ(gen_crc32(nullptr, 0), 0u);
  EXPECT_EQ(gen_crc32("", 0), 0u);
}

// Every length from 0 to 300 and every start offset within a 16-byte block, so the sixteen-byte
// steps, the tail and misaligned starts are all compared with the definition.
TEST(Crc32, FastMethodMatchesTheDefinition) {
  const auto data = random_bytes(400, 1);
  uint32_t table[256];
  const uint32_t init = init_crc32(table);
  for (size_t offset = 0; offset < 16; ++offset)
    for (size_t n = 0; n <= 300; ++n) {
      const unsigned char *p = data.data() + offset;
      const uint32_t expected = bitwise_crc32(p, n);
      ASSERT_EQ(gen_crc32(p, n), expected) << "offset " << offset << " length " << n;
      ASSERT_EQ(~add_crc32(p, n, init, table), expected) << "offset " << offset << " length " << n;
    }
}

// Every length from 0 to 10,000 (beyond the longest line a file signature takes), against the
// definition carried along one buffer: the definition's register after n bytes, complemented, is
// the CRC of the first n bytes.
TEST(Crc32, FastMethodMatchesTheDefinitionAtEveryLengthTo10000) {
  const auto data = random_bytes(10000, 6);
  uint32_t reg = 0xFFFFFFFFu;
  for (size_t n = 0;; ++n) {
    ASSERT_EQ(gen_crc32(data.data(), n), ~reg) << "length " << n;
    if (n == data.size()) break;
    reg = bitwise_step(reg, data[n]);
  }
}

TEST(Crc32, PiecewiseEqualsWhole) {
  const auto data = random_bytes(1000, 2);
  uint32_t table[256];
  for (size_t cut : {size_t{0}, size_t{1}, size_t{255}, size_t{256}, size_t{999}, size_t{1000}}) {
    uint32_t reg = add_crc32(data.data(), cut, init_crc32(table), table);
    reg = add_crc32(data.data() + cut, data.size() - cut, reg, table);
    EXPECT_EQ(~reg, gen_crc32(data.data(), data.size())) << "cut at " << cut;
  }
}

// The sum of many CRCs must equal the plain exclusive or of gen_crc32 over the same strings:
// lengths 0 and the maximum, repeated lengths (whose length terms cancel in pairs) and strings
// that are equal (whose CRCs cancel).
TEST(Crc32, XorSumEqualsTheXorOfCrcs) {
  constexpr size_t kMax = 300;
  const auto data = random_bytes(4000, 4);
  std::mt19937 gen(5);
  struct Case {
    std::vector<std::pair<size_t, size_t>> strings; // offset, length
    const char *reason;
  };
  std::vector<std::pair<size_t, size_t>> many;
  for (int i = 0; i < 500; ++i) many.emplace_back(gen() % 3000, gen() % (kMax + 1));
  const Case cases[] = {
      {{}, "nothing added"},
      {{{0, 0}}, "one empty string"},
      {{{0, 9}, {9, 9}}, "two strings of one length"},
      {{{5, 100}, {5, 100}}, "equal strings cancel"},
      {{{0, kMax}, {1, 1}, {7, kMax}, {3, 17}}, "the longest strings"},
      {many, "500 strings of random lengths"},
  };
  for (const Case &c : cases) {
    Crc32XorSum sum(kMax);
    uint32_t expected = 0;
    for (auto [offset, length] : c.strings) {
      sum.add(data.data() + offset, length);
      expected ^= bitwise_crc32(data.data() + offset, length);
    }
    EXPECT_EQ(sum.value(), expected) << c.reason;
  }
}

// At the size file signatures use, with every length from 0 to the maximum: the strings are
// the first n bytes of one buffer, so the definition's CRCs come from one pass over it. The
// orders matter to the buffer that is cleared only as far as the longest string so far:
// ascending lengths reach further with every string, descending ones reach the end at once,
// and a shuffle mixes both. Adding every string twice must cancel to 0.
TEST(Crc32, XorSumAtEveryLengthToTheLongestLine) {
  constexpr size_t kMax = 9999;
  const auto data = random_bytes(kMax, 7);
  std::vector<uint32_t> prefix_crc(kMax + 1);
  uint32_t reg = 0xFFFFFFFFu;
  for (size_t n = 0; n <= kMax; ++n) {
    prefix_crc[n] = ~reg;
    if (n < kMax) reg = bitwise_step(reg, data[n]);
  }
  std::vector<size_t> ascending(kMax + 1);
  for (size_t n = 0; n <= kMax; ++n) ascending[n] = n;
  const std::vector<size_t> descending(ascending.rbegin(), ascending.rend());
  std::vector<size_t> shuffled = ascending;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(8));
  std::vector<size_t> twice = shuffled;
  twice.insert(twice.end(), descending.begin(), descending.end());
  const std::vector<size_t> short_long_short = {3, 0, 40, kMax, 1, 17, kMax - 1, 2};
  struct Case {
    const std::vector<size_t> &lengths;
    const char *reason;
  };
  const Case cases[] = {
      {ascending, "ascending lengths 0 to 9999"},
      {descending, "descending lengths 9999 to 0"},
      {shuffled, "every length in random order"},
      {twice, "every length twice: all cancel"},
      {short_long_short, "short strings after the longest"},
  };
  for (const Case &c : cases) {
    Crc32XorSum sum(kMax);
    uint32_t expected = 0;
    for (size_t n : c.lengths) {
      sum.add(data.data(), n);
      expected ^= prefix_crc[n];
    }
    EXPECT_EQ(sum.value(), expected) << c.reason;
  }
  // Every length on its own, as the signature of a one-line file sees it.
  for (size_t n = 0; n <= kMax; ++n) {
    Crc32XorSum sum(kMax);
    sum.add(data.data(), n);
    ASSERT_EQ(sum.value(), prefix_crc[n]) << "length " << n;
  }
}

TEST(Crc32, WholeFile) {
  const auto dir = std::filesystem::temp_directory_path() / ("crc32_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // Larger than one read block, with an odd tail.
  const auto data = random_bytes(200001, 3);
  const auto path = (dir / "data.bin").string();
  FILE *fp = std::fopen(path.c_str(), "wb");
  ASSERT_NE(fp, nullptr);
  std::fwrite(data.data(), 1, data.size(), fp);
  std::fclose(fp);

  EXPECT_EQ(cryp_getcrc_file(path.c_str()), bitwise_crc32(data.data(), data.size()));
  // Names are lower-cased by the open wrapper.
  EXPECT_EQ(cryp_getcrc_file((dir / "DATA.BIN").string().c_str()),
            bitwise_crc32(data.data(), data.size()));
  EXPECT_EQ(cryp_getcrc_file((dir / "missing.bin").string().c_str()), 0u);
  // A directory opens but cannot be read: no CRC of nothing passes for the file's.
  EXPECT_EQ(cryp_getcrc_file(dir.string().c_str()), 0u);
  std::filesystem::remove_all(dir);
}

TEST(Crc32, ByteOrderIndicator) { EXPECT_EQ(cryp_get_endian(), 1); }

} // namespace
