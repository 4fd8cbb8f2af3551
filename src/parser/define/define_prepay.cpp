// DEFINE PREPAY (see parser/define/define_prepay.h).
#include "parser/define/define_prepay.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "deal/errors/graded_errors.h"
#include "deal/input/record_reader.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/teardown.h"
#include "deal/runstate/prepay_curves.h"
#include "parser/driver/deal_header.h"
#include "parser/features/scenario_vectors.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/lexer/quoted_strings.h"
#include "parser/rules/cdi_scripts.h"
#include "parser/sections/group_refs.h"
#include "symbols/scripts/prepay_deal_scripts.h"
#include "symbols/scripts/script_handle.h"

const char CMO_MSG_PPC_DUP_RAMP[] = "Duplicated PPC curve for the same group";
const char CMO_MSG_PPC_PPC_UNIT[] = "PPC curve can't use PPC speed type";
const char CMO_MSG_PPC_HPC_UNIT[] = "For deal %.200s PPC curve can't use HPC or HDC speed type ";
const char CMO_MSG_PPC_TWICE[] = "PREPAY %s can't be defined twice for same group!";
const char CMO_MSG_PPC_NEED_RISE[] = "RISE_PERS required in define PREPAY PPC";
const char CMO_MSG_PPC_NEED_START[] = "START_CPR required in define PREPAY PPC";
const char CMO_MSG_PPC_NEED_END[] = "END_CPR required in define PREPAY PPC";
const char CMO_MSG_PPC_RISE_PAST_RAMP[] =
    "RISE_PERS %d goes past the %d periods of the RAMP in define PREPAY PPC";
const char CMO_MSG_PREPAY_SCRIPT_ERRORS[] = "prepay script errors";
const char CMO_MSG_PREPAY_SCRIPT_DUP[] = "For deal %s PREPAY SCRIPT name \"%s\" is duplicated";
const char CMO_MSG_PRIMARY_PREPAY_TWICE[] = "PRIMARY PREPAY SCRIPT defined more than once";

namespace {

constexpr int32_t kPrefixThenToken = 1;
// Prepayment-unit codes.
constexpr int32_t kCpr = 12;
constexpr int32_t kPpc = 17;
constexpr int32_t kHpc = 27;
constexpr int32_t kHdc = 28;
// The longest ramp, and the scratch vector it is read into.
constexpr int32_t kMaxRampPeriods = 1200;
constexpr int32_t kScratchSize = 1237;
// The most characters of a script name.
constexpr int32_t kScriptNameMax = 20;
// The script kind of a prepayment script.
constexpr int32_t kPrepaymentScript = 1;
// The deal's prepayment-model state while a script definition is read, and after.
constexpr uint8_t kPrepayModelParsing = 1;
constexpr uint8_t kPrepayModelScript = 3;
// The capture buffer's first capacity; the record reader grows it.
constexpr int32_t kCaptureStart = 10;

enum : int32_t { kPpcKind, kScriptKind, kDrawPpcKind };
const char *const prepay_kind_list[] = {"PPC", "SCRIPT", "DRAW_PPC", nullptr};

enum : int32_t {
  kRisePers,
  kStartCpr,
  kEndCpr,
  kStepCpr,
  kName,
  kRamp,
  kSpeedType,
  kIgnoreAge,
  kMaxCpr,
};
const char *const ppc_keyword_list[] = {
    "RISE_PERS",  // kRisePers
    "START_CPR",  // kStartCpr
    "END_CPR",    // kEndCpr
    "STEP_CPR",   // kStepCpr
    "NAME",       // kName
    "RAMP",       // kRamp
    "SPEED_TYPE", // kSpeedType
    "IGNORE_AGE", // kIgnoreAge
    "MAX_CPR",    // kMaxCpr
    nullptr,
};

void set_defaults(ppc *curve) {
  curve->ppc_rise_pers = 0;
  curve->ppc_start = curve->ppc_end = curve->ppc_step = CMO_PPC_NOT_GIVEN;
  curve->ppc_max = 0.0;
  curve->ppc_name = nullptr;
  curve->ppc_ramp = nullptr;
  curve->ppc_speed_type = kCpr;
  curve->ppc_ignore_age = 0;
}

// RAMP: the scenario vector becomes the ramp, entry 0 repeating entry 1 as the calculator's
// ramps do; the rise periods count every entry copied. Returns that count (0 on error).
int32_t pars_ramp(cmop deal, ppc *curve) {
  if (curve->ppc_ramp) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_PPC_DUP_RAMP);
    return 0;
  }
  std::vector<double> scratch(kScratchSize, 0.0);
  const int32_t n = cm_pars_scenario_vect(deal, kMaxRampPeriods, scratch.data(), 0);
  curve->ppc_rise_pers = n + 1;
  curve->ppc_ramp = cmo_alloc_vector<double>(deal, n + 3);
  if (curve->ppc_ramp)
    std::memcpy(curve->ppc_ramp, scratch.data(), sizeof(double) * static_cast<size_t>(n + 1));
  return curve->ppc_rise_pers;
}

