// Quoted text of the deal language (names, descriptions and identifiers between double quotes,
// taken from the upper-cased record or from its as-read copy so that their letter case
// survives), and internal string parsing: a text built in memory is read as records of its own,
// with the full record reader and macros, after which the interrupted record is back as if
// nothing had happened.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// The state of the interrupted record while an internal string is read. Besides the record
// fields, the whole input state is kept aside, so that the string is read as an input of its own:
// its end is reported as the end of the input, and the interrupted input (a file, a memory body
// or merge text being read) is not touched while the string is read.
struct cmo_intstr_state {
  qbuff *rec_qbuff;
  char *rec_data;
  char *rec_merge_text;
  char *rec_saved;
  int32_t rec_resume_pos, rec_merge_pos, rec_pos, rec_resume_end, rec_merge_end, rec_end;
  int32_t rec_saved_no, rec_saved_maxlen;
  uint8_t rec_in_memory;
  char *rec_buf;
  int32_t rec_maxlen;
  char *rec_cursor;
  const char *rec_init_fname;
  int8_t rec_source;
  uint8_t rec_upcase;
  int32_t rec_no;
  int32_t prepayscript_buffsize;
  uint8_t rec_flags;
  int8_t rec_contin;
  cmo_macro *macro_list;
};

// The text at `at`, or at the same place of the record's as-read copy when there is one and `at`
// lies in the record buffer.
const char *cm_as_read_at(cmop deal, const char *at);
// Reads the double-quoted text at the cursor and appends it to *out (freed first with reset),
// from the as-read copy when asked and there is one; returns the total length. A text without
// its closing quote is fatal: "%s %s has no closing '\"' " with the labels.
int32_t cm_pars_quoted_string(cmop deal, char **out, int reset, int asread, const char *label1,
                              const char *label2);
// Moves the cursor past the double-quoted text at it.
void cm_skip_past_end_of_quoted_string(cmop deal);
// A new string with the text between two q (at most 500 characters).
char *pars_string2(cmop deal, char q);
// A new string if a double-quoted text follows, else NULL.
char *pars_maybe_string(cmop deal);
// A new string: the rest of the record after an optional ":", as read when the copy exists.
char *pars_cpymalloc_str(cmop deal);

// Starts reading the text (or, with NULL, merge text the caller injects) as records; *handle
// receives the saved state. Does not nest: "Internal error: recursive call of
// cm_start_internal_string_parsing".
void cm_start_internal_string_parsing(cmop deal, cmo_intstr_state **handle, const char *text);
// Puts the interrupted record back and frees the saved state; call it on every path.
void cmo_finish_internal_string_parsing(cmop deal, cmo_intstr_state **handle);
