// Naming of the pool data files of a request.
#include "pooldata/files/file_names.h"

#include <cstdio>
#include <cstring>

#include "parser/lexer/keywords.h"
#include "pooldata/masterlist/connection_life.h"
#include "pooldata/pipe/pool_connection.h"

namespace {

// Turns the request kind, agency, deal name and as-of date of a connection into the name of the
// pool data file to open. pool_get_file_fn resets the candidate list, then hands over to a helper
// for the kind, which gives a name or null. Some kinds also leave alternative names in the
// connection. Many composed names share one buffer per thread, so a caller must use or copy a name
// before asking for the next on that thread. Override names are returned as strings of their own.
constexpr int32_t kNameBufSize = 100;
// One buffer per thread, so connections on two threads may form names at the same time.
thread_local char tNameBuf[kNameBufSize];

// The four-digit month tag of the as-of date: (date / 100) modulo 10000.
long yymm_tag(const mpl *m) { return (static_cast<long>(m->mpl_asof_date) / 100) % 10000; }

struct agency_files {
  int32_t agency;
  const char *base;     // history base name
  const char *onx;      // pool member
  const char *arm[2];   // ARM candidates
  const char *geo;      // geographic member
};

// history_pair uses a row's position as an index into arrays of six, so adding a row here means
// enlarging those arrays too.
const agency_files kAgencyFiles[] = {
    {MPL_GNMA, "GNMA", "GNMA.TXT", {"GNMA.AR2", "GNMA.ARM"}, "GNMA.GEO"},
    {MPL_FNMA, "FNMA", "FNMA.TXT", {"FNMA.AR2", "FNMA.ARM"}, "FNMA.GEO"},
    {MPL_FHLMC, "FHLMC", "FHLMC.TXT", {"FHLMC.AR2", "FHLMC.ARM"}, "FHLMC.GEO"},
    {MPL_GNM2, "GNMA2", "GNMA2.TXT", {"GNMA2.AR2", "GNMA2.ARM"}, "GNMA2.GEO"},
    {MPL_FNEY, "FNEY", "FNEY.TXT", {"FNEY.AR2", "FNEY.ARM"}, "FNEY.GEO"},
    {MPL_FHEY, "FHEY", "FHEY.TXT", {"FHEY.AR2", "FHEY.ARM"}, "FHEY.GEO"},
};

// Null means the agency has no fixed set of files: onx_name then tries deal and monthly files,
// while history_name reports an error.
const agency_files *files_of(int32_t agency) {
  for (const agency_files &f : kAgencyFiles)
    if (f.agency == agency) return &f;
  return nullptr;
}

// Agencies whose ONX file is a monthly file of their own prefix.
struct monthly_onx {
  int32_t agency;
  const char *prefix;
};
const monthly_onx kMonthlyOnx[] = {{MPL_BDC, "BDC"}, {MPL_RFC, "RFC"}, {MPL_PHM, "PHM"},
                                   {MPL_NMB, "NMB"}, {MPL_FHLWL, "FHLW"}, {MPL_FNMWL, "FNMW"}};
// Loan files use the prefix GNM2 for MPL_GNM2, where the fixed files above start with GNMA2.
const monthly_onx kMonthlyLoan[] = {{MPL_GNMA, "GNMA"},  {MPL_FNMA, "FNMA"}, {MPL_FHLMC, "FHLMC"},
                                    {MPL_GNM2, "GNM2"},  {MPL_PHM, "PHM"},   {MPL_FHLWL, "FHLW"},
                                    {MPL_FNMWL, "FNMW"}, {MPL_WF, "WF"}};

template <size_t N>
const char *prefix_in(const monthly_onx (&table)[N], int32_t agency) {
  for (const monthly_onx &row : table)
    if (row.agency == agency) return row.prefix;
  return nullptr;
}

// An as-of date of 20240315 gives the tag 2403, so prefix PHM yields "PHM2403.DAT".
const char *monthly_name(const mpl *m, const char *prefix) {
  std::snprintf(tNameBuf, kNameBufSize, "%s%4.4ld.DAT", prefix, yymm_tag(m));
  return tNameBuf;
}

// `fmt` must hold two %s, for the deal name and the suffix; with the default empty suffix
// "%s.LDH%s" ends in ".LDH". The deal name is checked first because it becomes part of a file
// name, and a refused one leaves its message.
const char *deal_name(mpl *m, const char *fmt, const char *suffix = "") {
  if (!pool_check_deal_file_part(m)) return nullptr;
  std::snprintf(tNameBuf, kNameBufSize, fmt, m->mpl_deal_name, suffix);
  return tNameBuf;
}

bool deal_is_dus(const mpl *m) {
  return m->mpl_deal_name && std::strncmp(m->mpl_deal_name, "D#", 2) == 0;
}

bool fhlmc_reference(const mpl *m) {
  return m->mpl_agency == MPL_FHLMC && m->mpl_poolnum && std::strlen(m->mpl_poolnum) == 4;
}

const char *fhlmc_reference_name(const mpl *m) {
  std::snprintf(tNameBuf, kNameBufSize, "FHLREF%4.4ld.DAT", yymm_tag(m));
  return tNameBuf;
}

// Table of ONX files (request kinds 3 and 9).
const char *onx_name(mpl *m) {
  const int32_t agency = m->mpl_agency;
  if (const agency_files *f = files_of(agency)) {
    // The order of the tests is the priority: ARM first, then the DUS and reference files, and the
    // geographic member last. The candidate list points into the static table, so it stays valid
    // after the return.
    if (m->mpl_arm_state == 2) {
      m->mpl_file_cands = f->arm;
      m->mpl_n_file_cands = 2;
      return f->arm[0];
    }
    if (agency == MPL_FNMA && deal_is_dus(m)) return "fnmadus.txt";
    if (fhlmc_reference(m)) return fhlmc_reference_name(m);
    return m->mpl_geo_state == 2 ? f->geo : f->onx;
  }
  // Agencies outside the table have no ARM pair, so the count drops to 0, though a name may still
  // be returned below.
  if (m->mpl_arm_state == 2) {
    m->mpl_file_cands = nullptr;
    m->mpl_n_file_cands = 0;
  }
  // Has to come before the monthly lookup, which also holds MPL_RFC and would otherwise give the
  // monthly name.
  if (agency == MPL_RFC && m->mpl_file_letter == 'D') return deal_name(m, "%s.DAT%s");
  if (agency == MPL_DEAL_FILE) return deal_name(m, "%s.DAT%s", m->mpl_prev_file_flag ? ".prev" : "");
  if (const char *prefix = prefix_in(kMonthlyOnx, agency)) return monthly_name(m, prefix);
  pool_bad_agency_msg(m, "ONXAGN");
  return nullptr;
}

const char *const kGnmaA[2] = {"GNMAA.DA4", "GNMAA.DAT"};
const char *const kGnmaB[2] = {"GNMAB.DA4", "GNMAB.DAT"};
const char *const kGnma2A[2] = {"GNMA2A.DA4", "GNMA2A.DAT"};
const char *const kGnma2B[2] = {"GNMA2B.DA4", "GNMA2B.DAT"};

// The two history candidates of an agency ("base.DA4", "base.DAT"), built once.
const char *const *history_pair(const agency_files &f) {
  // Kept apart from the shared name buffer because both names must exist at once and outlive the
  // call. They last as long as the thread, and each call writes the same text again.
  static thread_local char names[6][2][16];
  static thread_local const char *pairs[6][2];
  // The index comes from the address of `f`, so it must refer to a row of kAgencyFiles itself, not
  // to a copy.
  const size_t at = static_cast<size_t>(&f - kAgencyFiles);
  std::snprintf(names[at][0], 16, "%s.DA4", f.base);
  std::snprintf(names[at][1], 16, "%s.DAT", f.base);
  pairs[at][0] = names[at][0];
  pairs[at][1] = names[at][1];
  return pairs[at];
}

// history_name formats the result without a null test, so a kind routed to it needs an extension
// here, except 4 and 31, which use the candidate pairs.
const char *history_extension(int32_t kind) {
  switch (kind) {
  case 32: return ".HDR";
  case 36: return ".HSP";
  case 38: return ".HD3";
  case 39: return ".QTL";
  case 40: return ".BO";
  case 41: return ".BSP";
  case 42: return ".GSP";
  case 43: return ".QSP";
  case 44: return ".PRG";
  case 45: return ".PSP";
  case 46: return ".WWW";
  default: return nullptr;
  }
}

// Table of the pool history family.
const char *history_name(mpl *m) {
  const agency_files *f = files_of(m->mpl_agency);
  if (!f) {
    pool_bad_agency_msg(m, "TELHIST");
    return nullptr;
  }
  const int32_t kind = m->mpl_request_kind;
  if (kind == 4 || kind == 31) {
    const char *const *pair = history_pair(*f);
    // The file letter counts only for kind 4 of the two GNMA agencies; kind 31 keeps the plain
    // pair whatever the letter.
    if (kind == 4 && (m->mpl_agency == MPL_GNMA || m->mpl_agency == MPL_GNM2)) {
      const bool gnma = m->mpl_agency == MPL_GNMA;
      if (m->mpl_file_letter == 'A') pair = gnma ? kGnmaA : kGnma2A;
      if (m->mpl_file_letter == 'B') pair = gnma ? kGnmaB : kGnma2B;
    }
    m->mpl_file_cands = pair;
    m->mpl_n_file_cands = 2;
    return pair[0];
  }
  std::snprintf(tNameBuf, kNameBufSize, "%s%s", f->base, history_extension(kind));
  return tNameBuf;
}

const char *loan_file_name(mpl *m) {
  if (const char *prefix = prefix_in(kMonthlyLoan, m->mpl_agency)) return monthly_name(m, prefix);
  mpl_set_msg(m, "ERROR: bad WL agency type\n");
  return nullptr;
}

// Returns null for an unknown code without setting a message.
const char *cusip_table_name(int32_t code) {
  switch (code) {
  case 1: return "CMOCUSIP.INF";
  case 2: return "MBSCUSIP.INF";
  case 9: return "BDCCUSIP.INF";
  default: return nullptr;
  }
}

struct tfac_row {
  int32_t code;
  const char *prefix;
};
// Rows are found by code, not by position, so their order is free. Several codes may share a
// prefix, as 15 to 17 do with CWF.
const tfac_row kTfac[] = {
    {10, "WLTF"}, {11, "RFC"},  {12, "RYL"},  {13, "RYF"},  {14, "ADV"},  {15, "CWF"},
    {16, "CWF"},  {17, "CWF"},  {18, "CMF"},  {19, "CAP"},  {20, "CAP"},  {21, "GEC"},
    {22, "PNC"},  {24, "PNC"},  {23, "NASC"}, {25, "CMS"},  {26, "SASI"}, {28, "ABTF"},
    {29, "RTC"},  {31, "PHM"},  {36, "NMB"},  {41, "MSC"},  {42, "PHPL"}, {45, "IMCH"},
    {47, "ADHE"}, {48, "FUR"},  {49, "LAS"},  {56, "FMAC"}, {101, "FPUB"}, {201, "PRTF"},
    {202, "TCB"}, {203, "SSB"}, {204, "PWM"}, {205, "BT"},  {206, "FTR"}, {207, "CMTF"},
    {208, "CTB"}, {209, "SSE"}, {210, "RYLN"}, {211, "MISC"}, {212, "RYL4"}, {213, "CHM"},
    {214, "DTC"}, {215, "CSSA"},
};

} // namespace

