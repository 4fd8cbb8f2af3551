// The system-variable table and the answers of its names (see parser/sections/system_varnames.h).
#include "parser/sections/system_varnames.h"

#include <cstring>
#include <string>

#include "deal/errors/graded_errors.h"
#include "deal/input/macros.h"
#include "deal/threads/thread_access.h"
#include "deal/threads/thread_strings.h"
#include "parser/sections/ocmomisc_sysvars.h"
#include "parser/sections/sysvar_name_lists.h"
#include "util/alloc.h"
#include "util/paths.h"
#include "util/text.h"

const char *const define_system_varnames_list[] = {
    "#_CMOVER_",                                 // 0 defined at or below the library version
    "#CMOVER_",                                  // 1 the same test
    "#_MAKECDU",                                 // 2 predefined by the parse set-up
    "#MAKECDU",                                  // 3 predefined by the parse set-up
    "#_MCDUAGG",                                 // 4 predefined by the parse set-up
    "#_CDI_UFCN",                                // 5 predefined by the parse set-up
    "#_PARSE_ONLY_FOR_TRANCHES_",                // 6 the partial-parse request's tranches
    "#_CDI_MISSING_",                            // 7 a listed deal file is missing
    "#_CLEANUP_ACCURACY_REQUIRED",               // 8 settings flag
    "#_MKABS_NPREP",                             // 9 predefined by the parse set-up
    "#_FEATURE_",                                // 10 a language feature of the library
    "#_OCMOMISC_",                               // 11 a settings field
    "#_WAVG_MODE",                               // 12 the deal is opened in WAVG mode
    "#_WAVG_PRECALC_MODE",                       // 13 ... in WAVG pre-calculation mode
    "#_BOND_SETTLE_DATE",                        // 14 the bond settlement date
    "#_LATEST_CDU_DATE",                         // 15 the latest update-file date
    "#_BASE_CDU_DATE",                           // 16 the base update-file date
    "#_PARSING_CDI",                             // 17 a deal file is being parsed
    "#_PARSING_CDU",                             // 18 an update file is being parsed
    "#_PARSING_LATEST_CDU",                      // 19 the latest update file is being parsed
    "#_IS_TOPDEAL",                              // 20 the deal is the top deal
    "#_TOPDEAL_DEALNAME",                        // 21 the top deal's name
    "#_TOPDEAL_PRICING",                         // 22 the top deal is opened for pricing
    "#_CHILD_LEVEL",                             // 23 the parent links above the deal
    "#CMOVER",                                   // 24 the misspelt version test, never defined
    "#_VCMOWRAP",                                // 25 closing-schedule case 10 or 11
    "#_NO_CDU_FOUND",                            // 26 no update file was found
    "#_PATH_CDI",                                // 27 the deal-file directory
    "#_PATH_CDU",                                // 28 the update-file directory
    "#_PATH_PARSING_FILE",                       // 29 the directory of the file being parsed
    "#_PARSING_FILENAME",                        // 30 the name of the file being parsed
    "#_PARSE_ONLY_FOR_SINGLE_INDEPENDENT_GROUP", // 31 the requested tranches share a group
    "#_ROLLING_IRRBAL",                          // 32 the rolling IRR-balance setting
    nullptr,
};

const char *const define_systemvar_features_list[] = {
    "MEGAFULLOK",         // 0
    "MEGAWWW",            // 1
    "TERMLOAN",           // 2
    "PROPERTY_CURBAL",    // 3
    "CLASSIC_SUBACCOUNT", // 4
    "AVG_COLL_ACTBAL",    // 5
    "SSRA_INTSHORT",      // 6
    "COLLAT_ORIGBAL",     // 7
    "PRINC_ALLOC_NEG_OK", // 8
    "LOAN_INTSCHED",      // 9
    "COVERS_PCOLLECTION", // 10
    "RDKC_INFO",          // 11
    "CDU_DEAL_COMMENT",   // 12
    "PV_HEDGE",           // 13
    "COLL_XRS_IO_RATE",   // 14
    nullptr,
};