// RISE_PERS: with a ramp, the rise may not run past the ramp's entries, which the curve's copies
// and the calculator read up to the rise.
void pars_rise_pers(cmop deal, ppc *curve, int32_t ramp_pers) {
  const int32_t rise = pars_longint(deal);
  if (curve->ppc_ramp && rise > ramp_pers) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_PPC_RISE_PAST_RAMP, rise, ramp_pers);
    return;
  }
  curve->ppc_rise_pers = rise;
}

void pars_speed_type(cmop deal, ppc *curve) {
  pars_skip_blanks(deal);
  const int32_t unit = cm_pars_prepay_units(deal, 1);
  if (unit == kPpc) cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_PPC_PPC_UNIT);
  if ((unit == kHpc || unit == kHdc) && cm_errchk_applies(deal, CMO_ERRCHK_MODERATE))
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_PPC_HPC_UNIT, deal->deal_name.c_str());
  curve->ppc_speed_type = unit;
}

void pars_curve_keywords(cmop deal, ppc *curve) {
  set_defaults(curve);
  int32_t ramp_pers = 0;
  while (pars_data_remains(deal)) {
    switch (pars_ith_name_from_list2(deal, ppc_keyword_list, 0, 1, kPrefixThenToken, -1)) {
    case kRisePers: pars_rise_pers(deal, curve, ramp_pers); break;
    case kStartCpr: curve->ppc_start = pars_dbl(deal); break;
    case kEndCpr: curve->ppc_end = pars_dbl(deal); break;
    case kStepCpr: curve->ppc_step = pars_dbl(deal); break;
    case kName: {
      pars_skip_blanks(deal);
      char *name = pars_string2(deal, '"');
      cmo_release(deal, curve->ppc_name);
      curve->ppc_name = name;
      break;
    }
    case kRamp: ramp_pers = pars_ramp(deal, curve); break;
    case kSpeedType: pars_speed_type(deal, curve); break;
    case kIgnoreAge: curve->ppc_ignore_age = 1; break;
    case kMaxCpr: curve->ppc_max = pars_dbl(deal); break;
    default: return; // a bad keyword whose error came back
    }
  }
}

// Puts the reader back after a curve read from a text.
struct text_reader {
  cmop deal;
  cmo_intstr_state *state = nullptr;
  ~text_reader() {
    if (state) cmo_finish_internal_string_parsing(deal, &state);
  }
};

// A curve without a ramp needs its rise periods and rates; the step follows from them.
void complete_curve(cmop deal, ppc *curve) {
  if (curve->ppc_ramp) return;
  if (curve->ppc_rise_pers <= 0) cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_PPC_NEED_RISE);
  if (curve->ppc_start == CMO_PPC_NOT_GIVEN)
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_PPC_NEED_START);
  if (curve->ppc_end == CMO_PPC_NOT_GIVEN)
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_PPC_NEED_END);
  if (curve->ppc_step != CMO_PPC_NOT_GIVEN) return;
  const double rise = curve->ppc_end - curve->ppc_start;
  curve->ppc_step = curve->ppc_rise_pers >= 2 ? rise / (curve->ppc_rise_pers - 1) : rise;
}

// What the definition's record says of the script: its name, long name and PRIMARY mark.
struct definition {
  bool named = false;
  bool primary = false;
  std::string name;
  std::string full_name;
  bool has_full_name = false;
};

// The quoted name, a duplicate of a named script being fatal, then FULLNAME and PRIMARY.
void pars_script_name(cmop deal, definition &def) {
  cmo_itemname item;
  cm_pars_item_name(deal, &item, kScriptNameMax, 0, "PREPAY SCRIPT name");
  def.named = true;
  def.name = item.text;
  cmo_free_embed_longname(deal, &item);
  if (cm_find_prepay_script(deal, def.name.c_str()))
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_PREPAY_SCRIPT_DUP, deal->deal_name.c_str(),
               def.name.c_str());
  pars_skip_blanks(deal);
  if (pars_maybe_word(deal, "FULLNAME")) {
    pars_skip_blanks(deal);
    char *full = nullptr;
    cm_pars_quoted_string(deal, &full, 1, 1, "Prepay Script FULLNAME", "");
    def.has_full_name = full != nullptr;
    if (full) def.full_name = full;
    cmo_release(deal, full);
  }
  pars_skip_blanks(deal);
  def.primary = pars_maybe_word(deal, "PRIMARY");
}

