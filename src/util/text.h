// Strings and text utilities shared by every layer: trimming and compaction, case conversion,
// comparisons with the engine's own rules, keyword-table look-ups, wildcard matching, substring
// search by occurrence, a re-entrant tokenizer, the text side of numbers, the write-to-file-or-
// memory primitive of the deal and update-file writers, and the time-of-day text.
//
// Everything works in place on NUL-terminated 8-bit text in the C locale and allocates nothing,
// except orvexsys_upcase_maybe_cpymalloc. Only orvexsys_fm_printf reports errors.
//
// A blank is any character of code 1 to 32 or 127; all trimming treats every blank alike.
// Letters are the 26 unaccented letters; case conversion touches nothing else.
// A keyword table is an array of texts ended by a NULL entry; an entry's index is its code.
// A date triple is three int32_t {month, day, year}.
#pragma once

#include <cstdint>
#include <cstdio>

#include "util/alloc.h"

// True for a blank: code 1 to 32 or 127.
inline bool orvex_is_blank(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 1 && u <= 32) || u == 127;
}

// ---- Trimming and compaction (all in place) ----

// Removes trailing blanks; absent or empty text is left alone.
void truncstr(char *text);
// As truncstr, starting from `length` (the whole text when length < 1); returns the length left.
int32_t truncstr_len(char *text, int32_t length);
// The first character that is not blank (the terminator when all is blank); absent gives absent.
char *ltrncstr(char *text);
const char *ltrncstr(const char *text);
// Every run of blanks becomes one space; leading and trailing blanks go.
void str_compress(char *text);
// Removes every blank.
void str_collapse(char *text);
// Removes every character that occurs in `set`.
void str_strip(char *text, const char *set);
// Removes every occurrence of each text of the NULL-ended `list`, in order, restarting the search
// at the beginning after each removal so that occurrences formed by a removal go too.
void str_strip_substr(char *text, const char *const *list);
// Writes n spaces and a terminator into a buffer of at least n + 1 bytes; returns n (0 when the
// buffer is absent).
int32_t blank_string(char *buffer, int32_t n);
// Cuts a file name back to its directory: just after the last '/', else after the last ':',
// else to the empty text.
void truncstr_fn2path(char *path);

// ---- Case conversion ----

// Upper-case letters A to Z of the text become lower case, in place.
void locasestr(char *text);
// Lower-case letters a to z of the text become upper case, in place.
void upcasestr(char *text);
// As upcasestr; returns the length (0 for absent or empty text).
int32_t upcasestr_len(char *text);
// Copies the source upper-cased into the target with its terminator; absent source: no change.
void upcasecpy(char *target, const char *source);
// The text itself when it holds no lower-case letter, else an upper-cased copy allocated with
// orvexsys_cpymalloc through ctx. The caller frees the result (strlen + 1 bytes) only when it
// differs from the argument. Absent text gives absent.
char *orvexsys_upcase_maybe_cpymalloc(char *text, orvexsysp ctx);
// Proper case: the first character of each white-space separated word upper-cased (when it is a
// lower-case letter), the rest of the word lower-cased.
void propcasestr(char *text);

// ---- Character tests ----

// 1 when every character is a decimal digit, also for absent or empty text.
int32_t isdigit_str(const char *text);
// 1 when the text is non-empty and every character is a decimal digit.
int32_t digitstr(const char *text);

// ---- Comparisons (for the first three, 0 means equal) ----

// 0 when the prefix is empty or a prefix of the text; 1 otherwise.
int32_t strcmp_upto_len2(const char *text, const char *prefix);
// 0 when b agrees with a up to the end of a's first word (the first space after a's first
// character) and b has a space or its end there; 1 otherwise.
int32_t strcmp_upto_first_space(const char *a, const char *b);
// 0 when the texts are equal once the spaces at the end of each are dropped; 1 otherwise.
int32_t strcmp_mod_spaces(const char *a, const char *b);
// 1 when the texts are equal after upper-casing each character, else 0.
int32_t orvex_samestr_nocase(const char *a, const char *b);
// Orders two date triples (const int32_t[3]) by year, month, day: -1, 0 or 1. Has the shape of
// a std::qsort comparison over arrays of triples.
int time_cmp(const void *a, const void *b);
// Version order of texts such as "3.4e_p2", "3.1f4", "3.0d": negative, 0 or positive.
int32_t orvexsys_version_cmp(const char *first, const char *second);

// ---- Look-ups (-1 means nothing was found) ----

// Index of the first entry equal to the text (byte-wise).
int32_t cmpclist(const char *text, const char *const *table);
// As cmpclist, ignoring case.
int32_t cmpclist_nocase(const char *text, const char *const *table);
// Index of the first non-empty entry that is a prefix of the text.
int32_t cmpmemclist(const char *text, const char *const *table);
// Over an ascending table: the index of the entry equal to the text, else the index of the last
// entry below it (-1 when the text sorts before the first entry or the table is empty).
int32_t cmplelist(const char *text, const char *const *table);
// Bisection search of `count` sorted texts.
int32_t qcmpclist(const char *text, const char *const *array, int32_t count);
// Bisection search of `count` sorted integers.
int32_t qcmpintlist(int32_t value, const int32_t *array, int32_t count);
// The index of the last of the `count` choices equal to the text; with none equal, the choice
// remembered from the last match (0 before any). Process-wide state, not thread-safe.
int32_t find_choice(const char *text, const char *const *choices, int32_t count);