namespace {

constexpr char kReservedMsg[] = "For deal %.200s variable %s: Variable names started with \"#_\" "
                                "are reserved for system variables";
constexpr char kImproperUseMsg[] = "For deal %.200s: Improper use of reserved system variable %s. "
                                   "Allowed only in IFDEF/IFNDEF context";
constexpr char kUnknownInfoMsg[] = "unknown info \"%s\" after system var \"%s\"";
constexpr char kMisspeltCmoverMsg[] = "Incorrect syntax for \"#CMOVER xxxx\" (need \"_\" "
                                      "connector). Correct notation: \"#_CMOVER_xxxx\"  ";
constexpr char kBeforeLatestCduMsg[] = "%s used before CALC_LATEST_CDU_DATE";
constexpr char kUnknownSettingMsg[] = "For deal %.200s variable %s: unknown ocmomisc sysvar";

// The table's codes, by entry.
enum : int32_t {
  C_CMOVER, C_CMOVER_OLD, C_MAKECDU, C_MAKECDU_OLD, C_MCDUAGG, C_CDI_UFCN,
  C_PARSE_ONLY_FOR_TRANCHES, C_CDI_MISSING, C_CLEANUP_ACCURACY_REQUIRED, C_MKABS_NPREP,
  C_FEATURE, C_OCMOMISC, C_WAVG_MODE, C_WAVG_PRECALC_MODE, C_BOND_SETTLE_DATE,
  C_LATEST_CDU_DATE, C_BASE_CDU_DATE, C_PARSING_CDI, C_PARSING_CDU, C_PARSING_LATEST_CDU,
  C_IS_TOPDEAL, C_TOPDEAL_DEALNAME, C_TOPDEAL_PRICING, C_CHILD_LEVEL, C_CMOVER_MISSPELT,
  C_VCMOWRAP, C_NO_CDU_FOUND, C_PATH_CDI, C_PATH_CDU, C_PATH_PARSING_FILE, C_PARSING_FILENAME,
  C_SINGLE_INDEPENDENT_GROUP, C_ROLLING_IRRBAL,
};

// Open kinds the variables test (the deal's open mode).
constexpr uint8_t kOpenPricing = 0;
constexpr uint8_t kOpenWavg = 2;
constexpr uint8_t kOpenWavgSeasoned = 3;
constexpr uint8_t kOpenWavgPrecalc = 7;

// One name being answered: the recognised entry and its suffix, and the answer so far.
struct sysvar_query {
  cmop deal;
  const char *name;
  int32_t code;
  const char *suffix;
  bool defined = false;
  double value = 1.0;
  int32_t kind = CMO_SYSVAR_STATIC;
  bool refused = false; // reported: no system variable after all
};

const char *entry_of(const sysvar_query &q) { return define_system_varnames_list[q.code]; }

// A suffix after an entry that takes none is reported and refuses the name.
bool stray_suffix(sysvar_query &q) {
  if (*q.suffix == '\0') return false;
  cm_graded_errdief(q.deal, CMO_ERRCHK_SERIOUS, kUnknownInfoMsg, q.suffix, entry_of(q));
  q.refused = true;
  return true;
}

void define_value(sysvar_query &q, double value) {
  q.defined = true;
  q.value = value;
}
// A variable that is always defined, with its value.
void always(sysvar_query &q, double value) {
  if (!stray_suffix(q)) define_value(q, value);
}
// A variable that is defined when the condition holds.
void defined_when(sysvar_query &q, bool condition) {
  if (!stray_suffix(q)) q.defined = condition;
}

// The update-file dates are known once the latest update file has been looked for; a deal that
// reads them earlier is told so, and gets the value all the same.
void check_latest_cdu_known(sysvar_query &q) {
  if (q.deal->clock.latest_cdu_date == 0)
    cm_graded_errdief(q.deal, CMO_ERRCHK_SERIOUS, kBeforeLatestCduMsg, entry_of(q));
}

// A string value: the number that stands for the text in the shared string table.
double string_value(cmop deal, const char *text) { return cm_thread_str2val(deal, text ? text : ""); }

// A directory as a string value, made to end in "/".
double directory_value(cmop deal, const char *directory) {
  char *copy = orvexsys_cpymalloc(directory ? directory : "", &deal->ctx);
  orvexsys_fix_directory(&copy, 1, &deal->ctx);
  const double value = string_value(deal, copy);
  orvexsys_free(copy, 0, &deal->ctx);
  return value;
}

// The name of the file being parsed, or NULL when none applies (nothing is parsed at run time).
const char *parsing_filename(cmop deal) {
  if (deal->rec_file_kind == CMO_PARSED || !deal->cur_filename) return nullptr;
  return deal->cur_filename;
}

double parsing_filename_value(cmop deal) {
  const char *file = parsing_filename(deal);
  return file ? string_value(deal, file) : 0.0;
}

double parsing_directory_value(cmop deal) {
  const char *file = parsing_filename(deal);
  if (!file) return 0.0;
  std::string directory = file;
  truncstr_fn2path(directory.data());
  return directory_value(deal, directory.c_str());
}

int32_t child_level(cmop deal) {
  int32_t level = 0;
  for (cmop d = deal->parent; d; d = d->parent) ++level;
  return level;
}

// For a deal record made to parse for another, the deal that made it stands for it.
cmop standing_deal(cmop deal) { return deal->creator ? deal->creator : deal; }

void settings_family(sysvar_query &q) {
  int32_t define = 0;
  if (!cm_handle_ocmomisc_sysvars(q.deal, q.suffix, &define, &q.value)) {
    cm_graded_errdief(q.deal, CMO_ERRCHK_SERIOUS, kUnknownSettingMsg, q.deal->deal_name.c_str(),
                      q.name);
    q.refused = true;
    return;
  }
  q.defined = define != 0;
}

// The answers of the entries that describe the library, the settings and the names listed.
void answer_static(sysvar_query &q) {
  cmop deal = q.deal;
  switch (q.code) {
  case C_CMOVER:
  case C_CMOVER_OLD:
    q.defined = orvexsys_version_cmp(CMO_LIBRARY_VERSION, q.suffix) >= 0;
    return;
  case C_MAKECDU: // accepted names; defined only when the parse set-up made them
    if (*q.suffix != '_') stray_suffix(q);
    return;
  case C_MAKECDU_OLD:
    if (*q.suffix != '_' && std::strcmp(q.suffix, "XX") != 0) stray_suffix(q);
    return;
  case C_MCDUAGG:
  case C_CDI_UFCN:
  case C_MKABS_NPREP:
    stray_suffix(q);
    return;
  case C_PARSE_ONLY_FOR_TRANCHES:
    q.defined = cm_sysvar_parse_only_for_tranches(deal, q.name, entry_of(q));
    return;
  case C_CDI_MISSING:
    q.defined = cm_sysvar_cdi_missing(deal, q.name, entry_of(q));
    return;
  case C_CLEANUP_ACCURACY_REQUIRED:
    defined_when(q, deal->ocmomiscp &&
                        deal->ocmomiscp->ocmomisc_alteruse.altu_cleanup_accuracy_required != 0);
    return;
  case C_FEATURE:
    q.defined = cm_sysvar_feature(deal, q.name, entry_of(q));
    return;
  case C_OCMOMISC:
    settings_family(q);
    return;
  case C_CMOVER_MISSPELT:
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, "%s", kMisspeltCmoverMsg);
    return;
  case C_VCMOWRAP:
    q.defined = deal->closing_sched_case == 10 || deal->closing_sched_case == 11;
    return;
  case C_SINGLE_INDEPENDENT_GROUP:
    q.defined = cm_sysvar_single_independent_group(deal);
    return;
  case C_ROLLING_IRRBAL:
    defined_when(q, deal->hdr.predefined.rolling_irrbal_for_makecdu != 0);
    return;
  }
}

