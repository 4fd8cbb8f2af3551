// Control records of database files (format, parse, find in a file) and file signatures
// (compute, validate).
#include "util/file_signature.h"

#include <algorithm>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <vector>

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
class SignatureLineReader {
public:
  explicit SignatureLineReader(FILE *fp) : fp_(fp), buffer_(kBufferSize) {}

  // The next line in [*line, *line + *length); false at the end of the file or on a read error.
  bool next(const unsigned char **line, size_t *length) {
    if (end_ - pos_ < static_cast<size_t>(ORVEX_FILE_LINE_MAX)) refill();
    if (pos_ == end_) return false;
    const size_t limit = std::min(end_ - pos_, static_cast<size_t>(ORVEX_FILE_LINE_MAX));
    const unsigned char *start = buffer_.data() + pos_;
    const void *feed = std::memchr(start, '\n', limit);
    *line = start;
    *length = feed ? static_cast<const unsigned char *>(feed) - start + 1 : limit;
    pos_ += *length;
    return true;
  }

  bool failed() const { return std::ferror(fp_) != 0; }

private:
  static constexpr size_t kBufferSize = 1 << 18;

  // Keeps the unread bytes and fills the rest of the buffer, so that a whole line of up to
  // ORVEX_FILE_LINE_MAX bytes is always in one piece.
  void refill() {
    if (eof_) return;
    std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
    while (end_ < buffer_.size()) {
      const size_t got = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, fp_);
      end_ += got;
      if (got == 0) {
        eof_ = true;
        break;
      }
    }
  }

  FILE *fp_;
  std::vector<unsigned char> buffer_;
  size_t pos_ = 0, end_ = 0;
  bool eof_ = false;
};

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
  SignatureLineReader reader(fp);
  Crc32XorSum sum(ORVEX_FILE_LINE_MAX);
  const unsigned char *line;
  size_t length;
  for (int32_t number = 1; reader.next(&line, &length); ++number)
    if (number != record->line) sum.add(line, length);
  const bool failed = reader.failed();
  std::fclose(fp);
  if (failed) return;
  const uint32_t signature = sum.value();
  record->signature = signature ? signature : ORVEX_FILE_SIGNATURE_FOR_ZERO;
}

int32_t orvex_validate_file_signature(const char *path, uint32_t expected) {
  orvex_file_ctrlno record{};
  orvex_file_ctrlno2(path, &record, nullptr);
  if (record.signature == 0 && expected == 0) return ORVEX_FILE_SIGNATURE_MISSING;
  if (record.signature != 0) {
    if (expected == 0) expected = record.signature;
    if (expected != record.signature) return ORVEX_FILE_SIGNATURE_BAD;
  }
  orvex_create_file_signature(path, &record);
  return record.signature == expected ? ORVEX_FILE_SIGNATURE_OK : ORVEX_FILE_SIGNATURE_BAD;
}
