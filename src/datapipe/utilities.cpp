// The data-file utilities a host runs on an open datapipe: the copy of values between two
// datapipes by field name (also used by the merge, cluster and amortisation utilities), the
// conversion of a file into another format (dropping records, unrolling vector fields into one
// record per instance, writing the index data of =INDEX_FIELD formats), the split of a file by
// the value of an expression and the copy of a file sorted on one field; and the small public
// operations that belong to no other topic (value text length, format text record, environment
// value from an expression, QA mode, character value as a text).
//
// Every utility leaves the source open at the position it had, closes every file it opened and
// returns 0, or 1 after its message has gone to the message function. Outputs are opened with
// the source's allocator hooks, since index entries built over the source pass to them.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "datapipe/dp_internal.h"

namespace {

constexpr const char *kBadSkip = "ERROR: DP_CONVERT_DATAFILE: bad skip_expr: %s";
constexpr const char *kConvertFailed = "ERROR: DP_CONVERT_DATAFILE: error when converting %ldth record";
constexpr const char *kNullSplit = "ERROR: DP_SPLIT_DATAFILE: null split_expr";
constexpr const char *kBadSplit = "ERROR: DP_SPLIT_DATAFILE: bad split_expr: %s";
constexpr const char *kSplitOpen = "ERROR: DP_SPLIT_DATAFILE: can't open output file - %s";
constexpr const char *kSplitFailed = "ERROR: DP_SPLIT_DATAFILE: error when splitting %ldth record";
constexpr const char *kBadSortField = "ERROR: DP_SORT_DATAFILE: bad sort_fldno: %d";
constexpr const char *kHeadRead = "ERROR: error reading file %s";
constexpr const char *kRecordRead = "ERROR: failed when reading file \"%s\"";
constexpr const char *kWriteFailed = "ERROR: failed to write file - \"%s\"";

constexpr int32_t kNoInstance = 3; // NO_INSTNO of datapipe_reterr_msg
constexpr int32_t kMessageRoom = 1000;

bool is_empty_value(dpp dp, const dataval *v) { return dp_dataval_to_dblval(dp, v, nullptr) == DP_NA_DBL; }

// Copies one value whole into the destination, which then owns its own copy of a text or of
// the LENGTH bytes of a binary value.
void copy_value(dpp dst, const datafldfmt &dfmt, dataval *dv, const dataval *sv) {
  dp_clear_dataval_fld(dst, dv);
  *dv = *sv;
  dv->owns_string = dv->owns_binary = 0;
  if (sv->kind == DPV_STRING && sv->v.s) {
    dv->v.s = nullptr;
    dp_set_string_dataval(dst, dv, sv->v.s);
  } else if (sv->kind == DPV_BINARY && sv->v.b) {
    // The block holds the value's 16-bit length, the size it is given back with.
    dv->binary_length = static_cast<uint16_t>(dfmt.length > 0 ? dfmt.length : 0);
    const int32_t n = dp_binary_block_size(dv);
    dv->v.b = static_cast<unsigned char *>(dp_malloc(dst, n));
    std::memcpy(dv->v.b, sv->v.b, std::min<size_t>(dv->binary_length, sv->binary_length));
    dv->owns_binary = 1;
  }
}

// Whether the source marks the empty value of a field as meant to be copied: it has a field
// NAME.NA whose value is 1.
bool na_flagged(dpp src, const char *name) {
  char na_name[kMessageRoom];
  std::snprintf(na_name, sizeof na_name, "%s.NA", name);
  const int32_t k = dp_fldname_to_fldno(src, na_name);
  return k >= 0 && dp_dataval_to_dblval(src, &src->vals[k], nullptr) == 1;
}

int32_t copy_fields(dpp src, dpp dst, int32_t inst) {
  const bool fill = inst == 0, instance = inst < 0;
  bool present = false;
  if (!dst->vals) dp_init_datavals(dst);
  for (int32_t j = 0; j < dst->nflds; ++j) {
    const datafldfmt &dfmt = dst->fmts[j];
    int32_t k = -1;
    if (instance) {
      char name[kMessageRoom];
      std::snprintf(name, sizeof name, "%s[%d]", dfmt.name, -inst);
      k = dp_fldname_to_fldno(src, name);
    } else {
      k = dp_fldname_to_fldno(src, dfmt.name);
    }
    if (k < 0) continue;
    const dataval *sv = &src->vals[k];
    dataval *dv = &dst->vals[j];
    if (sv->kind != dv->kind) continue;
    if (sv->kind == DPV_BINARY && src->fmts[k].length != dfmt.length) continue;
    if (fill && !is_empty_value(dst, dv)) continue;
    const bool empty = is_empty_value(src, sv);
    if (!instance && empty && !na_flagged(src, src->fmts[k].name)) continue;
    copy_value(dst, dfmt, dv, sv);
    if (instance && !empty) present = true;
  }
  return instance && !present ? kNoInstance : 0;
}

// The length of a record's raw text as the reader left it.
int32_t raw_length(dpp dp) {
  if (dp->line_records) return static_cast<int32_t>(std::strlen(dp->recbuf));
  return dp->cur_reclen;
}

dpp open_output(dpp src, const char *name, const char *fmt) {
  return dp_open_datapipe_orvexsysp(name, DP_WRITE_WITH_FMT, fmt, DP_FMT_FILE, src->msgfcn,
                                    src->msgarg, &src->ctx);
}

// A skip or split expression parsed for the source; a text that does not parse fails with the
// message given, completed by the parser's message.
dp_expr_t parse_or_die(dpp dp, const char *text, const char *message) {
  char msg[kMessageRoom];
  dp_expr_t e = dp_pars_expr(dp, text, msg, sizeof msg);
  if (!e) dp_errdie_fmt(dp, message, msg);
  return e;
}

} // namespace

