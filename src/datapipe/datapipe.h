// The datapipe: typed record files described by a format text.
//
// This header holds the handle (`dpp`), the typed field value (`dataval`), the field format
// (`datafldfmt`), their codes and missing-value markers, and the public operations through which
// the rest of the engine opens, reads, writes, positions and closes a datapipe. Every public
// operation catches the datapipe's own error exit and returns its failure value (reads: 0 a
// record, 1 error, 2 end of data; the others 0 or 1; the open NULL), after the message has gone
// to the caller's message function.
#pragma once

#include <cstdint>
#include <cstdio>

#include "datapipe/expr_hooks_types.h"
#include "util/alloc.h"
#include "util/strvec.h"

// Missing-value markers of the value kinds. DP_NA_DBL is also what every empty value becomes
// when converted to a double.
constexpr double DP_NA_DBL = -1e29;
constexpr int32_t DP_NA_INT = -32761;

// Data modes of an open.
enum : int32_t {
  DP_READ = 0,
  DP_WRITE = 1,
  DP_WRITE_WITH_FMT = 2,
  DP_FMT_ONLY = 3,
  DP_READ_MEMSTR = 4,
};

// Where the format text is.
enum : int32_t {
  DP_FMT_FILE = 0,   // a separate format file named by the format source
  DP_FMT_IN_DATA = 1, // at the head of the data file or memory string
  DP_FMT_LINES = 2,  // a caller's NULL-terminated array of lines
};

// Kinds of a field value.
enum : uint8_t {
  DPV_NONE = 0,
  DPV_CHAR = 1,
  DPV_INT = 2,
  DPV_DATE = 3,
  DPV_DOUBLE = 4,
  DPV_STRING = 5,
  DPV_BINARY = 6,
};

// Representation types of a field (`datafldfmt_reptype`); the code is the index in
// `datapipe_reptype_list`.
enum : int32_t {
  DP_REP_CHAR = 0,
  DP_REP_INT = 1,
  DP_REP_FLOAT = 2,
  DP_REP_YYYYMMDD = 3,
  DP_REP_IDFLOAT = 4,
  DP_REP_YYMM = 5,
  DP_REP_YYMMDD = 6,
  DP_REP_MMYYDD = 7,
  DP_REP_MMYY = 8,
  DP_REP_MMDDYY = 9,
  DP_REP_YYYYMM = 10,
  DP_REP_MMDDYYYY = 11,
  DP_REP_BIN = 12,
  DP_REP_IDSFLOAT = 13,
  DP_REP_SINT = 14,
  DP_REP_JULIAN = 15,
  DP_REP_XLJULIAN = 16,
  DP_REP_YYYY_MM_DD = 17,
  DP_REP_MMYYYY = 18,
};

// Accumulation codes of CL_ACCUM and cluster-by codes of CL_BY.
enum : int32_t { DP_ACC_MIX, DP_ACC_SUM, DP_ACC_WAVG, DP_ACC_DDWAVG, DP_ACC_STRCAT, DP_ACC_MAX,
                 DP_ACC_MIN, DP_ACC_SAME };
enum : int32_t { DP_CLBY_NONE, DP_CLBY_BUCKET, DP_CLBY_SPREAD, DP_CLBY_GRID };

// Attribute codes of the format's header columns (index in `datapipe_core_fmtname_list`); the
// comment attributes follow from DP_ATTR_CORE_COUNT.
enum : int32_t {
  DP_ATTR_SNAME, DP_ATTR_LNAME, DP_ATTR_REPTYPE, DP_ATTR_SPOS, DP_ATTR_LENGTH, DP_ATTR_DECIMALS,
  DP_ATTR_SPOSMARK, DP_ATTR_EPOSMARK, DP_ATTR_CALCEXPR, DP_ATTR_VECTOR, DP_ATTR_CL_ACCUM,
  DP_ATTR_CL_BY, DP_ATTR_CL_BUCKET, DP_ATTR_CL_SPREAD, DP_ATTR_CL_GRID_LO, DP_ATTR_CL_GRID_HI,
  DP_ATTR_CL_GRID_STEP, DP_ATTR_CL_WTBY, DP_ATTR_CL_NAVAL, DP_ATTR_SUBSETNO, DP_ATTR_DBFLDNAME,
  DP_ATTR_HNAME, DP_ATTR_QAEXPR,
  DP_ATTR_CORE_COUNT = 23,
  DP_MAX_COMMENT_ATTRS = 20,
  DP_MAX_ATTRS = 43,
};