// Parses the script from the records after the definition's (its first header line is the next
// record) and gives it the definition's names; a script with errors is fatal.
scrhdlp pars_script(cmop deal, const definition &def) {
  if (cm_rdrec_v3(deal, 1, 1, nullptr) != 0)
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_PREPAY_SCRIPT_ERRORS);
  scrhdlp h = cm_pars_cdi_script(deal, kPrepaymentScript, nullptr);
  if (!h) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_PREPAY_SCRIPT_ERRORS);
    return nullptr;
  }
  std::snprintf(h->name, sizeof h->name, "%s", def.name.c_str());
  if (def.has_full_name) {
    std::free(h->full_name);
    h->full_name = strdup(def.full_name.c_str());
  }
  return h;
}

// A second primary script replaces the first; a top deal reports it at level EXTENDED.
void replace_primary(cmop deal) {
  if (!deal->pps.primary_prepay_script) return;
  if (!deal->parent && cm_errchk_applies(deal, CMO_ERRCHK_EXTENDED))
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, "%s", CMO_MSG_PRIMARY_PREPAY_TWICE);
  cm_free_script_handle(deal, &deal->pps.primary_prepay_script);
}

// The record reader saves the records of the primary script into the deal's capture buffer
// while it is parsed; the text becomes the deal's script text (merged into child deals) when
// the parse succeeds. Capture ends on every way out.
struct text_capture {
  cmop deal;
  bool keep = false;
  explicit text_capture(cmop d) : deal(d) {
    cmo_release(deal, deal->prepayscript_buff);
    deal->prepayscript_buff = cmo_alloc_vector<char>(deal, kCaptureStart + 1);
    if (deal->prepayscript_buff) deal->prepayscript_buff[0] = '\0';
    deal->prepayscript_buffsize = kCaptureStart;
  }
  ~text_capture() {
    deal->prepayscript_buffsize = -1;
    if (keep && deal->prepayscript_buff) deal->pps.prepay_script = deal->prepayscript_buff;
    cmo_release(deal, deal->prepayscript_buff);
  }
  text_capture(const text_capture &) = delete;
  text_capture &operator=(const text_capture &) = delete;
};

} // namespace

void cm_pars_prepay_ppcp(cmop deal, ppc *curve, const char *text) {
  text_reader reader{deal};
  if (text) {
    cm_start_internal_string_parsing(deal, &reader.state, text);
    cm_rdrec_v3(deal, 1, 3, nullptr);
  }
  pars_curve_keywords(deal, curve);
}

void cm_pars_define_prepay_ppc(cmop deal, int draw) {
  pars_skip_blanks(deal);
  const int32_t no = cm_pars_maybe_group(deal);
  group *g = cm_resolve_groupno(deal, no);
  if (!g) return;
  ppc *&slot = draw ? g->run.gp_draw_ppcp : g->run.gp_ppcp;
  if (slot) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_PPC_TWICE, draw ? "DRAW_PPC" : "PPC");
    return;
  }
  slot = cmo_alloc_record<ppc>(deal);
  if (!slot) return;
  cm_pars_prepay_ppcp(deal, slot, nullptr);
  complete_curve(deal, slot);
}

void cm_pars_define_prepay_script(cmop deal) {
  deal->run.has_prepay_script = kPrepayModelParsing;
  definition def;
  pars_skip_blanks(deal);
  if (pars_peek_char(deal, '"')) pars_script_name(deal, def);
  if (def.named && !def.primary) {
    if (scrhdlp h = pars_script(deal, def)) {
      deal->pps.prepay_scripts.push_back(h);
      deal->pps.prepay_script_names.emplace_back(def.name);
    }
  } else {
    replace_primary(deal);
    text_capture capture{deal};
    if (scrhdlp h = pars_script(deal, def)) {
      cm_install_primary_prepay_script(deal, h);
      capture.keep = true;
    }
  }
  deal->run.has_prepay_script = kPrepayModelScript;
}

void cm_pars_define_prepay(cmop deal) {
  pars_skip_blanks(deal);
  switch (pars_ith_name_from_list2(deal, prepay_kind_list, 0, 1, kPrefixThenToken, -1)) {
  case kPpcKind: cm_pars_define_prepay_ppc(deal, 0); break;
  case kScriptKind: cm_pars_define_prepay_script(deal); break;
  case kDrawPpcKind: cm_pars_define_prepay_ppc(deal, 1); break;
  default: break;
  }
}
