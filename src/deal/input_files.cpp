// Input files, read-ahead buffers and the physical line reader.
#include "deal/input_files.h"

#include <cctype>
#include <cstring>

#include "deal/errdie.h"
#include "deal/graded_errors.h"
#include "deal/thread_access.h"

namespace {

constexpr char kBadCharFmt[] = "bad char (%d)";
constexpr char kNulByteFmt[] = "NUL byte in line %d replaced by a blank";
constexpr char kEmptyAfterContinuation[] =
    "Empty line could not follow continuation sign \"_\" ";
constexpr char kTooLongFmt[] = "%s record %d is too long.  Exceeds max allowed, %d";
constexpr char kNullFilePointer[] = "Attempt to read from null file pointer";
constexpr char kScriptReadError[] = "Error while reading script";

const char *or_empty(const char *text) { return text ? text : ""; }

// One 1 bit and one top bit in each of eight bytes, for testing a whole word at once in cmo_fgets.
constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHigh = 0x8080808080808080ull;

} // namespace

orvexsys cm_env_ctx(cmop deal) { return orvexsys{&cmo_orvexsys_errdie, deal, nullptr}; }

cmo_reader_env &cm_reader_env(cmop deal) { return cm_thread_get_cmoenvp(deal)->rdenv; }

int32_t cmo_orvexfile_fread(cmop deal, orvexfile *file, char *buf) {
  if (file->lz4 == 1)
    return static_cast<int32_t>(orvexsys_lz4_fread(buf, 1, CMO_QBUFF_READ_SIZE, file->fp,
                                                   file->lz4_state, &deal->ctx, nullptr));
  return static_cast<int32_t>(std::fread(buf, 1, CMO_QBUFF_READ_SIZE, file->fp));
}

int cmo_orvexfile_fseek(cmop, orvexfile *file, int32_t offset, int whence) {
  return fseeko(file->fp, static_cast<off_t>(offset), whence);
}

int cmo_orvexfile_feof(cmop, orvexfile *file) { return std::feof(file->fp); }

int cmo_orvexfile_ferror(cmop, orvexfile *file) { return std::ferror(file->fp); }

// The caller's pointer is cleared first, so a second call with the same slot does nothing.
void cmo_orvexfile_free(cmop deal, orvexfile **file) {
  if (!file || !*file) return;
  orvexfile *f = *file;
  *file = nullptr;
  chkfclose(&f->fp);
  if (f->lz4 == 1) orvexsys_lz4_free(&f->lz4_state, &deal->ctx);
  orvexsys_free(f, sizeof(orvexfile), &deal->ctx);
}

// Allocates the table only when there is none. Codes that are not set here are the remaining
// control codes and those from 127 up.
void cm_init_fget_chrs(cmop deal, uint8_t **table) {
  if (!*table) {
    orvexsys ctx = cm_env_ctx(deal);
    *table = static_cast<uint8_t *>(orvexsys_sizemalloc_exact(256, &ctx, nullptr));
  }
  uint8_t *t = *table;
  for (int c = 32; c <= 96; ++c) t[c] = CMO_FGC_PLAIN;
  for (int c = 124; c <= 126; ++c) t[c] = CMO_FGC_PLAIN;
  for (int c = 'a'; c <= 'z'; ++c) t[c] = CMO_FGC_LOWER;
  t['\t'] = t['\n'] = t['\r'] = t[26] = CMO_FGC_LINECTL;
  t['{'] = CMO_FGC_BRACE;
  // A NUL byte would end the record text early and silently lose the rest of the line.
  t[0] = CMO_FGC_NUL;
}

// Reuses the first free buffer of the environment's list; a new one is made and linked in only
// when none is free.
qbuff *cm_alloc_qbuff(cmop deal) {
  cmo_reader_env &env = cm_reader_env(deal);
  qbuff *q = env.qbuff_list;
  while (q && q->state != CMO_QBUFF_FREE) q = q->next;
  if (!q) {
    orvexsys ctx = cm_env_ctx(deal);
    q = static_cast<qbuff *>(orvexsys_sizemalloc_exact(sizeof(qbuff), &ctx, nullptr));
    q->next = env.qbuff_list;
    env.qbuff_list = q;
  }
  q->state = CMO_QBUFF_IN_USE;
  return q;
}

