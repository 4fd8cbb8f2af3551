// Tests of the chained hash table and its hash function: the short forms for keys of up to four
// bytes, lookup2 for longer keys against reference values, and the table's add, find, replace,
// delete and release, with every block given back to the allocation context.
#include "util/hash_table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>

#include "support/tracking_hook.h"

namespace {

// A plain transcription of lookup2's hash() as published by Bob Jenkins (lookup2.c, 1996; "A
// Hash Function for Hash Table Lookup", Dr. Dobb's Journal, September 1997): the mix macro, the
// 12-byte block loop and the fall-through switch over the last 0 to 11 bytes. Written apart from
// the engine's code so that the two can check each other.
#define REF_MIX(a, b, c)                                                                          \
  {                                                                                               \
    a -= b; a -= c; a ^= (c >> 13);                                                               \
    b -= c; b -= a; b ^= (a << 8);                                                                \
    c -= a; c -= b; c ^= (b >> 13);                                                               \
    a -= b; a -= c; a ^= (c >> 12);                                                               \
    b -= c; b -= a; b ^= (a << 16);                                                               \
    c -= a; c -= b; c ^= (b >> 5);                                                                \
    a -= b; a -= c; a ^= (c >> 3);                                                                \
    b -= c; b -= a; b ^= (a << 10);                                                               \
    c -= a; c -= b; c ^= (b >> 15);                                                               \
  }

// Takes in the key twelve bytes per round and keeps two lengths: len counts down to the bytes
// left, while length stays whole for the final addition to c. A 15-byte key such as
// CLASS_A_BALANCE gives one round and a tail of 3.
uint32_t reference_lookup2(const unsigned char *k, uint32_t length, uint32_t initval) {
  uint32_t a, b, c, len = length;
  a = b = 0x9e3779b9;
  c = initval;
  while (len >= 12) {
    // Bytes are joined lowest first by shifts, so the result doesn't depend on the host's byte
    // order. The casts make the shifts unsigned; without them a byte above 127 shifted by 24 would
    // reach the sign bit of int.
    a += (k[0] + ((uint32_t)k[1] << 8) + ((uint32_t)k[2] << 16) + ((uint32_t)k[3] << 24));
    b += (k[4] + ((uint32_t)k[5] << 8) + ((uint32_t)k[6] << 16) + ((uint32_t)k[7] << 24));
    c += (k[8] + ((uint32_t)k[9] << 8) + ((uint32_t)k[10] << 16) + ((uint32_t)k[11] << 24));
    REF_MIX(a, b, c);
    k += 12;
    len -= 12;
  }
  // This adds the full length, not the rest in len, so keys that differ just in trailing zero
  // bytes still feed different values to the last mix.
  c += length;
  // Entry is at the case for the last byte, and control falls through to byte 0. Bytes 8 to 10 go
  // into c from bit 8 upwards because the length was added at its low end. With len 0 no case
  // matches and the tail adds nothing.
  switch (len) {
  case 11: c += ((uint32_t)k[10] << 24); [[fallthrough]];
  case 10: c += ((uint32_t)k[9] << 16); [[fallthrough]];
  case 9: c += ((uint32_t)k[8] << 8); [[fallthrough]];
  case 8: b += ((uint32_t)k[7] << 24); [[fallthrough]];
  case 7: b += ((uint32_t)k[6] << 16); [[fallthrough]];
  case 6: b += ((uint32_t)k[5] << 8); [[fallthrough]];
  case 5: b += k[4]; [[fallthrough]];
  case 4: a += ((uint32_t)k[3] << 24); [[fallthrough]];
  case 3: a += ((uint32_t)k[2] << 16); [[fallthrough]];
  case 2: a += ((uint32_t)k[1] << 8); [[fallthrough]];
  case 1: a += k[0];
  }
  REF_MIX(a, b, c);
  return c;
}
#undef REF_MIX

// The length comes from size(), not from a search for a terminator, so keys with zero bytes
// inside, which the random trials can produce, are hashed whole.
uint32_t hash_of(const std::string &key) {
  return orvexsys_hash(key.data(), static_cast<int32_t>(key.size()));
}

// The expected sums spell out the weight of each byte, and the weights change with the length: the
// third byte counts 64 times in a three-byte key but 32 times in a four-byte one. ABC gives 65 +
// 528 + 4288 = 4881.
TEST(Hash, ShortKeysUseShiftsAndAdds) {
  struct Case {
    std::string key;
    uint32_t expected;
  } cases[] = {
      {"", 0},
      {"A", 65},
      {"AB", 65 + 2 * 66},
      {"ABC", 65 + 8 * 66 + 64 * 67},
      {"ABCD", 65 + 8 * 66 + 32 * 67 + 128 * 68},
      {"\xff\xff", 255 + 2 * 255}, // bytes are unsigned
  };
  for (const Case &c : cases) EXPECT_EQ(hash_of(c.key), c.expected) << c.key;
  // An absent key hashes to 0 even with a nonzero length, the same value as the empty key.
  EXPECT_EQ(orvexsys_hash(nullptr, 3), 0u);
}

// Values of lookup2 hash(key, length, 0), computed with an independent reimplementation of the
// published algorithm (see reference_lookup2); they cover a short tail, a tail of 11 bytes, a
// key of exactly one block (only the length reaches c before the final mix), one block and a
// tail, two blocks and a tail, and bytes above 127.
TEST(Hash, LongKeysUseLookup2) {
  struct Case {
    std::string key;
    uint32_t expected;
  } cases[] = {
      {"ABCDE", 0xfd4870c0u},
      {"HELLO", 0x94a19101u},
      {"abcdefghijk", 0xe52b8e4cu},
      {"abcdefghijkl", 0x0b1b3ea5u},
      {"abcdefghijklm", 0x3122b031u},
      {"CLASS_A_BALANCE", 0xd0f80768u},
      {"Four score and seven years ago", 0x50f2424bu},
      {"\xff\xfe\xfd\xfc\xfb\xfa", 0x7e68d899u},
  };
  // Both implementations are held against the same literal, so a failure shows whether the
  // engine's hash or the reference has moved.
  for (const Case &c : cases) {
    EXPECT_EQ(hash_of(c.key), c.expected) << c.key;
    EXPECT_EQ(reference_lookup2(reinterpret_cast<const unsigned char *>(c.key.data()),
                                static_cast<uint32_t>(c.key.size()), 0),
              c.expected)
        << "reference for " << c.key;
  }
  // The fixed seed gives the same keys on each run, so a reported failure can be repeated.
  std::mt19937 gen(12345);
  for (int trial = 0; trial < 2000; ++trial) {
    // Lengths run from 5 to 64, since shorter keys take the shift-and-add forms that the reference
    // doesn't have. That covers each tail length from 0 to 11 and up to five full blocks (64 = 5 *
    // 12 + 4).
    std::string key(5 + trial % 60, '\0');
    for (char &ch : key) ch = static_cast<char>(gen() & 0xff);
    ASSERT_EQ(hash_of(key), reference_lookup2(reinterpret_cast<const unsigned char *>(key.data()),
                                              static_cast<uint32_t>(key.size()), 0))
        << "length " << key.size();
  }
}

// The keys have 1, 2, 3, 4, 15 and 20 bytes, so each short form and the long form is tried with
// folding. A change to one form alone would show up here.
TEST(Hash, UppercaseHashIgnoresCase) {
  for (const char *key : {"a", "ab", "abc", "abcd", "class_a_balance", "Four score and seven"}) {
    std::string upper = key;
    // The inner cast is needed because std::toupper is defined for unsigned char values and EOF; a
    // negative char would be outside its domain.
    for (char &ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const auto n = static_cast<int32_t>(upper.size());
    EXPECT_EQ(orvexsys_hash_uppercase(key, n), orvexsys_hash(upper.data(), n)) << key;
  }
  // The two first bytes differ in bit 0x20 alone, just as a and A do. Folding by clearing that bit
  // without a check for a letter would make these hashes equal.
  EXPECT_NE(orvexsys_hash_uppercase("\xe9xxxx", 5), orvexsys_hash("\xc9XXXX", 5))
      << "only the 26 letters fold";
}


// Each test runs against a context whose memory requests go through hook. The member order
// matters: hooks stores the address of hook and ctx the address of hooks, so each must be declared
// after the one it points to.
struct HashTableTest : ::testing::TestWithParam<int32_t> {
  TrackingHook hook;
  orvexsys_hooks hooks{TrackingHook::fcn, &hook};
  orvexsys ctx{nullptr, nullptr, &hooks};
  // Starting from null lets TearDown run its release even if a test stops before making a table.
  orvexsys_hash_table *table = nullptr;
  // Runs after each test body, also after a failed ASSERT. The release has to come before the look
  // at hook.live, or the table's own blocks would be reported as leaked.
  void TearDown() override {
    Orvexsys_free_hash_table(&table, &ctx);
    EXPECT_EQ(table, nullptr);
    EXPECT_TRUE(hook.live.empty()) << hook.live.size() << " blocks not released";
    EXPECT_EQ(hook.size_mismatches, 0);
  }
  // Returns the stored value, or -1 for a missing key, so the tests here store values from 0
  // upwards to keep the two apart.
  int32_t find(const char *key) {
    return orvexsys_hash_lookup(key, static_cast<int32_t>(std::strlen(key)), table);
  }
};

// Every table behaviour is run with owned and with borrowed keys.
INSTANTIATE_TEST_SUITE_P(OwnsKeys, HashTableTest, ::testing::Values(0, 1));

TEST_P(HashTableTest, AddFindReplaceDelete) {
  orvexsys_make_hash_table(nullptr, 0, 4, &ctx, &table);
  ASSERT_NE(table, nullptr);
  // The mode is set while the table is still empty, so that all its entries are added under the
  // same ownership rule.
  table->owns_keys = GetParam();
  EXPECT_EQ(table->nbits, 4);
  // A borrowing table refers to the text inside these strings, so they must stay in place and
  // unchanged while lookups run. A fixed array does that; a growing vector could move them.
  std::string keys[40];
  for (int32_t i = 0; i < 40; ++i) { // more keys than chains, so chains hold several entries
    // The numbers are multiples of 7, from KEY_0 to KEY_273, so KEY_1 below is sure to be missing
    // though it is a prefix of stored keys such as KEY_14.
    keys[i] = "KEY_" + std::to_string(i * 7);
    orvexsys_add_to_hash_table(table, keys[i].c_str(), i, &ctx);
  }
  EXPECT_EQ(table->nentries, 40);
  for (int32_t i = 0; i < 40; ++i) EXPECT_EQ(find(keys[i].c_str()), i) << keys[i];
  EXPECT_EQ(find("KEY_1"), -1) << "missing key";
  EXPECT_EQ(find(""), -1) << "missing empty key";

  char dup[] = "DUP";
  // Adding a key that is present doesn't overwrite its value: a second entry hides the first until
  // it is deleted. Callers who want a single entry must delete before they add.
  orvexsys_add_to_hash_table(table, dup, 1, &ctx);
  orvexsys_add_to_hash_table(table, dup, 2, &ctx);
  EXPECT_EQ(find("DUP"), 2) << "the later value is found first";
  orvexsys_delete_from_hash_table(table, "DUP", &ctx);
  EXPECT_EQ(find("DUP"), 1) << "one delete uncovers the earlier value";
  orvexsys_delete_from_hash_table(table, "DUP", &ctx);
  EXPECT_EQ(find("DUP"), -1);
  orvexsys_delete_from_hash_table(table, "DUP", &ctx); // not present: nothing changes
  orvexsys_delete_from_hash_table(table, keys[5].c_str(), &ctx);
  EXPECT_EQ(find(keys[5].c_str()), -1);
  EXPECT_EQ(find(keys[6].c_str()), 6) << "other keys stay";

  // KEY_7 is keys[1]. The text is the same in both modes, so the address that comes back is what
  // tells a copy from the caller's own string.
  const char *stored = orvexsys_hash_lookup_get_string("KEY_7", 5, table);
  ASSERT_NE(stored, nullptr);
  EXPECT_STREQ(stored, "KEY_7");
  if (GetParam())
    EXPECT_NE(stored, keys[1].c_str()) << "an owning table keeps its own copy";
  else
    EXPECT_EQ(stored, keys[1].c_str()) << "a borrowing table keeps the caller's text";
}

TEST_P(HashTableTest, LookupByLength) {
  orvexsys_make_hash_table(nullptr, 0, 9, &ctx, &table);
  table->owns_keys = GetParam();
  orvexsys_add_to_hash_table(table, "ABC", 10, &ctx);
  orvexsys_add_to_hash_table(table, "ABCDEFG", 20, &ctx);
  // The length argument decides where the key ends, not the terminator. This lets a caller look up
  // a name in the middle of a longer text without copying it out.
  EXPECT_EQ(orvexsys_hash_lookup_by_len("ABCD", 3, table), 10) << "'ABC', not 'ABCD'";
  EXPECT_EQ(orvexsys_hash_lookup_by_len("ABCD", 4, table), -1);
  EXPECT_EQ(orvexsys_hash_lookup_by_len("ABCDEFG(1)", 7, table), 20) << "a long key's prefix";
  EXPECT_EQ(orvexsys_hash_lookup_by_len("ABC", 0, table), -1);
  // The result is the stored key, which ends after ABC; a pointer into the searched text would
  // read ABC+1 and fail.
  EXPECT_STREQ(orvexsys_hash_lookup_get_string("ABC+1", 3, table), "ABC");
  EXPECT_EQ(orvexsys_hash_lookup_get_string("XYZ", 3, table), nullptr);
  // An absent table answers like one without the key, so a lookup needs no check beforehand.
  EXPECT_EQ(orvexsys_hash_lookup_by_len("ABC", 3, nullptr), -1);
  EXPECT_EQ(orvexsys_hash_lookup("ABC", 3, nullptr), -1);
}

TEST_P(HashTableTest, MadeFromAKeywordTable) {
  const char *const list[] = {"X", "Y", "ZETA_LONG", nullptr};
  struct Case {
    int32_t count;
    int32_t x, y, zeta;
    const char *reason;
  } cases[] = {
      {0, 0, 1, 2, "count 0: up to the NULL entry"},
      {1, 0, -1, -1, "the first count entries"},
      {-1, -1, -1, -1, "negative count adds nothing"},
  };
  // A key's value is its index in the list, and -1 in a row means not found. The same pointer is
  // used for each round, so the table is released at the end of the round; TearDown then finds it
  // null.
  for (const Case &c : cases) {
    orvexsys_make_hash_table(list, c.count, 6, &ctx, &table);
    EXPECT_EQ(table->source_list, list);
    EXPECT_EQ(find("X"), c.x) << c.reason;
    EXPECT_EQ(find("Y"), c.y) << c.reason;
    EXPECT_EQ(find("ZETA_LONG"), c.zeta) << c.reason;
    Orvexsys_free_hash_table(&table, &ctx);
  }
}

TEST(HashTableOwnership, OwnedKeysOutliveTheCallersText) {
  orvexsys_hash_table *table = nullptr;
  orvexsys_make_hash_table(nullptr, 0, 5, nullptr, &table);
  table->owns_keys = 1;
  char key[] = "TRANCHE_A1";
  orvexsys_add_to_hash_table(table, key, 3, nullptr);
  // The new text has ten characters like the old one, so it fits the array. A table that had kept
  // the caller's pointer would now compare against CHANGED!!! and miss.
  std::strcpy(key, "CHANGED!!!");
  EXPECT_EQ(orvexsys_hash_lookup("TRANCHE_A1", 10, table), 3);
  Orvexsys_free_hash_table(&table, nullptr);
}

TEST(HashTableRelease, AbsentTableOnlyClearsThePointer) {
  orvexsys_hash_table *table = nullptr;
  Orvexsys_free_hash_table(&table, nullptr);
  EXPECT_EQ(table, nullptr);
  // Here even the address of the pointer is absent, a level above the null table in the first
  // call; both must return without touching anything.
  Orvexsys_free_hash_table(nullptr, nullptr);
}

// Requests outside 0 to 24 are moved to the nearer end: -3 becomes 0 and 40 becomes 24. The add
// and lookup at 0 bits show that such a table still works.
TEST(HashTableBits, BitCountIsKeptWithinRange) {
  orvexsys_hash_table *table = nullptr;
  orvexsys_make_hash_table(nullptr, 0, -3, nullptr, &table);
  EXPECT_EQ(table->nbits, 0);
  orvexsys_add_to_hash_table(table, "ONLY_CHAIN", 4, nullptr);
  EXPECT_EQ(orvexsys_hash_lookup("ONLY_CHAIN", 10, table), 4);
  // The first table must go before the pointer is used again, or its address would be lost.
  Orvexsys_free_hash_table(&table, nullptr);
  orvexsys_make_hash_table(nullptr, 0, 40, nullptr, &table);
  EXPECT_EQ(table->nbits, 24);
  Orvexsys_free_hash_table(&table, nullptr);
}

} // namespace
