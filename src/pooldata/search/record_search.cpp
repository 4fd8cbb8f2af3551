// Pool record search of the open data files.
#include "pooldata/search/record_search.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "pooldata/files/search_tree.h"
#include "pooldata/masterlist/connection_life.h"
#include "pooldata/pipe/poolpipe_reader.h"
#include "util/fatal_stop.h"

namespace {

// A text key is as wide as the sought text, so only that many bytes of a record's key are
// compared: "AB" matches a record key "AB1". Callers treat the -1 of an unknown type as failure.
int32_t key_width(const char *key, int32_t key_type) {
  if (key_type == POOLNUM_TEXT) return static_cast<int32_t>(std::strlen(key));
  if (key_type == POOLNUM_NUMERIC) return 4;
  return -1;
}

// Record key against the sought key: unsigned bytes for text keys; for numeric keys the
// truncated little-endian single-precision value minus the sought number.
long compare_key(const char *record_key, const char *key, int32_t width, int32_t key_type) {
  if (key_type == POOLNUM_TEXT) return std::memcmp(record_key, key, static_cast<size_t>(width));
  const auto *b = reinterpret_cast<const unsigned char *>(record_key);
  // Assembling the value from single bytes makes the result independent of the machine's byte
  // order. Bytes 00 00 80 3F give 0x3F800000, which is 1.0 and compares as 1.
  const uint32_t bits = uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) |
                        (uint32_t{b[3]} << 24);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  // Negative means the record lies before the sought key, as with memcmp. Leading zeros do not
  // matter: "000123" is 123.
  return static_cast<long>(value) - std::atol(key);
}

// Tracks the file position of the search and moves by relative seeks.
struct positioned_file {
  FILE *fp;
  // Correct only if the file stands at its start when the struct is made, which is why
  // pool_ffsearch rewinds first.
  int64_t pos = 0;
  bool seek_to(int64_t target) {
    // With pos at 500, a target of 800 seeks forward 300; a target of 200 seeks back 300.
    if (std::fseek(fp, static_cast<long>(target - pos), SEEK_CUR) != 0) return false;
    pos = target;
    return true;
  }
  bool read(char *buf, int32_t n) {
    // A short read leaves `pos` behind the real file position, so the search must end after a
    // failure rather than seek again.
    if (std::fread(buf, 1, static_cast<size_t>(n), fp) != static_cast<size_t>(n)) return false;
    pos += n;
    return true;
  }
};

// Takes a node whose key could not be read out of the tree again, so that later searches do not
// compare against an empty key. The scratch node is not on the heap and was not linked, so it is
// left alone. No parent means the node was the root.
void release_node(const ffsearch_file &f, search_node *node, bool cached, search_node *prev) {
  if (!cached) return;
  if (prev) {
    if (prev->higher == node) prev->higher = nullptr;
    if (prev->lower == node) prev->lower = nullptr;
  } else {
    *f.tree = nullptr;
  }
  *f.n_nodes -= 1;
  std::free(node);
}

} // namespace