extern const char *const datapipe_core_fmtname_list[];
extern const char *const datapipe_reptype_list[];
extern const char *const datapipe_cluster_accum_list[];
extern const char *const datapipe_cluster_by_list[];
extern const char *const datapipe_reterr_msg[];

// One field of the current record.
struct dataval {
  uint8_t kind;        // DPV_*
  uint8_t set;         // 1 once the value is final for the current record
  uint8_t owns_string; // a DPV_STRING text belongs to the handle
  uint8_t owns_binary; // a DPV_BINARY block belongs to the handle
  uint16_t binary_length;
  union {
    char c;
    int32_t i;
    int32_t date; // YYYYMMDD
    double d;
    char *s;
    unsigned char *b;
  } v;
};
using datavals = dataval *;

// One entry of a key index: in a built index the 0-based number of the record among those
// indexed, in a file-carried index the ordinal of the record that holds this rank; the file
// offset of the record's first byte (-1 while not known); the record's key value, whose text the
// entry owns.
struct dataidx {
  int32_t ordinal;
  int64_t position;
  dataval value;
};
// A key index: an array of entry pointers whose length the owner keeps. A built index has one
// NULL slot after its last entry; a file-carried index has one slot per record, NULL until
// filled.
using dataindex = dataidx **;

// The format of one field, read from one field line of the format text.
struct datafldfmt {
  char *name;        // SNAME, upper-cased; NAME[i] for a vector element
  char *lname;       // LNAME
  char *hname;       // HNAME pattern, upper-cased and compacted
  int32_t duplicate; // with a header-name delimiter: an earlier field has this name
  int32_t reptype;   // DP_REP_*
  int32_t start;     // 0-based start column
  int32_t length;    // LENGTH
  int32_t decimals;  // DECIMALS
  int32_t sort_flag; // named by =SORT_FIELD
  char *subsetno;    // SUBSETNO
  char *dbfldname;   // DBFLDNAME
  char *sposmark;    // SPOSMARK
  char *eposmark;    // EPOSMARK
  // The marks as the record reader searches them (notation removed, <TAB> a tab), made once
  // the data is open so that no record pays for decoding them; NULL until then.
  char *smark;
  char *emark;
  int32_t smark_len;
  int32_t emark_len;
  int32_t smark_flags; // dp_strip_posmark flags of the start mark
  int32_t hskip;     // header columns to pass over before this one; -1 no column in the file
  dp_expr_t calcexpr; // CALCEXPR
  dp_expr_t qaexpr;   // QAEXPR
  int32_t *depflds;  // one flag per field: the calculation reads that field
  int32_t cl_accum;
  int32_t cl_by;
  int32_t cl_bucket;
  double cl_spread;
  double cl_grid_lo;
  double cl_grid_hi;
  double cl_grid_step;
  char *cl_wtby;
  int32_t cl_wtby_fldno;
  char *cl_naval;
  double cl_naval_num;
  char *comments[DP_MAX_COMMENT_ATTRS];
  dataindex index;   // key index of the field
  int32_t index_count;
  uint8_t index_sorted;
  int32_t index_position; // 1-based position in =INDEX_FIELD; 0 when not listed
};

// A stretch of the data held in memory.
struct datacache {
  datacache *next;
  datacache *prev;
  char *data;
  int64_t first_pos; // file position of data[0]
  int64_t end_pos;   // exclusive
  int32_t borrowed;  // the bytes belong to someone else
  int32_t capacity;  // bytes allocated for data
};

struct dataenv;
using dataenvp = dataenv *;
struct dpstack;
struct dbconn;
struct dhp_rec;
using dhp = dhp_rec *;

using dp_msg_fcn = void (*)(void *arg, const char *message);
struct datapipe;
using dpp = datapipe *;
using dp_user_expr_fcn = double (*)(void *arg, dp_expr_t expr, double *args, int32_t nargs);

