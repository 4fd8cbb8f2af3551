// Update-file frames, the reading of one month's update file, and CDA collections.
#include "parser/driver/update_frames.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "clock/update_files.h"
#include "deal/errors/errdie.h"
#include "deal/input/file_location.h"
#include "deal/input/input_files.h"
#include "deal/input/parser_state.h"
#include "deal/input/record_reader.h"
#include "deal/threads/thread_access.h"
#include "parser/collateral/common_asset_values.h"
#include "parser/collateral/pool_completion.h"
#include "parser/driver/deal_drive.h"
#include "parser/driver/drive_slots.h"
#include "parser/driver/dispatch.h"
#include "parser/driver/file_start.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/driver/parse_control.h"
#include "parser/lexer/quoted_strings.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/driver/rectype.h"
#include "util/calendar.h"
#include "util/paths.h"
#include "util/text.h"

// The deal name is cut at 200 characters in these texts because they are formatted into fixed
// buffers of 400 to 800 bytes.
const char CMO_MSG_CDU_INCORRECT[] = "For deal %.200s incorrect for CDU %ld ";
const char CMO_MSG_CDU_NOT_OPENED[] = "For deal %.200s CDU file %s cannot be opened";
const char CMO_MSG_PARTIAL_NOT_CLOSED[] =
    "List of groups for PARTIAL CDU should be closed by GROUPS keyword in: %s ";
const char CMO_MSG_PARTIAL_NO_GROUP[] =
    "List of groups for PARTIAL CDU should have at least one group: %s ";
const char CMO_MSG_ASOF_CONFLICT[] =
    "For deal %.200s line %s CDU/CDA date conflicts with directory %s";
const char CMO_MSG_CDU_INCOMPLETE[] = "CDU file %s incomplete ( no CDU variance line at the end)!";
const char CMO_MSG_CDA_NOT_FOUND[] = "CM_POSITION_CDA: %04d CDU not found in %s CDA file";

const char *const cmo_cdu_variance_kinds[] = {"OK",     "AUTO",   "FLASH", "NOTIONAL",
                                              "COLLAT_SCALED", "NORULE", "EECOL", nullptr};

namespace {

constexpr char kCdaTag[] = "!CDA";

void raise(cmop deal, const char *msg) { cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, msg, "", ""); }

// The yymm of a header "!CDA NAME yymm ...", with its kind (0 none); -1 when not a header.
int32_t header_month(const char *text, int32_t *kind) {
  // This test comes first because the steps below start right after the tag and rely on its being
  // there.
  if (!cm_is_cda_header(text)) return -1;
  const char *p = text + sizeof kCdaTag - 1;
  while (cm_is_blank(*p)) ++p;
  while (*p && !cm_is_blank(*p)) ++p; // the deal name
  while (cm_is_blank(*p)) ++p;
  int32_t yymm = 0, digits = 0;
  // Only four digits make a month; a longer run is counted, not added up (it would overflow).
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p, ++digits)
    if (digits < 4) yymm = yymm * 10 + (*p - '0');
  // The digit count decides, not the value: "0305" gives 305 and is accepted, while "305" and
  // "200305" are refused.
  if (digits != 4) return -1;
  *kind = 0;
  while (cm_is_blank(*p)) ++p;
  if (std::strncmp(p, "KIND", 4) == 0) *kind = std::atoi(p + 4);
  return yymm;
}

// The yyyymm01 of a yymm, by the two-digit year rule of dates (00-70 are 2000s).
int32_t yymm_to_month(int32_t yymm) {
  const int32_t yy = yymm / 100;
  // For example, 305 has yy 3 and gives 20030501, while 9912 has yy 99 and gives 19991201.
  return ((yy <= 70 ? 2000 : 1900) + yy) * 10000 + (yymm % 100) * 100 + 1;
}

int32_t prev_month(int32_t month) {
  // The day is dropped and January wraps to the year before: 20030101 gives month 0, which becomes
  // 20021201.
  int32_t y = month / 10000, m = month / 100 % 100 - 1;
  if (m < 1) { m = 12; --y; }
  return y * 10000 + m * 100 + 1;
}

// Frees the update file's handle however cm_pars_cdu is left.
struct cdu_file_guard {
  cmop deal;
  orvexfile *file;
  ~cdu_file_guard() {
    // Only a pointer to this very file is cleared. After a normal return the reader already has
    // the interrupted input's handle back, and that one must stay.
    if (deal->rec_file == file) deal->rec_file = nullptr;
    cmo_orvexfile_free(deal, &file);
    // While this is set, cm_rectype_resolve takes a "!CDA" header for the end of the data, which
    // must not carry over into the interrupted input.
    deal->hdr.cda_mode = 0;
  }
};

