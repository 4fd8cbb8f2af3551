// Keyword-table matching and the small keyword readers.
#include "parser/lexer/keywords.h"

#include <cstring>

#include "deal/input/input_files.h"
#include "parser/lexer/parse_cursor.h"

// Turns words at the cursor of the record text into integer codes, the code being the word's
// position in a table. The table reader matches by prefix, whole word or binary search, and the
// small keyword readers call it with their own table and mode. Agency names instead go through a
// hash, built from this table on first use and kept in the reader environment. Order matters: a
// name inserted in the middle would shift the codes after it, such as WL at 10.
const char *const ocmoagency_name_mbs[] = {
    "GNMA",  "FNMA",  "FHLMC", "UST",  "CASH",  "USER",    "SBA",     "GNM2",    "FHLMG", "BDC",
    "WL",    "RFC",   "RYL",   "RYF",  "ADV",   "CWF",     "CWC",     "INM",     "CMF",   "CAP",
    "CMC",   "GEC",   "SMS",   "NASC", "PNC",   "CMS",     "SASI",    "GTMH",    "ABS",   "RTC",
    "BT",    "PHM",   "FNMF",  "CHEM", "TMS",   "ASW",     "NMB",     "CMHE",    "FNWL",  "VMT",
    "MOR",   "MSC",   "PHPL",  "FNMR", "BSM",   "IMCH",    "GCA",     "ADHE",    "FUR",   "LAS",
    "FASI",  "PBHE",  "AFC",   "FBM",  "EQHE",  "GTHE",    "FMAC",    "AMRS",    "GEHE",  "CHHE",
    "HDMS",  "DLJ",   "BMS",   "SPSA", "FHLWL", "PHH",     "IMPC",    "SAST",    "CBS",   "GSM",
    "MEGO",  "NCC",   "KSTN",  "MAF",  "IMHE",  "SASC",    "FSC",     "FNMWL",   "RFHE",  "NFHE",
    "WMM",   "BOA",   "CMFT",  "WF",   "CWHE",  "EMC",     "ACLC",    "IRHE",    "FNT",   "FLRT",
    "LL",    "CDS",   "CPS",   "TRS",  "FNEY",  "FHEY",    "FNSPL",   "FNMADUS", "GNMA_CP",
    "FHLMCMF", nullptr};

const char *const cmo_category_list[] = {
    "AGENCY",        "PRIVATE",       "WL",           "MBSPOOL",
    "SWAP",          "BOND",          "DEBENTURE",    "COVERED_BOND",
    "AGENCY_CREDIT", "AGENCY_CREDIT_INSURANCE", "AGENCY_REPERFORMING", nullptr};

namespace {

constexpr char kNotValidKeyword[] = "Not a valid keyword";
constexpr int32_t kAgencyHashBits = 9;

enum : int32_t { kModePrefix = 0, kModePrefixToken = 1, kModeWord = 2, kModeSortedWord = 3 };

const char *const kYesNo[] = {"NO", "YES", nullptr};
const char *const kTrueFalse[] = {"FALSE", "TRUE", nullptr};
const char *const kImethod[] = {"SIMPLE", "COMPOUND", nullptr};
// Each word shares its position with its number in kFreqPerYear, so the two arrays must change
// together. The readers match whole words because by prefix MONTHLY would already match M.
const char *const kFreqs[] = {"M",       "B",         "Q",          "S",      "A",      "Y",
                              "MONTHLY", "BIMONTHLY", "QUARTERLY", "SEMIANNUAL", "ANNUAL",
                              "YEARLY",  nullptr};
// Payments per year of kFreqs, by code.
constexpr int32_t kFreqPerYear[] = {12, 6, 4, 2, 1, 1, 12, 6, 4, 2, 1, 1};

// Byte-order comparison of the word (n characters) with a table entry.
int compare_word(const char *word, int32_t n, const char *entry) {
  const int c = std::strncmp(word, entry, static_cast<size_t>(n));
  if (c != 0) return c;
  // The first n characters agree here, so entry[n] lies within the entry. A longer entry sorts
  // after the word: BOND against BONDS gives -1.
  return entry[n] == '\0' ? 0 : -1;
}

// Table order decides, so an entry that begins another one must stand after it or the longer one
// is never found.
int32_t find_prefix(const char *text, const char *const *table) {
  for (int32_t i = 0; table[i]; ++i)
    if (std::strncmp(text, table[i], std::strlen(table[i])) == 0) return i;
  return -1;
}

int32_t find_word(const char *word, int32_t n, const char *const *table) {
  for (int32_t i = 0; table[i]; ++i)
    if (compare_word(word, n, table[i]) == 0) return i;
  return -1;
}

int32_t find_sorted_word(const char *word, int32_t n, const char *const *table, int32_t count) {
  if (count < 1)
    for (count = 0; table[count]; ++count) {}
  // An empty table makes high -1 and skips the loop. The halving needs the byte order of
  // compare_word; in a table sorted otherwise, present entries can be missed.
  int32_t low = 0, high = count - 1;
  while (low <= high) {
    const int32_t mid = (low + high) / 2;
    const int c = compare_word(word, n, table[mid]);
    if (c == 0) return mid;
    if (c < 0)
      high = mid - 1;
    else
      low = mid + 1;
  }
  return -1;
}

const orvexsys_hash_table *agency_hash(cmop deal) {
  cmo_reader_env &env = cm_reader_env(deal);
  if (!env.agency_hash) {
    orvexsys ctx = cm_env_ctx(deal);
    orvexsys_make_hash_table(ocmoagency_name_mbs, 0, kAgencyHashBits, &ctx, &env.agency_hash);
  }
  return env.agency_hash;
}

} // namespace

