// The records of the deal-language reader: the input-file handle, the read-ahead buffer, macro
// contents and macro records, the macro-content stack, the saved parser states, and the record
// context that the deal record carries (`cmo_reader`, a base of `cmo`, so that every parser
// reaches `deal->rec_cursor` and its siblings directly).
//
// Also here: the environment's part of the reader (`cmo_reader_env`: read-ahead buffers, the two
// character-class tables, the file-name cache, the temporary-buffer pool and the agency-name
// hash) and the few deal fields that the lexical readers read but other parsers set.
//
// Records that the reader hands around between C-style routines are plain structs allocated
// through the deal's allocation context; the environment's blocks come from the C heap (the
// environment outlives any deal's per-thread pools) and are released by its destructor.
#pragma once

#include <cstdint>
#include <cstdio>

#include "api/ocmo_parser.h"
#include "util/alloc.h"
#include "util/hash_table.h"
#include "util/lz4_input.h"

struct cmo;

// ---- Input files and read-ahead buffers ----

// An input file: a plain file, or an LZ4 frame read through the LZ4 input layer.
struct orvexfile {
  FILE *fp = nullptr;
  uint8_t lz4 = 0;                         // 1: every read goes through the LZ4 reader
  orvexsys_lz4_state *lz4_state = nullptr; // NULL for a plain file
};

// Bytes asked for by every block read of an input file.
constexpr int32_t CMO_QBUFF_READ_SIZE = 65536;
// The data area of a read-ahead buffer: a block read plus room for a memory body's terminator.
constexpr int32_t CMO_QBUFF_DATA_SIZE = 65539;

// Read-ahead buffer states.
enum : uint8_t {
  CMO_QBUFF_FOREIGN = 0, // not on the environment's list (a memory body built elsewhere)
  CMO_QBUFF_IN_USE = 1,
  CMO_QBUFF_FREE = 2,
};

struct qbuff {
  qbuff *next;   // next buffer of the environment's list
  uint8_t state; // CMO_QBUFF_*
  char data[CMO_QBUFF_DATA_SIZE];
};

// ---- Macros ----

// The text content of a macro: `nlines` owned lines in a vector of nlines + 1 pointers.
struct cmo_content {
  int32_t nlines = 0;
  char **lines = nullptr;
  int32_t *line_nos = nullptr; // record number at which each line was read, or NULL
  char **positions = nullptr;  // per line an owned text (where inside nested macros) or NULL
  int32_t extra = 0;           // the further word copied along with the lines
};

// Macro kinds.
enum : int32_t {
  CMO_MACRO_NORMAL = 0,
  CMO_MACRO_BLOCK = 1,
  CMO_MACRO_FORMULA = 2,
  CMO_MACRO_INPUT = 3,
  CMO_MACRO_DYNAMIC = 4, // also FORMULA SLIPPERY
  CMO_MACRO_SYSTEM = 5,  // this kind and above are built in
  CMO_MACRO_VERCOMP = 8,
};

// A macro of the deal's macro list (defined by the DEFINE section; argument macros are made here).
struct cmo_macro {
  cmo_macro *next;
  char *name;       // begins with "#", upper case; NULL or "" for a free record
  int32_t name_len;
  int32_t kind;     // CMO_MACRO_*
  int32_t nargs;
  cmo_macro **args; // nargs + 1 slots (1-based), filled on first use
  cmo_content content;
  char *full_name;
  char *description;
};

// An entry of the macro-content stack: the lines of a multi-line macro being fed to the reader.
struct cmo_block_macro {
  cmo_block_macro *next; // the entry below
  cmo_macro *mac;
  cmo_content content;   // private copy (lines only)
  int32_t line_idx;      // next line to feed, from 0
  int8_t saved_source;   // rec_source to restore when the entry is popped
  int32_t seq;           // block_macro_seq at the push
};