// Refuses null, empty names, both kinds of slash and any "..", so a name like "A..B" is refused as
// well.
bool pool_plain_file_part(const char *name) {
  if (!name || !*name) return false;
  return !std::strchr(name, '/') && !std::strchr(name, '\\') && !std::strstr(name, "..");
}

bool pool_check_deal_file_part(mpl *m) {
  if (pool_plain_file_part(m->mpl_deal_name)) return true;
  mpl_set_msg(m, mpl_format("ERROR: deal name (%s) is not a plain file name\n",
                            m->mpl_deal_name ? m->mpl_deal_name : ""));
  return false;
}

// The range is tested before the table is indexed, and an entry without a name gives an empty
// text, so callers can format the result directly.
const char *mpl_agency_name(int32_t agency) {
  return agency >= 0 && agency <= 99 && ocmoagency_name_mbs[agency] ? ocmoagency_name_mbs[agency]
                                                                    : "";
}

void pool_bad_agency_msg(mpl *m, const char *word) {
  if (m->mpl_agency >= 0 && m->mpl_agency <= 99)
    mpl_set_msg(m, mpl_format("ERROR: agency type %s not supported in %s\n",
                              mpl_agency_name(m->mpl_agency), word));
  else
    mpl_set_msg(m, mpl_format("ERROR: bad agency type in %s\n", word));
}

