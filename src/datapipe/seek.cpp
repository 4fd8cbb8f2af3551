// Positioning helpers of the datapipe: the record-length check of fixed-record files made at
// open, the backward steps and the key searches of dp_seek_datapipe. Keys are searched by a
// forward scan from the current position; the sorted and indexed searches belong here too.
#include <cstring>

#include "datapipe/dp_internal.h"

void dp_verify_reclen_to_filesize(dpp dp) {
  if (!dp->read_flag || dp->db || dp->line_records || dp->reclen_fldno >= 0) return;
  if (dp->max_reclen < 1) return;
  const int64_t size = dp->data_size - dp->data_start;
  if (size % dp->max_reclen != 0)
    dp_errdie_fmt(dp, "ERROR: data file size (%ld) not consistent with record length (%d) - %s",
                  static_cast<long>(size), dp->max_reclen, dp_masked_datafn(dp));
}

namespace {

// The value of field n of the raw record just read, computed as a single-field read would.
void read_key_field(dpp dp, int32_t n) {
  int32_t cursor = 0;
  if (!dp->soft_fldpos && dp->subsetno_fldno < 0 && !dp->fmts[n].calcexpr) {
    dp_read_one_field(dp, dp->recbuf, n, 0, &cursor);
    return;
  }
  int32_t waits = 0;
  for (int32_t i = 0; i <= n; ++i) waits = dp_read_one_field(dp, dp->recbuf, i, 0, &cursor);
  if (waits) {
    for (int32_t i = n + 1; i < dp->nflds; ++i) dp_read_one_field(dp, dp->recbuf, i, 0, &cursor);
    dp_complete_read_all_fields(dp);
  }
}

// Forward scan for the key the caller placed in field n: the first record equal to it, or under
// match rule 5 the first at or above it, under rule 6 the first at or below it. Returns 0 found
// (positioned on that record), 1 not found (position unchanged). The caller's values are
// restored either way.
int32_t scan_for_key(dpp dp, int32_t n, int32_t rule, int32_t prefix) {
  const int32_t count = dp->nflds;
  const int32_t bytes = count * static_cast<int32_t>(sizeof(dataval));
  auto *saved = static_cast<dataval *>(dp_malloc(dp, bytes));
  std::memcpy(saved, dp->vals, static_cast<size_t>(bytes));
  // The live record now only borrows the caller's texts, so reading cannot free them.
  for (int32_t i = 0; i < count; ++i) dp->vals[i].owns_string = dp->vals[i].owns_binary = 0;
  const dataval key = saved[n];
  const int64_t start = dp->next_rec_pos;
  const int32_t old_cmp_len = dp->key_cmp_len;
  if (prefix && key.kind == DPV_STRING && key.v.s) {
    const auto len = static_cast<int32_t>(std::strlen(key.v.s));
    dp->key_cmp_len = len < dp->fmts[n].length ? len : dp->fmts[n].length;
  }
  auto restore = [&] {
    dp_clear_datavals(dp);
    std::memcpy(dp->vals, saved, static_cast<size_t>(bytes));
    dp_free(dp, saved, bytes);
    dp->key_cmp_len = old_cmp_len;
  };
  try {
    while (true) {
      const int64_t at = dp->next_rec_pos;
      if (dp_read_one_record(dp) != 0) break;
      read_key_field(dp, n);
      const int32_t c = dp_cmp_dataval(dp, &dp->vals[n], &key);
      if (c == -13) continue; // a record without a key value
      if (c < -1) dp_errdie_fmt(dp, "ERROR: seek failed because of: %s", dp_cmp_fail_msg(dp, c));
      if (c == 0 || (rule == 5 && c > 0) || (rule == 6 && c < 0)) {
        restore();
        dp->next_rec_pos = at;
        return 0;
      }
    }
  } catch (const dp_jump &) {
    restore();
    dp->next_rec_pos = start;
    throw;
  }
  restore();
  dp->next_rec_pos = start;
  return 1;
}

} // namespace

namespace {

// Moves back n records from the next-record position; 1 (position unchanged) when a record on
// the way cannot be read. Fixed records step by arithmetic; line and variable-length records
// are found by reading forward from a start that lies far enough back.
int32_t dp_seek_backward(dpp dp, int32_t n) {
  if (n <= 0) return 0;
  const int64_t p0 = dp->next_rec_pos;
  int64_t target = p0 - static_cast<int64_t>(n) * dp->max_reclen;
  if (target < dp->data_start) target = dp->data_start;
  if (!dp->line_records && dp->reclen_fldno < 0) {
    dp->next_rec_pos = target;
    return 0;
  }
  auto fail = [&] {
    dp->next_rec_pos = p0;
    return 1;
  };
  if (dp->reclen_fldno >= 0) {
    target = dp->data_start;
  } else if (target > dp->data_start) {
    dp->next_rec_pos = target - 1;
    if (dp_read_one_record(dp) != 0) return fail();
    target = dp->next_rec_pos;
  }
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

} // namespace

int32_t dp_seek_keyed(dpp dp, int32_t how, int32_t n) {
  if (how == 1) dp->next_rec_pos = dp->data_size;
  if (how == 1 || how == 3) return dp_seek_backward(dp, n);
  if (!dp_fldno_to_fldname(dp, n) || !dp->vals) dp_errdie_fmt(dp, "ERROR: bad key_fldno: %d", n);
  const int32_t rule = how == 5 ? 5 : how == 6 ? 6 : 0;
  return scan_for_key(dp, n, rule, how == 7);
}
