// The datapipe handle: its creation, the allocation helpers that route every block of a handle
// through its own context (and so through the caller's allocator hooks), the low-level byte and
// line readers that undo the data file's optional byte substitution, the default data cache and
// the release functions of what a handle owns.
#include <cstring>

#include "datapipe/dp_internal.h"
#include "util/text.h"

const char *const datapipe_core_fmtname_list[] = {
    "SNAME",        // 0 field name
    "LNAME",        // 1 long name
    "REPTYPE",      // 2 representation type
    "SPOS",         // 3 start column, from 1
    "LENGTH",       // 4 width
    "DECIMALS",     // 5 implied or printed decimals
    "SPOSMARK",     // 6 start mark
    "EPOSMARK",     // 7 end mark
    "CALCEXPR",     // 8 calculation expression
    "VECTOR",       // 9 number of elements
    "CL_ACCUM",     // 10 cluster accumulation
    "CL_BY",        // 11 cluster split
    "CL_BUCKET",    // 12 wanted clusters
    "CL_SPREAD",    // 13 cluster width
    "CL_GRID_LO",   // 14 lowest grid point
    "CL_GRID_HI",   // 15 highest grid point
    "CL_GRID_STEP", // 16 grid step
    "CL_WTBY",      // 17 weighting field
    "CL_NAVAL",     // 18 stand-in for a missing value
    "SUBSETNO",     // 19 subset number
    "DBFLDNAME",    // 20 database column
    "HNAME",        // 21 header-name pattern
    "QAEXPR",       // 22 check expression
    nullptr,
};

void *dp_malloc(dpp dp, int32_t size) {
  return orvexsys_sizemalloc_exact(size, &dp->ctx, nullptr);
}

void dp_free(dpp dp, void *block, int32_t size) {
  if (block) orvexsys_free(block, size, &dp->ctx);
}

char *dp_strdup(dpp dp, const char *text) {
  if (!text) return nullptr;
  return dp_strndup(dp, text, static_cast<int32_t>(std::strlen(text)));
}

char *dp_strndup(dpp dp, const char *text, int32_t n) {
  auto *copy = static_cast<char *>(dp_malloc(dp, n + 1));
  std::memcpy(copy, text, static_cast<size_t>(n));
  copy[n] = '\0';
  return copy;
}

char *dp_strdup_trimmed(dpp dp, const char *text) {
  const char *start = ltrncstr(text);
  auto n = static_cast<int32_t>(std::strlen(start));
  while (n > 0 && orvex_is_blank(start[n - 1])) --n;
  return dp_strndup(dp, start, n);
}

void dp_strfree(dpp dp, char **slot) {
  if (!slot || !*slot) return;
  dp_free(dp, *slot, static_cast<int32_t>(std::strlen(*slot) + 1));
  *slot = nullptr;
}

// Releases the handle block through a copy of its context, since the context lives inside the
// block being released.
void dp_free_handle(dpp dp) {
  orvexsys ctx = dp->ctx;
  orvexsys_hooks hooks = dp->hooks;
  if (ctx.hooks) ctx.hooks = &hooks;
  orvexsys_free(dp, sizeof(datapipe), &ctx);
}

namespace {

// The names a handle owns; the kind-2 cursor cell.
void free_names(dpp dp) {
  dp_strfree(dp, &dp->datafn);
  dp_strfree(dp, &dp->fmtfn);
  if (dp->fmtlines) dp_free(dp, dp->fmtlines, sizeof(char **));
  dp->fmtlines = nullptr;
}

} // namespace

dpp dp_init_datapipe(const char *datafn, int32_t data_mode, const void *fmt_source,
                     int32_t fmt_kind, dp_msg_fcn msgfcn, void *msgarg, orvexsysp caller) {
  orvexsys temp{msgfcn, msgarg, caller ? caller->hooks : nullptr};
  auto *dp = static_cast<dpp>(orvexsys_sizemalloc_exact(sizeof(datapipe), &temp, nullptr));
  if (!dp) return nullptr;
  dp->ctx.errfcn = dp_orvexsys_errdie;
  dp->ctx.errarg = dp;
  if (caller && caller->hooks) {
    dp->hooks = *caller->hooks;
    dp->ctx.hooks = &dp->hooks;
  }
  dp->msgfcn = msgfcn;
  dp->msgarg = msgarg ? msgarg : dp;
  // A datapipe error gives NULL below; any other exception (memory running out in a standard
  // container, a jump to an outer landing) passes on, and the half-built handle goes with it.
  const auto build = [&] {
    dp->data_mode = data_mode;
    dp->fmt_kind = fmt_kind;
    dp->sort_fldno = -1;
    dp->subsetno_fldno = -1;
    dp->reclen_fldno = -1;
    for (int32_t i = 0; i < DP_ATTR_CORE_COUNT; ++i) dp->attr_names[i] = datapipe_core_fmtname_list[i];
    dp->n_attr_names = DP_ATTR_CORE_COUNT;
    dp->datafn = dp_strdup(dp, datafn);
    if (dp_init_dbconn(dp) != 0) return false;
    if (fmt_kind == DP_FMT_LINES) {
      dp->fmtlines = static_cast<char ***>(dp_malloc(dp, sizeof(char **)));
      *dp->fmtlines = static_cast<char **>(const_cast<void *>(fmt_source));
    } else {
      dp->fmtfn = dp_strdup(dp, static_cast<const char *>(fmt_source));
    }
    dp->read_flag = data_mode == DP_READ || data_mode == DP_READ_MEMSTR;
    dp->write_flag = data_mode == DP_WRITE || data_mode == DP_WRITE_WITH_FMT;
    return true;
  };
  const auto release = [&] {
    dp_close_dbconn(dp);
    free_names(dp);
    dp_free_handle(dp);
  };
  try {
    if (dp_protect<bool>(false, build)) return dp;
  } catch (...) {
    release();
    throw;
  }
  release();
  return nullptr;
}