// The handle of an open datapipe. Allocated zero-filled; every block it owns is allocated through
// its own context `ctx`, which carries the caller's allocator hooks.
struct datapipe {
  char *datafn;          // data file name, memory string (mode 4) or database spec
  char *fmtfn;           // format file name (kinds 0 and 1)
  char ***fmtlines;      // kind 2: cursor cell over the caller's lines
  int32_t data_mode;
  int32_t fmt_kind;
  dp_msg_fcn msgfcn;
  dp_user_expr_fcn userfcn;
  void *msgarg;
  strv *fmt_comments;    // leading comment lines of the format text
  char *fmt_version;
  int32_t read_flag;
  int32_t write_flag;
  int32_t line_records;  // =END_WITH_NEWLINE
  int32_t soft_fldpos;   // =SOFT_FLDPOS
  char *hname_delim;     // =HNAME_DELIM
  char *data_key;        // =ENCRYKEY
  unsigned char *subst;  // 513 bytes: inverse half [0,256), forward half [256,512)
  char *fmt_key;         // =FMT_ENCRYKEY
  int32_t max_reclen;
  int32_t min_reclen;
  int32_t nflds;
  int32_t sort_fldno;
  int32_t subsetno_fldno;
  int32_t max_instno;
  int32_t reclen_fldno;
  int32_t cur_reclen;
  int32_t key_cmp_len;
  datafldfmt *fmts;
  int32_t fmts_cap;      // entries allocated in fmts
  dataval *vals;
  int32_t vals_count;    // entries allocated in vals
  int32_t attr_widths[DP_MAX_ATTRS];
  const char *attr_names[DP_MAX_ATTRS]; // core names borrowed, comment names owned
  int32_t n_attr_names;
  int32_t load_lookup;
  FILE *fp;
  char *recbuf;
  int32_t recbuf_size;
  char *scratch;
  int32_t scratch_size;
  int32_t last_fldno;
  int32_t rec_seqnum;
  int32_t cache_block_size;
  int32_t cache_block_limit;
  int32_t cache_block_count;
  datacache *cache_first;
  datacache *cache_cur;
  int64_t stream_pos;
  int64_t next_rec_pos;
  int64_t data_start;
  int64_t data_size;
  orvexsys ctx;          // {dp_orvexsys_errdie, this handle, caller's hooks}
  orvexsys_hooks hooks;  // copy of the caller's hooks, so the handle outlives the caller's context
  char msgbuf[8000];
  int32_t binary_records;
  dbconn *db;
  dataenvp envs;
  dpstack *lookups;
  dhp fmt_text;
  int32_t qa_mode;
  int32_t char_is_na;    // =NUM_WITH_CHAR_IS_NA
  int32_t *index_flds;
  int32_t n_index_flds;
  int32_t index_flds_cap;
  int32_t classic_calc;  // 0 wait for dependencies; 1 or 2 compute in field order
  int32_t fmt_at_head;   // the format reader handed over the open data stream
  int32_t dep_fldno;     // the field whose dependencies are being recorded
  int32_t simple_delimited; // every field is found by one-byte marks and read as it stands
  int32_t last_index_ordinal; // ordinal in the indexdata of the file's last record; 0 until needed
};

// The datapipe's error exit: the object thrown by dp_errdie and caught by every public
// operation. Code 1 is an error; code 2 signals an NA value inside expression evaluation.
struct dp_jump {
  int code;
};

// Public operations.
dpp dp_open_datapipe_orvexsysp(const char *datafn, int32_t data_mode, const void *fmt_source,
                               int32_t fmt_kind, dp_msg_fcn msgfcn, void *msgarg, orvexsysp caller);
dpp dp_open_datapipe(const char *datafn, int32_t data_mode, const void *fmt_source,
                     int32_t fmt_kind, dp_msg_fcn msgfcn, void *msgarg);