// A buffer in use stays linked and is only marked free for cm_alloc_qbuff to find; a foreign one
// is released outright.
void cm_free_qbuff(cmop deal, qbuff **slot) {
  if (!slot || !*slot) return;
  qbuff *q = *slot;
  *slot = nullptr;
  if (q->state == CMO_QBUFF_IN_USE) {
    q->state = CMO_QBUFF_FREE;
  } else if (q->state == CMO_QBUFF_FOREIGN) {
    orvexsys ctx = cm_env_ctx(deal);
    orvexsys_free(q, sizeof(qbuff), &ctx);
  }
}

// Returns 0 when new bytes lie between pos and len. A return of 1 is not always the end of the
// input: when merge text runs out, pos and len already describe the saved range, and the next read
// goes on from there.
int fill_qbuffer(cmop deal, int32_t *pos, int32_t *len) {
  *pos = 0;
  switch (deal->rec_source) {
  case 0:
    // A body held in memory has nothing further to fetch, so running out of it is the end.
    if (deal->rec_in_memory == 1) break;
    if (!deal->rec_file) {
      if (deal->rec_file_kind == CMO_PARSE_SCRIPT)
        cm_graded_errdief(deal, CMO_ERR_READ_FAILURE, "%s", kScriptReadError);
      else
        cm_graded_errdief(deal, CMO_ERRCHK_FATAL, "%s", kNullFilePointer);
      break;
    }
    if (!deal->rec_qbuff) deal->rec_qbuff = cm_alloc_qbuff(deal);
    deal->rec_data = deal->rec_qbuff->data;
    *len = cmo_orvexfile_fread(deal, deal->rec_file, deal->rec_data);
    return *len < 1 ? 1 : 0;
  case 1:
    // Merge text used up: the saved record is next, then the interrupted input.
    deal->rec_source = 2;
    deal->rec_data = deal->rec_qbuff ? deal->rec_qbuff->data : nullptr;
    *pos = deal->rec_resume_pos;
    *len = deal->rec_resume_end;
    orvexsys_free(deal->rec_merge_text, 0, &deal->ctx);
    deal->rec_merge_text = nullptr;
    deal->rec_merge_pos = 0;
    deal->rec_merge_end = 0;
    return 1;
  default: break;
  }
  *len = 0;
  return 1;
}

