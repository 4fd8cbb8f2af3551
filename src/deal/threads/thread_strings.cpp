// String-value conversions of the deal's expressions, with the refresh of a worker thread's copy
// of the string table.
#include "deal/threads/thread_strings.h"

#include "deal/threads/thread_access.h"
#include "deal/threads/thread_control.h"
#include "expr/parseval.h"

namespace {

// Look-up modes of the string table: only look, or add and keep the entry.
constexpr int32_t kLookOnly = 0;
constexpr int32_t kAddAndKeep = 2;

// The string table of an environment, or NULL.
exprp table_of(const cmoenv *env) { return env ? env->expr : nullptr; }

// The copy's string table made to mirror the shared one; the caller holds the string-table mutex.
void refresh_copy(exprp copy, exprp shared) { parseval_copy_qwords(copy, shared); }

// The calling thread's own table when it reads a copy of the environment; NULL when it reads the
// shared environment itself (or its copy has no table).
exprp copy_table(cmop deal) {
  const cmoenv *working = cm_thread_get_cmoenvp(deal);
  return working && working != deal->envp ? table_of(working) : nullptr;
}

} // namespace

// A thread that reads the shared environment itself works on the shared table directly; while
// threads run, it takes the string-table mutex for that, as the workers do for their additions.
double cm_thread_str2val(cmop deal, const char *text) {
  exprp shared = table_of(deal->envp);
  exprp copy = copy_table(deal);
  if (!copy) {
    cmoth_resource_guard hold(deal, CMOTH_MUTEX_QWORDS);
    return parseval_qword2num(shared, text, kAddAndKeep);
  }
  const double found = parseval_qword2num(copy, text, kLookOnly);
  if (found != 0.0 || !shared) return found;
  cmoth_resource_guard hold(deal, CMOTH_MUTEX_QWORDS);
  const double value = parseval_qword2num(shared, text, kAddAndKeep);
  refresh_copy(copy, shared);
  return value;
}

const char *cm_thread_val2str(cmop deal, double value) {
  exprp copy = copy_table(deal);
  if (!copy) {
    cmoth_resource_guard hold(deal, CMOTH_MUTEX_QWORDS);
    return parseval_num2qword(table_of(deal->envp), value);
  }
  if (const char *text = parseval_num2qword(copy, value)) return text;
  exprp shared = table_of(deal->envp);
  if (!shared) return nullptr;
  cmoth_resource_guard hold(deal, CMOTH_MUTEX_QWORDS);
  refresh_copy(copy, shared);
  return parseval_num2qword(copy, value);
}
