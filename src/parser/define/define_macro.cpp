// DEFINE MACRO (see parser/define/define_macro.h).
#include "parser/define/define_macro.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "deal/errors/error_frame.h"
#include "deal/errors/graded_errors.h"
#include "deal/input/macros.h"
#include "deal/record/deal_alloc.h"
#include "deal/threads/thread_strings.h"
#include "parser/front/expr_wrappers.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/lexer/quoted_strings.h"

const char CMO_MSG_MACRO_NAME_HASH[] = "MACRO name must start with #";
const char CMO_MSG_MACRO_NAME_DIGIT[] = "MACRO name may not start with a numeric char";
const char CMO_MSG_MACRO_BLOCK_AFTER_EQ[] = "BLOCK macro definition: unexpected info after =";

namespace {

// The kind words by code (CMO_MACRO_NORMAL .. CMO_MACRO_DYNAMIC).
const char *const macro_kind_list[] = {
    "NORMAL",  // CMO_MACRO_NORMAL
    "BLOCK",   // CMO_MACRO_BLOCK
    "FORMULA", // CMO_MACRO_FORMULA
    "INPUT",   // CMO_MACRO_INPUT
    "DYNAMIC", // CMO_MACRO_DYNAMIC
    nullptr,
};

constexpr int32_t kWholeWord = 2;
constexpr const char *kBlockWhat = "BLOCK macro definition";
// Values of the expression language that stand for strings.
constexpr double kStringLow = 4.496e-23, kStringHigh = 4.49699999e-23;

// What a definition holds until it is handed to the macro; released when an error leaves.
struct macro_definition {
  int32_t kind = CMO_MACRO_NORMAL;
  char *full_name = nullptr;
  char *description = nullptr;
  cmo_content body;

  void release(cmop deal) {
    cmo_release(deal, full_name);
    cmo_release(deal, description);
    cm_free_cmo_content(deal, &body);
  }
};

// An optional keyword followed by a double-quoted text, read into *out as read.
void read_labelled_text(cmop deal, const char *keyword, char **out) {
  pars_skip_blanks(deal);
  if (!pars_maybe_word(deal, keyword)) return;
  pars_skip_blanks(deal);
  cm_pars_quoted_string(deal, out, 1, 1, "DEFINE MACRO", keyword);
}

void read_kind(cmop deal, macro_definition &def) {
  pars_skip_blanks(deal);
  const int32_t kind = pars_ith_name_from_list2(deal, macro_kind_list, 0, 0, kWholeWord, -1);
  def.kind = kind < 0 ? CMO_MACRO_NORMAL : kind;
  if (def.kind == CMO_MACRO_FORMULA) {
    pars_skip_blanks(deal);
    if (pars_maybe_word(deal, "SLIPPERY")) def.kind = CMO_MACRO_DYNAMIC;
    else pars_maybe_word(deal, "STICKY");
  } else if (def.kind == CMO_MACRO_INPUT) {
    read_labelled_text(deal, "FULLNAME", &def.full_name);
    read_labelled_text(deal, "DESCRIPTION", &def.description);
  }
}

// The macro name at the cursor ("#" and the word after it); empty after a refusal.
std::string read_name(cmop deal) {
  if (*deal->rec_cursor != '#') {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_MACRO_NAME_HASH);
    return {};
  }
  if (std::isdigit(static_cast<unsigned char>(deal->rec_cursor[1]))) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_MACRO_NAME_DIGIT);
    return {};
  }
  const int32_t n = cm_scan_word(deal);
  std::string name(deal->rec_cursor, static_cast<size_t>(n));
  deal->rec_cursor += n;
  return name;
}

// The one line of a FORMULA macro: the formula's value, a string as its text, a number with no
// decimals.
std::string formula_line(cmop deal) {
  const double value = cm_pars_eval_free_expr(deal);
  if (value >= kStringLow && value <= kStringHigh) {
    const char *text = cm_thread_val2str(deal, value);
    return text ? text : "";
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.0f", value);
  return buf;
}

void read_body(cmop deal, macro_definition &def) {
  pars_skip_blanks(deal);
  if (def.kind == CMO_MACRO_BLOCK) {
    if (pars_data_remains(deal) && cm_errchk_applies(deal, CMO_ERRCHK_SERIOUS))
      cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, "%s", CMO_MSG_MACRO_BLOCK_AFTER_EQ);
    cm_pars_block_macro_contents(deal, &def.body, 1, kBlockWhat);
    return;
  }
  if (def.kind == CMO_MACRO_FORMULA) {
    cm_add_pars_tknp_to_ccp(deal, &def.body, formula_line(deal).c_str());
  } else {
    cm_add_pars_tknp_to_ccp(deal, &def.body, cm_as_read_at(deal, deal->rec_cursor));
  }
  deal->rec_cursor += std::strlen(deal->rec_cursor);
}

void define_macro(cmop deal, macro_definition &def) {
  read_kind(deal, def);
  pars_skip_blanks(deal);
  const bool redefine = pars_maybe_word(deal, "REDEFINE") != 0;
  const bool undefine = !redefine && pars_maybe_word(deal, "UNDEF") != 0;
  pars_skip_blanks(deal);
  const bool braced = pars_maybe_char(deal, '{') != 0;
  const std::string name = read_name(deal);
  if (name.empty()) return;
  if (undefine) {
    if (cmo_macro *m = cm_get_macro_by_name(deal, name.c_str(), 0)) {
      if (m->name) m->name[0] = '\0';
      m->name_len = 0;
    }
    return;
  }
  cmo_macro *m = redefine ? cm_get_macro_by_name(deal, name.c_str(), 0) : nullptr;
  if (!m) m = cm_get_macro_by_name(deal, name.c_str(), 1);
  if (!m) return;
  if (braced) pars_exact_char(deal, '}');
  pars_skip_blanks(deal);
  int32_t nargs = 0;
  if (pars_maybe_char(deal, '[')) {
    nargs = pars_longint(deal);
    pars_skip_blanks(deal);
    pars_exact_char(deal, ']');
  }
  cmo_setup_macro(deal, m, nargs, def.kind, def.full_name, def.description);
  def.full_name = def.description = nullptr; // the macro holds them now
  pars_skip_blanks(deal);
  pars_exact(deal, "=");
  read_body(deal, def);
  cm_set_macro_contents_from_ccp(deal, m, &def.body);
}

} // namespace

void cm_pars_define_macro(cmop deal) {
  macro_definition def;
  cm_with_error_frame(deal, [&] { define_macro(deal, def); }, [&] { def.release(deal); });
  def.release(deal); // what a refusal that came back left unused
}
