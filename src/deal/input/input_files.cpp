// Input files, read-ahead buffers and the physical line reader.
#include "deal/input/input_files.h"

#include <cctype>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/threads/thread_access.h"

namespace {

constexpr char kBadCharFmt[] = "bad char (%d)";
constexpr char kNulByteFmt[] = "NUL byte in line %d replaced by a blank";
constexpr char kEmptyAfterContinuation[] =
    "Empty line could not follow continuation sign \"_\" ";
constexpr char kTooLongFmt[] = "%s record %d is too long.  Exceeds max allowed, %d";
constexpr char kNullFilePointer[] = "Attempt to read from null file pointer";
constexpr char kScriptReadError[] = "Error while reading script";

const char *or_empty(const char *text) { return text ? text : ""; }

// Copies the run of bytes that need nothing but a copy (32 to 126: plain, lower-case letters
// and braces) from s towards se into d, sixteen at a time, while at least sixteen bytes are left;
// stops at the first byte that needs more (a control byte such as the line end, 127 or a byte of
// 128 and above), leaving the rest to the byte loop of cmo_fgets. Sets the lower-case and brace
// flags for what it copied, as the byte loop would. Sixteen bytes may be stored at d whenever
// sixteen are left to read, since the caller bounds the run by the room of the output as well.
// It is only a shortcut: without SSE2 it copies nothing and the byte loop does all the work.
inline void copy_plain_run(const unsigned char *&s, const unsigned char *se, char *&d,
                           uint8_t &flags) {
#ifdef __SSE2__
  // Bytes as signed lanes: one compare with 32 finds the control bytes and those of 128 and
  // above together; "a" to "z" shifted by 128 - 'a' are the lanes below -128 + 26.
  const __m128i blank = _mm_set1_epi8(32), del = _mm_set1_epi8(127), brace = _mm_set1_epi8('{');
  const __m128i to_lower_base = _mm_set1_epi8(static_cast<char>(128 - 'a'));
  const __m128i lower_end = _mm_set1_epi8(static_cast<char>(-128 + 26));
  unsigned lower = 0, braces = 0;
  while (se - s >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(d), v);
    const unsigned special = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_cmplt_epi8(v, blank), _mm_cmpeq_epi8(v, del))));
    unsigned lo = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_cmplt_epi8(_mm_add_epi8(v, to_lower_base), lower_end)));
    unsigned br = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, brace)));
    if (special) {
      const int k = __builtin_ctz(special);
      const unsigned taken = (1u << k) - 1;
      lower |= lo & taken;
      braces |= br & taken;
      s += k;
      d += k;
      break;
    }
    lower |= lo;
    braces |= br;
    s += 16;
    d += 16;
  }
  if (lower) flags |= 1;
  if (braces) flags |= 2;
#else
  (void)s, (void)se, (void)d, (void)flags;
#endif
}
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

void cmo_orvexfile_free(cmop deal, orvexfile **file) {
  if (!file || !*file) return;
  orvexfile *f = *file;
  *file = nullptr;
  chkfclose(&f->fp);
  if (f->lz4 == 1) orvexsys_lz4_free(&f->lz4_state, &deal->ctx);
  orvexsys_free(f, sizeof(orvexfile), &deal->ctx);
}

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

int fill_qbuffer(cmop deal, int32_t *pos, int32_t *len) {
  *pos = 0;
  switch (deal->rec_source) {
  case 0:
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

namespace {

// The line reader for every case: refills, line-control bytes, bad characters, empty lines,
// the room limit. cmo_fgets hands it every line that its shortcut does not take, from the start.
[[gnu::noinline]] int32_t read_line(cmop deal, char *buf, int32_t room) {
  const uint8_t *cls = nullptr; // the class table, fetched when the byte loop first needs it
  const int32_t cap = room - 1; // characters a line may hold
  int32_t pos = deal->rec_pos, end = deal->rec_end;
  int32_t n = 0;                // characters stored
  uint8_t flags = 0;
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
    copy_plain_run(s, se, d, flags);
    if (s < se && *s == '\n' && d > buf) {
      // The common line end, taken at once rather than through the byte loop below.
      n = static_cast<int32_t>(d - buf);
      pos = static_cast<int32_t>(s - data) + 1;
      sync();
      buf[n] = '\0';
      return n;
    }
    if (!cls) {
      cmo_reader_env &env = cm_reader_env(deal);
      if (!env.fget_chrs) cm_init_fget_chrs(deal, &env.fget_chrs);
      cls = env.fget_chrs;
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
      default: stop = true; --s; break;
      }
    }
    n = static_cast<int32_t>(d - buf);
    pos = static_cast<int32_t>(s - data);
    if (pos >= end) continue;
    const unsigned char c = data[pos];
    if (n >= cap && c != '\n' && c != 26 && c != '\r') {
      sync();
      cm_errdief(deal, CMO_ERRCHK_FATAL, kTooLongFmt, or_empty(deal->rec_fname), deal->rec_no,
                 room);
      return -1;
    }
    ++pos;
    if (c == '\t') {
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
      buf[n++] = ' ';
      if (c == 0) {
        sync();
        cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, kNulByteFmt, deal->rec_no);
      } else if (std::iscntrl(c)) {
        sync();
        cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, kBadCharFmt, c);
      } else {
        buf[n - 1] = static_cast<char>(c);
        if (std::islower(c)) flags |= 1;
      }
    }
  }
}

} // namespace

// The common line lies whole in the read-ahead, holds only bytes that need nothing but a copy
// and ends in LF: it is copied and returned here, with no state kept across a refill. Anything
// else is read again from the start by read_line (nothing of it has been committed yet: the
// position and the flags are written only when the line is taken).
int32_t cmo_fgets(cmop deal, char *buf, int32_t room) {
  const int32_t pos = deal->rec_pos, end = deal->rec_end;
  if (pos < end) {
    const auto *data = reinterpret_cast<const unsigned char *>(deal->rec_data);
    const int32_t lim = end - pos < room - 1 ? end - pos : room - 1;
    const unsigned char *s = data + pos;
    const unsigned char *const se = s + lim;
    char *d = buf;
    uint8_t flags = 0;
    copy_plain_run(s, se, d, flags);
    if (s < se && *s == '\n' && d > buf) {
      const auto n = static_cast<int32_t>(d - buf);
      deal->rec_pos = static_cast<int32_t>(s - data) + 1;
      deal->rec_flags |= flags;
      buf[n] = '\0';
      return n;
    }
  }
  return read_line(deal, buf, room);
}