// Reads the lines of text as records of the input being read (its file kind and gates), with
// their own reader, and puts the interrupted reading back however it is left.
void pars_text_as_records(cmop deal, const std::string &text) {
  struct intstr_guard {
    cmop deal;
    cmo_intstr_state *state = nullptr;
    ~intstr_guard() {
      cmo_finish_internal_string_parsing(deal, &state);
      // Reading the text to its end sets at_end. Left set, it would make cm_rectype_resolve report
      // the end of the interrupted input too.
      deal->hdr.at_end = 0;
    }
  } guard{deal};
  cm_start_internal_string_parsing(deal, &guard.state, text.c_str());
  deal->hdr.at_end = 0;
  if (!cm_drive_next_record(deal)) cm_pars_cdiu_events(deal, 0, 1);
}

} // namespace

bool cm_is_cda_header(const char *text) {
  // The blank after the tag is required, so "!CDAX" is no header. The fifth character is looked at
  // only when the first four matched, so a shorter text is not read past its end.
  return std::strncmp(text, kCdaTag, sizeof kCdaTag - 1) == 0 &&
         cm_is_blank(text[sizeof kCdaTag - 1]);
}

int32_t cmo_build_cda_header(cmop deal, char *buffer, int32_t month) {
  // The buffer must hold 256 bytes; with the name cut at 200 characters the header fits. The month
  // is padded to the four digits that header_month demands, so deal "abc" in May 2003 gives "!CDA
  // ABC 0305".
  const int n = std::snprintf(buffer, 256, "%s %.200s %04d", kCdaTag, deal->deal_name.c_str(),
                              conv_yyyymmdd_to_yymm(month));
  upcasestr(buffer);
  return n;
}

std::string cm_cda_filename(cmop deal) {
  char *path = orvexsys_make_filename(&deal->cdu_dir, deal->deal_name.c_str(), "CDA", "HISTORY",
                                      0, 0, &deal->ctx);
  // The name is copied before the path is freed, and a null path becomes an empty string.
  std::string result = path ? path : "";
  orvexsys_free(path, 0, &deal->ctx);
  return result;
}

int32_t cm_position_cda(cmop deal, int32_t mode, int32_t yyyymmdd, int32_t *found) {
  const int32_t want = conv_yyyymmdd_to_yymm(yyyymmdd);
  int32_t kind = 0;
  // Macros are off here because the text passed over belongs to other months. On a match the
  // header stays the current record, so the caller's next read gives the first line of that
  // month's update file.
  while (cm_rdrec_v3(deal, 1, 0, nullptr) == 0) {
    if (header_month(deal->rec_cursor, &kind) == want) {
      if (found) *found = 1;
      return 0;
    }
  }
  if (found) *found = 0;
  // Mode 0 makes a missing month a fatal error. In other modes the caller learns of it only from
  // the return value and *found.
  if (mode == 0) {
    char msg[600];
    std::snprintf(msg, sizeof msg, CMO_MSG_CDA_NOT_FOUND, want,
                  deal->rec_fname ? deal->rec_fname : "");
    raise(deal, msg);
  }
  return 1;
}

// Finds the run of consecutive months that ends at the latest one in the collection, and returns 1
// when month lies within it. Months are held as yyyymm01, so month must have that form: 20030515
// would already count as later than a latest month of 20030501.
int32_t cm_get_cda_dates(cmop deal, int32_t month, int32_t *latest, int32_t *earliest) {
  *latest = *earliest = 0;
  FILE *fp = cmo_fopen(deal, cm_cda_filename(deal).c_str(), "r");
  if (!fp) return 0;
  std::map<int32_t, int32_t> kinds; // month -> kind
  char line[512];
  while (std::fgets(line, sizeof line, fp)) {
    upcasestr(line);
    int32_t kind = 0;
    const int32_t yymm = header_month(line, &kind);
    // A month with several headers keeps the kind of the last one.
    if (yymm >= 0) kinds[yymm_to_month(yymm)] = kind;
  }
  std::fclose(fp);
  if (kinds.empty()) return 0;
  *latest = kinds.rbegin()->first;
  // The walk goes back until a month is missing: with 0305, 0304 and 0302 present, earliest
  // becomes 20030401. A month of kind 3 keeps the run going but cannot be its earliest, so a run
  // of nothing but kind 3 leaves earliest at 0 and the result is 0.
  for (int32_t m = *latest; kinds.count(m); m = prev_month(m))
    if (kinds[m] != 3) *earliest = m;
  return *earliest && month >= *earliest && month <= *latest ? 1 : 0;
}