int32_t dp_fread_data(dpp dp, char *buffer, int32_t n) {
  if (!dp->fp || n <= 0) return 0;
  const int64_t pos = ftello(dp->fp);
  const auto got = static_cast<int32_t>(std::fread(buffer, 1, static_cast<size_t>(n), dp->fp));
  if (got > 0 && dp->data_key && dp->subst)
    dp_transform(reinterpret_cast<unsigned char *>(buffer), got, dp->subst,
                 static_cast<int32_t>(pos & 0xff));
  dp->stream_pos = pos + got;
  return got;
}

char *dp_fgets_data(dpp dp, char *buffer, int32_t size) {
  if (!dp->fp || size < 2) return nullptr;
  if (!dp->data_key) {
    char *r = std::fgets(buffer, size, dp->fp);
    // A line that ends in its newline, or fills the buffer, holds no NUL byte: its length is
    // what the read consumed. Anything else asks the stream.
    const size_t len = r ? std::strlen(buffer) : 0;
    if (r && (len + 1 == static_cast<size_t>(size) || (len > 0 && buffer[len - 1] == '\n')))
      dp->stream_pos += static_cast<int64_t>(len);
    else
      dp->stream_pos = ftello(dp->fp);
    return r;
  }
  const int64_t pos = ftello(dp->fp);
  const int32_t got = dp_fread_data(dp, buffer, size - 1);
  if (got == 0) return nullptr;
  buffer[got] = '\0';
  if (const void *nl = std::memchr(buffer, '\n', static_cast<size_t>(got))) {
    const auto kept = static_cast<int32_t>(static_cast<const char *>(nl) - buffer + 1);
    buffer[kept] = '\0';
    fseeko(dp->fp, pos + kept, SEEK_SET);
    dp->stream_pos = pos + kept;
  }
  return buffer;
}

void dp_set_default_data_cache(dpp dp) {
  int64_t size = static_cast<int64_t>(dp->max_reclen) * 10;
  if (size < 1024) size = 1024;
  if (size > 8192) size = 8192;
  dp->cache_block_size = static_cast<int32_t>(size);
  dp->cache_block_limit = 1000;
}

void dp_free_one_datacache(dpp dp, datacache **slot) {
  datacache *blk = *slot;
  if (!blk) return;
  if (!blk->borrowed) dp_free(dp, blk->data, blk->capacity);
  dp_free(dp, blk, sizeof(datacache));
  *slot = nullptr;
}

void dp_free_all_datacache(dpp dp) {
  while (dp->cache_first) {
    datacache *next = dp->cache_first->next;
    dp_free_one_datacache(dp, &dp->cache_first);
    dp->cache_first = next;
  }
  dp->cache_cur = nullptr;
  dp->cache_block_count = 0;
}

void dp_free_datavals(dpp dp, dataval **slot) {
  dataval *vals = *slot;
  if (!vals) return;
  for (int32_t i = 0; i < dp->vals_count; ++i) dp_clear_dataval_fld(dp, &vals[i]);
  dp_free(dp, vals, dp->vals_count * static_cast<int32_t>(sizeof(dataval)) + 1);
  *slot = nullptr;
  dp->vals_count = 0;
}

void dp_free_one_datafmt(dpp dp, datafldfmt *f) {
  char **texts[] = {&f->name, &f->lname, &f->hname, &f->subsetno, &f->dbfldname,
                    &f->sposmark, &f->eposmark, &f->smark, &f->emark,
                    &f->cl_wtby, &f->cl_naval};
  for (char **t : texts) dp_strfree(dp, t);
  for (char *&c : f->comments) dp_strfree(dp, &c);
  if (f->depflds) dp_free(dp, f->depflds, dp->fmts_cap * static_cast<int32_t>(sizeof(int32_t)));
  f->depflds = nullptr;
  dp_free_expr(dp, &f->calcexpr);
  dp_free_expr(dp, &f->qaexpr);
  dp_free_dataindex_length(dp, &f->index, &f->index_count);
}

void dp_free_datafmts(dpp dp, datafldfmt **slot) {
  datafldfmt *fmts = *slot;
  if (!fmts) return;
  for (int32_t i = 0; i < dp->nflds; ++i) dp_free_one_datafmt(dp, &fmts[i]);
  dp_free(dp, fmts, dp->fmts_cap * static_cast<int32_t>(sizeof(datafldfmt)));
  *slot = nullptr;
}

void dp_free_fmt_comments(dpp dp) { orvexsys_strv_free_str(&dp->fmt_comments, &dp->ctx); }
