// Keys, indexes and positioning of a datapipe: the four key searches behind dp_seek_datapipe (a
// forward scan of the file, a binary search over file positions of a file sorted on the key, and
// the same two over an in-memory key index), the key index itself (built, sorted, freed), the
// index a file carries in its own records for secondary keys (=INDEX_FIELD, the `indexdata` text
// "[n,r1,r2,...]" of each record), the backward step, the checked read of the data-file
// utilities and the record-length check made at open.
//
// Every search looks forward from the next-record position only. It reads records into a value
// record of its own, so the caller's values (the key among them) are never touched, and it
// leaves the handle's key comparison length at 0 on every way out. Not finding a key is no
// error: the position stays where it was.
#include <cstdlib>
#include <cstring>

#include "datapipe/dp_internal.h"
#include "util/sort.h"

namespace {

// Comparison results used by the searches (dp_cmp_dataval, plus the end of the data).
constexpr int32_t kGreater = 1, kEqual = 0, kLess = -1;
constexpr int32_t kRecordEmpty = -13; // the record has no key value: passed over
constexpr int32_t kEndFile = -17;     // no record could be read

// Match rules: exact, exact or the first record above, exact or a record below.
constexpr int32_t kRuleAbove = 5, kRuleBelow = 6;

// Installs a fresh value record for the records a search reads and puts the caller's back on
// every way out, with the key comparison length at 0 again.
class fresh_record {
public:
  explicit fresh_record(dpp dp) : dp_(dp), saved_(dp->vals), saved_count_(dp->vals_count) {
    dataval *fresh = dp_init_datavalp(dp);
    dp->vals = fresh;
    dp->vals_count = dp->nflds;
  }
  ~fresh_record() {
    dp_free_datavals(dp_, &dp_->vals);
    dp_->vals = saved_;
    dp_->vals_count = saved_count_;
    dp_->key_cmp_len = 0;
  }
  fresh_record(const fresh_record &) = delete;
  fresh_record &operator=(const fresh_record &) = delete;
  // The caller's value record, which holds the key.
  const dataval *saved() const { return saved_; }

private:
  dpp dp_;
  dataval *saved_;
  int32_t saved_count_;
};

bool variable_records(dpp dp) { return dp->line_records || dp->reclen_fldno >= 0; }

// The start of the probe record for a file offset `mid`: in a variable file, the first record
// that starts at or after mid (found by reading the record that holds byte mid - 1); otherwise
// mid itself. -1 when that record cannot be read.
int64_t probe_start(dpp dp, int64_t mid) {
  if (!variable_records(dp) || mid <= dp->data_start) return mid;
  dp->next_rec_pos = mid - 1;
  if (dp_read_one_record(dp) != 0) return -1;
  return dp->next_rec_pos;
}

[[noreturn]] void seek_failed(dpp dp, int32_t code) {
  dp_errdie_fmt(dp, "ERROR: seek failed because of: %s", dp_cmp_fail_msg(dp, code));
}

dataidx *new_entry(dpp dp, int32_t fldno, int32_t ordinal, int64_t position) {
  auto *e = static_cast<dataidx *>(dp_malloc(dp, sizeof(dataidx)));
  e->ordinal = ordinal;
  e->position = position;
  dp_set_dataval_type(dp, &dp->fmts[fldno], &e->value);
  dp_clear_dataval_fld(dp, &e->value);
  return e;
}

void free_entry(dpp dp, dataidx **slot) {
  if (!*slot) return;
  dp_clear_dataval_fld(dp, &(*slot)->value);
  dp_free(dp, *slot, sizeof(dataidx));
  *slot = nullptr;
}

// Moves the value of field f out of the current record into an entry: an owned text or block
// passes to the entry and the record no longer refers to it.
void move_value(dpp dp, int32_t fldno, dataidx *e) {
  dataval &v = dp->vals[fldno];
  dp_clear_dataval_fld(dp, &e->value);
  e->value = v;
  e->value.set = 0;
  if (v.kind == DPV_STRING) v.v.s = nullptr;
  if (v.kind == DPV_BINARY) v.v.b = nullptr;
  v.owns_string = v.owns_binary = 0;
}

// Index arrays always hold one slot more than their entries, so that a built index ends in a
// NULL slot and every index is freed with the same size.
int32_t index_bytes(int32_t slots) {
  return (slots + 1) * static_cast<int32_t>(sizeof(dataidx *));
}

} // namespace