// The answers of the entries that describe the deal and its tree.
void answer_deal(sysvar_query &q) {
  cmop deal = q.deal;
  cmop top = cm_thread_get_matriarch_cmop(deal);
  switch (q.code) {
  case C_WAVG_MODE:
    defined_when(q, deal->open_mode == kOpenWavg || deal->open_mode == kOpenWavgSeasoned);
    return;
  case C_WAVG_PRECALC_MODE:
    defined_when(q, deal->open_mode == kOpenWavgPrecalc);
    return;
  case C_BOND_SETTLE_DATE:
    always(q, standing_deal(deal)->bond_settle_date);
    return;
  case C_IS_TOPDEAL:
    always(q, top == standing_deal(deal) ? 1.0 : 0.0);
    return;
  case C_TOPDEAL_DEALNAME:
    if (!stray_suffix(q)) define_value(q, string_value(deal, top->deal_name.c_str()));
    return;
  case C_TOPDEAL_PRICING:
    always(q, top->open_mode == kOpenPricing ? 1.0 : 0.0);
    return;
  case C_CHILD_LEVEL:
    always(q, child_level(deal));
    return;
  case C_NO_CDU_FOUND:
    always(q, deal->clock.has_cdu_files ? 0.0 : 1.0);
    if (!q.refused) check_latest_cdu_known(q);
    return;
  case C_PATH_CDI:
    if (!stray_suffix(q)) define_value(q, directory_value(deal, deal->cdi_dir));
    return;
  case C_PATH_CDU:
    if (!stray_suffix(q)) define_value(q, directory_value(deal, deal->cdu_dir));
    return;
  }
  answer_static(q);
}