// Reads "! NAME", then optionally VERSION, PARTIAL and PORTFOLIO in that order. For example, "!
// ABC VERSION 2 PARTIAL FOR 1 3 GROUPS" sets version 2 and the partial groups 1 and 3. The name is
// read past but not compared with the deal.
void cm_pars_cdu_first_line(cmop deal) {
  cmo_cdu_frame &f = deal->hdr.cdu;
  pars_skip_blanks(deal);
  pars_exact_char(deal, '!');
  pars_skip_blanks(deal);
  char name[256];
  pars_name_expand(deal, name, ' ', 1, 255, "CDU file name");
  if (pars_maybe_word(deal, "VERSION")) {
    pars_skip_blanks(deal);
    f.version = pars_longint(deal);
  }
  if (pars_maybe_word(deal, "PARTIAL")) {
    pars_exact_word(deal, "FOR");
    f.partial = 1;
    char msg[600];
    for (;;) {
      pars_skip_blanks(deal);
      if (pars_maybe_word(deal, "GROUPS")) break;
      // GROUPS is looked for before the limit is tested, so a list of exactly
      // CMO_MAX_PARTIAL_CDU_GROUPS groups is still accepted. The digit test keeps any other word
      // from being read as a group number.
      if (!pars_data_remains(deal) || f.n_partial_groups == CMO_MAX_PARTIAL_CDU_GROUPS ||
          !std::isdigit(static_cast<unsigned char>(*deal->rec_cursor))) {
        std::snprintf(msg, sizeof msg, CMO_MSG_PARTIAL_NOT_CLOSED, f.path.c_str());
        raise(deal, msg);
        return;
      }
      f.partial_groups[f.n_partial_groups++] = pars_longint(deal);
    }
    if (f.n_partial_groups == 0) {
      std::snprintf(msg, sizeof msg, CMO_MSG_PARTIAL_NO_GROUP, f.path.c_str());
      raise(deal, msg);
      return;
    }
  }
  if (pars_maybe_word(deal, "PORTFOLIO")) f.portfolio = 1;
}

void cm_pars_cdu_asof(cmop deal, int32_t cdu_date) {
  cmo_cdu_frame &f = deal->hdr.cdu;
  // The line is copied before the cursor moves, so that the conflict message can show all of it.
  const std::string line = deal->rec_cursor ? deal->rec_cursor : "";
  pars_skip_blanks(deal);
  pars_maybe_char(deal, '!');
  pars_skip_blanks(deal);
  pars_exact_word(deal, "AS");
  pars_exact_word(deal, "OF");
  pars_skip_blanks(deal);
  f.asof_date = pars_date_chk_errlevel(deal, 0);
  if (pars_maybe_char(deal, '(')) {
    pars_skip_blanks(deal);
    f.asof_date2 = pars_date_chk_errlevel(deal, 0);
    pars_exact_char(deal, ')');
  }
  if (pars_maybe_word(deal, "DETERMINATION")) {
    pars_skip_blanks(deal);
    f.determination_date = pars_date_chk_errlevel(deal, 0);
  }
  // Only year and month have to agree: 20030525 fits an update date of 20030501, since both give
  // 200305.
  if (f.asof_date / 100 != cdu_date / 100) {
    char dir[16], msg[800];
    std::snprintf(dir, sizeof dir, "%04d", conv_yyyymmdd_to_yymm(cdu_date));
    std::snprintf(msg, sizeof msg, CMO_MSG_ASOF_CONFLICT, deal->deal_name.c_str(), line.c_str(),
                  dir);
    raise(deal, msg);
  }
}

int cm_pars_cdu_variance(cmop deal, int32_t) {
  cmo_cdu_frame &f = deal->hdr.cdu;
  pars_skip_blanks(deal);
  f.cmo_cdu_variance = pars_dbl(deal);
  pars_skip_blanks(deal);
  const int32_t kind = pars_ith_name_from_list2(deal, cmo_cdu_variance_kinds, 0, 0, 2, -1);
  // A negative result means that no kind was named, and the frame keeps the one it has.
  if (kind >= 0) f.cmo_cdu_variance_kind = static_cast<int8_t>(kind);
  if (pars_maybe_word(deal, "MAX_TRANCHE_PCT")) {
    pars_skip_blanks(deal);
    char name[256];
    pars_name_expand(deal, name, ' ', 1, 255, "MAX_TRANCHE_PCT tranche");
    f.max_tranche_pct_name = name;
    pars_skip_blanks(deal);
    f.max_tranche_pct = pars_dbl(deal);
  }
  // pars_cdu_input takes a file without this mark for incomplete, so it is set only once the whole
  // line has been read.
  f.variance_seen = 1;
  return 0;
}

