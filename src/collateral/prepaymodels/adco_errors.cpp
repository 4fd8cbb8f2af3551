// ADCO error mapping.
#include "collateral/prepaymodels/adco_errors.h"

#include <cstdio>

#include "collateral/prepaymodels/model_checks.h"

namespace {

// The message buffer's room: 199 characters and the end mark.
constexpr size_t kMessageSize = 200;
constexpr const char *kDefaultDir = "c:\\adco\\ppmodel\\";

// The messages of the listed codes, MBS library first, ABS library second.
struct code_messages {
  int32_t code;
  const char *mbs, *abs;
};
// Both texts of an entry must take the same conversions, since format_status picks the arguments
// by the code alone: 3 takes a directory, 4 a year and a month, 100 a text. The other entries take
// none and are printed as they stand.
constexpr code_messages kMessages[] = {
    {1, "Bad loan/pool type passed to Brockfield Co. Prepay Model",
     "Bad collateral type passed to Brockfield Co. ABS Prepay Model"},
    {3, "Brockfield Co. Prepay Model data not found in %s directory",
     "Brockfield Co.ABS Prepay Model data not found in %s directory"},
    {4, "A prepay start date of %04d/%02d is incompatible with your Brockfield Co. data",
     "A prepay start date of %04d/%02d is incompatible with your Brockfield Co. ABS data"},
    {5, "Brockfield Co. Prepay Model is reporting a NO_MEMORY type error",
     "Brockfield Co.ABS Prepay Model is reporting a NO_MEMORY type error"},
    {6, "Brockfield Co. Prepay Model is reporting a DATAFILE_ERROR type error",
     "Brockfield Co.ABS Prepay Model is reporting a DATAFILE_ERROR type error"},
    {7, "Brockfield Co. Prepay Model is reporting an ADCOPP_FPE type error",
     "Brockfield Co.ABS Prepay Model is reporting an ADCOPP_FPE type error"},
    {100, "The Orvex program is incompatible with the Brockfield Co. model at your site.\n%s",
     "The Orvex program is incompatible with the Brockfield Co. ABS model at your site.\n%s"},
};

// The message of a status of the MBS or ABS library, formatted into `out`.
void format_status(char (&out)[kMessageSize], int32_t kind, int32_t code, int32_t year,
                   int32_t month, const char *dirpath, const char *text) {
  // `out` is a reference to the whole array, so sizeof gives 200 here and snprintf cuts a long
  // text with its end mark in place; with a plain char pointer it would give the pointer's size.
  for (const code_messages &m : kMessages) {
    if (m.code != code) continue;
    const char *fmt = kind == CMO_ADCO_LIB_ABS ? m.abs : m.mbs;
    if (code == 3) std::snprintf(out, sizeof out, fmt, dirpath ? dirpath : kDefaultDir);
    else if (code == 4) std::snprintf(out, sizeof out, fmt, year, month);
    else if (code == 100) std::snprintf(out, sizeof out, fmt, text ? text : "");
    else std::snprintf(out, sizeof out, "%s", fmt);
    return;
  }
  // Reached by a code outside the table, such as 2. The caller's text wins over the number;
  // without one both libraries get the same wording, ending in "err code# 2".
  if (text) std::snprintf(out, sizeof out, "Brockfield Model error: %s", text);
  else std::snprintf(out, sizeof out, "Brockfield Co. Prepay Model err code# %d", code);
}

} // namespace

void adco_errdie(OCMO *h, int32_t kind, int32_t code, int32_t year, int32_t month,
                 const char *dirpath, const char *text) {
  ppmdl_check_handle(h, "ADCO_ERRDIE");
  char message[kMessageSize] = {};
  // The 5.0 wrapper is handled before the test for 0, so its code plays no part: a call with code
  // 0 still raises, with an empty message when `text` is null.
  if (kind == CMO_ADCO_LIB_50) {
    std::snprintf(message, sizeof message, "%s", text ? text : "");
  } else {
    if (code == 0) return;
    format_status(message, kind, code, year, month, dirpath, text);
  }
  ppmdl_raise(h->ocmo_cmop, message);
}
