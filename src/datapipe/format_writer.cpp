// The format writer: turns a handle's format back into format text that the format reader reads
// into the same settings and field formats. The text goes to a stream (at the head of a new
// data file, or into a format file of its own) and/or into the handle's in-memory format text
// record. Columns are aligned under a header whose words are padded with '_' to the widths the
// reader kept. The same file writes the header record of a file with header names.
#include <cstdarg>
#include <cstring>

#include "datapipe/database.h"
#include "datapipe/dp_internal.h"
#include "util/scramble.h"


namespace {

// A growable text drawn from the handle's context.
struct textbuf {
  dpp dp;
  char *p = nullptr;
  int32_t len = 0;
  int32_t cap = 0;

  // Doubles from 256 until the new bytes and a terminator fit, so len stays below cap. With len
  // 250, cap 256 and 10 more bytes, 261 are needed and the block grows to 512.
  void reserve(int32_t more) {
    if (len + more + 1 <= cap) return;
    int32_t n = cap ? cap : 256;
    while (n < len + more + 1) n *= 2;
    p = static_cast<char *>(orvexsys_realloc(p, cap, n, &dp->ctx, nullptr));
    cap = n;
  }
  void add(const char *fmt, ...) __attribute__((format(printf, 2, 3))) {
    va_list ap;
    va_start(ap, fmt);
    // The text is formatted twice, first to measure and then to write. A va_list cannot be walked
    // twice, so the measuring pass uses a copy.
    va_list copy;
    va_copy(copy, ap);
    const int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    reserve(n);
    std::vsnprintf(p + len, static_cast<size_t>(n + 1), fmt, ap);
    va_end(ap);
    // len leaves out the terminator, so the next add overwrites it and the pieces join into one
    // string.
    len += n;
  }
  // Keeps the block, so one buffer serves line after line without a new allocation.
  void clear() {
    len = 0;
    if (p) p[0] = '\0';
  }
  void release() {
    dp_free(dp, p, cap);
    p = nullptr;
    len = cap = 0;
  }
};

// One run of the writer.
struct fmt_writer {
  dpp dp;
  // Null when the format goes to the record alone; rec is null when it goes to the stream alone.
  FILE *out;
  const char *out_name;
  dhp rec;
  unsigned char *scramble = nullptr; // forward table once the format key's line is written
  textbuf line{};
  // One field's "|NAME=value" pairs, built beside its aligned line and copied into the record.
  textbuf field{};
};

// Writes the assembled line to the stream, enciphered from its file offset when a format key
// has been written; a write the stream does not take whole is an error.
void flush_line(fmt_writer &w) {
  // Without a stream the text is dropped here, which lets write_field_line fill w.line without
  // asking where the output goes.
  if (!w.out || w.line.len == 0) {
    w.line.clear();
    return;
  }
  // The offset must be taken before the write, while the stream still stands at the line's first
  // byte. Its low eight bits are used: a line starting at byte 300 gets 300 & 0xff = 44.
  if (w.scramble)
    cryp_transf(reinterpret_cast<unsigned char *>(w.line.p), static_cast<size_t>(w.line.len),
                w.scramble, static_cast<uint32_t>(ftello(w.out) & 0xff));
  if (std::fwrite(w.line.p, 1, static_cast<size_t>(w.line.len), w.out) != static_cast<size_t>(w.line.len))
    dp_errdie_fmt(w.dp, "ERROR: failed to write file - \"%s\"", w.out_name);
  w.line.clear();
}

void record_pair(fmt_writer &w, const char *name, const char *value) {
  if (!w.rec) return;
  // kw works directly on the record's own block. Growth may move that block, so pointer, length
  // and capacity are all stored back, and kw must not be released here.
  textbuf kw{w.dp, w.rec->keywords, w.rec->keywords_len, w.rec->keywords_cap};
  kw.add("|%s=%s", name, value);
  w.rec->keywords = kw.p;
  w.rec->keywords_len = kw.len;
  w.rec->keywords_cap = kw.cap;
}

// One keyword line: "KEYWORD value\n" to the stream, "|KEYWORD=value" (without '=') to the record.
void emit(fmt_writer &w, const char *keyword, const char *value, bool stream_only = false) {
  if (w.out) {
    w.line.add("%s %s\n", keyword, value);
    flush_line(w);
  }
  // The record leaves out the leading '=': "=N_DATA_FIELDS" with value 5 is the line
  // "=N_DATA_FIELDS 5" in the stream and "|N_DATA_FIELDS=5" in the record.
  if (!stream_only) record_pair(w, keyword + 1, value);
}

void emit_int(fmt_writer &w, const char *keyword, int32_t value) {
  // The longest value, -2147483648, takes 11 characters and a terminator.
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d", value);
  emit(w, keyword, buf);
}

// The columns of the header in the writer's order, those of width 0 left out.
int32_t columns(dpp dp, int32_t *out) {
  static const int32_t middle[] = {
      DP_ATTR_LENGTH, DP_ATTR_DECIMALS, DP_ATTR_REPTYPE, DP_ATTR_SUBSETNO, DP_ATTR_DBFLDNAME,
      DP_ATTR_LNAME, DP_ATTR_CALCEXPR, DP_ATTR_QAEXPR, DP_ATTR_CL_ACCUM, DP_ATTR_CL_BY,
      DP_ATTR_CL_BUCKET, DP_ATTR_CL_SPREAD, DP_ATTR_CL_GRID_LO, DP_ATTR_CL_GRID_HI,
      DP_ATTR_CL_GRID_STEP, DP_ATTR_CL_WTBY, DP_ATTR_CL_NAVAL};
  int32_t n = 0;
  auto take = [&](int32_t code) {
    if (dp->attr_widths[code] > 0) out[n++] = code;
  };
  take(DP_ATTR_SNAME);
  if (dp->hname_delim) take(DP_ATTR_HNAME);
  // Fields are located either by marks or by a start column, so the two kinds of position column
  // exclude each other.
  if (dp->soft_fldpos) {
    take(DP_ATTR_SPOSMARK);
    take(DP_ATTR_EPOSMARK);
  } else {
    take(DP_ATTR_SPOS);
  }
  for (int32_t code : middle) take(code);
  // Attributes beyond the core ones follow in the order of their codes.
  for (int32_t code = DP_ATTR_CORE_COUNT; code < dp->n_attr_names; ++code) take(code);
  return n;
}

enum class conv { text, integer, real };

// The value of one attribute of a field: its conversion, and whether it is present.
struct attr_value {
  conv kind;
  const char *text;
  int32_t integer;
  double real;
  // When false, the field's line gets blanks in this column, whatever the other members hold.
  bool present;
};

attr_value value_of(dpp dp, const datafldfmt &f, int32_t code) {
  auto text = [](const char *t) { return attr_value{conv::text, t, 0, 0, t != nullptr}; };
  auto integer = [](int32_t v) { return attr_value{conv::integer, nullptr, v, 0, v != -1}; };
  // Presence is passed in because the mark for "not set" differs: -1 for the spread, DP_NA_DBL for
  // the grid values.
  auto real = [](double v, bool present) { return attr_value{conv::real, nullptr, 0, v, present}; };
  switch (code) {
  case DP_ATTR_SNAME: return text(f.name);
  case DP_ATTR_HNAME: return text(f.hname);
  case DP_ATTR_SPOSMARK: return text(f.sposmark);
  case DP_ATTR_EPOSMARK: return text(f.eposmark);
  case DP_ATTR_SUBSETNO: return text(f.subsetno);
  case DP_ATTR_DBFLDNAME: return text(f.dbfldname);
  case DP_ATTR_LNAME: return text(f.lname);
  case DP_ATTR_CL_WTBY: return text(f.cl_wtby);
  case DP_ATTR_CL_NAVAL: return text(f.cl_naval);
  case DP_ATTR_CALCEXPR: return text(f.calcexpr);
  case DP_ATTR_QAEXPR: return text(f.qaexpr);
  case DP_ATTR_REPTYPE: return text(datapipe_reptype_list[f.reptype]);
  case DP_ATTR_CL_ACCUM: return text(datapipe_cluster_accum_list[f.cl_accum]);
  case DP_ATTR_CL_BY: return text(datapipe_cluster_by_list[f.cl_by]);
  // Columns are held from 0 and written from 1, so a start of 0 is written as 1.
  case DP_ATTR_SPOS: return integer(f.start + 1);
  case DP_ATTR_LENGTH: return integer(f.length);
  case DP_ATTR_DECIMALS: return integer(f.decimals);
  case DP_ATTR_CL_BUCKET: return integer(f.cl_bucket);
  case DP_ATTR_CL_SPREAD: return real(f.cl_spread, f.cl_spread != -1);
  case DP_ATTR_CL_GRID_LO: return real(f.cl_grid_lo, f.cl_grid_lo != DP_NA_DBL);
  case DP_ATTR_CL_GRID_HI: return real(f.cl_grid_hi, f.cl_grid_hi != DP_NA_DBL);
  case DP_ATTR_CL_GRID_STEP: return real(f.cl_grid_step, f.cl_grid_step != DP_NA_DBL);
  // Attributes beyond the core sit in comments from slot 0. A core code newly listed in columns()
  // needs its own case above, or it would land here with a negative index.
  default: return text(f.comments[code - DP_ATTR_CORE_COUNT]);
  }
}

void write_field_line(fmt_writer &w, const datafldfmt &f, const int32_t *cols, int32_t ncols) {
  dpp dp = w.dp;
  w.field.clear();
  for (int32_t k = 0; k < ncols; ++k) {
    const int32_t code = cols[k];
    const int32_t W = dp->attr_widths[code];
    const attr_value v = value_of(dp, f, code);
    const char *name = dp->attr_names[code];
    if (!v.present) {
      // Pads one blank to the column's width, so the columns after a missing value stay under
      // their header words.
      w.line.add(" %*.*s", W, W, " ");
      // A missing HNAME is still recorded, as a single blank; other missing attributes are left
      // out of the record.
      if (code == DP_ATTR_HNAME) w.field.add("|%s=%s", name, " ");
      continue;
    }
    switch (v.kind) {
    case conv::text:
      // Text is set to the left and numbers to the right. The width is a minimum: a longer text is
      // written whole and pushes the rest of the line along.
      w.line.add(" %-*s", W, v.text);
      w.field.add("|%s=%s", name, v.text);
      break;
    case conv::integer:
      w.line.add(" %*d", W, v.integer);
      w.field.add("|%s=%d", name, v.integer);
      break;
    case conv::real:
      w.line.add(" %*g", W, v.real);
      w.field.add("|%s=%g", name, v.real);
      break;
    }
  }
  w.line.add("\n");
  flush_line(w);
  // The record gets a copy because w.field is reused for the next field. The buffer is still null
  // when there were no columns, hence the empty string.
  if (w.rec) orvexsys_strv_add(w.rec->fields, dp_strdup(dp, w.field.p ? w.field.p : ""), &dp->ctx);
}

void write_head(fmt_writer &w) {
  dpp dp = w.dp;
  // The comments go to the stream alone and before the key line, so they are not enciphered.
  if (w.out && dp->fmt_comments)
    for (int32_t i = 0; i < dp->fmt_comments->count; ++i) {
      w.line.add("%s \n", dp->fmt_comments->array[i]);
      flush_line(w);
    }
  if (dp->fmt_key) {
    // The key line has to go out before w.scramble is set: it stays readable, and each line
    // flushed after it is enciphered.
    emit(w, "=FMT_ENCRYKEY", dp->fmt_key);
    // Room for two tables of 257 bytes, of which flush_line uses the first. run_writer frees the
    // block with the same 514, so the two sizes must change together.
    w.scramble = static_cast<unsigned char *>(dp_malloc(dp, 514));
    cryp_basev(dp->fmt_key, w.scramble, w.scramble + 257);
  }
  if (dp->fmt_version) emit(w, "=DATAPIPE_VERSION", dp->fmt_version);
  emit_int(w, "=N_DATA_FIELDS", dp->nflds);
  emit_int(w, "=MAX_RECORD_LENGTH", dp->max_reclen);
  emit_int(w, "=MIN_RECORD_LENGTH", dp->min_reclen);
  if (dp->line_records) emit(w, "=END_WITH_NEWLINE", "");
  if (dp->char_is_na) emit(w, "=NUM_WITH_CHAR_IS_NA", "");
  if (dp->soft_fldpos) emit(w, "=SOFT_FLDPOS", "");
  if (dp->hname_delim) emit(w, "=HNAME_DELIM", dp->hname_delim);
  if (dp->max_instno > 0) emit_int(w, "=MAX_INSTNO", dp->max_instno);
  if (dp->classic_calc == 2) emit(w, "=CLASSIC_CALCEXPR_FLDVAL", "");
  if (dbconn *db = dp->db) {
    // A negative type code means the type is not in the list, and the name kept with the link is
    // written instead.
    const char *type = db->type_code >= 0 ? dbconn_dbtype_list[db->type_code] : db->type_name;
    const char *const pairs[][2] = {{"=DB_TYPE", type},          {"=DB_SERVER", db->server},
                                    {"=DB_USER", db->user},      {"=DB_DATA", db->database},
                                    {"=DB_TABLE", db->table},    {"=DB_SELECT", db->select}};
    for (const auto &kv : pairs) emit(w, kv[0], kv[1] ? kv[1] : "");
  }
  for (dataenvp e = dp->envs; e; e = e->next) {
    if (!e->text) continue;
    if (w.out) {
      w.line.add("%s %s %s\n", "=ENV", e->name, e->text);
      flush_line(w);
    }
    if (w.rec) {
      char name[512];
      // The stream has name and text as separate words after "=ENV"; the record joins the name to
      // the keyword, so a variable A is stored under "ENV:A".
      std::snprintf(name, sizeof name, "%s:%s", "ENV", e->name);
      record_pair(w, name, e->text);
    }
  }
}

void write_tail(fmt_writer &w) {
  dpp dp = w.dp;
  if (dp->reclen_fldno >= 0) emit(w, "=VAR_RECLEN_FIELD", dp->fmts[dp->reclen_fldno].name);
  if (dp->subsetno_fldno >= 0) emit(w, "=SUBSETNO_FIELD", dp->fmts[dp->subsetno_fldno].name);
  if (dp->sort_fldno >= 0) {
    // The field in sort_fldno is written last, after the other flagged ones. With fields 0, 2 and
    // 3 flagged and sort_fldno 2, the order is 0, 3, 2.
    for (int32_t i = 0; i < dp->nflds; ++i)
      if (dp->fmts[i].sort_flag && i != dp->sort_fldno) emit(w, "=SORT_FIELD", dp->fmts[i].name);
    emit(w, "=SORT_FIELD", dp->fmts[dp->sort_fldno].name);
  }
  if (dp->data_key) emit(w, "=ENCRYKEY", dp->data_key);
  if (dp->n_index_flds > 0) {
    // The skip condition and the label line below enclose the index line, and the label's name
    // must be the same in both.
    emit(w, "=SKIPIF", "SKIP_INDEX_FIELD (DATAPIPE_VERSION < \"1.1\")");
    textbuf names{dp};
    for (int32_t i = 0; i < dp->n_index_flds; ++i)
      names.add("%s%s", i ? " " : "", dp->fmts[dp->index_flds[i]].name);
    // names is local, so run_writer's cleanup cannot reach it; it has to be released here before
    // the error passes on.
    try {
      emit(w, "=INDEX_FIELD", names.p);
    } catch (const dp_jump &) {
      names.release();
      throw;
    }
    names.release();
    emit(w, "=SKIPLABEL", "SKIP_INDEX_FIELD");
  }
  emit(w, "=END", "");
}

void write_all(fmt_writer &w) {
  dpp dp = w.dp;
  write_head(w);
  emit(w, "=FORMAT", "", true);
  int32_t cols[DP_MAX_ATTRS];
  const int32_t ncols = columns(dp, cols);
  if (w.out) {
    for (int32_t k = 0; k < ncols; ++k) {
      const char *name = dp->attr_names[cols[k]];
      // A name SPOS in a column of width 6 becomes "SPOS__". A name as long as the width or longer
      // gets no padding.
      const auto pad = dp->attr_widths[cols[k]] - static_cast<int32_t>(std::strlen(name));
      w.line.add(" %s", name);
      for (int32_t i = 0; i < pad; ++i) w.line.add("_");
    }
    w.line.add("\n");
    flush_line(w);
  }
  for (int32_t i = 0; i < dp->nflds; ++i) write_field_line(w, dp->fmts[i], cols, ncols);
  write_tail(w);
}

void run_writer(dpp dp, FILE *out, const char *out_name, dhp rec) {
  fmt_writer w{dp, out, out_name, rec};
  // Both buffers allocate through dp, so it must be set before the first add.
  w.line.dp = w.field.dp = dp;
  try {
    write_all(w);
  } catch (const dp_jump &) {
    // scramble is still null if no format key was written, and dp_free skips a null block.
    dp_free(dp, w.scramble, 514);
    w.line.release();
    w.field.release();
    throw;
  }
  dp_free(dp, w.scramble, 514);
  w.line.release();
  w.field.release();
}

} // namespace

