// The chained hash table and its hash function. Chains are chosen by the low bits of the hash;
// new entries go to the head of their chain, so a look-up finds the latest value of a key first.
#include "util/hash_table.h"

#include <cstring>

namespace {

// Bytes as the hash reads them: unsigned, optionally upper-cased (C locale letters only).
template <bool Upper>
uint32_t byte_at(const char *key, int32_t i) {
  auto b = static_cast<unsigned char>(key[i]);
  if (Upper && b >= 'a' && b <= 'z') b = static_cast<unsigned char>(b - 'a' + 'A');
  return b;
}

// The mixing step of lookup2: reversible, every input bit affects every output bit.
void mix(uint32_t &a, uint32_t &b, uint32_t &c) {
  a -= b; a -= c; a ^= (c >> 13);
  b -= c; b -= a; b ^= (a << 8);
  c -= a; c -= b; c ^= (b >> 13);
  a -= b; a -= c; a ^= (c >> 12);
  b -= c; b -= a; b ^= (a << 16);
  c -= a; c -= b; c ^= (b >> 5);
  a -= b; a -= c; a ^= (c >> 3);
  b -= c; b -= a; b ^= (a << 10);
  c -= a; c -= b; c ^= (b >> 15);
}

// Little-endian word of the four bytes at i.
template <bool Upper>
uint32_t word_at(const char *key, int32_t i) {
  return byte_at<Upper>(key, i) | byte_at<Upper>(key, i + 1) << 8 |
         byte_at<Upper>(key, i + 2) << 16 | byte_at<Upper>(key, i + 3) << 24;
}

// Bob Jenkins' lookup2 hash (1996) with initial value 0. The tail adds bytes 0-3 to a, 4-7 to b
// and 8-10 to c one byte up, since the low byte of c holds the length.
template <bool Upper>
uint32_t lookup2(const char *key, int32_t length) {
  uint32_t a = 0x9e3779b9u; // the golden ratio, an arbitrary value
  uint32_t b = a;
  uint32_t c = 0;
  int32_t i = 0;
  for (; length - i >= 12; i += 12) {
    a += word_at<Upper>(key, i);
    b += word_at<Upper>(key, i + 4);
    c += word_at<Upper>(key, i + 8);
    mix(a, b, c);
  }
  c += static_cast<uint32_t>(length);
  static constexpr int kShift[11] = {0, 8, 16, 24, 0, 8, 16, 24, 8, 16, 24};
  uint32_t *const target[11] = {&a, &a, &a, &a, &b, &b, &b, &b, &c, &c, &c};
  for (int32_t j = 0; i + j < length; ++j) *target[j] += byte_at<Upper>(key, i + j) << kShift[j];
  mix(a, b, c);
  return c;
}

// Keys of up to four bytes hash by shifts and adds; they need no mixing to spread over the
// small tables the engine uses.
template <bool Upper>
uint32_t hash_bytes(const char *key, int32_t length) {
  if (!key || length < 1) return 0;
  auto at = [key](int32_t i) { return byte_at<Upper>(key, i); };
  switch (length) {
  case 1: return at(0);
  case 2: return at(0) + (at(1) << 1);
  case 3: return at(0) + (at(1) << 3) + (at(2) << 6);
  case 4: return at(0) + (at(1) << 3) + (at(2) << 5) + (at(3) << 7);
  default: return lookup2<Upper>(key, length);
  }
}

constexpr int32_t kMaxBits = 24;

int32_t chain_bytes(int32_t nbits) {
  return static_cast<int32_t>((int64_t{1} << nbits) * static_cast<int64_t>(sizeof(void *)));
}

orvexsys_hash_entry *const *chain_of(const orvexsys_hash_table *table, const char *key,
                                     int32_t length) {
  const uint32_t mask = (uint32_t{1} << table->nbits) - 1;
  return &table->chains[orvexsys_hash(key, length) & mask];
}

// The entry of the key's chain (the chain chosen from `hash_len` bytes at `key`) that
// first satisfies `same`. The first characters are compared before the rest, as most chain
// neighbours already differ there.
template <typename Same>
const orvexsys_hash_entry *find(const char *key, int32_t hash_len, const orvexsys_hash_table *table,
                                Same same) {
  if (!key || !table || !table->chains || hash_len < 0) return nullptr;
  for (const orvexsys_hash_entry *e = *chain_of(table, key, hash_len); e; e = e->next)
    if (e->key[0] == key[0] && same(e->key)) return e;
  return nullptr;
}

// First entry whose key is exactly the n characters at `key` (which need not end there).
const orvexsys_hash_entry *find_by_len(const char *key, int32_t n, const orvexsys_hash_table *table) {
  const auto len = static_cast<size_t>(n);
  // An empty key has no first character to compare; it matches only the empty entry key.
  if (n == 0 && key) return find("", 0, table, [](const char *k) { return !*k; });
  return find(key, n, table, [key, len](const char *k) {
    return ::strnlen(k, len + 1) == len && std::memcmp(k, key, len) == 0;
  });
}

void free_entry(orvexsys_hash_entry *entry, int32_t owns_keys, orvexsysp ctx) {
  if (owns_keys && entry->key)
    orvexsys_free(const_cast<char *>(entry->key), static_cast<int32_t>(std::strlen(entry->key) + 1),
                  ctx);
  orvexsys_free(entry, sizeof(orvexsys_hash_entry), ctx);
}

int32_t text_length(const char *key) { return static_cast<int32_t>(std::strlen(key)); }

} // namespace

