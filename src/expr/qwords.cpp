// The string table of an expression. Strings travel through the evaluator as doubles, the qword
// (4.496e8 + i) * 1e-31 of their table index i, so a string is a value like any other. Entries
// above n_qwords_kept are dropped at the start of every evaluation, but their blocks stay in the
// slot array beyond n_qwords and are reused, so repeated evaluations that build strings stop
// allocating once the blocks are large enough.
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "expr/expr_handle.h"
#include "expr/expr_messages.h"
#include "util/hash_table.h"
#include "util/text.h"

namespace {

// The range of doubles that can stand for a string (indices 0 to 99998 and a little room).
constexpr double QWORD_LOW = 4.496e-23;
constexpr double QWORD_HIGH = 4.49699999e-23;
// Most strings a table holds with and without a hash table.
constexpr int32_t QWORD_LIMIT_HASHED = 99999;
constexpr int32_t QWORD_LIMIT_LINEAR = 9999;
// A too small block displaced by a new one is kept only while the slot array stays below this.
constexpr int32_t QWORD_MAX_SLOTS = 100100;
// Chains of the hash table: 2^16.
constexpr int32_t QWORD_HASH_BITS = 16;

int32_t block_bytes(uint32_t capacity) {
  return static_cast<int32_t>(sizeof(uint32_t) + capacity + 5);
}

// A new block able to hold `length` characters. A length whose block size would not fit the
// allocator's 32-bit sizes is reported as the out-of-memory error it would become.
char *new_block(expr_header *hdr, int32_t length) {
  if (length < 0 || length > INT32_MAX - 16) expr_orvexsys_errdie(hdr, ORVEX_OUT_OF_MEMORY_MSG);
  auto *block = static_cast<char *>(
      orvexsys_sizemalloc_exact(block_bytes(static_cast<uint32_t>(length)), &hdr->sys, nullptr));
  const auto capacity = static_cast<uint32_t>(length);
  std::memcpy(block, &capacity, sizeof capacity);
  return block;
}

void free_block(expr_header *hdr, char **slot) {
  if (!*slot) return;
  orvexsys_free(*slot, block_bytes(qword_block_capacity(*slot)), &hdr->sys);
  *slot = nullptr;
}

// Slots the array holds for a count of n: the vector extension's own rule, a start of 2 doubled.
int32_t slot_capacity(int32_t n) {
  int32_t capacity = 2;
  while (capacity < n) capacity *= 2;
  return capacity;
}

// Adds one slot at the end of the slot array and returns its index. The array is resized only
// when the count outgrows its capacity.
int32_t add_slot(expr_header *hdr) {
  if (!hdr->qwords || hdr->qword_slots + 1 > slot_capacity(hdr->qword_slots))
    hdr->qwords = static_cast<char **>(
        orvexsys_extend_vect(hdr->qwords, hdr->qword_slots, hdr->qword_slots + 1,
                             static_cast<int32_t>(sizeof(char *)), 2, &hdr->sys, nullptr));
  hdr->qwords[hdr->qword_slots] = nullptr;
  return hdr->qword_slots++;
}

int32_t find_blank_insensitive(const expr_header *hdr, const char *text) {
  for (int32_t i = 0; i < hdr->n_qwords; ++i) {
    const char *t = qword_block_text(hdr->qwords[i]);
    if ((t[0] == text[0] || orvex_is_blank(t[0]) || orvex_is_blank(text[0])) &&
        strcmp_mod_spaces(t, text) == 0)
      return i;
  }
  return -1;
}

int32_t find_exact(const expr_header *hdr, const char *text) {
  if (hdr->qword_hash)
    return orvexsys_hash_lookup(text, static_cast<int32_t>(std::strlen(text)), hdr->qword_hash);
  for (int32_t i = 0; i < hdr->n_qwords; ++i)
    if (std::strcmp(qword_block_text(hdr->qwords[i]), text) == 0) return i;
  return -1;
}

// Puts the text into slot n_qwords: into the first reusable block beyond it that is large
// enough, else into a new block of exactly its size.
void store_new_string(expr_header *hdr, const char *text) {
  const int32_t n = hdr->n_qwords;
  const auto len = static_cast<int32_t>(std::strlen(text));
  for (int32_t j = n; j < hdr->qword_slots; ++j) {
    char *block = hdr->qwords[j];
    if (block && qword_block_capacity(block) >= static_cast<uint32_t>(len)) {
      hdr->qwords[j] = hdr->qwords[n];
      hdr->qwords[n] = block;
      std::memcpy(qword_block_text(block), text, static_cast<size_t>(len) + 1);
      return;
    }
  }
  const int32_t limit = hdr->qword_hash ? QWORD_LIMIT_HASHED : QWORD_LIMIT_LINEAR;
  if (n + 1 > limit) {
    char msg[101];
    std::snprintf(msg, sizeof msg, MSG_TOO_MANY_STRINGS,
                  n > hdr->qword_slots ? n : hdr->qword_slots);
    expr_header_err(hdr, msg);
  }
  if (n >= hdr->qword_slots) {
    add_slot(hdr);
  } else if (hdr->qwords[n]) {
    // The reusable block in the way is too small: keep it at the end, or let it go.
    if (hdr->qword_slots + 1 >= QWORD_MAX_SLOTS) {
      free_block(hdr, &hdr->qwords[n]);
    } else {
      const int32_t end = add_slot(hdr);
      hdr->qwords[end] = hdr->qwords[n];
      hdr->qwords[n] = nullptr;
    }
  }
  char *block = new_block(hdr, len);
  std::memcpy(qword_block_text(block), text, static_cast<size_t>(len) + 1);
  hdr->qwords[n] = block;
}

} // namespace