// `dest` must hold kNameBufSize bytes. Code 10 with number 385 gives "WLTF0385.TXT"; an unknown
// code returns 1 and leaves `dest` untouched.
int32_t pool_get_tfac_fn(char *dest, int32_t code, int32_t number) {
  for (const tfac_row &row : kTfac) {
    if (row.code != code) continue;
    std::snprintf(dest, kNameBufSize, "%s%4.4d.TXT", row.prefix, number);
    return 0;
  }
  return 1;
}

const char *pool_get_file_fn(mpl *m) {
  // Clears what an earlier request left. The count starts at one name; helpers raise it to 2 or
  // drop it to 0.
  m->mpl_file_cands = nullptr;
  m->mpl_n_file_cands = 1;
  const int32_t kind = m->mpl_request_kind;
  switch (kind) {
  case 3:
  case 9: return onx_name(m);
  case 4:
  case 31:
  case 32:
  case 36:
  case 38: case 39: case 40: case 41: case 42: case 43: case 44: case 45: case 46:
    return history_name(m);
  case 5: return loan_file_name(m);
  case 6: return deal_name(m, "%s.LDH%s");
  case 7: return deal_name(m, "%s.LHF%s");
  case 8: return deal_name(m, "%s.PPF%s");
  case 37: return deal_name(m, "%s.col%s");
  case 33:
    // For this kind the agency member holds a code of the kTfac table, and the as-of month
    // supplies the number.
    if (pool_get_tfac_fn(tNameBuf, m->mpl_agency, m->mpl_asof_month) == 0) return tNameBuf;
    pool_bad_agency_msg(m, "TFAC");
    return nullptr;
  case 34: return cusip_table_name(m->mpl_agency);
  default:
    mpl_set_msg(m, "ERROR: bad source type\n");
    return nullptr;
  }
}

