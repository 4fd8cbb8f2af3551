// The output channel of the INSTRUCT writers: each fragment of text is formatted and appended to
// the text being built, which then becomes the memory body or merge text that the record
// reader reads.
#pragma once

#include <string>

#if defined(__GNUC__)
#define CM_INSTRUCT_PRINTF __attribute__((format(printf, 2, 3)))
#else
#define CM_INSTRUCT_PRINTF
#endif

// Appends the formatted fragment to out; the fragment may be of any length.
void cm_instruct_printf(std::string &out, const char *fmt, ...) CM_INSTRUCT_PRINTF;
