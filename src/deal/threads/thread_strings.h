// The string values of deal expressions across threads. A string value is a number that names an
// entry of a string table (the expression language's qwords); the deals of an environment share
// one table, in the environment's built-in expression. A worker thread reads its environment
// copy, whose table mirrors the shared one: a string is added only to the shared table (under
// the string-table mutex of the thread control block) and the copy is then refreshed, so that a
// number means the same string on every thread.
#pragma once

#include "deal/record/deal.h"

// The number that stands for the text in the deal's shared string table, added there when it is
// new; 0.0 when it cannot be had (no string table).
double cm_thread_str2val(cmop deal, const char *text);
// The text that the number stands for, or NULL when it names no string. A number the calling
// thread's copy does not know yet refreshes the copy from the shared table once.
const char *cm_thread_val2str(cmop deal, double value);
