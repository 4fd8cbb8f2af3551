// The output primitives of the text toolbox: the write-to-file-or-memory call through which every
// deal and update-file writer emits its text, the time-of-day text, the seeding of the C
// library's random generator and the print-mode stub. Declared in text.h.
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "util/text.h"

const char *const ORVEXSYS_FM_PRINTF_FILE_MSG = "fail to write to a file";
const char *const ORVEXSYS_FM_PRINTF_MEMORY_MSG =
    "fail to write to memory: the buffer is full and the text was cut";

namespace {

// Appends as much of the text as fits before mem_end, always leaving a terminator inside the
// buffer, and moves the cursor to it. Returns false when the text did not fit whole.
bool append_bounded(char **cursor, const char *mem_end, const char *text) {
  char *at = *cursor;
  if (!mem_end || at >= mem_end) return false;
  const size_t room = static_cast<size_t>(mem_end - at) - 1; // one byte kept for the terminator
  const size_t len = std::strlen(text);
  const size_t copied = len < room ? len : room;
  std::memcpy(at, text, copied);
  at[copied] = '\0';
  *cursor = at + copied;
  return copied == len;
}

} // namespace

// The file error is reported before the memory output, which still happens when the error
// function returns. A text too long for the memory buffer is cut at the buffer's end rather than
// refused: what fits is kept, the buffer stays terminated, and the cut is reported, so that a
// caller whose error function returns still holds a well-formed (if short) text.
int32_t orvexsys_fm_printf(FILE *stream, char **cursor, const char *mem_end, const char *text,
                           orvexsysp ctx, orvexsys_plain_errfcn errfcn) {
  if (!text) text = "";
  int32_t fault = 0;
  if (stream) {
    std::fputs(text, stream);
    std::fflush(stream);
    if (std::ferror(stream)) {
      orvexsys_errdie(ORVEXSYS_FM_PRINTF_FILE_MSG, ctx, errfcn);
      fault = 1;
    }
  }
  if (cursor && *cursor && !append_bounded(cursor, mem_end, text)) {
    orvexsys_errdie(ORVEXSYS_FM_PRINTF_MEMORY_MSG, ctx, errfcn);
    fault = 1;
  }
  return fault;
}

// The local-time text is "Www Mmm dd hh:mm:ss yyyy\n"; the short form keeps "Mmm dd " (its
// characters 5 to 11) and the last two digits of the year (characters 23 and 24).
char *time_msg(int32_t short_form, char *buffer) {
  if (!buffer) return buffer;
  char work[100];
  const std::time_t now = std::time(nullptr);
  if (!ctime_r(&now, work)) return buffer;
  if (short_form) {
    std::memcpy(buffer, work + 4, 7);
    std::memcpy(buffer + 7, work + 22, 2);
    buffer[9] = '\0';
  } else {
    std::strcpy(buffer, work);
  }
  return buffer;
}

int32_t randomize_init(int32_t use_seed, int32_t seed) {
  int32_t used = 17;
  if (use_seed) used = seed < 0 ? static_cast<int32_t>(std::time(nullptr)) : seed;
  std::srand(static_cast<unsigned>(used));
  return used;
}

void jet_print_mode() {}
