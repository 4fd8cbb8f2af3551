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
int32_t dp_atoi(dpp dp, const char *text);
int32_t dp_cmp_dataval(dpp dp, const dataval *a, const dataval *b);
const char *dp_cmp_fail_msg(dpp dp, int32_t code);
// Stores an owned copy of a text into a string value, freeing an owned old text.
void dp_set_string_dataval(dpp dp, dataval *val, const char *text);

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
int32_t dp_has_unset_depflds(dpp dp, int32_t fldno);
void dp_setval_with_calcexpr(dpp dp, int32_t fldno);
void dp_cleanup_null_char(dpp dp, char *buffer, int32_t length, int32_t mode);
// Moves to the data start; values set by SETENV start afresh.
void dp_rewind_datapipe(dpp dp);
// Moves the data stream to a file offset when it is not there already.
void dp_stream_seek(dpp dp, int64_t pos);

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

// ---- Seek and file checks (seek.cpp) ----
void dp_verify_reclen_to_filesize(dpp dp);
// The backward steps and key searches of dp_seek_datapipe (how 1 and 3 to 7).
int32_t dp_seek_keyed(dpp dp, int32_t how, int32_t n);

// ---- Header names (header_names.cpp) ----
void dp_complete_hname_fmt_mapping(dpp dp);
// Builds the format from the columns of a database table named by the format handle's spec.
void dp_setup_db_datafmt(dpp dp, dpp fmtdpp);