void dp_write_fmt_info(dpp dp, FILE *out, dhp record) {
  // The name serves the message of a failed write; the handle's data file is given in its masked
  // form.
  run_writer(dp, out, out == dp->fp ? dp_masked_datafn(dp) : "", record);
}

void dp_write_hname_first_record(dpp dp) {
  if (!dp->hname_delim) return;
  char delim[2048];
  dp_strip_posmark(delim, dp->hname_delim);
  textbuf rec{dp};
  try {
    // A field without a header name still gets its empty place, so the later names keep their
    // positions.
    for (int32_t i = 0; i < dp->nflds; ++i)
      rec.add("%s%s", i ? delim : "", dp->fmts[i].hname ? dp->fmts[i].hname : "");
    // The last name is followed by a delimiter too: A and B with a comma give "A,B," and a
    // newline.
    rec.add("%s\n", delim);
    // The header is enciphered from its file offset, as dp_fread_data undoes it by offset. Writing
    // uses the table at subst + 256, reading the one at subst.
    if (dp->data_key && dp->subst)
      dp_transform(reinterpret_cast<unsigned char *>(rec.p), rec.len, dp->subst + 256,
                   static_cast<int32_t>(ftello(dp->fp) & 0xff));
    dp_write_bytes(dp, rec.p, rec.len);
  } catch (const dp_jump &) {
    rec.release();
    throw;
  }
  rec.release();
}