// The answers of the entries whose value changes during the parse (asked at every reference).
bool answer_dynamic(sysvar_query &q) {
  cmop deal = q.deal;
  const cmo_clock &c = deal->clock;
  const uint8_t file = deal->rec_file_kind;
  switch (q.code) {
  case C_LATEST_CDU_DATE:
    always(q, c.latest_cdu_date);
    if (!q.refused) check_latest_cdu_known(q);
    break;
  case C_BASE_CDU_DATE:
    always(q, c.base_cdu_date);
    if (!q.refused) check_latest_cdu_known(q);
    break;
  case C_PARSING_CDI:
    always(q, file == CMO_PARSE_DEAL_FILE ? 1.0 : 0.0);
    break;
  case C_PARSING_CDU:
    always(q, file == CMO_PARSE_UPDATE_FILE ? 1.0 : 0.0);
    break;
  case C_PARSING_LATEST_CDU:
    always(q, file == CMO_PARSE_UPDATE_FILE && c.cdu_date == c.latest_cdu_date ? 1.0 : 0.0);
    break;
  case C_PATH_PARSING_FILE:
    if (!stray_suffix(q)) define_value(q, parsing_directory_value(deal));
    break;
  case C_PARSING_FILENAME:
    if (!stray_suffix(q)) define_value(q, parsing_filename_value(deal));
    break;
  default:
    return false;
  }
  q.kind = CMO_SYSVAR_DYNAMIC;
  return true;
}

} // namespace

int32_t cm_system_varname_code(const char *name) {
  if (!name || name[0] != '#' || name[1] == '\0' || !std::strchr("_CM", name[1])) return -1;
  for (int32_t code = 0; define_system_varnames_list[code]; ++code) {
    const char *entry = define_system_varnames_list[code];
    if (std::strncmp(name, entry, std::strlen(entry)) == 0) return code;
  }
  return -1;
}

int32_t cm_handle_possible_system_varname(cmop deal, const char *name, const char *,
                                          int32_t *define, double *value) {
  *value = 0.0;
  const int32_t code = cm_system_varname_code(name);
  if (code < 0) {
    if (deal->rec_file_kind == CMO_PARSE_DEAL_FILE && std::strncmp(name, "#_", 2) == 0 &&
        *define == 0)
      cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, kReservedMsg, deal->deal_name.c_str(), name);
    return CMO_SYSVAR_NONE;
  }
  if (deal->sysvar_counts) ++deal->sysvar_counts[code];
  if (*define != 0)
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, kImproperUseMsg, deal->deal_name.c_str(), name);
  *value = 1.0;
  sysvar_query q{deal, name, code, name + std::strlen(define_system_varnames_list[code])};
  if (!answer_dynamic(q)) answer_deal(q);
  if (q.refused) return CMO_SYSVAR_NONE;
  if (q.defined) {
    *define = 1;
    *value = q.value;
  }
  return q.kind;
}