int32_t dp_read_cmp_keyfld(dpp dp, int32_t fldno, const dataval *key, int64_t pos) {
  dp->next_rec_pos = pos;
  if (dp_read_one_record(dp) != 0) return kEndFile;
  int32_t cursor = 0;
  if (!dp->soft_fldpos && !dp->fmts[fldno].calcexpr && dp->subsetno_fldno < 0) {
    dp_read_one_field(dp, dp->recbuf, fldno, 0, &cursor);
  } else {
    dp_clear_datavals(dp);
    int32_t waits = 0;
    for (int32_t i = 0; i <= fldno; ++i) waits = dp_read_one_field(dp, dp->recbuf, i, 0, &cursor);
    if (waits) {
      for (int32_t i = fldno + 1; i < dp->nflds; ++i)
        dp_read_one_field(dp, dp->recbuf, i, 0, &cursor);
      dp_complete_read_all_fields(dp);
    }
  }
  return key ? dp_cmp_dataval(dp, &dp->vals[fldno], key) : 0;
}

int32_t dp_seek_seq_key(dpp dp, int32_t fldno, const dataval *key, int32_t *rule) {
  const int64_t p0 = dp->next_rec_pos;
  while (true) {
    const int64_t at = dp->next_rec_pos;
    const int32_t c = dp_read_cmp_keyfld(dp, fldno, key, at);
    if (c == kEqual || (c == kGreater && *rule == kRuleAbove) || (c == kLess && *rule == kRuleBelow)) {
      dp->next_rec_pos = at;
      if (c == kEqual) *rule = 0;
      return 0;
    }
    if (c == kGreater || c == kLess || c == kRecordEmpty) continue;
    dp->next_rec_pos = p0;
    if (c == kEndFile) return 1;
    seek_failed(dp, c);
  }
}

namespace {

// The end of a binary search for a key: moves to the equal record (rule set to 0), else under
// rule "above" to the first record above the key (best; the file size when none), else under rule
// "below" to the last record below it (last_below; negative when none). Returns 0 when it moved,
// 1 when no record answers, leaving the position for the caller to put back.
int32_t settle_search(dpp dp, int32_t *rule, bool found, int64_t best, int64_t last_below) {
  if (found) {
    dp->next_rec_pos = best;
    *rule = 0;
    return 0;
  }
  if (*rule == kRuleAbove && best != dp->data_size) {
    dp->next_rec_pos = best;
    return 0;
  }
  if (*rule == kRuleBelow && last_below >= 0) {
    dp->next_rec_pos = last_below;
    return 0;
  }
  return 1;
}

// Binary search over file positions of a file sorted on field f (see dp_seek_sort_key).
int32_t sorted_file_search(dpp dp, int32_t fldno, const dataval *key, int32_t *rule) {
  const int64_t p0 = dp->next_rec_pos;
  const int64_t r = dp->max_reclen;
  int64_t lo = p0, hi = dp->data_size, best = dp->data_size, last_below = -1, span = r;
  bool found = false;
  auto fail = [&] {
    dp->next_rec_pos = p0;
    return 1;
  };
  if (r < 1) return fail();
  while (span > 0) {
    const int64_t mid = lo + ((span / r) / 2) * r;
    const int64_t probe = probe_start(dp, mid);
    if (probe < 0) return fail();
    const int32_t c = dp_read_cmp_keyfld(dp, fldno, key, probe);
    const int64_t after = dp->next_rec_pos;
    switch (c) {
    case kEqual: found = true; [[fallthrough]];
    case kGreater: best = probe; hi = mid; break;
    case kLess: last_below = probe; lo = after; break;
    case kRecordEmpty: lo = after; break;
    case kEndFile: return fail();
    default: dp->next_rec_pos = p0; seek_failed(dp, c);
    }
    span = hi - lo;
  }
  return settle_search(dp, rule, found, best, last_below) == 0 ? 0 : fail();
}

// Binary search for the record whose own ordinal is t, through the ordinals of the records'
// indexdata; every record probed files its rank entry of field f in the index.
int32_t carried_index_search(dpp dp, int32_t fldno, dataindex index, int32_t slots, int32_t t) {
  const int64_t p0 = dp->next_rec_pos;
  auto fail = [&] {
    dp->next_rec_pos = p0;
    return 1;
  };
  if (t < 0 || t >= slots || dp->max_reclen < 1) return fail();
  int64_t lo = dp->data_start, hi = dp->data_size, span = hi - lo;
  int32_t lower = 0, upper = slots;
  while (span > 0) {
    if (upper - lower <= 0) return fail();
    const int64_t e = variable_records(dp) ? span / (upper - lower) : dp->max_reclen;
    const int64_t mid = lo + static_cast<int64_t>(t - lower) * e;
    const int64_t probe = probe_start(dp, mid);
    if (probe < 0) return fail();
    const int32_t c = dp_read_cmp_fill_key_idx(dp, fldno, probe, index, slots, t, &upper, &lower);
    const int64_t after = dp->next_rec_pos;
    switch (c) {
    case kEqual: dp->next_rec_pos = probe; return 0;
    case kGreater: hi = mid; break;
    case kLess:
    case kRecordEmpty: lo = after; break;
    default: return fail();
    }
    span = hi - lo;
  }
  return fail();
}

} // namespace