int32_t dp_dump_format(dpp dp, const char *name) {
  FILE *fp = nullptr;
  return dp_protect<int32_t>(1, [&]() -> int32_t {
    try {
      fp = dp_fopen(dp, name, 1);
      run_writer(dp, fp, name, nullptr);
    } catch (const dp_jump &) {
      // fp is still null if the open itself failed. The close after a good run stands outside this
      // try, so a failure there does not close the stream twice.
      if (fp) std::fclose(fp);
      throw;
    }
    // The last lines reach the file only at the close: a failed close is a failed dump.
    if (std::fclose(fp) != 0) dp_errdie_fmt(dp, "ERROR: failed to write file - \"%s\"", name);
    return 0;
  });
}

dhp dp_new_dhp(dpp dp) {
  auto *rec = static_cast<dhp>(dp_malloc(dp, sizeof(dhp_rec)));
  rec->fields = orvexsys_strv_init(10, &dp->ctx);
  return rec;
}

void dp_free_dhp(dpp dp, dhp *slot) {
  if (!slot || !*slot) return;
  dhp rec = *slot;
  orvexsys_strv_free_str(&rec->fields, &dp->ctx);
  // The block is returned with its capacity, not its text length, which is why record_pair keeps
  // keywords_cap up to date.
  dp_free(dp, rec->keywords, rec->keywords_cap);
  dp_free(dp, rec, sizeof(dhp_rec));
  *slot = nullptr;
}
