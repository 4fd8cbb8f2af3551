// The public operations of the datapipe: open, read, write, flush, position, field access and
// close. Each operation that can fail runs under its own protection: the internal error exit
// has already delivered its message when it lands here, and the operation returns its failure
// value with the handle left open and usable.
#include <algorithm>
#include <climits>
#include <cstring>

#include "datapipe/dp_internal.h"

const char *const datapipe_reterr_msg[] = {
    "NO_ERROR",    // 0
    "ERRDIE",      // 1
    "END-OF-FILE", // 2
    "NO_INSTNO",   // 3
    nullptr,
};

namespace {

constexpr const char *kTooLargeToLoad = "ERROR: data too large to load in cache - %s";

void bad_fldno(dpp dp, int32_t fldno) {
  if (fldno < 0 || fldno >= dp->nflds || !dp->vals) dp_errdie_fmt(dp, "ERROR: bad fldno - %d", fldno);
}

void close_stream(dpp dp) {
  if (!dp->fp) return;
  const int rc = std::fclose(dp->fp);
  dp->fp = nullptr;
  // The last buffered bytes reach the file only here: a failure is lost data, not a success.
  if (rc != 0 && dp->write_flag && dp->msgfcn) {
    std::snprintf(dp->msgbuf, sizeof dp->msgbuf, "ERROR: failed to close file - \"%s\"",
                  dp_masked_datafn(dp));
    dp->msgfcn(dp->msgarg, dp->msgbuf);
  }
}

} // namespace

namespace {

// Reads the format of a new handle and opens its data; a datapipe error on the way closes the
// handle and gives NULL.
dpp set_up(dpp &dp) {
  const bool fmt_ok = dp_protect<bool>(false, [&] {
    dp_setup_datafmt(dp);
    return true;
  });
  if (!fmt_ok) {
    // A format that failed part way has no usable field formats.
    dp_free_datafmts(dp, &dp->fmts);
    dp->nflds = 0;
  }
  if (!dp->fmts) {
    if (dp->msgfcn) dp->msgfcn(dp->msgarg, "ERROR: bad format info!");
    dp_close_datapipe(&dp);
    return nullptr;
  }
  const bool ok = dp_protect<bool>(false, [&] {
    dp_init_datavals(dp);
    dp_open_datafile(dp);
    dp_verify_reclen_to_filesize(dp);
    return true;
  });
  if (!ok) dp_close_datapipe(&dp);
  return dp;
}

} // namespace

dpp dp_open_datapipe_orvexsysp(const char *datafn, int32_t data_mode, const void *fmt_source,
                               int32_t fmt_kind, dp_msg_fcn msgfcn, void *msgarg,
                               orvexsysp caller) {
  dpp dp = dp_init_datapipe(datafn, data_mode, fmt_source, fmt_kind, msgfcn, msgarg, caller);
  if (!dp) return nullptr;
  // Any other exception (memory running out in the expression parser's containers, a jump to
  // an outer landing) closes the handle as it passes.
  try {
    return set_up(dp);
  } catch (...) {
    dp_close_datapipe(&dp);
    throw;
  }
}

dpp dp_open_datapipe(const char *datafn, int32_t data_mode, const void *fmt_source,
                     int32_t fmt_kind, dp_msg_fcn msgfcn, void *msgarg) {
  return dp_open_datapipe_orvexsysp(datafn, data_mode, fmt_source, fmt_kind, msgfcn, msgarg,
                                    nullptr);
}

void dp_set_data_cache(dpp dp, int32_t block_size, int32_t block_limit) {
  dp->cache_block_size = block_size;
  dp->cache_block_limit = block_limit;
}

void dp_set_user_expr_fcn(dpp dp, dp_user_expr_fcn fcn) { dp->userfcn = fcn; }