// Raw-record capture handed to cm_rdrec_v3.
struct rdrec_capture {
  int32_t start_seq; // macro contents of entries numbered above it count as inside the span
  int32_t inside;    // set by the caller, cleared by the reader
  char *copy;        // at least rec_maxlen + 1 bytes: the record as read
};

// ---- Saved parser states ----

constexpr int32_t CMO_MAX_PFILE_NUMBER = 10;

// The parser-access error callback installed with a slot: the caller's own callback (handle,
// record number, column, input name, three message texts), kept in its public type.
using cmo_pfile_errfcn = ocmo_parser_errfcn_t;

// Slot kinds.
enum : int32_t {
  CMO_PFILE_FREE = 0,
  CMO_PFILE_OPEN = 1,   // held by an input opened through the public parser access
  CMO_PFILE_PARKED = 2, // holds a parked reader state
};

struct pfile {
  int32_t kind;
  int32_t rec_no;
  int32_t rec_maxlen;
  int32_t rec_pos;
  int32_t rec_end;
  char *rec_buf;       // owned while parked
  char *rec_cursor;
  const char *rec_fname;
  qbuff *rec_qbuff;    // owned while parked
  char *rec_merge_text; // owned while parked
  char *rec_data;
  orvexfile *rec_file;
  cmo_pfile_errfcn errfcn;
  int32_t rec_upcase;
  int32_t rec_in_memory;
  int32_t rec_source;
  int32_t hide_errmsgs;
  int32_t rec_file_kind;
  // Resume and merge positions and the saved record, parked too so that a nested read started
  // while merge text is being fed hands the interrupted input back at the right place.
  int32_t rec_resume_pos;
  int32_t rec_resume_end;
  int32_t rec_merge_pos;
  int32_t rec_merge_end;
  char *rec_saved; // owned while parked
  int32_t rec_saved_no;
  int32_t rec_saved_maxlen;
  char name[200];
};

// The caller's alternate-file callback: (user pointer, candidate path, open mode or NULL for an
// access test, 0, 0, 0) -> the path to use, or NULL.
using altu_altfile_fcn_t = const char *(*)(void *userp, const char *path, const char *mode,
                                           int32_t zero1, int32_t zero2, int32_t zero3);

// ---- The record context of the deal record ----

struct cmo_reader {
  // Record context (see the record reader).
  int32_t rec_maxlen = 0;  // record capacity; a record holds at most rec_maxlen - 1 characters
  int32_t rec_no = 0;      // 1-based number of the last physical line read from the input
  uint8_t rec_upcase = 0;  // upper-case switch
  uint8_t rec_flags = 0;   // 1: lower case read or macro text; 2: "{" read
  int8_t rec_contin = 0;   // 0 none, 1 awaiting the next line, -1 synthetic "_"
  char *rec_cursor = nullptr;
  char *rec_asread = nullptr;     // NULL, or rec_asread_buf when the record was upper-cased
  char *rec_asread_buf = nullptr;
  int32_t rec_asread_size = 0;    // bytes of rec_asread_buf
  char *rec_buf = nullptr;        // rec_maxlen + 1 bytes, zero-filled when allocated
  const char *rec_fname = nullptr;
  const char *rec_init_fname = nullptr;
  // Input state (see the input files).
  qbuff *rec_qbuff = nullptr;
  char *rec_data = nullptr;
  char *rec_merge_text = nullptr; // owned
  int32_t rec_resume_pos = 0;
  int32_t rec_merge_pos = 0;
  int32_t rec_pos = 0;
  int32_t rec_resume_end = 0;
  int32_t rec_merge_end = 0;
  int32_t rec_end = 0;
  char *rec_saved = nullptr; // owned
  int32_t rec_saved_no = 0;
  int32_t rec_saved_maxlen = 0;
  uint8_t rec_in_memory = 0;
  int8_t rec_source = 0;     // 0 input, 1 merge text, 2 saved record, 3 macro contents
  uint8_t rec_file_kind = 0; // 0 none, 1 deal, 2 update, 3 index, 4 parsed, 5/6 script, 7 expr
  orvexfile *rec_file = nullptr;

