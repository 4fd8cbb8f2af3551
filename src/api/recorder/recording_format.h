// The recording file of interface calls: its step-kind words, the datapipe format written at its
// head, and the value texts of recorded numbers, vectors and pointers.
//
// A recording is a datapipe file whose every record is three text fields, FUNCTION, KEYWORD and
// VALUE, found by "===" marks. FUNCTION is two blanks per open call level and a step-kind word.
#pragma once

#include <cstdint>
#include <string>

#include "api/ocmo.h"

// Step kinds of a record; the code is the index in cmo_isr_functions_list.
enum : int {
  ISR_KIND_NONE = 0,
  ISR_KIND_SET = 1,
  ISR_KIND_CALL = 2,
  ISR_KIND_END_CALL = 3,
  ISR_KIND_CALLBACK = 4,
  ISR_KIND_CALLBACK_MATCH = 5,
  ISR_KIND_END_CALLBACK = 6,
};

// The step-kind words indexed by kind, NULL-terminated.
extern const char *const cmo_isr_functions_list[8];

// Value kinds of a recorded vector.
enum : int { ISR_VECT_DBL = 0, ISR_VECT_INT = 1, ISR_VECT_LONG = 2 };

// The text a set pointer is recorded as; an absent one is "NULL".
extern const char ISR_NOPLAY_PTR[]; // "NOPLAY_PTR"
extern const char ISR_NULL_TEXT[];  // "NULL"

// The nine lines of the format the recorder hands the datapipe layer, NULL-terminated.
extern const char *const isr_format_lines[10];

// The joined text of n values of the kind: each value with "%f", "%d" or "%ld", joined by "|" with
// none after the last; "NULL" when the values of the kind are absent. The text keeps within
// (n + 1) * 20 characters: the first value that would reach that room is left out with all that
// follow. The handle and keyword are not used; the text is the caller's.
std::string isr_make_vect_str(OCMO *handle, const char *keyword, int kind, const double *dvals,
                              const int32_t *ivals, const long *lvals, int n);

// The recorded text of an address: the platform's pointer notation, and "0" for a null pointer
// (a recorded null must read as zeros only).
std::string isr_pointer_text(const void *address);

// 1 when the text is absent, empty or only "0" characters (how a recorded null pointer reads),
// else 0.
int is_null_str(const char *text);

// The text without its leading and trailing blanks.
std::string isr_trimmed(const std::string &text);