// Bisects the file while walking the cached tree in step: each node holds the key at the midpoint
// of the range its path leads to, so a cached node saves a seek and a read. This holds only while
// the file's size, record length and key offset stay the same for the tree.
int32_t pool_ffsearch(const ffsearch_file &f, char *key, char *buf, int32_t key_type,
                      int32_t at_or_after) {
  const int32_t width = key_width(key, key_type);
  // Keys wider than a node's key bytes are refused rather than searched uncached.
  if (width < 0 || width > kSearchKeyBytes) return 1;
  // Only whole records count: 1050 bytes of 100-byte records give 10. A record length of zero
  // gives an empty range and ends as not found.
  const int64_t n = f.lrecl > 0 ? f.size / f.lrecl : 0;
  int64_t lo = 0, hi = n - 1;
  search_node *node = *f.n_nodes > 0 ? *f.tree : nullptr;
  search_node *prev = nullptr;
  bool caching = true;
  int32_t depth = 0;
  search_node scratch{};
  if (std::fseek(f.fp, 0, SEEK_SET) != 0) return 1;
  positioned_file pf{f.fp};
  while (hi >= lo) {
    if (!node) {
      // Once a limit is reached, caching stays off for the rest of this search, and deeper nodes
      // go through `scratch` without being linked.
      if (depth > f.max_depth || *f.n_nodes >= f.max_nodes - 1) caching = false;
      const int64_t mid = (lo + hi) / 2;
      if (!pf.seek_to(mid * f.lrecl + f.key_offset)) return 1;
      node = caching ? static_cast<search_node *>(std::calloc(1, sizeof(search_node))) : &scratch;
      if (!node) std::abort();
      if (caching) {
        if (*f.n_nodes == 0) *f.tree = node;
        else if (prev && mid > prev->recno) prev->higher = node;
        else if (prev) prev->lower = node;
        *f.n_nodes += 1;
      }
      // Only the key is read at each step; the full record is read once the search has settled on
      // it.
      if (!pf.read(node->key, width)) {
        release_node(f, node, caching, prev);
        return 1;
      }
      node->recno = static_cast<int32_t>(mid);
      node->lower = node->higher = nullptr;
    }
    const long c = compare_key(node->key, key, width, key_type);
    prev = node;
    if (c < 0) {
      lo = node->recno + 1;
      node = node->higher;
    } else if (c == 0 && !at_or_after) {
      if (!pf.seek_to(static_cast<int64_t>(node->recno) * f.lrecl) || !pf.read(buf, f.lrecl))
        return 1;
      return 0;
    } else {
      // With `at_or_after` an equal key also moves left, which finds the first of several
      // duplicates. For keys A B B C and sought B: record 1 matches, hi becomes 0; record 0 is
      // lower, lo becomes 1; the loop ends and hi + 1 is record 1, the first B.
      hi = node->recno - 1;
      node = node->lower;
    }
    // The scratch node is overwritten by the next read, so it must not serve as a parent.
    if (prev == &scratch) prev = nullptr, node = nullptr;
    ++depth;
  }
  // If hi never moved from the last record, every record lies before the key and there is nothing
  // at or after it.
  if (!at_or_after || hi == n - 1) return 2;
  if (!pf.seek_to((hi + 1) * f.lrecl) || !pf.read(buf, f.lrecl)) return 1;
  if (key_type == POOLNUM_TEXT) {
    std::memcpy(key, buf + f.key_offset, static_cast<size_t>(width));
    key[width] = '\0';
  }
  return 0;
}

// Looks for an exact match only and stops at the first one the bisection meets, which among
// duplicates need not be the first in the file.
int32_t pool_mem_search(const char *contents, const char *key, int32_t lrecl, int32_t key_offset,
                        int64_t size, char *buf, int32_t key_type) {
  const int32_t width = key_width(key, key_type);
  if (width < 0) return 1;
  int64_t lo = 0, hi = lrecl > 0 ? size / lrecl - 1 : -1;
  while (lo <= hi) {
    const int64_t mid = (lo + hi) / 2;
    const long c = compare_key(contents + mid * lrecl + key_offset, key, width, key_type);
    if (c == 0) {
      std::memcpy(buf, contents + mid * lrecl, static_cast<size_t>(lrecl));
      return 0;
    }
    if (c < 0) lo = mid + 1;
    else hi = mid - 1;
  }
  return 2;
}

int32_t pool_rec_in_seq(FILE *fp, char *key, int32_t lrecl, int32_t key_offset, char *buf,
                        int32_t key_type) {
  if (key_type != POOLNUM_TEXT && key_type != POOLNUM_NUMERIC) return 1;
  // Reads from where the file now stands, which must be a record boundary. pool_ffsearch leaves it
  // on one after delivering a record, so a sequential walk can follow it.
  if (std::fread(buf, 1, static_cast<size_t>(lrecl), fp) != static_cast<size_t>(lrecl)) return 1;
  if (key_type == POOLNUM_TEXT) {
    const size_t width = std::strlen(key);
    std::memcpy(key, buf + key_offset, width);
    key[width] = '\0';
  } else {
    // Comparing with "0" yields the record's own number. It is written with at least six digits,
    // 123 as "000123", so `key` needs room for seven bytes.
    std::snprintf(key, 7, "%6.6ld", compare_key(buf + key_offset, "0", 4, POOLNUM_NUMERIC));
  }
  return 0;
}

const char *pool_ffsearch_poolpipe(mpl *m, mplfile *slot, poolpipe *reader) {
  if (!reader) reader = slot->mplfile_pp;
  if (!reader || !m->mpl_poolnum) return nullptr;
  const int32_t mode = m->mpl_access_flag == 3   ? PP_READ_NEXT
                       : m->mpl_access_flag == 4 ? PP_READ_AT_OR_AFTER
                                                 : PP_READ_BY_NUMBER;
  // The reader writes the number read back for modes 0 and 2: the caller's text keeps its size.
  const int32_t size = static_cast<int32_t>(std::strlen(m->mpl_poolnum)) + 1;
  if (pp_read_one_pool(reader, m->mpl_poolnum, size, mode) != 0) return nullptr;
  return reader->cur_poolnum ? reader->cur_poolnum : m->mpl_poolnum;
}

