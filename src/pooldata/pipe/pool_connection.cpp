// The services of the pool-data connection that the history readers use: its message rule, its
// file opener and the fixed-field reader of records.
#include "pooldata/pipe/pool_connection.h"

#include <cstring>

#include "util/case_files.h"

void mpl_add_msg(mpl *m, const char *text) {
  m->mpl_msg_flag = 1;
  if (!m->mpl_msg) return;
  const size_t held = std::strlen(m->mpl_msg), n = std::strlen(text);
  if (held + n < static_cast<size_t>(kMplMsgLimit)) {
    std::memcpy(m->mpl_msg + held, text, n + 1);
  } else if (std::strncmp(text, "ERROR", 5) == 0) {
    // The buffer's size bounds the copy of a single long text.
    std::strncpy(m->mpl_msg, text, kMplMsgLimit);
    m->mpl_msg[kMplMsgLimit] = '\0';
  }
}

FILE *mpl_fopen(mpl *, const char *path, const char *mode) { return locase_fopen(path, mode); }

void pool_read_str(const char **cursor, char *target, int32_t n) {
  std::memcpy(target, *cursor, n);
  target[n] = '\0';
  *cursor += n;
}