// An empty string means that the slot has no file for this request or that its name cannot be
// formed.
std::string pool_form_override_fn(mpl *m, int32_t index, const char *dir) {
  if (index < 0 || index >= kMplOverrideSlots || !dir) return "";
  const bool by_deal = m->mpl_request_kind == 8 || m->mpl_file_letter == 'D';
  // The deal name is checked only when it can enter the path, so requests named by agency work
  // without one.
  if (by_deal && !pool_plain_file_part(m->mpl_deal_name)) return "";
  const char *deal = m->mpl_deal_name;
  const char *agency = mpl_agency_name(m->mpl_agency);
  // For kind 8, slots 0 and 1 name the same .OVR file, slots 3 and 4 the same .PPX file, and slots
  // 2 and 5 have none.
  if (m->mpl_request_kind == 8) {
    if (index == 0 || index == 1) return mpl_format("%s%c%s.OVR", dir, '/', deal);
    if (index == 3 || index == 4) return mpl_format("%s%c%s.PPX", dir, '/', deal);
    return "";
  }
  // Without a deal, slot 0 is the agency's general file and slot 1 adds the month tag, such as
  // 2403. Slots 2 and 5 go by agency even for deal requests.
  switch (index) {
  case 0: return mpl_format("%s%c%s.OVR", dir, '/', by_deal ? deal : agency);
  case 1:
    return by_deal ? mpl_format("%s%c%s.OVR", dir, '/', deal)
                   : mpl_format("%s%c%s%4.4ld.OVR", dir, '/', agency, yymm_tag(m));
  case 2: return mpl_format("%s%c%sMEGA.OVR", dir, '/', agency);
  case 5: return mpl_format("%s%c%sDSCR.OVR", dir, '/', agency);
  default: return "";
  }
}

void pool_detect_poolpipe_format(mpl *m, mplfile *slot, const char *path) {
  FILE *fp = mpl_fopen(m, path, "rb");
  if (!fp) return;
  char head[12];
  // The 12 bytes read carry no terminator, hence the comparison by length. A shorter file fails
  // the count test. The flag is only raised here, so the slot must start with it at 0.
  if (std::fread(head, 1, sizeof head, fp) == sizeof head &&
      std::memcmp(head, "! POOLPIPE: ", sizeof head) == 0)
    slot->mplfile_is_poolpipe = 1;
  std::fclose(fp);
}