int32_t dp_seek_sort_key(dpp dp, int32_t fldno, const dataval *key, int32_t *rule,
                         dataindex index, int32_t slots, int32_t target) {
  if (index) return carried_index_search(dp, fldno, index, slots, target);
  return sorted_file_search(dp, fldno, key, rule);
}

int32_t dp_pars_indexdata(dpp dp, const char *text, int32_t fldno, int32_t *rank) {
  if (!text || text[0] != '[') return -1;
  const auto n = static_cast<int32_t>(std::strtol(text + 1, nullptr, 10));
  if (fldno == -1) return n;
  if (fldno < 0 || fldno >= dp->nflds) return -1;
  const int32_t k = dp->fmts[fldno].index_position - 1;
  if (k < 0 || k >= dp->n_index_flds) return -1;
  if (k == 0) {
    *rank = n;
    return n;
  }
  const char *p = text + 1;
  for (int32_t j = 0; j < k; ++j) {
    p = std::strchr(p, ',');
    if (!p) return -1;
    ++p;
  }
  *rank = static_cast<int32_t>(std::strtol(p, nullptr, 10));
  return n;
}

int32_t dp_read_cmp_fill_key_idx(dpp dp, int32_t fldno, int64_t pos, dataindex index,
                                 int32_t slots, int32_t target, int32_t *upper, int32_t *lower) {
  const int32_t k = dp->index_flds[0];
  if (dp_read_cmp_keyfld(dp, k, nullptr, pos) == kEndFile) return kEndFile;
  const dataval &v = dp->vals[k];
  int32_t rank = 0;
  const int32_t n = dp_pars_indexdata(dp, v.kind == DPV_STRING ? v.v.s : nullptr, fldno, &rank);
  if (n < 0 || n >= slots) return kRecordEmpty;
  if (!index[n]) index[n] = new_entry(dp, fldno, rank, -1);
  if (n > target) {
    *upper = n;
    return kGreater;
  }
  if (n == target) {
    *upper = n;
    return kEqual;
  }
  *lower = n + 1;
  return kLess;
}

int32_t dp_read_fill_key_idx(dpp dp, int32_t fldno, dataindex index, int32_t slots, int32_t slot) {
  int32_t rule = 0;
  if (!index[slot] && (dp_seek_sort_key(dp, fldno, nullptr, &rule, index, slots, slot) != 0 || !index[slot]))
    return 1;
  dataidx *e = index[slot];
  if (e->position != -1) return 0;
  if (dp_seek_sort_key(dp, fldno, nullptr, &rule, index, slots, e->ordinal) != 0) return 1;
  const int64_t at = dp->next_rec_pos;
  int32_t one_based = fldno + 1;
  if (dp_alt_read_datapipe(dp, &one_based) != 0) return 1;
  e->position = at;
  move_value(dp, fldno, e);
  return 0;
}

int32_t dp_seek_sort_idx_key(dpp dp, int32_t fldno, dataindex index, int32_t count,
                             const dataval *key, int32_t *rule) {
  const int64_t p0 = dp->next_rec_pos;
  int32_t lo = 0, hi = count - 1;
  int64_t best = dp->data_size, last_below = -1;
  bool found = false;
  auto fail = [&] {
    dp->next_rec_pos = p0;
    return 1;
  };
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if ((!index[mid] || index[mid]->position < 0) && dp_read_fill_key_idx(dp, fldno, index, count, mid) != 0)
      return fail();
    const dataidx *e = index[mid];
    int32_t c = dp_cmp_dataval(dp, &e->value, key);
    // An equal record before the start counts as below, so a repeated search moves on. A
    // record before the start is never the answer: the search looks forward only.
    const bool behind = e->position < p0;
    if (c == kEqual && behind) c = kLess;
    switch (c) {
    case kEqual: found = true; [[fallthrough]];
    case kGreater:
      hi = mid - 1;
      if (!behind) best = e->position;
      break;
    case kLess:
      lo = mid + 1;
      if (!behind) last_below = e->position;
      break;
    case kRecordEmpty: lo = mid + 1; break;
    default: dp->next_rec_pos = p0; seek_failed(dp, c);
    }
  }
  return settle_search(dp, rule, found, best, last_below) == 0 ? 0 : fail();
}