char *pool_ffsearch_mplfile(mpl *m, mplfile *slot) {
  if (slot->mplfile_is_poolpipe) {
    // The reader owns its text, so a copy is handed out that the caller can free like any other
    // record.
    return mpl_copy_text(pool_ffsearch_poolpipe(m, slot, nullptr));
  }
  if (slot->mplfile_new_version)
    mpl_not_supported("Reading records stored with the character substitution");
  const int32_t lrecl = slot->mplfile_lrecl;
  char *buf = static_cast<char *>(std::calloc(static_cast<size_t>(lrecl) + 6, 1));
  if (!buf) std::abort();
  int32_t r;
  // Sequential reading comes before the in-memory case and needs the open file even when the
  // contents are also in memory.
  if (m->mpl_access_flag == 3) {
    r = slot->mplfile_fp ? pool_rec_in_seq(slot->mplfile_fp, m->mpl_poolnum, lrecl,
                                           slot->mplfile_key_offset, buf, slot->mplfile_poolnum_type)
                         : 1;
  } else if (slot->mplfile_in_mem) {
    r = pool_mem_search(slot->mplfile_mem, m->mpl_poolnum, lrecl, slot->mplfile_key_offset,
                        slot->mplfile_size, buf, slot->mplfile_poolnum_type);
  } else {
    // Tree and node count are passed by address, so nodes cached now stay with the slot for later
    // searches.
    const ffsearch_file f{slot->mplfile_fp,    lrecl,           slot->mplfile_key_offset,
                          slot->mplfile_size,  &slot->mplfile_tree, slot->mplfile_max_nodes,
                          &slot->mplfile_n_nodes, slot->mplfile_max_depth};
    r = slot->mplfile_fp ? pool_ffsearch(f, m->mpl_poolnum, buf, slot->mplfile_poolnum_type,
                                         m->mpl_access_flag == 4)
                         : 1;
  }
  if (r != 0) {
    std::free(buf);
    return nullptr;
  }
  buf[lrecl] = '\0';
  return buf;
}

char *pool_ffsearch_mplfile_choice(mpl *m, mplfile *slot, mpl_record_chooser chooser) {
  constexpr int32_t kKeyed = 0, kNext = 3, kAtOrAfter = 4;
  const int32_t flag = m->mpl_access_flag;
  const std::string pool = m->mpl_poolnum ? m->mpl_poolnum : "";
  // The walk writes each record's key over the pool number: it is put back when it ends.
  const auto restore = [&] {
    m->mpl_access_flag = flag;
    if (m->mpl_poolnum) std::memcpy(m->mpl_poolnum, pool.c_str(), pool.size() + 1);
  };
  const auto same_pool = [&] { return m->mpl_poolnum && pool == m->mpl_poolnum; };
  bool choosing = false;
  if (flag == kKeyed) {
    // At-or-after lands on the first of the pool's records, where a keyed search could stop in the
    // middle of them; flag 3 then walks the rest.
    m->mpl_access_flag = kAtOrAfter;
    choosing = true;
  } else if (flag != kNext && flag != kAtOrAfter) {
    errdie("POOL_FFSEARCH_MPLFILE_CHOICE: bad mplp->mpl_access_flag");
  }
  char *r = pool_ffsearch_mplfile(m, slot);
  if (!r) {
    restore();
    return nullptr;
  }
  // Flags 3 and 4 read as they say: the caller keeps the key of the record found.
  if (!choosing) return r;
  // The search may have landed on the next pool: if B is absent and C is read, the pool number now
  // says C, and B is reported as missing.
  if (!same_pool()) {
    std::free(r);
    restore();
    return nullptr;
  }
  m->mpl_access_flag = kNext;
  // Ends when a read fails or the key written back belongs to another pool. Refused records are
  // freed at each step.
  for (int32_t k = 1; r && same_pool(); ++k) {
    if (chooser(m, slot, r, k)) {
      restore();
      return r;
    }
    std::free(r);
    r = pool_ffsearch_mplfile(m, slot);
  }
  std::free(r);
  // No record taken: the pool's first record.
  restore();
  // The walk has moved past the first record and freed it, so it is searched again with the
  // restored number. It was found before, which is why a miss now is fatal.
  m->mpl_access_flag = kAtOrAfter;
  r = pool_ffsearch_mplfile(m, slot);
  if (!r || !same_pool()) {
    std::free(r);
    restore();
    errdie("POOL_FFSEARCH_MPLFILE_CHOICE: system error or data file changed during access");
  }
  restore();
  return r;
}