uint32_t qword_block_capacity(const char *block) {
  uint32_t capacity;
  std::memcpy(&capacity, block, sizeof capacity);
  return capacity;
}

int32_t qword_index(const expr_header *hdr, double value) {
  if (!(value >= QWORD_LOW && value <= QWORD_HIGH)) return -1;
  const auto i = static_cast<int32_t>(std::trunc(value * 1e31 - 4.496e8 + 0.5));
  return i < hdr->n_qwords ? i : -1;
}

int32_t qword2int(expr_header *hdr, const char *text, int32_t add, int32_t blank_insensitive) {
  const int32_t found =
      blank_insensitive ? find_blank_insensitive(hdr, text) : find_exact(hdr, text);
  if (found >= 0 || !add) return found;
  store_new_string(hdr, text);
  const int32_t index = hdr->n_qwords++;
  if (hdr->qword_hash)
    orvexsys_add_to_hash_table(hdr->qword_hash, qword_block_text(hdr->qwords[index]), index,
                               &hdr->sys);
  return index;
}

double qword2num(expr_header *hdr, const char *text, int32_t mode) {
  const int32_t index = qword2int(hdr, text, mode != 0, 0);
  if (index < 0) return 0.0;
  if (mode == 2 && hdr->n_qwords_kept < index + 1) hdr->n_qwords_kept = index + 1;
  return qword_of_index(index);
}

char *num2qword(const expr_header *hdr, double value) {
  const int32_t index = qword_index(hdr, value);
  return index >= 0 ? qword_block_text(hdr->qwords[index]) : nullptr;
}

void qword_truncate(expr_header *hdr, int32_t n) {
  if (hdr->qword_hash)
    for (int32_t i = n; i < hdr->n_qwords; ++i)
      orvexsys_delete_from_hash_table(hdr->qword_hash, qword_block_text(hdr->qwords[i]), &hdr->sys);
  hdr->n_qwords = n;
}

char *qword_scratch(expr_header *hdr, int32_t length) {
  if (!hdr->scratch || qword_block_capacity(hdr->scratch) < static_cast<uint32_t>(length)) {
    free_block(hdr, &hdr->scratch);
    hdr->scratch = new_block(hdr, length);
  }
  return qword_block_text(hdr->scratch);
}

void qword_hash_build(expr_header *hdr) {
  orvexsys_make_hash_table(nullptr, 0, QWORD_HASH_BITS, &hdr->sys, &hdr->qword_hash);
  for (int32_t i = 0; i < hdr->n_qwords; ++i)
    orvexsys_add_to_hash_table(hdr->qword_hash, qword_block_text(hdr->qwords[i]), i, &hdr->sys);
}

void qword_hash_free(expr_header *hdr) { Orvexsys_free_hash_table(&hdr->qword_hash, &hdr->sys); }

void qword_free_all(expr_header *hdr) {
  qword_hash_free(hdr);
  for (int32_t i = 0; i < hdr->qword_slots; ++i) free_block(hdr, &hdr->qwords[i]);
  if (hdr->qwords)
    orvexsys_extend_vect(hdr->qwords, hdr->qword_slots, -1, static_cast<int32_t>(sizeof(char *)), 2,
                         &hdr->sys, nullptr);
  hdr->qwords = nullptr;
  hdr->qword_slots = 0;
  hdr->n_qwords = 0;
  free_block(hdr, &hdr->scratch);
}
