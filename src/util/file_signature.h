// The control record of database files and the file signature.
//
// A file of the deal database may carry, within its first five lines, a control record: a
// comment line giving the file's control number (its version), a sequence number, creation and
// modification stamps and a signature. The signature is the exclusive or of the CRC-32 of every
// other line of the file; the database checker compares it with the recorded or listed value to
// find damaged or altered files.
#pragma once

#include <cstdint>
#include <cstdio>

// Control record in memory; all zero before parsing. A record counts as present only when its
// control number is above 0.
struct orvex_file_ctrlno {
  int32_t line;           // line (1 to 5) of the file that held it; 0 when parsed from a given line
  int32_t ctrlno;         // the file's control number (its version)
  int32_t seqno;          // sequence number; the control number when the line gives none
  int32_t created_before; // 1 when the creation stamp was written with "BEFORE"
  int32_t created;        // creation stamp, as written
  int32_t last_modified;  // last-modification stamp, as written
  uint32_t signature;     // signature recorded in the file; 0 for none
};

// Room that format_orvex_file_ctrlno_record needs, terminator included.
constexpr int ORVEX_FILE_CTRLNO_RECORD_SIZE = 160;

// Longest line read when looking for control records or signing a file: a longer line counts as
// several lines of at most this many characters.
constexpr int ORVEX_FILE_LINE_MAX = 9999;

// Signature that stands for a computed exclusive or of 0, so a computed signature is never 0.
constexpr uint32_t ORVEX_FILE_SIGNATURE_FOR_ZERO = 12345678u;

// Results of orvex_validate_file_signature, which index ORVEX_FILE_SIGNATURE_retmsg.
enum : int32_t {
  ORVEX_FILE_SIGNATURE_OK = 0,
  ORVEX_FILE_SIGNATURE_BAD = 1,
  ORVEX_FILE_SIGNATURE_MISSING = 2,
};
// "OK", "BAD", "MISSING", then NULL.
extern const char *const ORVEX_FILE_SIGNATURE_retmsg[];

// Writes the control record line, without a line end, into a buffer of at least
// ORVEX_FILE_CTRLNO_RECORD_SIZE bytes:
// "! FileCtrlno: %ld Seqno: %d Created:%s %ld Last Modified: %ld", the %s being " before" when the
// created-before flag is set, followed by " SIGNATURE: %10lu" only when the signature is not 0.
void format_orvex_file_ctrlno_record(char *buffer, const orvex_file_ctrlno *record);

// The control number of a control record line, or 0 when the text is not one. Fills the record
// when given (zeroing it first). The text is upper-cased in place, so keywords match in any case.
int32_t parse_orvex_file_ctrlno_record(char *text, orvex_file_ctrlno *record);

// The control number found in the first five lines of the file, or 0. With a stream, reads from
// its current position and neither rewinds nor closes it; without one, opens the file by name
// through the lower-casing wrapper (0 when it cannot be opened). When the record is given it
// receives the control record with its line number, or is left all zero when none is found.
int32_t orvex_file_ctrlno2(const char *path, orvex_file_ctrlno *record, FILE *stream);

// Computes the file's signature, skipping the line the record names (none when its line is 0),
// and stores it in the record's signature field. When the file cannot be opened or read, the
// field receives 0, which no computed signature equals.
void orvex_create_file_signature(const char *path, orvex_file_ctrlno *record);

// Checks a file's signature against the expected one (0 for none, then against the signature
// the file records). ORVEX_FILE_SIGNATURE_OK when right, _BAD when wrong or when the file cannot
// be read, _MISSING when the file records none and none is expected. Opens and reads the file
// once, and reads no further than its first lines when they settle the result.
int32_t orvex_validate_file_signature(const char *path, uint32_t expected);