int32_t dp_cpy_datavals(dpp src, dpp dst, int32_t inst) {
  if (!src->vals) return 0;
  try {
    return copy_fields(src, dst, inst);
  } catch (const dp_jump &j) {
    if (j.code != 1) throw;
    return 1;
  }
}

namespace {

// Builds, for each index field of the output after the first, the key index of the source
// field of the same name over the records the skip expression keeps, sorted.
void build_output_indexes(dpp src, dpp out, dp_expr_t skip) {
  for (int32_t j = 1; j < out->n_index_flds; ++j) {
    datafldfmt &of = out->fmts[out->index_flds[j]];
    const int32_t k = dp_fldname_to_fldno(src, of.name);
    if (k < 0) continue;
    int32_t count = 0;
    dataindex index = dp_create_dataindex_2(src, k, &count, skip);
    if (!index) dp_errdie(src, nullptr); // the build has delivered its message
    dp_free_dataindex_length(out, &of.index, &of.index_count);
    of.index = index;
    of.index_count = count;
    dp_sort_dataindex(out, count, index);
  }
}

// One step of a conversion: 1 (a copy or write failed) becomes the conversion's message, any
// other non-zero result ends the utility with it.
struct step_failed {
  int32_t rc;
};

void check_step(dpp src, int32_t rc, long records, const char *message) {
  if (rc == 1) dp_errdie_fmt(src, message, records);
  if (rc != 0) throw step_failed{rc};
}

} // namespace

int32_t dp_convert_datafile(dpp src, const char *outname, const char *outfmt, const char *skip_text) {
  dpp out = open_output(src, outname, outfmt);
  if (!out) return 1;
  const int64_t saved = src->next_rec_pos;
  dp_expr_t skip = nullptr;
  int32_t rc = 0;
  try {
    if (skip_text) skip = parse_or_die(src, skip_text, kBadSkip);
    if (out->n_index_flds > 0) build_output_indexes(src, out, skip);
    dp_seek_datapipe(src, 0, 0);
    long records = 0;
    int32_t written = 0;
    while (dp_chk_read_datapipe(src) == 0) {
      ++records;
      if (raw_length(src) < src->min_reclen) continue;
      if (skip && dp_eval_expr(src, skip) > 0) continue;
      dp_clear_datavals(out);
      check_step(src, dp_cpy_datavals(src, out, 1), records, kConvertFailed);
      if (out->n_index_flds > 0) dp_create_indexdata_strval_from_dataidx(out, written);
      check_step(src, dp_write_datapipe(out), records, kConvertFailed);
      ++written;
      for (int32_t k = 1; k <= src->max_instno; ++k) {
        const int32_t r = dp_cpy_datavals(src, out, -k);
        if (r == kNoInstance) continue;
        check_step(src, r, records, kConvertFailed);
        check_step(src, dp_write_datapipe(out), records, kConvertFailed);
      }
    }
  } catch (const dp_jump &j) {
    if (j.code != 1) throw;
    rc = 1;
  } catch (const step_failed &f) {
    rc = f.rc;
  }
  dp_free_expr(src, &skip);
  src->next_rec_pos = saved;
  dp_close_datapipe(&out);
  return rc;
}