namespace {

// Parks the reader state of the input being read, keeping the hide-messages setting.
pfile *park_reader(cmop deal) {
  // The setting is read before the save and written back after it, so messages hidden for the
  // interrupted input stay hidden in the update file.
  const int32_t hide = cm_thread_get_cmoerrp(deal)->hide_errmsgs;
  pfile *parked = cm_save_pars_status(deal, nullptr);
  cm_thread_get_cmoerrp(deal)->hide_errmsgs = hide;
  deal->hdr.at_end = 0;
  return parked;
}

// The update file now open as the input: the CDU_START stage, its frame and records, the
// variance line check, the supplementary records, the two-in-one pass and the CDU_END stage.
void pars_cdu_input(cmop deal, int32_t cdu_date) {
  cmo_deal_header &h = deal->hdr;
  cm_drive_stage(deal, CM_STAGE_CDU_START);
  cm_drive_next_record(deal);
  cm_pars_cdu_first_line(deal);
  cm_drive_next_record(deal);
  cm_pars_cdu_asof(deal, cdu_date);
  // A file with nothing after its AS OF line has no records to dispatch and goes straight to the
  // end handling.
  if (!cm_drive_next_record(deal)) cm_pars_cdiu_events(deal, 0, 0);
  else cm_pars_cdiu_end(deal, 0);
  // The stage-1 parse-control call, when no START_COLLAT record of the file made it.
  if (cdu_date == deal->clock.latest_cdu_date)
    cm_call_parse_control_fcn(deal, CMO_PARSE_CONTROL_LATEST_CDU);
  if (!h.cdu.variance_seen) {
    char msg[800];
    std::snprintf(msg, sizeof msg, CMO_MSG_CDU_INCOMPLETE, h.cdu.path.c_str());
    raise(deal, msg);
    return;
  }
  h.cdu.two_in_one_section = 0; // a section left open ends with the file
  // The supplementary records come after the file's own because they are chosen by the control
  // number in its frame.
  cm_pars_cdu_sup_infos(deal, cdu_date);
  cm_pars_cdu_two_in_one_addl_pmts(deal);
  cm_drive_stage(deal, CM_STAGE_CDU_END);
  // The update file was read to its end, and that mark must not stop the input that resumes after
  // it.
  h.at_end = 0;
}

// The month's update file made by the INSTRUCT update writer from the caller's tranche updates,
// read from memory in place of the file; the pool callback must be there as well.
void pars_cdu_body(cmop deal, int32_t cdu_date) {
  cmo_deal_header &h = deal->hdr;
  void (*writer)(cmop) = cm_drive_handlers(deal).wrmem_cdu_body;
  if (!writer) {
    cm_drive_not_supported(deal, "Writer", "cm_wrmem_cdu_body");
    return;
  }
  h.cdu.path = cm_cdu_filename(deal, cdu_date);
  pfile *parked = park_reader(deal);
  deal->rec_in_memory = 1;
  deal->clock.cdu_date = cdu_date;
  writer(deal);
  if (!deal->instruct_fcns[CMO_INSTRUCT_COLLAT_FCN])
    raise(deal, CMO_MSG_INSTRUCT_TRBLKU_NO_COLLAT);
  // The null file makes the reader take the records that the writer left in memory, so the writer
  // has to run before this call.
  cmo_pars_file_start(deal, h.cdu.path.c_str(), nullptr, CMO_PARSE_UPDATE_FILE, nullptr);
  deal->coll.cdu_start_age = cm_collat_deal_age(deal);
  pars_cdu_input(deal, cdu_date);
  cm_restore_pars_status(deal, parked, 1);
}

} // namespace