// Copies borrowed blocks into blocks of the handle's own, reads the rest of the data file into
// one block and closes the file: later reads are served from memory. Blocks read after a jump
// leave gaps before them, which the rest after the last block would not fill: then the whole
// data is read again as one block. A rest larger than a block can hold is refused with the file
// left open.
int32_t dp_load_all_data_in_cache(dpp dp) {
  return dp_protect<int32_t>(1, [&]() -> int32_t {
    int64_t end = dp->data_start;
    bool gap = false;
    for (datacache *b = dp->cache_first; b; b = b->next) {
      gap |= b->first_pos > end;
      end = std::max(end, b->end_pos);
      if (!b->borrowed) continue;
      const auto n = static_cast<int32_t>(b->end_pos - b->first_pos);
      auto *own = static_cast<char *>(dp_malloc(dp, n + 1));
      std::memcpy(own, b->data, static_cast<size_t>(n));
      b->data = own;
      b->capacity = n + 1;
      b->borrowed = 0;
    }
    if (gap && dp->fp) {
      dp_free_all_datacache(dp);
      end = dp->data_start;
    }
    if (end < dp->data_size && dp->fp) {
      if (dp->data_size - end + 10 > INT32_MAX)
        dp_errdie_fmt(dp, kTooLargeToLoad, dp_masked_datafn(dp));
      dp->cache_block_size = static_cast<int32_t>(dp->data_size - end + 10);
      dp->cache_block_limit = dp->cache_block_count + 1;
      const int64_t pos = dp->next_rec_pos;
      dp->next_rec_pos = end;
      // One raw byte read through the cache brings in the whole rest as one block. A record
      // read would take the bytes there for a record: a damaged variable length would fail the
      // load and leave the position moved.
      dp_read_raw_record(dp, 1, 0);
      dp->next_rec_pos = pos;
      std::fclose(dp->fp);
      dp->fp = nullptr;
    }
    return 0;
  });
}

namespace {

// Steps shared by the two reads; 2 at the end of the data.
int32_t read_raw(dpp dp) {
  if (!dp->read_flag) dp_errdie_fmt(dp, "ERROR: file not opened for READ - %s", dp_masked_datafn(dp));
  if (!dp->vals) dp_init_datavals(dp);
  return dp_read_one_record(dp) != 0 ? 2 : 0;
}

void check_writable(dpp dp) {
  if (!dp->write_flag) dp_errdie_fmt(dp, "ERROR: file not opened for WRITE - %s", dp_masked_datafn(dp));
}

} // namespace

int32_t dp_read_datapipe(dpp dp) {
  return dp_protect<int32_t>(1, [&]() -> int32_t {
    if (read_raw(dp) == 2) return 2;
    dp_read_rec_buff(dp, dp->recbuf);
    return 0;
  });
}

int32_t dp_alt_read_datapipe(dpp dp, int32_t *fldno) {
  return dp_protect<int32_t>(1, [&]() -> int32_t {
    if (read_raw(dp) == 2) return 2;
    const int32_t n = *fldno - 1;
    bad_fldno(dp, n);
    int32_t cursor = 0;
    if (!dp->soft_fldpos && dp->subsetno_fldno < 0 && !dp->fmts[n].calcexpr) {
      dp_read_one_field(dp, dp->recbuf, n, 0, &cursor);
      return 0;
    }
    dp_clear_datavals(dp);
    int32_t waits = 0;
    for (int32_t i = 0; i <= n; ++i) waits = dp_read_one_field(dp, dp->recbuf, i, 0, &cursor);
    if (waits) {
      for (int32_t i = n + 1; i < dp->nflds; ++i) dp_read_one_field(dp, dp->recbuf, i, 0, &cursor);
      dp_complete_read_all_fields(dp);
    }
    return 0;
  });
}

int32_t dp_write_datapipe(dpp dp) {
  return dp_protect<int32_t>(1, [&]() -> int32_t {
    check_writable(dp);
    if (!dp->vals) dp_errdie_fmt(dp, "ERROR: NULL datavals - %s", dp_masked_datafn(dp));
    if (dp->db) {
      dp_write_to_dbconn(dp);
    } else {
      if (dp->hname_delim && dp->rec_seqnum == 0) dp_write_hname_first_record(dp);
      dp_write_to_file(dp);
    }
    ++dp->rec_seqnum;
    return 0;
  });
}

int32_t dp_flush_datapipe(dpp dp) {
  return dp_protect<int32_t>(1, [&]() -> int32_t {
    check_writable(dp);
    if (dp->db || !dp->fp) return 0;
    if (std::fflush(dp->fp) != 0)
      dp_errdie_fmt(dp, "ERROR: failed to flush file - \"%s\"", dp_masked_datafn(dp));
    return 0;
  });
}

namespace {

// Skips up to n raw records; the end of the data stops it without failing.
void skip_records(dpp dp, int32_t n) {
  for (int32_t i = 0; i < n; ++i)
    if (dp_read_one_record(dp) != 0) return;
}

} // namespace

int32_t dp_seek_datapipe(dpp dp, int32_t how, int32_t n) {
  return dp_protect<int32_t>(1, [&]() -> int32_t {
    switch (how) {
    case 0:
      dp_rewind_datapipe(dp);
      skip_records(dp, n);
      return 0;
    case 2: skip_records(dp, n); return 0;
    case 1:
      dp->next_rec_pos = dp->data_size;
      return dp_seek_backward(dp, n);
    case 3: return dp_seek_backward(dp, n);
    case 4: case 5: case 6: case 7: {
      if (!dp_fldno_to_fldname(dp, n) || !dp->vals) dp_errdie_fmt(dp, "ERROR: bad key_fldno: %d", n);
      int32_t rule = how == 5 || how == 6 ? how : 0;
      return dp_seek_key(dp, n, &rule, how == 7);
    }
    default: return 0;
    }
  });
}