void dp_set_data_cache(dpp dp, int32_t block_size, int32_t block_limit);
void dp_set_user_expr_fcn(dpp dp, dp_user_expr_fcn fcn);
int32_t dp_load_all_data_in_cache(dpp dp);
// Non-zero makes every record read run the fields' check expressions.
void dp_set_qa_mode(dpp dp, int32_t flag);
int32_t dp_read_datapipe(dpp dp);
int32_t dp_alt_read_datapipe(dpp dp, int32_t *fldno);
int32_t dp_write_datapipe(dpp dp);
int32_t dp_flush_datapipe(dpp dp);
int32_t dp_seek_datapipe(dpp dp, int32_t how, int32_t n);
int64_t dp_getpos_datapipe(dpp dp);
void dp_setpos_datapipe(dpp dp, int64_t pos);
void dp_clear_dataval_fld(dpp dp, dataval *val);
void dp_clear_datavals(dpp dp);
const char *dp_fldno_to_fldname(dpp dp, int32_t fldno);
int32_t dp_fldname_to_fldno(dpp dp, const char *name);
double dp_fld_dblval(dpp dp, int32_t fldno, dp_expr_t expr);
void dp_set_fld_dblval(dpp dp, int32_t fldno, double value, dp_expr_t expr);
const char *dp_get_fldfmt_info(dpp dp, int32_t fldno, const char *attr);
int32_t dp_set_fldfmt_info(dpp dp, int32_t fldno, const char *attr, const char *text);
void dp_close_datapipe(dpp *slot);
// Closes the datapipe it holds (if any) when it goes: a file read by a loader is closed on every
// way out, errors included.
struct dp_closer {
  dpp dp;
  ~dp_closer() { dp_close_datapipe(&dp); }
};
// Builds the in-memory key index of a field (file order; marked sorted for the =SORT_FIELD
// field), through which later key searches on that field run without scanning the file.
void dp_create_seek_index(dpp dp, int32_t fldno);
// Writes the handle's format text to a new file: 0 on success, 1 after an error.
int32_t dp_dump_format(dpp dp, const char *name);

// ---- Data-file utilities: 0 done, 1 failure (the message has gone to the message function) ----

// Copies values by field name from one datapipe's current record into another's: inst 0 fills
// only empty destination values, inst > 0 copies every field (an empty value only when the
// source has a field NAME.NA of value 1), inst < 0 copies instance -inst (source fields
// NAME[k]) and returns 3 when that instance has no value.
int32_t dp_cpy_datavals(dpp src, dpp dst, int32_t inst);
// Writes the records of a datapipe in the format of a format file (with the format at the head),
// leaving out those for which the skip expression (or NULL) is above 0.
int32_t dp_convert_datafile(dpp src, const char *outname, const char *outfmt, const char *skip_expr);
// Writes each record to the file prefix.VALUE named by the value of the expression.
int32_t dp_split_datafile(dpp src, const char *prefix, const char *split_expr);
// Writes a copy of the file sorted on one field (empty values first, ties in file order).
int32_t dp_sort_datafile(dpp src, const char *outname, int32_t fldno);
// Merges two datapipes sorted on the first one's sort field into a new file; mode 0 keeps every
// record (ties from the first), 1 drops keys already written (ties from the second), others drop
// keys already written (ties from the first).
int32_t dp_merge_datafile(dpp a, dpp b, int32_t mode, const char *outname);
// Writes one record per cluster of records by the fields' cluster attributes; with the detail
// flag the members of cluster c also go to the file outname.c.
int32_t dp_cluster_datafile(dpp src, const char *outname, const char *outfmt, int32_t detail);
// Derives the amortisation fractions of the initial balance and of reinvested amounts from a
// schedule of principal payments (see amort_fractions.cpp).
int32_t dp_util_calc_amort_frac(dpp src, const char *outname, const char *outfmt);

// The length of the text a field's current value is written as; 0 when it writes none.
int32_t dp_fldval_len(dpp dp, int32_t fldno);
// Makes the handle's format text record, once.
void dp_create_dhp(dpp dp);
// Sets an environment value from an expression: 0 when set, 1 when the text does not parse.
int32_t dp_set_envval_expr(dpp dp, const char *name, const char *text);
// The value of an environment value (an =ENV line of the format, or one set by SETENV since the
// last rewind); NULL when the handle has none of that name.
const dataval *dp_get_envval(dpp dp, const char *name);
// Points *text at the character of a DPV_CHAR value, which reads as a one-character text.
void dp_convert_chrval_to_strval(dpp dp, dataval *val, char **text);

// Writes the text and a newline to standard output; callers may pass it as the message function.
void dp_default_msg_fcn(void *arg, const char *text);