// Returns the length of the next non-empty line, without its line end, or -1 when the data stops
// before any character is stored. Empty lines are skipped and counted in rec_no here; the line
// returned is not.
int32_t cmo_fgets(cmop deal, char *buf, int32_t room) {
  cmo_reader_env &env = cm_reader_env(deal);
  if (!env.fget_chrs) cm_init_fget_chrs(deal, &env.fget_chrs);
  const uint8_t *cls = env.fget_chrs;
  // One byte is kept for the terminator: with room 5, "ABCD" fits and "ABCDE" is too long.
  const int32_t cap = room - 1; // characters a line may hold
  int32_t pos = deal->rec_pos, end = deal->rec_end;
  int32_t n = 0;                // characters stored
  uint8_t flags = 0;
  // Position and flags live in locals for speed, so they must be written back before each return
  // and before each report that may not come back.
  auto sync = [&] {
    deal->rec_pos = pos;
    deal->rec_end = end;
    deal->rec_flags |= flags;
    flags = 0;
  };
  for (;;) {
    if (pos >= end) {
      sync();
      if (fill_qbuffer(deal, &pos, &end) != 0) {
        sync();
        // Text gathered before the data stopped still counts as a line, so a last line needs no
        // line end.
        if (n == 0) return -1;
        buf[n] = '\0';
        return n;
      }
    }
    const auto *data = reinterpret_cast<const unsigned char *>(deal->rec_data);
    // One bound per byte: the smaller of the data left and the room left.
    int32_t lim = end - pos;
    if (cap - n < lim) lim = cap - n;
    const unsigned char *s = data + pos;
    const unsigned char *const se = s + lim;
    char *d = buf + n;
    // Eight bytes per step while none needs more than a copy: no control byte, none of 127 or
    // above; lower-case letters and braces only set the flags.
    while (se - s >= 8) {
      uint64_t w;
      std::memcpy(&w, s, 8);
      const uint64_t low7 = w & ~kHigh;
      // A byte below 32 borrows and sets its top bit: 9 - 32 gives 0xE9, while 65 - 32 gives 33. A
      // borrow into the next byte does no harm, since the word already goes to the byte loop.
      const uint64_t control = (w - kOnes * 32) & ~w & kHigh;
      // Adding 1 to the low seven bits lifts 127 to 128, and bytes from 128 up show their own top
      // bit.
      const uint64_t high = (w | (low7 + kOnes)) & kHigh;
      if (control | high) break;
      // The first sum reaches 128 from "a" (97 + 31), the second only past "z" (122 + 5 = 127), so
      // the top bit is left just for "a" to "z".
      if ((low7 + kOnes * (0x80 - 'a')) & ~(low7 + kOnes * (0x80 - 'z' - 1)) & kHigh) flags |= 1;
      // The exclusive-or turns a brace into a zero byte, which the next test detects.
      const uint64_t brace = w ^ (kOnes * '{');
      if ((brace - kOnes) & ~brace & kHigh) flags |= 2;
      std::memcpy(d, &w, 8);
      s += 8;
      d += 8;
    }
    bool stop = false; // leave the copy loop to act on the byte at s outside it
    while (s < se && !stop) {
      const unsigned char c = *s++;
      switch (cls[c]) {
      case CMO_FGC_PLAIN: *d++ = static_cast<char>(c); break;
      case CMO_FGC_LOWER:
        flags |= 1;
        *d++ = static_cast<char>(c);
        break;
      case CMO_FGC_BRACE:
        flags |= 2;
        *d++ = static_cast<char>(c);
        break;
      // Stepping back leaves pos on the special byte, which is handled below.
      default: stop = true; --s; break;
      }
    }
    n = static_cast<int32_t>(d - buf);
    pos = static_cast<int32_t>(s - data);
    // The buffer ran out in mid-line; the next round refills it and appends at n.
    if (pos >= end) continue;
    const unsigned char c = data[pos];
    // A full line may still be followed by a byte that stores nothing: a line end, code 26 or a
    // carriage return.
    if (n >= cap && c != '\n' && c != 26 && c != '\r') {
      sync();
      cm_errdief(deal, CMO_ERRCHK_FATAL, kTooLongFmt, or_empty(deal->rec_fname), deal->rec_no,
                 room);
      return -1;
    }
    ++pos;
    if (c == '\t') {
      // A tab becomes one blank, whatever its column.
      buf[n++] = ' ';
    } else if (c == '\r') {
      // dropped
    } else if (c == '\n' || c == 26) {
      if (n > 0) {
        sync();
        buf[n] = '\0';
        return n;
      }
      ++deal->rec_no;
      if (deal->rec_contin != 0) {
        sync();
        cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, "%s", kEmptyAfterContinuation);
      }
    } else {
      // The blank is stored before any report, so if the report returns, the bad byte has already
      // been replaced and reading goes on.
      buf[n++] = ' ';
      if (c == 0) {
        sync();
        cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, kNulByteFmt, deal->rec_no);
      } else if (std::iscntrl(c)) {
        sync();
        cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, kBadCharFmt, c);
      } else {
        // Bytes that are not control characters in the current locale are kept as read, in place
        // of the blank just stored.
        buf[n - 1] = static_cast<char>(c);
        if (std::islower(c)) flags |= 1;
      }
    }
  }
}