int64_t dp_getpos_datapipe(dpp dp) { return dp->next_rec_pos; }

void dp_setpos_datapipe(dpp dp, int64_t pos) { dp->next_rec_pos = pos; }

const char *dp_fldno_to_fldname(dpp dp, int32_t fldno) {
  if (fldno < 0 || fldno >= dp->nflds || !dp->fmts) return nullptr;
  dp->last_fldno = fldno;
  return dp->fmts[fldno].name;
}

int32_t dp_fldname_to_fldno(dpp dp, const char *name) {
  if (!name || !dp->fmts) return -1;
  for (int32_t i = 0; i < dp->nflds; ++i) {
    if (dp->fmts[i].name && std::strcmp(dp->fmts[i].name, name) == 0) {
      dp->last_fldno = i;
      return i;
    }
  }
  return -1;
}

// A field number outside the record is reported as an error of the handle and gives NA, where
// reading the value would run past the value record.
double dp_fld_dblval(dpp dp, int32_t fldno, dp_expr_t expr) {
  return dp_protect<double>(DP_NA_DBL, [&] {
    bad_fldno(dp, fldno);
    return dp_dataval_to_dblval(dp, &dp->vals[fldno], expr);
  });
}

void dp_set_fld_dblval(dpp dp, int32_t fldno, double value, dp_expr_t expr) {
  dp_protect<int32_t>(1, [&] {
    bad_fldno(dp, fldno);
    dp_dblval_to_dataval(dp, &dp->vals[fldno], value, expr);
    return 0;
  });
}

const char *dp_get_fldfmt_info(dpp dp, int32_t fldno, const char *attr) {
  try {
    if (!attr || std::strcmp(attr, "CALCEXPR") != 0) return nullptr;
    if (fldno < 0 || fldno >= dp->nflds || !dp->fmts) return nullptr;
    const dp_expr_t e = dp->fmts[fldno].calcexpr;
    return e ? e : "";
  } catch (const dp_jump &) {
    return nullptr;
  }
}

int32_t dp_set_fldfmt_info(dpp dp, int32_t fldno, const char *attr, const char *text) {
  try {
    if (!attr || std::strcmp(attr, "CALCEXPR") != 0) return 1;
    if (fldno < 0 || fldno >= dp->nflds || !dp->fmts) return 1;
    datafldfmt &f = dp->fmts[fldno];
    dp_expr_t e = nullptr;
    if (text && *text) {
      char msg[300];
      e = dp_pars_expr(dp, text, msg, sizeof msg);
      if (!e) dp_errdie_fmt(dp, "ERROR: bad expr - %s", msg);
    }
    dp_free_expr(dp, &f.calcexpr);
    f.calcexpr = e;
    const auto n = static_cast<int32_t>(text ? std::strlen(text) : 0);
    if (n > dp->attr_widths[DP_ATTR_CALCEXPR]) dp->attr_widths[DP_ATTR_CALCEXPR] = n;
    return 0;
  } catch (const dp_jump &) {
    return 1;
  }
}

void dp_close_datapipe(dpp *slot) {
  if (!slot || !*slot) return;
  dpp dp = *slot;
  close_stream(dp);
  dp_close_dbconn(dp);
  dp_free_datavals(dp, &dp->vals);
  dp_free_datafmts(dp, &dp->fmts);
  dp_free_dataenv_list(dp, 1);
  dp_free(dp, dp->recbuf, dp->recbuf_size);
  dp_free(dp, dp->scratch, dp->scratch_size);
  char **texts[] = {&dp->datafn, &dp->fmtfn, &dp->fmt_version, &dp->hname_delim,
                    &dp->data_key, &dp->fmt_key};
  for (char **t : texts) dp_strfree(dp, t);
  if (dp->fmtlines) dp_free(dp, dp->fmtlines, sizeof(char **));
  dp_free(dp, dp->subst, 513);
  dp_free(dp, dp->index_flds, dp->index_flds_cap * static_cast<int32_t>(sizeof(int32_t)));
  dp_free_fmt_comments(dp);
  dp_free_all_datacache(dp);
  dp_free_dhp(dp, &dp->fmt_text);
  dp_free_dpstack(dp, &dp->lookups);
  for (int32_t i = DP_ATTR_CORE_COUNT; i < dp->n_attr_names; ++i) {
    char *name = const_cast<char *>(dp->attr_names[i]);
    dp_strfree(dp, &name);
  }
  dp_free_handle(dp);
  *slot = nullptr;
}
