// Tests of the keyed byte substitution: the pair is a permutation and its inverse, it depends
// only on the key, it stays the same across versions (files enciphered earlier must still
// decipher), and the position-dependent transform round-trips.
#include "util/scramble.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <vector>

#include "util/crc32.h"

namespace {

using Table = std::array<unsigned char, 256>;

struct Pair {
  Table forward, inverse;
};

Pair pair_for_key(const char *key) {
  Pair p{};
  cryp_basev(key, p.forward.data(), p.inverse.data());
  return p;
}

TEST(Scramble, PairIsAPermutationAndItsInverse) {
  for (const char *key : {"", "ORVEX", "a much longer key text with spaces 0123456789"}) {
    const Pair p = pair_for_key(key);
    std::array<int, 256> seen{};
    for (int x = 0; x < 256; ++x) {
      ++seen[p.forward[x]];
      ASSERT_EQ(p.inverse[p.forward[x]], x) << "key '" << key << "' byte " << x;
    }
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int n) { return n == 1; })) << key;
  }
}

TEST(Scramble, PairDependsOnlyOnTheKey) {
  const Pair a = pair_for_key("ORVEX");
  const Pair b = pair_for_key("ORVEX");
  EXPECT_EQ(a.forward, b.forward);
  EXPECT_EQ(a.inverse, b.inverse);
  EXPECT_NE(a.forward, pair_for_key("ORVEY").forward);

  // The key's CRC is the seed: the key's bytes without the terminator.
  Pair seeded{};
  cryp_basev_crc(gen_crc32("ORVEX", 5), seeded.forward.data(), seeded.inverse.data());
  EXPECT_EQ(seeded.forward, a.forward);
  Pair seeded2{};
  cryp_basev_crc2(gen_crc32("ORVEX", 5), seeded2.forward.data(), seeded2.inverse.data(), 0);
  EXPECT_EQ(seeded2.inverse, a.inverse);
}

// Values computed by an independent model of the derivation (CRC of the work area, seed mixed in
// least significant byte first, 256 exchanges); freezing them keeps the enciphering of data
// files stable across versions and platforms.
TEST(Scramble, DerivationIsStable) {
  struct Case {
    uint32_t seed;
    std::array<unsigned char, 16> forward_head;
    std::array<unsigned char, 16> inverse_head;
    const char *reason;
  };
  const Case cases[] = {
      {0x79A43624u, // CRC-32 of "ORVEX"
       {176, 202, 143, 191, 95, 200, 196, 90, 66, 45, 122, 173, 16, 84, 120, 224},
       {178, 167, 151, 83, 99, 53, 56, 110, 188, 76, 215, 114, 41, 81, 60, 231},
       "key ORVEX"},
  };
  for (const Case &c : cases) {
    Pair p{};
    cryp_basev_crc(c.seed, p.forward.data(), p.inverse.data());
    EXPECT_TRUE(std::equal(c.forward_head.begin(), c.forward_head.end(), p.forward.begin()))
        << c.reason;
    EXPECT_TRUE(std::equal(c.inverse_head.begin(), c.inverse_head.end(), p.inverse.begin()))
        << c.reason;
  }
  EXPECT_EQ(gen_crc32("ORVEX", 5), 0x79A43624u);
  Pair zero{};
  cryp_basev_crc(0, zero.forward.data(), zero.inverse.data());
  const unsigned char zero_head[] = {149, 140, 181, 182, 159, 112, 8, 106};
  EXPECT_EQ(std::memcmp(zero.forward.data(), zero_head, sizeof zero_head), 0);

  // Enciphering a text from start 7 with the ORVEX pair, as the same independent model gives it.
  const Pair orvex = pair_for_key("ORVEX");
  unsigned char text[] = "HELLO, WORLD";
  cryp_transf(text, 12, orvex.forward.data(), 7);
  const unsigned char expected[] = {43, 133, 157, 115, 139, 30, 75, 67, 100, 121, 92, 130};
  EXPECT_EQ(std::memcmp(text, expected, 12), 0);
}

TEST(Scramble, TransformRoundTrips) {
  const Pair p = pair_for_key("datapipe key");
  // 600 bytes from start 7: the position count wraps past 255 twice.
  std::vector<unsigned char> plain(600);
  std::iota(plain.begin(), plain.end(), 0);
  std::vector<unsigned char> data = plain;
  cryp_transf(data.data(), data.size(), p.forward.data(), 7);
  EXPECT_NE(data, plain);
  std::vector<unsigned char> enciphered = data;
  cryp_transf(data.data(), data.size(), p.inverse.data(), 7);
  EXPECT_EQ(data, plain);

  // The position matters: deciphering from another start does not restore the bytes.
  cryp_transf(enciphered.data(), enciphered.size(), p.inverse.data(), 8);
  EXPECT_NE(enciphered, plain);
}

} // namespace