namespace {

// The outputs of a split, latest first, closed together at the end.
struct split_outputs {
  std::vector<dpp> open;
  ~split_outputs() {
    for (dpp &o : open) dp_close_datapipe(&o);
  }
  dpp find(const char *name) const {
    for (auto it = open.rbegin(); it != open.rend(); ++it)
      if (std::strcmp((*it)->datafn, name) == 0) return *it;
    return nullptr;
  }
};

} // namespace

int32_t dp_split_datafile(dpp src, const char *prefix, const char *split_text) {
  const int64_t saved = src->next_rec_pos;
  dp_expr_t e = nullptr;
  int32_t rc = 0;
  {
    split_outputs outs;
    try {
      dp_seek_datapipe(src, 0, 0);
      if (!split_text) dp_errdie(src, kNullSplit);
      e = parse_or_die(src, split_text, kBadSplit);
      long records = 0;
      std::vector<char> name(std::strlen(prefix) + kMessageRoom);
      while (dp_chk_read_datapipe(src) == 0) {
        ++records;
        if (raw_length(src) < src->min_reclen) continue;
        const double v = dp_eval_expr(src, e);
        if (const char *text = dp_expr_num2str(e, v)) {
          std::snprintf(name.data(), name.size(), "%s.%s", prefix, text);
          for (char *p = name.data() + std::strlen(prefix); *p; ++p)
            if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
          // The value comes from the data: it names a file beside the prefix, never a path
          // into another directory.
          if (std::strchr(text, '/')) dp_errdie_fmt(src, kSplitOpen, name.data());
        } else {
          std::snprintf(name.data(), name.size(), "%s.%ld", prefix, static_cast<long>(v));
        }
        dpp out = outs.find(name.data());
        if (!out) {
          out = open_output(src, name.data(), src->datafn);
          if (!out) dp_errdie_fmt(src, kSplitOpen, name.data());
          outs.open.push_back(out);
        }
        dp_clear_datavals(out);
        check_step(src, dp_cpy_datavals(src, out, 1), records, kSplitFailed);
        check_step(src, dp_write_datapipe(out), records, kSplitFailed);
      }
    } catch (const dp_jump &j) {
      if (j.code != 1) throw;
      rc = 1;
    } catch (const step_failed &f) {
      rc = f.rc;
    }
  }
  dp_free_expr(src, &e);
  src->next_rec_pos = saved;
  return rc;
}

namespace {

// Copies the format head of the source's data file: every line up to =END with its trailing
// blanks removed, a =SORT_FIELD line for the new sort field just before =END, then the bytes
// between the =END line and the data start unchanged. The head is read through a stream of its
// own, so the source's stream stays where it is.
void copy_format_head(dpp src, FILE *out, const char *sort_name) {
  FILE *in = dp_fopen(src, src->datafn, 0);
  try {
    char line[2000];
    while (std::fgets(line, sizeof line, in)) {
      auto n = std::strlen(line);
      while (n > 0 && static_cast<unsigned char>(line[n - 1]) <= ' ') line[--n] = '\0';
      bool end = false;
      if (line[0] == '=') {
        char word[2000];
        const char *p = line;
        dp_pars_word_upcase(src, &p, word);
        end = std::strcmp(word, "=END") == 0;
      }
      if (end) std::fprintf(out, "%s %s\n", "=SORT_FIELD", sort_name);
      std::fprintf(out, "%s\n", line);
      if (end) break;
    }
    int64_t pos = ftello(in);
    char block[2000];
    while (pos < src->data_start) {
      const int64_t want = src->data_start - pos < 2000 ? src->data_start - pos : 2000;
      const size_t got = std::fread(block, 1, static_cast<size_t>(want), in);
      if (got == 0) dp_errdie_fmt(src, kHeadRead, dp_masked_datafn(src));
      std::fwrite(block, 1, got, out);
      pos += static_cast<int64_t>(got);
    }
  } catch (const dp_jump &) {
    std::fclose(in);
    throw;
  }
  std::fclose(in);
}

// Writes the raw text of the record just read, with the newline a line record must end in and
// enciphered again for its place in the output when the source has a data key.
void write_raw_record(dpp src, FILE *out, const char *outname) {
  int32_t n = raw_length(src);
  char *text = src->recbuf;
  if (src->line_records && (n == 0 || text[n - 1] != '\n')) {
    text[n++] = '\n';
    text[n] = '\0';
  }
  if (src->data_key && src->subst)
    dp_transform(reinterpret_cast<unsigned char *>(text), n, src->subst + 256,
                 static_cast<int32_t>(ftello(out) & 0xff));
  if (std::fwrite(text, 1, static_cast<size_t>(n), out) != static_cast<size_t>(n))
    dp_errdie_fmt(src, kWriteFailed, outname);
}

} // namespace

