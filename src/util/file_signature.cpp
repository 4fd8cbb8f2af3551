// Control records of database files (format, parse, find in a file) and file signatures
// (compute, validate).
#include "util/file_signature.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "util/alloc.h"
#include "util/case_files.h"
#include "util/crc32.h"
#include "util/text.h"

const char *const ORVEX_FILE_SIGNATURE_retmsg[] = {
    "OK",      // ORVEX_FILE_SIGNATURE_OK
    "BAD",     // ORVEX_FILE_SIGNATURE_BAD
    "MISSING", // ORVEX_FILE_SIGNATURE_MISSING
    nullptr,
};

namespace {

// The control record is looked for only here, so readers can check a file's version cheaply.
constexpr int kCtrlnoSearchLines = 5;

const char *skip_blanks(const char *p) {
  while (orvex_is_blank(*p)) ++p;
  return p;
}

// Reads the decimal number at p (blanks skipped first) and moves p past it; text that is not a
// number reads as 0 and p stays.
long read_number(const char *&p) {
  char *end = nullptr;
  const long value = std::strtol(skip_blanks(p), &end, 10);
  if (end != skip_blanks(p)) p = end;
  return value;
}

unsigned long read_unsigned(const char *&p) {
  char *end = nullptr;
  const unsigned long value = std::strtoul(skip_blanks(p), &end, 10);
  if (end != skip_blanks(p)) p = end;
  return value;
}

// Moves p just past the next occurrence of the keyword; false (p unchanged) when there is none.
bool find_after(const char *&p, const char *keyword) {
  const char *at = std::strstr(p, keyword);
  if (!at) return false;
  p = at + std::strlen(keyword);
  return true;
}

// Hands out the lines of a file as the signature defines them: each line's bytes with its line
// feed, a line longer than ORVEX_FILE_LINE_MAX cut into pieces of that length. Unlike a string
// read, bytes after a NUL are kept, so every byte of the file is signed.
//
// The file is read with read() on the stream's descriptor, past the stream's own buffer (the
// stream is used for nothing else). Most database files are small: they are read whole into a
// buffer on the stack, so signing one costs an open, two reads and a close. A file that fills
// that buffer moves on to a large buffer on the heap, where the per-read cost vanishes.
class SignatureLineReader {
public:
  explicit SignatureLineReader(int fd) : fd_(fd) {}

  // The next line in [*line, *line + *length); false at the end of the file or on a read error.
  bool next(const unsigned char **line, size_t *length) {
    if (end_ - pos_ < kLineMax) refill();
    if (pos_ == end_) return false;
    const size_t limit = std::min(end_ - pos_, kLineMax);
    const unsigned char *start = data_ + pos_;
    const void *feed = std::memchr(start, '\n', limit);
    *line = start;
    *length = feed ? static_cast<const unsigned char *>(feed) - start + 1 : limit;
    pos_ += *length;
    return true;
  }

  bool failed() const { return failed_; }

private:
  static constexpr size_t kLineMax = ORVEX_FILE_LINE_MAX;
  static constexpr size_t kSmallBuffer = 16384;
  static constexpr size_t kLargeBuffer = 1 << 18;
  static_assert(kSmallBuffer > kLineMax);

  // Keeps the unread bytes and fills the rest of the buffer, so that a whole line of up to
  // ORVEX_FILE_LINE_MAX bytes is always in one piece. A refill after the small buffer was filled
  // means the file is larger than it, so the large buffer takes over.
  void refill() {
    if (eof_) return;
    if (data_ == small_.data() && end_ > 0) {
      large_ = std::make_unique_for_overwrite<unsigned char[]>(kLargeBuffer);
      std::memcpy(large_.get(), data_ + pos_, end_ - pos_);
      data_ = large_.get();
      capacity_ = kLargeBuffer;
    } else {
      std::memmove(data_, data_ + pos_, end_ - pos_);
    }
    end_ -= pos_;
    pos_ = 0;
    while (end_ < capacity_) {
      const ssize_t got = ::read(fd_, data_ + end_, capacity_ - end_);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        failed_ = got < 0;
        eof_ = true;
        break;
      }
      end_ += static_cast<size_t>(got);
    }
  }

  int fd_;
  std::array<unsigned char, kSmallBuffer> small_;
  std::unique_ptr<unsigned char[]> large_;
  unsigned char *data_ = small_.data();
  size_t capacity_ = kSmallBuffer;
  size_t pos_ = 0, end_ = 0;
  bool eof_ = false, failed_ = false;
};

// The signature of the lines summed, 0 standing for none computed.
uint32_t signature_of(const Crc32XorSum &sum) {
  const uint32_t value = sum.value();
  return value ? value : ORVEX_FILE_SIGNATURE_FOR_ZERO;
}

// The control number of one line of the file as orvex_file_ctrlno2 reads it (the same lines of
// at most ORVEX_FILE_LINE_MAX bytes, taken as text up to a NUL, trailing blanks removed); fills
// the record when it is a control record, zeroes it otherwise. The line itself is left as it is,
// since it may still be signed.
int32_t parse_file_line(const unsigned char *line, size_t length, orvex_file_ctrlno *record) {
  char text[ORVEX_FILE_LINE_MAX + 1];
  std::memcpy(text, line, length);
  text[length] = '\0';
  truncstr(text);
  const int32_t ctrlno = parse_orvex_file_ctrlno_record(text, record);
  if (ctrlno <= 0) *record = orvex_file_ctrlno{};
  return ctrlno;
}

