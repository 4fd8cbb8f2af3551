// The chained hash table from texts to 32-bit values shared by the whole engine (keyword tables
// indexed by name, symbol variables, loan-data names, file-name caches, the expression language's
// named words), and its hash function. Every table is built and searched with orvexsys_hash, so
// a table built by one part of the engine can be searched by another. A missing key looks up as
// -1, so the engine stores only indexes and other non-negative values. All memory goes through
// the caller's allocation context.
#pragma once

#include <cstdint>

#include "util/alloc.h"

struct orvexsys_hash_entry {
  const char *key;           // the table's own copy when it owns keys, else the caller's text
  int32_t value;
  orvexsys_hash_entry *next; // next entry of the same chain
};

struct orvexsys_hash_table {
  int32_t owns_keys;                // set by the caller right after making, before any addition
  int32_t nbits;                    // the table has 2^nbits chains
  const char *const *source_list;   // the keyword table it was built from, or NULL
  int32_t nentries;                 // raised by one at every addition
  orvexsys_hash_entry **chains;     // 2^nbits chain heads
};

// Hash of `length` bytes: short forms for 1 to 4 bytes, Bob Jenkins' lookup2 hash (initial value
// 0) for 5 bytes or more, 0 for none.
uint32_t orvexsys_hash(const char *key, int32_t length);
// orvexsys_hash of the bytes upper-cased, so that texts differing only in case hash alike.
uint32_t orvexsys_hash_uppercase(const char *key, int32_t length);

// Makes a table of 2^nbits chains (nbits kept within 0 to 24) and stores it at *table at once;
// then adds the source list's entries with their index as value: the first `count` when count is
// positive, all up to the NULL entry when it is 0, none when it is negative.
void orvexsys_make_hash_table(const char *const *source_list, int32_t count, int32_t nbits,
                              orvexsysp ctx, orvexsys_hash_table **table);
// Adds an entry at the head of its chain (so it is found before an older one of the same key).
void orvexsys_add_to_hash_table(orvexsys_hash_table *table, const char *key, int32_t value,
                                orvexsysp ctx);
// Unlinks and frees the first entry of the key; a key not present changes nothing.
void orvexsys_delete_from_hash_table(orvexsys_hash_table *table, const char *key, orvexsysp ctx);
// The value of the first entry whose key equals the text, or -1; `length` is the text's length.
int32_t orvexsys_hash_lookup(const char *key, int32_t length, const orvexsys_hash_table *table);
// The value of the first entry whose key is exactly the n characters at `key`, or -1.
int32_t orvexsys_hash_lookup_by_len(const char *key, int32_t n, const orvexsys_hash_table *table);
// As orvexsys_hash_lookup_by_len, giving the stored key text instead, or NULL.
const char *orvexsys_hash_lookup_get_string(const char *key, int32_t n,
                                            const orvexsys_hash_table *table);
// Frees every entry (and its key when the table owns keys), the chains and the record, and sets
// *table to NULL.
void Orvexsys_free_hash_table(orvexsys_hash_table **table, orvexsysp ctx);