int32_t pars_ith_name_from_list2(cmop deal, const char *const *table, int32_t n, int err,
                                 int32_t mode, int32_t dflt) {
  pars_skip_blanks(deal);
  char *const start = deal->rec_cursor;
  int32_t code = -1;
  int32_t consumed = 0;
  if (mode == kModeWord || mode == kModeSortedWord) {
    // Measures the word without moving the cursor, so a failed match leaves the cursor on the
    // word.
    consumed = cm_scan_word(deal);
    code = mode == kModeWord ? find_word(start, consumed, table)
                             : find_sorted_word(start, consumed, table, n);
  } else {
    code = find_prefix(start, table);
    if (code >= 0) consumed = static_cast<int32_t>(std::strlen(table[code]));
  }
  if (code < 0) {
    if (err) cm_errdie_with_syntax_at_msg(deal, start, kNotValidKeyword);
    return dflt;
  }
  if (mode == kModePrefixToken) {
    skip_past_end_of_tkn(deal);
  } else {
    deal->rec_cursor = start + consumed;
  }
  return code;
}

int32_t pars_name_from_hash(cmop deal, const orvexsys_hash_table *hash, int err, int32_t dflt) {
  pars_skip_blanks(deal);
  const int32_t n = cm_scan_word(deal);
  const int32_t value = orvexsys_hash_lookup_by_len(deal->rec_cursor, n, hash);
  if (value >= 0) {
    deal->rec_cursor += n;
    return value;
  }
  if (err) cm_errdie_with_syntax_at_msg(deal, deal->rec_cursor, kNotValidKeyword);
  return dflt;
}

int cm_pars_pattern_matches(cmop deal, const char *const *keywords) {
  char *const at_call = deal->rec_cursor;
  for (const char *const *k = keywords; *k; ++k) {
    pars_skip_blanks(deal);
    // The keyword need only begin the token, whose remainder is skipped with it. A mismatch at a
    // later keyword also gives back the tokens already passed, so another pattern can be tried
    // from the same place.
    if (std::strncmp(deal->rec_cursor, *k, std::strlen(*k)) != 0) {
      deal->rec_cursor = at_call;
      return 0;
    }
    skip_past_end_of_tkn(deal);
  }
  return 1;
}

int32_t pars_yes_no(cmop deal) {
  return pars_ith_name_from_list2(deal, kYesNo, 0, 1, kModeWord, -1);
}

int32_t pars_true_false(cmop deal) {
  return pars_ith_name_from_list2(deal, kTrueFalse, 0, 1, kModePrefixToken, -1);
}

int32_t pars_imethod(cmop deal) {
  return pars_ith_name_from_list2(deal, kImethod, 0, 1, kModePrefixToken, -1);
}

int32_t pars_freq_mos(cmop deal, int months_flag) {
  const int32_t code = pars_ith_name_from_list2(deal, kFreqs, 0, 1, kModeWord, -1);
  if (code < 0) return code;
  const int32_t per_year = kFreqPerYear[code];
  // The numbers in kFreqPerYear all divide 12 exactly: QUARTERLY is code 8, 4 payments a year, so
  // 12 / 4 = 3 months.
  return months_flag ? 12 / per_year : per_year;
}

int32_t pars_maybe_freq(cmop deal) {
  const int32_t code = pars_ith_name_from_list2(deal, kFreqs, 0, 0, kModeWord, -1);
  return code < 0 ? -1 : kFreqPerYear[code];
}

// Skips no blanks and does not move the cursor; both are left to the caller.
int cm_pars_end_of_datelist(cmop deal, int32_t kind) {
  const char *c = deal->rec_cursor;
  if (*c == '!') return 1;
  if (kind == 0) return std::strncmp(c, "99", 2) == 0;
  if (kind == 1) return std::strncmp(c, "999", 3) == 0;
  return 0;
}

int32_t pars_agency(cmop deal) {
  pars_skip_blanks(deal);
  // Tested before the hash because USER is also a table entry, at position 5, while this reader
  // has to give 10 for it.
  for (const char *alias : {"MTG", "USER"}) {
    if (std::strncmp(deal->rec_cursor, alias, std::strlen(alias)) == 0) {
      deal->rec_cursor += std::strlen(alias);
      return CMO_AGENCY_CODE_WL;
    }
  }
  const orvexsys_hash_table *hash = agency_hash(deal);
  if (deal->deal_category != CMO_CATEGORY_WL) return pars_name_from_hash(deal, hash, 1, -1);
  // Quiet look-up: in a WL deal an unlisted name is no error, so its token is skipped and 10
  // returned.
  const int32_t code = pars_name_from_hash(deal, hash, 0, -1);
  if (code >= 0) return code;
  skip_past_end_of_tkn(deal);
  return CMO_AGENCY_CODE_WL;
}