int32_t dp_seek_seq_idx_key(dpp dp, dataindex index, int32_t count, const dataval *key,
                            int32_t *rule) {
  const int64_t p0 = dp->next_rec_pos;
  for (int32_t i = 0; i < count; ++i) {
    const dataidx *e = index[i];
    if (!e || e->position < p0) continue;
    const int32_t c = dp_cmp_dataval(dp, &e->value, key);
    if (c == kEqual || (c == kGreater && *rule == kRuleAbove) || (c == kLess && *rule == kRuleBelow)) {
      dp->next_rec_pos = e->position;
      if (c == kEqual) *rule = 0;
      return 0;
    }
    if (c != kGreater && c != kLess && c != kRecordEmpty) seek_failed(dp, c);
  }
  return 1;
}

void dp_create_dataindex_for_indexed_fldno(dpp dp, int32_t fldno) {
  if (dp->n_index_flds < 1 || fldno == dp->index_flds[0]) return;
  if (dp->last_index_ordinal == 0) {
    if (dp->data_start == dp->data_size) return;
    const int64_t saved = dp->next_rec_pos;
    const int32_t k = dp->index_flds[0];
    if (dp_seek_datapipe(dp, 1, 1) == 0 && dp_read_cmp_keyfld(dp, k, nullptr, dp->next_rec_pos) != kEndFile) {
      const dataval &v = dp->vals[k];
      const int32_t n = dp_pars_indexdata(dp, v.kind == DPV_STRING ? v.v.s : nullptr, -1, nullptr);
      // An ordinal no record of this data can have (the text is damaged) gives no index: the
      // searches on the field then scan the records.
      if (n > 0 && n < dp_max_n_records(dp) &&
          n < INT32_MAX / static_cast<int32_t>(sizeof(dataidx *)) - 2)
        dp->last_index_ordinal = n;
      else if (n > 0)
        dp->last_index_ordinal = -1;
    }
    dp->next_rec_pos = saved;
  }
  if (dp->last_index_ordinal <= 0) return;
  datafldfmt &f = dp->fmts[fldno];
  const int32_t slots = dp->last_index_ordinal + 1;
  f.index = static_cast<dataindex>(dp_malloc(dp, index_bytes(slots)));
  f.index_count = slots;
  f.index_sorted = 1;
}

int32_t dp_seek_key(dpp dp, int32_t fldno, int32_t *rule, int32_t prefix) {
  const dataval &caller_key = dp->vals[fldno];
  dp->key_cmp_len = 0;
  int32_t cmp_len = 0;
  if (prefix && caller_key.kind == DPV_STRING && caller_key.v.s) {
    const auto len = static_cast<int32_t>(std::strlen(caller_key.v.s));
    cmp_len = len < dp->fmts[fldno].length ? len : dp->fmts[fldno].length;
  }
  const fresh_record guard(dp);
  const dataval *key = &guard.saved()[fldno];
  dp->key_cmp_len = cmp_len;
  datafldfmt &f = dp->fmts[fldno];
  if (f.index_position > 1 && !f.index) dp_create_dataindex_for_indexed_fldno(dp, fldno);
  if (f.index) {
    return f.index_sorted ? dp_seek_sort_idx_key(dp, fldno, f.index, f.index_count, key, rule)
                          : dp_seek_seq_idx_key(dp, f.index, f.index_count, key, rule);
  }
  if (f.sort_flag && dp->reclen_fldno < 0)
    return dp_seek_sort_key(dp, fldno, key, rule, nullptr, 0, 0);
  return dp_seek_seq_key(dp, fldno, key, rule);
}