int32_t dp_sort_datafile(dpp src, const char *outname, int32_t fldno) {
  const int64_t saved = src->next_rec_pos;
  FILE *out = nullptr;
  dataindex index = nullptr;
  int32_t count = 0;
  int32_t rc = 0;
  try {
    const char *sort_name = dp_fldno_to_fldname(src, fldno);
    if (!sort_name) dp_errdie_fmt(src, kBadSortField, fldno);
    out = dp_fopen(src, outname, 1);
    if (src->fmt_kind == DP_FMT_IN_DATA) copy_format_head(src, out, sort_name);
    index = dp_create_dataindex_2(src, fldno, &count, nullptr);
    if (!index) dp_errdie(src, nullptr); // the build has delivered its message
    dp_sort_dataindex(src, count, index);
    for (int32_t i = 0; i < count; ++i) {
      src->next_rec_pos = index[i]->position;
      if (dp_chk_read_datapipe(src) != 0) dp_errdie_fmt(src, kRecordRead, dp_masked_datafn(src));
      write_raw_record(src, out, outname);
    }
  } catch (const dp_jump &j) {
    if (j.code != 1) throw;
    rc = 1;
  }
  dp_free_dataindex_length(src, &index, &count);
  if (out && std::fclose(out) != 0 && rc == 0) {
    rc = 1;
    std::snprintf(src->msgbuf, sizeof src->msgbuf, kWriteFailed, outname);
    if (src->msgfcn) src->msgfcn(src->msgarg, src->msgbuf);
  }
  src->next_rec_pos = saved;
  return rc;
}

int32_t dp_fldval_len(dpp dp, int32_t fldno) {
  if (fldno < 0 || fldno >= dp->nflds || !dp->vals || !dp->scratch) return 0;
  if (!dp_put_fldval_buff(dp, &dp->fmts[fldno], &dp->vals[fldno], dp->scratch, dp->soft_fldpos))
    return 0;
  return static_cast<int32_t>(std::strlen(dp->scratch));
}

void dp_create_dhp(dpp dp) {
  if (dp->fmt_text) return;
  dp_protect<int32_t>(1, [&] {
    dp->fmt_text = dp_new_dhp(dp);
    dp_write_fmt_info(dp, nullptr, dp->fmt_text);
    return 0;
  });
}

const dataval *dp_get_envval(dpp dp, const char *name) {
  const dataenvp e = name ? dp_envp_from_envname(dp, name) : nullptr;
  return e ? &e->val : nullptr;
}

int32_t dp_set_envval_expr(dpp dp, const char *name, const char *text) {
  dp_expr_t e = nullptr;
  try {
    char msg[kMessageRoom];
    e = dp_pars_expr(dp, text, msg, sizeof msg);
    if (!e) return 1;
    const double v = dp_eval_expr(dp, e);
    dp_access_envvals(dp, e, 2, name, v);
  } catch (const dp_jump &j) {
    dp_free_expr(dp, &e);
    if (j.code != 1) throw;
    return 1;
  }
  dp_free_expr(dp, &e);
  return 0;
}

void dp_set_qa_mode(dpp dp, int32_t flag) { dp->qa_mode = flag; }

void dp_convert_chrval_to_strval(dpp, dataval *val, char **text) { *text = &val->v.c; }