  // Internal string parsing: the record buffer while an internal string is read (allocated on
  // first use, kept for the deal's lifetime).
  char *rec_string_buf = nullptr;

  // Macros.
  cmo_macro *macro_list = nullptr;
  cmo_block_macro *block_macro_stack = nullptr;
  int32_t block_macro_seq = 0;
  char *prepayscript_buff = nullptr;
  int32_t prepayscript_buffsize = 0; // capture is on while above 0

  // File location (the alternate-path table is the set-up's, in the lasting part).
  altu_altfile_fcn_t altu_altfile_fcn = nullptr;
  void *altu_altfile_userp = nullptr;
  char *altfile_buff = nullptr;
  int32_t altfile_buffsize = 0;

  // Saved parser states: CMO_MAX_PFILE_NUMBER slots, allocated on first use.
  pfile *pfiles = nullptr;
  cmo_pfile_errfcn pars_errfcn = nullptr;

  // Fields the lexical readers read; their parsers set them.
  uint8_t const_expr_mode = 0;     // a number written as an expression is being evaluated
  uint8_t const_expr_mode_off = 0; // set by the trigger parser
  uint8_t deal_category = 0;       // index into cmo_category_list
  int32_t settle_date = 0;         // SETTLEMENT DATE
  int32_t ctrlno = 0;              // the deal file's control number; 0 when none
  int32_t ctrlno_date = 0;         // the date of its control record
  int8_t deal_payday = 0;          // the deal clock's payment day of month; 0 until set
};

// Releases everything the record context owns: buffers, parked slots, macros and the
// macro-content stack; read-ahead buffers go back to the environment. Safe to run again: every
// slot it releases is nulled. The echo file and the alternate-path table that the reader uses
// are the set-up's, in the lasting part of the deal record, released by the top deal's final
// teardown (cmo_ifini).
void cm_free_rdrec_state(cmo *deal);

// The last member of the deal record: releases the record context while the deal's environment
// and allocation context still exist.
struct cmo_reader_teardown {
  cmo *deal;
  explicit cmo_reader_teardown(cmo *d) : deal(d) {}
  ~cmo_reader_teardown() { cm_free_rdrec_state(deal); }
  cmo_reader_teardown(const cmo_reader_teardown &) = delete;
  cmo_reader_teardown &operator=(const cmo_reader_teardown &) = delete;
};

// ---- The environment's part ----

// A temporary buffer handed to callers holds this many bytes (32,768 characters and spare).
constexpr int32_t CMO_TMPBUFF_SIZE = 32772;

struct cmo_tmpbuff_block {
  cmo_tmpbuff_block *next;
  char buf[CMO_TMPBUFF_SIZE];
};

struct cmo_reader_env {
  cmo_reader_env() = default;
  ~cmo_reader_env();
  cmo_reader_env(const cmo_reader_env &) = delete;
  cmo_reader_env &operator=(const cmo_reader_env &) = delete;

  qbuff *qbuff_list = nullptr;
  uint8_t *fget_chrs = nullptr; // the line reader's 256 character classes
  uint16_t char_types[256] = {}; // the number reader's character classes (cm_init_char_types)
  uint8_t char_types_ready = 0;
  // File-name cache: names (hash keys) to indexes into the path vector.
  orvexsys_hash_table *fcache_hash = nullptr;
  char **fcache_paths = nullptr;
  int32_t fcache_n = 0;
  // Temporary-buffer pool.
  cmo_tmpbuff_block *xenv_tmpbuff_inuse = nullptr;
  cmo_tmpbuff_block *xenv_tmpbuff_free = nullptr;
  int32_t xenv_n_tmpbuff_allocated = 0;
  orvexsys_hash_table *agency_hash = nullptr;
};