uint32_t orvexsys_hash(const char *key, int32_t length) { return hash_bytes<false>(key, length); }

uint32_t orvexsys_hash_uppercase(const char *key, int32_t length) {
  return hash_bytes<true>(key, length);
}

// A bit count outside 0 to 24 is brought inside: no engine table uses more than 16 bits, and
// 2^25 chain heads or more would not fit the 32-bit sizes of the allocation context.
void orvexsys_make_hash_table(const char *const *source_list, int32_t count, int32_t nbits,
                              orvexsysp ctx, orvexsys_hash_table **table) {
  if (!table) return;
  nbits = nbits < 0 ? 0 : (nbits > kMaxBits ? kMaxBits : nbits);
  auto *t = static_cast<orvexsys_hash_table *>(
      orvexsys_sizemalloc_exact(sizeof(orvexsys_hash_table), ctx, nullptr));
  *table = t;
  if (!t) return;
  t->chains = static_cast<orvexsys_hash_entry **>(
      orvexsys_sizemalloc_exact(chain_bytes(nbits), ctx, nullptr));
  if (!t->chains) {
    Orvexsys_free_hash_table(table, ctx);
    return;
  }
  t->nbits = nbits;
  t->source_list = source_list;
  if (!source_list || count < 0) return;
  for (int32_t i = 0; (count > 0 && i < count) || (count == 0 && source_list[i]); ++i)
    orvexsys_add_to_hash_table(t, source_list[i], i, ctx);
}

void orvexsys_add_to_hash_table(orvexsys_hash_table *table, const char *key, int32_t value,
                                orvexsysp ctx) {
  if (!table || !table->chains || !key) return;
  auto *entry = static_cast<orvexsys_hash_entry *>(
      orvexsys_sizemalloc_exact(sizeof(orvexsys_hash_entry), ctx, nullptr));
  if (!entry) return;
  entry->key = table->owns_keys ? orvexsys_cpymalloc(key, ctx) : key;
  if (!entry->key) {
    orvexsys_free(entry, sizeof(orvexsys_hash_entry), ctx);
    return;
  }
  entry->value = value;
  auto **head = const_cast<orvexsys_hash_entry **>(chain_of(table, key, text_length(key)));
  entry->next = *head;
  *head = entry;
  ++table->nentries;
}

void orvexsys_delete_from_hash_table(orvexsys_hash_table *table, const char *key, orvexsysp ctx) {
  if (!table || !table->chains || !key) return;
  auto **link = const_cast<orvexsys_hash_entry **>(chain_of(table, key, text_length(key)));
  for (; *link; link = &(*link)->next) {
    orvexsys_hash_entry *entry = *link;
    if (std::strcmp(entry->key, key) != 0) continue;
    *link = entry->next;
    free_entry(entry, table->owns_keys, ctx);
    return;
  }
}

// The chain comes from `length` bytes of the key, the comparison is of whole texts.
int32_t orvexsys_hash_lookup(const char *key, int32_t length, const orvexsys_hash_table *table) {
  const orvexsys_hash_entry *e =
      find(key, length, table, [key](const char *k) { return std::strcmp(k, key) == 0; });
  return e ? e->value : -1;
}

int32_t orvexsys_hash_lookup_by_len(const char *key, int32_t n, const orvexsys_hash_table *table) {
  const orvexsys_hash_entry *e = find_by_len(key, n, table);
  return e ? e->value : -1;
}

const char *orvexsys_hash_lookup_get_string(const char *key, int32_t n,
                                            const orvexsys_hash_table *table) {
  const orvexsys_hash_entry *e = find_by_len(key, n, table);
  return e ? e->key : nullptr;
}

void Orvexsys_free_hash_table(orvexsys_hash_table **table, orvexsysp ctx) {
  if (!table) return;
  orvexsys_hash_table *t = *table;
  *table = nullptr;
  if (!t) return;
  if (t->chains) {
    for (int64_t i = 0; i < (int64_t{1} << t->nbits); ++i) {
      for (orvexsys_hash_entry *e = t->chains[i]; e;) {
        orvexsys_hash_entry *next = e->next;
        free_entry(e, t->owns_keys, ctx);
        e = next;
      }
    }
    orvexsys_free(t->chains, chain_bytes(t->nbits), ctx);
  }
  orvexsys_free(t, sizeof(orvexsys_hash_table), ctx);
}