int32_t dp_seek_backward(dpp dp, int32_t n) {
  if (n <= 0) return 0;
  const int64_t p0 = dp->next_rec_pos;
  // Compared before subtracting: a caller's position may lie anywhere, far below the start too.
  const int64_t back = static_cast<int64_t>(n) * dp->max_reclen;
  int64_t target = p0 < dp->data_start + back ? dp->data_start : p0 - back;
  if (!dp->line_records && dp->reclen_fldno < 0) {
    dp->next_rec_pos = target;
    return 0;
  }
  auto fail = [&] {
    dp->next_rec_pos = p0;
    return 1;
  };
  if (dp->reclen_fldno >= 0) {
    target = dp->data_start; // record starts can only be found from the data start
  } else if (target > dp->data_start) {
    dp->next_rec_pos = target - 1;
    if (dp_read_one_record(dp) != 0) return fail();
    target = dp->next_rec_pos;
  }
  // Only the first starts are kept: when more records lie between target and p0, the step
  // goes on reading forward from the last kept one.
  constexpr int32_t kKept = 20;
  int64_t starts[kKept];
  int32_t c = 0;
  dp->next_rec_pos = target;
  while (dp->next_rec_pos < p0) {
    if (c < kKept) starts[c] = dp->next_rec_pos;
    if (dp_read_one_record(dp) != 0) return fail();
    ++c;
  }
  if (c <= n) {
    dp->next_rec_pos = target;
    return 0;
  }
  int32_t k = c - n;
  if (k > kKept - 1) k = kKept - 1;
  dp->next_rec_pos = starts[k];
  for (int32_t i = 0; i < c - n - k; ++i)
    if (dp_read_one_record(dp) != 0) return fail();
  return 0;
}

int32_t dp_chk_read_datapipe(dpp dp) {
  const int32_t rc = dp_read_datapipe(dp);
  if (rc == 0) return 0;
  if (rc == 2) return 1;
  dp_errdie_fmt(dp, "ERROR: failed to read file \"%s\" - %s", dp_masked_datafn(dp),
                datapipe_reterr_msg[rc]);
}

namespace {

// The entries of an index being built: a pointer array grown by doubling through the handle's
// context, with room for the NULL slot after the last entry.
struct index_builder {
  dpp dp;
  dataindex array = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;

  void add(dataidx *e) {
    if (count + 1 >= capacity) {
      const int32_t grown = capacity ? capacity * 2 : 64;
      auto *bigger = static_cast<dataindex>(dp_malloc(dp, grown * static_cast<int32_t>(sizeof(dataidx *))));
      if (array) std::memcpy(bigger, array, static_cast<size_t>(count) * sizeof(dataidx *));
      dp_free(dp, array, capacity * static_cast<int32_t>(sizeof(dataidx *)));
      array = bigger;
      capacity = grown;
    }
    array[count++] = e;
  }
  // The entries in an array of exactly count + 1 slots, the last NULL.
  dataindex release() {
    auto *exact = static_cast<dataindex>(dp_malloc(dp, index_bytes(count)));
    if (count) std::memcpy(exact, array, static_cast<size_t>(count) * sizeof(dataidx *));
    dp_free(dp, array, capacity * static_cast<int32_t>(sizeof(dataidx *)));
    array = nullptr;
    capacity = 0;
    return exact;
  }
  ~index_builder() {
    for (int32_t i = 0; i < count && array; ++i) free_entry(dp, &array[i]);
    dp_free(dp, array, capacity * static_cast<int32_t>(sizeof(dataidx *)));
  }
};

} // namespace

dataindex dp_create_dataindex_2(dpp dp, int32_t fldno, int32_t *count, dp_expr_t skip) {
  const int64_t saved = dp->next_rec_pos;
  try {
    if (!dp_fldno_to_fldname(dp, fldno)) dp_errdie_fmt(dp, "ERROR: bad key_fldno: %d", fldno);
    dp_seek_datapipe(dp, 0, 0);
    const fresh_record guard(dp);
    index_builder built{dp};
    while (true) {
      const int64_t start = dp->next_rec_pos;
      int32_t rc = 0;
      if (skip) {
        if (dp_chk_read_datapipe(dp) != 0) break;
        if (dp_eval_expr(dp, skip) > 0) continue;
      } else {
        int32_t one_based = fldno + 1;
        rc = dp_alt_read_datapipe(dp, &one_based);
        if (rc == 2) break;
        if (rc != 0)
          dp_errdie_fmt(dp, "ERROR: failed to read file \"%s\" - %s", dp_masked_datafn(dp),
                        datapipe_reterr_msg[rc]);
      }
      dataidx *e = new_entry(dp, fldno, built.count, start);
      move_value(dp, fldno, e);
      built.add(e);
    }
    const int32_t n = built.count;
    dataindex index = built.release();
    built.count = 0;
    *count = n;
    dp->next_rec_pos = saved;
    return index;
  } catch (const dp_jump &j) {
    dp->next_rec_pos = saved;
    if (j.code != 1) throw;
    return nullptr;
  }
}