// Validation in one pass over the open file, giving what orvex_file_ctrlno2 followed by
// orvex_create_file_signature would: the first five lines are looked at for the control record
// and signed unless they hold it, the file is read no further when the record settles the
// result, and the rest is signed. Small files are the common case, and opening and reading each
// twice would cost more than signing it.
int32_t validate_open_file(FILE *fp, uint32_t expected) {
  SignatureLineReader reader(fileno(fp));
  Crc32XorSum sum(ORVEX_FILE_LINE_MAX);
  orvex_file_ctrlno record{};
  const unsigned char *line;
  size_t length;
  for (int number = 1; number <= kCtrlnoSearchLines && reader.next(&line, &length); ++number) {
    if (parse_file_line(line, length, &record) > 0) break;
    sum.add(line, length);
  }
  if (record.signature == 0 && expected == 0) return ORVEX_FILE_SIGNATURE_MISSING;
  if (record.signature != 0) {
    if (expected == 0) expected = record.signature;
    if (expected != record.signature) return ORVEX_FILE_SIGNATURE_BAD;
  }
  while (reader.next(&line, &length)) sum.add(line, length);
  // Here something is expected, and it is never 0: a file that cannot be read is never valid.
  if (reader.failed()) return ORVEX_FILE_SIGNATURE_BAD;
  return signature_of(sum) == expected ? ORVEX_FILE_SIGNATURE_OK : ORVEX_FILE_SIGNATURE_BAD;
}

} // namespace

void format_orvex_file_ctrlno_record(char *buffer, const orvex_file_ctrlno *record) {
  int used = std::snprintf(buffer, ORVEX_FILE_CTRLNO_RECORD_SIZE,
                           "! FileCtrlno: %" PRId32 " Seqno: %" PRId32 " Created:%s %" PRId32
                           " Last Modified: %" PRId32,
                           record->ctrlno, record->seqno, record->created_before ? " before" : "",
                           record->created, record->last_modified);
  if (record->signature != 0 && used > 0 && used < ORVEX_FILE_CTRLNO_RECORD_SIZE)
    std::snprintf(buffer + used, ORVEX_FILE_CTRLNO_RECORD_SIZE - used, " SIGNATURE: %10" PRIu32,
                  record->signature);
}

int32_t parse_orvex_file_ctrlno_record(char *text, orvex_file_ctrlno *record) {
  if (record) *record = orvex_file_ctrlno{};
  if (!text) return 0;
  upcasestr(text);
  const char *p = text;
  if (*p == '!') ++p;
  p = skip_blanks(p);
  if (std::strncmp(p, "FILECTRLNO:", 11) == 0)
    p += 11;
  else if (std::strncmp(p, "CTRLNO:", 7) == 0)
    p += 7;
  else
    return 0;
  const auto ctrlno = static_cast<int32_t>(read_number(p));
  if (!record) return ctrlno;
  record->ctrlno = record->seqno = ctrlno;
  if (find_after(p, "SEQNO:")) record->seqno = static_cast<int32_t>(read_number(p));
  if (!find_after(p, "CREATED:")) return ctrlno;
  p = skip_blanks(p);
  if (std::strncmp(p, "BEFORE", 6) == 0) {
    record->created_before = 1;
    p += 6;
  }
  record->created = static_cast<int32_t>(read_number(p));
  if (!find_after(p, "MODIFIED:")) return ctrlno;
  record->last_modified = static_cast<int32_t>(read_number(p));
  if (find_after(p, "SIGNATURE:")) record->signature = static_cast<uint32_t>(read_unsigned(p));
  return ctrlno;
}

int32_t orvex_file_ctrlno2(const char *path, orvex_file_ctrlno *record, FILE *stream) {
  if (record) *record = orvex_file_ctrlno{};
  FILE *fp = stream ? stream : locase_fopen(path, "r");
  if (!fp) return 0;
  int32_t found = 0;
  char line[ORVEX_FILE_LINE_MAX + 1];
  for (int number = 1; number <= kCtrlnoSearchLines && std::fgets(line, sizeof line, fp);
       ++number) {
    truncstr(line);
    const int32_t ctrlno = parse_orvex_file_ctrlno_record(line, record);
    if (ctrlno > 0) {
      if (record) record->line = number;
      found = ctrlno;
      break;
    }
  }
  // A line whose control number is 0 or less leaves its fields behind; it is no record.
  if (!found && record) *record = orvex_file_ctrlno{};
  if (!stream) std::fclose(fp);
  return found;
}

void orvex_create_file_signature(const char *path, orvex_file_ctrlno *record) {
  record->signature = 0;
  FILE *fp = orvexsys_chkfopen(path, "rb", "for read", nullptr, nullptr);
  if (!fp) return;
  SignatureLineReader reader(fileno(fp));
  Crc32XorSum sum(ORVEX_FILE_LINE_MAX);
  const unsigned char *line;
  size_t length;
  for (int32_t number = 1; reader.next(&line, &length); ++number)
    if (number != record->line) sum.add(line, length);
  const bool failed = reader.failed();
  std::fclose(fp);
  if (!failed) record->signature = signature_of(sum);
}

int32_t orvex_validate_file_signature(const char *path, uint32_t expected) {
  FILE *fp = orvexsys_chkfopen(path, "rb", "for read", nullptr, nullptr);
  if (!fp) return expected == 0 ? ORVEX_FILE_SIGNATURE_MISSING : ORVEX_FILE_SIGNATURE_BAD;
  const int32_t result = validate_open_file(fp, expected);
  std::fclose(fp);
  return result;
}