// ---- Searching and tokenizing ----

// Wildcard match of the whole text: '*' any run, '?' one character; 1 or 0.
int32_t str_match(const char *pattern, const char *text);
// The last non-overlapping occurrence of a non-empty pattern, or absent.
char *strstr_last(char *text, const char *pattern);
const char *strstr_last(const char *text, const char *pattern);
// The n-th occurrence of a non-empty pattern: n = 0 the first, n > 0 the one after n further
// occurrences, n < 0 counted from the end (-1 the last). After each occurrence the search resumes
// `step` characters after its start (the pattern's length when step < 0). `counter` carries the
// count between the nested steps of a search from the end; outside callers pass NULL.
char *orvexsys_strstr_offset(char *text, const char *pattern, int32_t n, int32_t step,
                             int32_t *counter);
const char *orvexsys_strstr_offset(const char *text, const char *pattern, int32_t n,
                                   int32_t step, int32_t *counter);
// Reads the next token from *position into `token` (sized by the caller for the longest token)
// and leaves *position at the delimiter that ended it. With skip_runs set every delimiter before
// the token is skipped, otherwise at most one. At the end of the text: NULL, position unmoved.
char *orvex_strtok(const char **position, const char *delimiters, char *token, int32_t skip_runs);
char *orvex_strtok(char **position, const char *delimiters, char *token, int32_t skip_runs);
// orvex_strtok with runs of delimiters skipped.
char *Strtok(const char **position, const char *delimiters, char *token);
char *Strtok(char **position, const char *delimiters, char *token);

// ---- Copy and length ----

// Copies the source with its terminator; the two may overlap. Returns the target.
char *orvex_strcpy(char *target, const char *source);
// The length of the text.
int32_t generic_strlen(const char *text);
// The length, 0 for absent text.
int32_t orvexsys_safe_strlen(const char *text);

// ---- Numbers as text ----

// The text (its first `length` characters; the whole text when length < 1) ends in a number
// printed with a decimal point: removes its trailing zeros, then the point when it is left last.
void trim_float_decimals(char *text, int32_t length);
// Removes at most `limit` trailing zeros (none when limit < 1); never removes the point.
void trim_float_decimals_limited(char *text, int32_t length, int32_t limit);
// The decimals that printing the value with `maximum` decimals really needs, at least `minimum`;
// 0 when maximum < 1.
int32_t float_decimals(double value, int32_t minimum, int32_t maximum);
// The greatest number with at most `decimals` decimals not above the value, within a small
// relative tolerance (so 1.15 stays 1.15).
double truncdbl(double value, int32_t decimals);
// Rounds to a multiple of the step: up for a positive step, down for a negative one; a value
// within `tolerance` (relative) of a multiple becomes it.
double orvex_ceil(double value, double step, double tolerance);
// Straight-line interpolation or extrapolation through (x1, y1), (x2, y2); y1 when x1 == x2.
double linappr(double x1, double y1, double x2, double y2, double x);
// Reads month, day and year separated by runs of '/' and ' ' into date[0..2]; a missing number
// reads as 0; absent or empty text leaves the triple untouched.
void buff2date(const char *text, int32_t *date);
// Days of the month (1 to 12; 0 for month 0) in the Gregorian calendar.
int32_t orvex_days_in_month(int32_t month, int32_t year);

// ---- Other ----

// Message of a failed write to the stream.
extern const char *const ORVEXSYS_FM_PRINTF_FILE_MSG;
// Message of a memory output cut at the end of the caller's buffer.
extern const char *const ORVEXSYS_FM_PRINTF_MEMORY_MSG;

// Writes the text to the stream (then flushes it) when one is given, and appends it at the
// memory cursor when one is given and points at a buffer position: the text is copied with its
// terminator and *cursor moves to that terminator, so the next call appends. `mem_end` is one
// past the last byte of the caller's buffer: a text that does not fit is cut so that the buffer
// ends in a terminator, and the cut is reported. Errors ("fail to write to a file" for the
// stream, the memory message for a cut) go through orvexsys_errdie with ctx and errfcn; the file
// error comes before the memory output. Returns 0 when everything was written, 1 when a fault
// was reported and the error function returned.
int32_t orvexsys_fm_printf(FILE *stream, char **cursor, const char *mem_end, const char *text,
                           orvexsysp ctx, orvexsys_plain_errfcn errfcn);
// The current local time as text into `buffer` (at least 26 bytes): the long form is the C
// library's 25-character local-time text with its newline; the short form is nine characters
// such as "Dec 15 26". The buffer is left unchanged when the time cannot be formatted.
char *time_msg(int32_t short_form, char *buffer);
// Seeds the C library's random generator: 17 when use_seed is 0, else the seed, or the current
// time in seconds when the seed is negative. Returns the seed used.
int32_t randomize_init(int32_t use_seed, int32_t seed);
// Does nothing; kept for the callers of the print-mode switch.
void jet_print_mode();