int dp_qwiksort_cmpval(void *arg, const void *a, const void *b) {
  auto *dp = static_cast<dpp>(arg);
  const auto *x = static_cast<const dataidx *>(a);
  const auto *y = static_cast<const dataidx *>(b);
  const int32_t c = dp_cmp_dataval(dp, &x->value, &y->value);
  switch (c) {
  case kGreater:
  case kLess: return c;
  case kEqual:
  case -15: return x->ordinal < y->ordinal ? -1 : x->ordinal > y->ordinal ? 1 : 0;
  case kRecordEmpty: return -1;
  case -14: return 1;
  default: dp_errdie_fmt(dp, "ERROR: failed to sort because of: %s", dp_cmp_fail_msg(dp, c));
  }
}

void dp_sort_dataindex(dpp dp, int32_t count, dataindex index) {
  orvexsys_qwiksort2(count, reinterpret_cast<void **>(index), nullptr, dp, dp_qwiksort_cmpval,
                     &dp->ctx, nullptr);
}

void dp_free_dataindex_length(dpp dp, dataindex *slot, int32_t *length) {
  dataindex index = *slot;
  if (!index) return;
  int32_t n = 0;
  if (length && *length > 0) {
    n = *length;
    for (int32_t i = 0; i < n; ++i) free_entry(dp, &index[i]);
  } else {
    while (index[n]) free_entry(dp, &index[n++]);
  }
  dp_free(dp, index, index_bytes(n));
  *slot = nullptr;
  if (length) *length = 0;
}

void dp_free_dataindex(dpp dp, dataindex *slot) { dp_free_dataindex_length(dp, slot, nullptr); }

void dp_create_seek_index(dpp dp, int32_t fldno) {
  if (fldno < 0 || fldno >= dp->nflds || !dp->fmts) return;
  datafldfmt &f = dp->fmts[fldno];
  if (f.index_position != 0 || f.index) return;
  int32_t count = 0;
  dataindex index = dp_create_dataindex_2(dp, fldno, &count, nullptr);
  if (!index) return;
  f.index = index;
  f.index_count = count;
  if (f.sort_flag) f.index_sorted = 1;
}

void dp_create_indexdata_strval_from_dataidx(dpp dp, int32_t ordinal) {
  const int32_t k = dp->index_flds[0];
  dataval &v = dp->vals[k];
  dp_clear_dataval_fld(dp, &v);
  char *buf = dp->scratch;
  const int32_t room = dp->scratch_size;
  int32_t used = std::snprintf(buf, static_cast<size_t>(room), "[%ld", static_cast<long>(ordinal));
  for (int32_t j = 1; j < dp->n_index_flds && used < room; ++j) {
    const datafldfmt &f = dp->fmts[dp->index_flds[j]];
    const long rank = ordinal < f.index_count && f.index && f.index[ordinal] ? f.index[ordinal]->ordinal : 0;
    used += std::snprintf(buf + used, static_cast<size_t>(room - used), ",%ld", rank);
  }
  if (used < room) std::snprintf(buf + used, static_cast<size_t>(room - used), "]");
  dp_set_string_dataval(dp, &v, buf);
}

// A format that declares a minimum record length below the maximum admits a short last record
// (read padded with blanks, or taken as the end of the data below the minimum); only formats
// whose records are all of one length are held to whole records.
void dp_verify_reclen_to_filesize(dpp dp) {
  if (!dp->read_flag || dp->db || dp->line_records || dp->reclen_fldno >= 0) return;
  if (dp->max_reclen < 1) return;
  if (dp->min_reclen >= 1 && dp->min_reclen < dp->max_reclen) return;
  const int64_t size = dp->data_size - dp->data_start;
  if (size % dp->max_reclen != 0)
    dp_errdie_fmt(dp, "ERROR: data file size (%ld) not consistent with record length (%d) - %s",
                  static_cast<long>(size), dp->max_reclen, dp_masked_datafn(dp));
}