// Applies one month's update to the deal. The source is the INSTRUCT writer when a tranche update
// callback is set, otherwise the month's own file, and the CDA collection only when that file does
// not exist.
void cm_pars_cdu(cmop deal, int32_t cdu_date) {
  const int32_t month = cdu_date / 100 % 100;
  if (month < 1 || month > 12 || conv_yyyymmdd_to_yymm(cdu_date) < 0 ||
      conv_yyyymmdd_to_yymm(cdu_date) > 9999) {
    char msg[400];
    std::snprintf(msg, sizeof msg, CMO_MSG_CDU_INCORRECT, deal->deal_name.c_str(),
                  static_cast<long>(cdu_date));
    raise(deal, msg);
    return;
  }
  cmo_deal_header &h = deal->hdr;
  cm_free_common_asset_values(deal); // the template serves the deal file's assets only
  // A fresh frame keeps the groups, the variance mark and the kept factor records of an earlier
  // month out of this one.
  h.cdu = cmo_cdu_frame{};
  h.two_in_one_cdu = 1;
  deal->blocks.cmo_cdu_blocks_read = 1; // BLOCK records now bring blocks up to date
  if (deal->instruct_fcns[CMO_INSTRUCT_TRBLK_UPDT_FCN]) {
    pars_cdu_body(deal, cdu_date);
    return;
  }
  orvexfile *file = nullptr;
  bool cda = false;
  if (cm_cdu_file_exists(deal, cdu_date)) {
    file = cm_open_cdu_file(deal, cdu_date);
    h.cdu.path = deal->clock.cdu_filename;
  } else {
    h.cdu.path = cm_cda_filename(deal);
    file = cmo_orvexfile_fopen(deal, h.cdu.path.c_str(), "r");
    cda = file != nullptr;
    // When the collection cannot be opened either, the error names the month's own file.
    if (!file) h.cdu.path = cm_cdu_filename(deal, cdu_date);
  }
  if (!file) {
    char msg[800];
    std::snprintf(msg, sizeof msg, CMO_MSG_CDU_NOT_OPENED, deal->deal_name.c_str(),
                  h.cdu.path.c_str());
    cm_errdie(deal, -1, nullptr, msg, "", "");
    return;
  }
  // The guard is made only once a file is open and before the reader is parked, so each later way
  // out frees the handle.
  cdu_file_guard guard{deal, file};
  pfile *parked = park_reader(deal);
  deal->rec_in_memory = 0;
  cmo_pars_file_start(deal, h.cdu.path.c_str(), file, CMO_PARSE_UPDATE_FILE, nullptr);
  deal->clock.cdu_date = cdu_date;
  deal->coll.cdu_start_age = cm_collat_deal_age(deal); // what the loan features read in the file
  if (cda) cm_position_cda(deal, 0, cdu_date, nullptr);
  h.cda_mode = cda ? 1 : 0;
  pars_cdu_input(deal, cdu_date);
  // The handle belongs to the guard, so the reader lets go of it before the parked state comes
  // back.
  deal->rec_file = nullptr;
  cm_restore_pars_status(deal, parked, 1);
}


void cm_pars_cdu_sup_infos(cmop deal, int32_t cdu_date) {
  const cmo_deal_header &h = deal->hdr;
  const int32_t yymm = conv_yyyymmdd_to_yymm(cdu_date);
  // The yymm is itself the index into the table, so May 2003 is entry 305 and values outside the
  // table are turned away first.
  if (h.v_cdu_sup_infos.empty() || yymm < 0 || yymm >= CMO_CDU_SUP_INFO_MONTHS) return;
  std::string text;
  // Only entries with a higher control number than the update file's apply: a file with number 5
  // takes entry 6 but not entry 5.
  for (const cmo_cdu_sup_info &e : h.v_cdu_sup_infos[static_cast<size_t>(yymm)])
    if (e.cdu_sup_ctrlno > h.cdu.ctrlno) text += e.cdu_sup_text + "\n";
  if (!text.empty()) pars_text_as_records(deal, text);
}

// Keeps the current factor record for the second pass when it stands between CDU_START and
// CDU_END. During that pass nothing is kept, or the replayed records would be collected again.
void cm_keep_two_in_one_factor(cmop deal) {
  cmo_deal_header &h = deal->hdr;
  if (deal->rec_file_kind != CMO_PARSE_UPDATE_FILE || h.two_in_one_pass ||
      !h.cdu.two_in_one_section)
    return;
  h.cdu.two_in_one_factors.emplace_back(deal->rec_asread ? deal->rec_asread : deal->rec_buf);
}

void cm_pars_cdu_two_in_one_addl_pmts(cmop deal) {
  cmo_deal_header &h = deal->hdr;
  if (h.two_in_one_cdu != 2 || h.cdu.two_in_one_factors.empty()) return;
  // The pass takes the kept records, so a later call for the same file finds none.
  const std::vector<std::string> factors = std::move(h.cdu.two_in_one_factors);
  // A vector that was moved from need not be empty, so it is cleared explicitly.
  h.cdu.two_in_one_factors.clear();
  std::string text;
  for (const std::string &record : factors) text += record + "\n";
  struct pass_guard {
    uint8_t &flag;
    ~pass_guard() { flag = 0; }
  } guard{h.two_in_one_pass};
  // The flag is raised before the replay, and the guard lowers it however the replay ends, so the
  // next update file can keep its records again.
  h.two_in_one_pass = 1;
  pars_text_as_records(deal, text);
}
