// Internal routines of the datapipe shared between its files: allocation through the handle's
// context, the error exit, value conversions, the format reader, the record reader and writer,
// the expression hooks, the database link and the seek helpers. Nothing outside src/datapipe/
// and its tests includes this header.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "datapipe/datapipe.h"

// ---- Allocation through the handle's own context (handle.cpp) ----
void *dp_malloc(dpp dp, int32_t size);             // zero-filled
void dp_free(dpp dp, void *block, int32_t size);   // NULL is ignored
char *dp_strdup(dpp dp, const char *text);         // NULL gives NULL
char *dp_strndup(dpp dp, const char *text, int32_t n);
void dp_strfree(dpp dp, char **slot);              // frees a text and clears the slot
// A copy without leading and trailing blanks.
char *dp_strdup_trimmed(dpp dp, const char *text);

// ---- Error exit (errors.cpp) ----
[[noreturn]] void dp_errdie(dpp dp, const char *message);
// Formats the message into the handle's message buffer (cut at 8000 characters) and raises it.
[[noreturn]] void dp_errdie_fmt(dpp dp, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void dp_orvexsys_errdie(void *dp, const char *message);
// The data file name as messages show it: a database spec with its password masked.
const char *dp_masked_datafn(dpp dp);

// Runs `work` under the protection of a public operation: a code-1 landing gives `fail`; other
// codes pass on to the enclosing operation.
template <typename R, typename F>
R dp_protect(R fail, F &&work) {
  try {
    return work();
  } catch (const dp_jump &j) {
    if (j.code != 1) throw;
    return fail;
  }
}

// dp_protect for an operation that writes the datapipe `out`: `work` returns the operation's
// result (and may open `out`), a code-1 landing gives 1, and `out` is closed on every way out,
// also before another code passes on.
template <typename F>
int32_t dp_protect_writer(dpp &out, F &&work) {
  int32_t rc = 0;
  try {
    rc = work();
  } catch (const dp_jump &j) {
    if (j.code != 1) {
      dp_close_datapipe(&out);
      throw;
    }
    rc = 1;
  }
  dp_close_datapipe(&out);
  return rc;
}

// ---- Handle (handle.cpp) ----
dpp dp_init_datapipe(const char *datafn, int32_t data_mode, const void *fmt_source,
                     int32_t fmt_kind, dp_msg_fcn msgfcn, void *msgarg, orvexsysp caller);
int32_t dp_fread_data(dpp dp, char *buffer, int32_t n);
char *dp_fgets_data(dpp dp, char *buffer, int32_t size);
void dp_set_default_data_cache(dpp dp);
void dp_free_one_datacache(dpp dp, datacache **slot);
void dp_free_all_datacache(dpp dp);
void dp_free_datavals(dpp dp, dataval **slot);
void dp_free_datafmts(dpp dp, datafldfmt **slot);
void dp_free_one_datafmt(dpp dp, datafldfmt *fmt);
void dp_free_fmt_comments(dpp dp);
// Releases the handle block itself through the hooks that provided it.
void dp_free_handle(dpp dp);
// Builds one substitution pair (inverse half first, forward half second) from a key text.
void dp_build_subst(dpp dp, unsigned char **table, const char *key);
// Transforms bytes in place with a 256-byte table, starting from a position count.
void dp_transform(unsigned char *bytes, int32_t count, const unsigned char *table, int32_t start);

// ---- Values (values.cpp) ----
dataval *dp_init_datavalp(dpp dp);
void dp_init_datavals(dpp dp);
void dp_set_dataval_type(dpp dp, const datafldfmt *fmt, dataval *val);
double dp_dataval_to_dblval(dpp dp, const dataval *val, dp_expr_t expr);
void dp_dblval_to_dataval(dpp dp, dataval *val, double value, dp_expr_t expr);
int32_t dp_pars_word(dpp dp, const char **cursor, char *out);
int32_t dp_pars_word_upcase(dpp dp, const char **cursor, char *out);
double dp_atof(dpp dp, const char *text);
// A trimmed text [text, end) that is a plain number (sign, digits, a point) read exactly as
// dp_atof or dp_atoi read it; false for any other text, which those then read.
bool dp_plain_double(dpp dp, const char *text, const char *end, double *out);
bool dp_plain_int(dpp dp, const char *text, const char *end, int32_t *out);
// strtol in base 10 of a text without leading blanks, with the short common case done inline.
long dp_strtol10(const char *text);
int32_t dp_atoi(dpp dp, const char *text);
int32_t dp_cmp_dataval(dpp dp, const dataval *a, const dataval *b);
const char *dp_cmp_fail_msg(dpp dp, int32_t code);
// The size of the block an owned DPV_BINARY value holds: its 16-bit length, at least 1.
int32_t dp_binary_block_size(const dataval *val);
// Stores an owned copy of a text into a string value, freeing an owned old text.
void dp_set_string_dataval(dpp dp, dataval *val, const char *text);
// The same for the first `len` characters of a text.
void dp_set_string_dataval_n(dpp dp, dataval *val, const char *text, int32_t len);

// ---- Format reader (format_reader.cpp) ----
extern const char *const fmt_keyword_list[];
void dp_setup_datafmt(dpp dp);
int32_t dp_add_one_comment_datafmt(dpp dp, dpp fmtdpp, const char *name);
void dp_validate_datafmt(dpp dp);
void dp_setup_datafldfmt_vdepflds(dpp dp, int32_t fldno);
// Looks a text up exactly in a NULL-terminated list; -1 when absent.
int32_t dp_list_index(const char *const *list, const char *text);

// ---- Record reader (record_reader.cpp) ----
int32_t dp_strip_posmark(char *out, const char *mark);
FILE *dp_fopen(dpp dp, const char *name, int32_t write_flag);
void dp_open_datafile(dpp dp);
void dp_setup_memstr_as_datacache(dpp dp, const char *text);
int32_t dp_read_one_record(dpp dp);
int32_t dp_read_raw_record(dpp dp, int32_t length, int32_t line_flag);
void dp_read_rec_buff(dpp dp, const char *record);
int32_t dp_read_one_field(dpp dp, const char *record, int32_t fldno, int32_t reclen,
                          int32_t *cursor);
void dp_complete_read_all_fields(dpp dp);
void dp_word_buff_to_dataval(dpp dp, const datafldfmt *fmt, dataval *val, char *text,
                             int32_t length);
int32_t dp_dateval_convert(dpp dp, int32_t reptype, const char *text);
int32_t dp_next_softfld_epos(dpp dp, int32_t reclen, const char *record, int32_t *cursor,
                             const char *smark, const char *emark, int32_t no_collapse);
// Decodes every field's marks into the form the record reader searches; run once the marks are
// final (after the header-name mapping), before the first record is read.
void dp_prepare_field_marks(dpp dp);
int32_t dp_has_unset_depflds(dpp dp, int32_t fldno);
void dp_setval_with_calcexpr(dpp dp, int32_t fldno);
void dp_cleanup_null_char(dpp dp, char *buffer, int32_t length, int32_t mode);
// Moves to the data start; values set by SETENV start afresh.
void dp_rewind_datapipe(dpp dp);
// Moves the data stream to a file offset when it is not there already; false when the stream
// cannot go there.
bool dp_stream_seek(dpp dp, int64_t pos);

// ---- Format writer (format_writer.cpp) ----
void dp_write_fmt_info(dpp dp, FILE *out, dhp record);
void dp_write_hname_first_record(dpp dp);
// The format text record: the keyword pairs and one text of pairs per field.
struct dhp_rec {
  char *keywords; // "|NAME=value" pairs of the keyword lines
  int32_t keywords_len;
  int32_t keywords_cap;
  strv *fields;
};
// A new, empty format text record, and its release.
dhp dp_new_dhp(dpp dp);
void dp_free_dhp(dpp dp, dhp *slot);

// ---- Record writer (record_writer.cpp) ----
int32_t dp_put_fldval_buff(dpp dp, const datafldfmt *fmt, const dataval *val, char *out,
                           int32_t soft);
int32_t dp_put_in_record(dpp dp, char *record);
void dp_write_to_file(dpp dp);
// Writes bytes to the data stream; a short write is an error of the handle.
void dp_write_bytes(dpp dp, const void *bytes, int32_t count);

// ---- Expressions, environment values and lookups (expr_hooks.cpp, lookup.cpp) ----
dp_expr_t dp_pars_expr(dpp dp, const char *text, char *msg_out, int32_t msg_size);
double dp_eval_expr(dpp dp, dp_expr_t expr);
void dp_free_expr(dpp dp, dp_expr_t *slot);
// The text a string value stands for, or NULL when the double is no string value of `expr`.
const char *dp_expr_num2str(dp_expr_t expr, double value);
// The string value of a text in `expr`'s string table.
double dp_expr_str2num(dp_expr_t expr, const char *text);
double dp_access_envvals(dpp dp, dp_expr_t expr, int32_t mode, const char *name, double value);
dataenvp dp_envp_from_envname(dpp dp, const char *name);
// Records in the field's dependency flags the fields its calculation expression reads.
void dp_setup_expr_dependencies(dpp dp, int32_t fldno);
// The LOOKUP function: the result field of the first record of a table whose key field holds
// the key text (a string value of `expr` for a text result).
double dp_fcn_lookup(dpp dp, dp_expr_t expr, const char *table, const char *keyfld,
                     const char *resfld, const char *key, const char *dflt);
void dp_free_dpstack(dpp dp, dpstack **slot);
// The table of that name on a lookup stack; opened and pushed when absent and `open` is set.
dpp dp_get_dpstack(dpp dp, const char *name, dpstack **stack, int32_t open);

// One table opened by LOOKUP; the newest is at the front of the handle's stack.
struct dpstack {
  dpstack *next;
  char *name;
  dpp table;
};
void dp_free_dataenvp(dpp dp, dataenvp *slot);
void dp_free_dataenv_list(dpp dp, int32_t all);

struct dataenv {
  dataenv *next;
  char *name;
  char *text;   // defining text of an =ENV line; NULL for SETENV values
  dataval val;
};

// ---- Database link (database.cpp) ----
extern const char *const dbconn_dbtype_list[];
int32_t dp_init_dbconn(dpp dp);
void dp_handle_dbconn_fmtkey(dpp dp, int32_t code, const char *value, int32_t *fmt_at_head);
void dp_open_dbconn_data(dpp dp, int32_t write_flag);
int32_t dp_read_dbconn_one_record(dpp dp);
void dp_read_dbconn_field(dpp dp, int32_t fldno);
void dp_write_to_dbconn(dpp dp);
void dp_close_dbconn(dpp dp);

// ---- Keys, indexes and seek (seek.cpp) ----
// Searches: 0 found (the next record read is the one found), 1 not found (position unchanged).
// `rule` is the match rule: 0 exact, 5 exact or the first record above, 6 exact or a record
// below; an exact match sets it to 0.
int32_t dp_seek_key(dpp dp, int32_t fldno, int32_t *rule, int32_t prefix);
int32_t dp_seek_seq_key(dpp dp, int32_t fldno, const dataval *key, int32_t *rule);
int32_t dp_seek_sort_key(dpp dp, int32_t fldno, const dataval *key, int32_t *rule,
                         dataindex index, int32_t slots, int32_t target);
int32_t dp_seek_seq_idx_key(dpp dp, dataindex index, int32_t count, const dataval *key,
                            int32_t *rule);
int32_t dp_seek_sort_idx_key(dpp dp, int32_t fldno, dataindex index, int32_t count,
                             const dataval *key, int32_t *rule);
// Reads the record at pos and compares its value of the field with the key (0 without key);
// -17 when no record can be read there.
int32_t dp_read_cmp_keyfld(dpp dp, int32_t fldno, const dataval *key, int64_t pos);
int32_t dp_read_fill_key_idx(dpp dp, int32_t fldno, dataindex index, int32_t slots, int32_t slot);
int32_t dp_read_cmp_fill_key_idx(dpp dp, int32_t fldno, int64_t pos, dataindex index,
                                 int32_t slots, int32_t target, int32_t *upper, int32_t *lower);
// The record's ordinal of an indexdata text ("[n,r1,r2,...]"), or -1; for a listed field the
// rank entry goes to *rank.
int32_t dp_pars_indexdata(dpp dp, const char *text, int32_t fldno, int32_t *rank);
void dp_create_dataindex_for_indexed_fldno(dpp dp, int32_t fldno);
int32_t dp_seek_backward(dpp dp, int32_t n);
// The key index of a field over every record (those the skip expression leaves in), in file
// order with a NULL slot after the last entry; NULL after a failure (message delivered).
dataindex dp_create_dataindex_2(dpp dp, int32_t fldno, int32_t *count, dp_expr_t skip);
void dp_sort_dataindex(dpp dp, int32_t count, dataindex index);
int dp_qwiksort_cmpval(void *dp, const void *a, const void *b);
void dp_free_dataindex(dpp dp, dataindex *slot);
// Frees an index of a known length (all slots, empty ones passed over) or, with no length, up to
// its first empty slot; clears the pointer and the length.
void dp_free_dataindex_length(dpp dp, dataindex *slot, int32_t *length);
void dp_create_indexdata_strval_from_dataidx(dpp dp, int32_t ordinal);
// Reads the next record: 0 a record, 1 the end of the data; a read error fails through the
// handle's error exit.
int32_t dp_chk_read_datapipe(dpp dp);
void dp_verify_reclen_to_filesize(dpp dp);

// ---- Merging (merge.cpp) ----
// Reads an input's next record, or frees its value record at the end (it is then exhausted).
void dp_merge_readnext(dpp in);
// With the skip flag, advances the input past records whose key equals the output's last one.
void dp_merge_skipnext(dpp out, dpp in, int32_t key, int32_t skip);
// The input that supplies the next record, or NULL when both are exhausted.
dpp dp_merge_from_dpp(dpp out, dpp a, dpp b, int32_t key, int32_t mode);
// Returns only when the two formats agree; the first difference fails through a's error exit.
void dp_validate_same_format(dpp a, dpp b);

// ---- Value clusters of data files (data_clusters.cpp) ----
double dp_cluster_yyyymmdd_to_mdays(dpp dp, double date);
double dp_cluster_mdays_to_yyyymmdd(dpp dp, double mdays);
// Clears each of the handle's field-count values of a value record; NULL does nothing.
void dp_clear_datavalp(dpp dp, dataval *vals);
// An upper bound of the number of records: the data size over the minimum record length.
int64_t dp_max_n_records(dpp dp);
// Accumulates the member record in the handle's value record into A (running values) and W
// (weights of members without a date), and finishes a cluster of n members into the handle's
// value record.
void dp_accum_dataval(dpp dp, dataval *A, dataval *W, dp_expr_t one, int32_t first, int32_t n);
void dp_waccum_dataval(dpp dp, dataval *A, dataval *W, dp_expr_t one, int32_t n);

// ---- Header names (header_names.cpp) ----
void dp_complete_hname_fmt_mapping(dpp dp);
// Builds the format from the columns of a database table named by the format handle's spec
// (database.cpp): one tab-delimited field per column.
void dp_setup_fmt_from_dbconn(dpp dp, dpp fmtdpp);
