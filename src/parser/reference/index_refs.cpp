// Index references: name resolution, subnames and lags, and their recording in the zone list.
#include "parser/reference/index_refs.h"

#include <cstring>
#include <string>

#include "deal/errors/errdie.h"
#include "deal/errors/error_checking.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/item_records.h"
#include "deal/items/lookups.h"
#include "deal/items/zone_indrefs.h"
#include "deal/record/environment.h"
#include "deal/threads/thread_access.h"
#include "parser/front/name_classes.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/reference/index_table.h"

const char CMO_MSG_INDEX_UNKNOWN[] = "Unknown index name %s";
const char CMO_MSG_INDEX_MISC[] = "MISC_n index not allowed";
const char CMO_MSG_INDEX_SUBNAME_QUOTES[] = "Index subname %s should be in quotes";
const char CMO_MSG_INDEX_SUBNAME_TOO_LONG[] = "Index subname too long";
const char CMO_MSG_INDEX_LAG_NOT_ALLOWED[] =
    "Lag parameter allowed only for INDEX() function or index within expression formula";
const char CMO_MSG_INDEX_NEGATIVE_LAG[] = "Negative index lag %d exceeds limit %d";

namespace {

constexpr int32_t kNameMax = 20;         // characters of an index name
constexpr int32_t kSubnameMax = 20;      // characters the item-name reader keeps in its field
constexpr int32_t kSubnameLimit = 29;    // characters of the longest subname
constexpr char kIndexSubnameLabel[] = "Index subname";
constexpr char kMiscPrefix[] = "MISC_";
constexpr char kDefinedKind[] = "DEFINED";

// True while an update file dated before the deal's cut-off (today less 12 months) is read: its
// checks are lighter, and built-in names whose slot a DEFINE INDEX took over still resolve.
bool old_update_file(cmop deal) {
  return deal->parse_status == CMO_PARSE_UPDATE_FILE && deal->clock.cdu_date > 0 &&
         deal->clock.cdu_date < deal->ref_date;
}

int32_t find_in(const char *const *list, int32_t last, const char *name) {
  for (int32_t i = 0; list && i <= last && list[i]; ++i)
    if (std::strcmp(list[i], name) == 0) return i;
  return -1;
}

// True for the names of the spare slots 22 to 24 of the built-in list.
bool spare_misc_name(const char *name) {
  return find_in(index_list + CMO_FIRST_MISC_INDEX, CMO_LAST_MISC_INDEX - CMO_FIRST_MISC_INDEX,
                 name) >= 0;
}

// A MISC_ name that nothing else resolved: reported at EXTENDED; MISC_1 to MISC_3, whose slot a
// definition has given another name, become an extended index of their own that takes the
// deal's initial value of UNKNOWN.
int32_t resolve_misc(cmop deal, const char *name) {
  if (std::strncmp(name, kMiscPrefix, sizeof kMiscPrefix - 1) != 0) return -1;
  cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, "%s", CMO_MSG_INDEX_MISC);
  if (!spare_misc_name(name)) return -1;
  const int32_t n = cm_add_new_extended_index(deal, name, nullptr, nullptr);
  if (n >= 0) cm_inherit_unknown_initial_index(deal, n);
  return n;
}

// The index number of the name, or -1.
int32_t resolve(cmop deal, const char *name) {
  const cmoenv *env = cm_thread_shared_cmoenvp(nullptr, deal);
  int32_t n = -1;
  if (env && env->env_vindex_names) n = find_in(env->env_vindex_names, env->env_nindexes, name);
  if (n < 0) n = find_in(index2_list, CMO_N_INDEX2 - 1, name);
  if (n < 0 && old_update_file(deal)) n = find_in(index_list, CMO_N_BUILTIN_INDEXES - 1, name);
  if (n >= 0 || name[0] == '_') return n;
  n = resolve_misc(deal, name);
  // Still unresolved: a row of INDEXES.IDL becomes an extended index of its own.
  if (n < 0) n = cm_register_indexes_idl_row(deal, cm_index_from_indexes_idl_file(deal, name));
  return n;
}

// The type of index n in the environment's description ("S", "DEFINED", "UNKNOWN").
const char *index_kind(cmop deal, int32_t n) {
  const cmoenv *env = cm_thread_shared_cmoenvp(nullptr, deal);
  if (!env || !env->env_vindex_defs || n > env->env_nindexes || !env->env_vindex_defs[n]) return "";
  return env->env_vindex_defs[n]->kind ? env->env_vindex_defs[n]->kind : "";
}

// The unknown name with force: raised at its level with the index list as the valid choices.
int32_t unknown_name(cmop deal, const char *name) {
  const int32_t level = old_update_file(deal) ? CMO_ERRCHK_LIGHT : CMO_ERRCHK_FATAL;
  if (!cm_errchk_applies(deal, level)) return CMO_INDEX_UNKNOWN;
  // The valid choices the message offers include every row of INDEXES.IDL.
  cm_add_indexes_idl_to_index_name_list(deal, 1);
  const cmoenv *env = cm_thread_shared_cmoenvp(nullptr, deal);
  const char *const *choices = env && env->env_vindex_names ? env->env_vindex_names : index_list;
  char msg[200];
  std::snprintf(msg, sizeof msg, CMO_MSG_INDEX_UNKNOWN, name);
  if (level == CMO_ERRCHK_FATAL) {
    cm_errdie(deal, level, choices, msg, "", "");
  } else {
    const cmo_error_checking_scope bracket(deal);
    cm_errdie(deal, level, choices, msg, "", "");
  }
  return CMO_INDEX_UNKNOWN;
}

// The checks on a resolved number: indexes above UNKNOWN count only when the deal accepts
// extended indexes; a DEFINED index (a MISC_n placeholder) counts only when this deal defined
// it, while a file is parsed or an expression is set on an opened deal. No DEFINE INDEX exists
// yet to define one, so such a reference is UNKNOWN then.
int32_t checked_number(cmop deal, int32_t n) {
  if (!deal->cmo_accept_extended_index_list && n > CMO_INDEX_UNKNOWN) return CMO_INDEX_UNKNOWN;
  const bool parsing = deal->parse_status != CMO_PARSED && deal->parse_status != CMO_PARSE_NONE;
  if (parsing && std::strcmp(index_kind(deal, n), kDefinedKind) == 0) return CMO_INDEX_UNKNOWN;
  cm_fill_deal_extended_index_info(deal);
  return n;
}

// A subname in double quotes, read by the item-name reader (a long one in its long form).
std::string pars_quoted_subname(cmop deal) {
  cmo_itemname field;
  cm_pars_item_name(deal, &field, kSubnameMax, CMO_KEEP_COPY, kIndexSubnameLabel);
  std::string text = cm_longname(&field);
  cmo_free_embed_longname(deal, &field);
  return text;
}

// A subname written without quotes: the text up to a blank, ",", ")" or the end of the data,
// so that LIBOR_1MO(IAC) names the subname IAC.
std::string pars_bare_subname(cmop deal) {
  pars_skip_blanks(deal);
  const char *start = deal->rec_cursor;
  const char *end = start;
  while (!cm_is_blank(*end) && !(cm_cursor_class(*end) & CM_CC_END) && *end != ',' && *end != ')')
    ++end;
  deal->rec_cursor += end - start;
  if (end == start) cm_errdief(deal, CMO_ERRCHK_FATAL, "%s name missing", kIndexSubnameLabel);
  return std::string(start, end);
}

// The subname step: 1 when a subname was read into the buffer.
int32_t pars_subname(cmop deal, char *subname, bool fn_form, bool takes_lag) {
  if (pars_maybe_char(deal, ';') || pars_maybe_len(deal, "XEND")) return 0;
  if (fn_form) {
    char *const after_name = deal->rec_cursor;
    if (!pars_maybe_char(deal, ',') || !pars_peek_char(deal, '"')) {
      deal->rec_cursor = after_name;
      return 0;
    }
  } else {
    if (pars_maybe_char(deal, ',')) return 0;
    if (!pars_maybe_char(deal, '(')) return 0;
  }
  const bool quoted = pars_peek_char(deal, '"');
  const std::string text = quoted ? pars_quoted_subname(deal) : pars_bare_subname(deal);
  if (!quoted)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_INDEX_SUBNAME_QUOTES, text.c_str());
  if (static_cast<int32_t>(text.size()) > kSubnameLimit)
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_INDEX_SUBNAME_TOO_LONG);
  std::snprintf(subname, CMO_INDEX_SUBNAME_SIZE, "%s", text.c_str());
  deal->items.uses_index_subnames = 1;
  if (!fn_form && !takes_lag) {
    if (pars_peek_char(deal, ','))
      cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_INDEX_LAG_NOT_ALLOWED);
    pars_exact_char(deal, ')');
  }
  return 1;
}

// The lag after a ",": raised into the deal's largest lag of the index, recorded and handed back
// as its code.
void pars_lag(cmop deal, int32_t n, int32_t subname_flag, int32_t *lag) {
  if (!lag) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_INDEX_LAG_NOT_ALLOWED);
    return;
  }
  const int32_t months = pars_longint(deal);
  cm_raise_index_max_lag(deal, n, months);
  if (months < CMO_INDEX_MIN_LAG) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_INDEX_NEGATIVE_LAG, months, CMO_INDEX_MIN_LAG);
    return;
  }
  const int32_t code = months + CMO_INDEX_LAG_BASE;
  if (deal->cmo_collect_indrefs) cm_set_zone_indref(deal, n, subname_flag, code);
  deal->items.uses_index_lags = 1;
  *lag = code;
}

} // namespace

int32_t cm_pars_index_force(cmop deal, char *subname, int force, int32_t *lag) {
  pars_skip_blanks(deal);
  char *const at = deal->rec_cursor;
  const bool fn_form = pars_maybe_len(deal, "INDEX") > 0;
  if (fn_form) pars_exact_char(deal, '(');
  char name[kNameMax + 1] = {};
  cm_pars_word(deal, name, kNameMax, 1);
  int32_t n = resolve(deal, name);
  if (n < 0) {
    if (force) return unknown_name(deal, name);
    deal->rec_cursor = at;
    return -1;
  }
  n = checked_number(deal, n);
  int32_t subname_flag = 0;
  if (subname) subname_flag = pars_subname(deal, subname, fn_form, lag != nullptr);
  if (deal->cmo_collect_indrefs) cm_set_zone_indref(deal, n, subname_flag, 0);
  if (!fn_form && !lag) return n;
  if (pars_maybe_char(deal, ',')) pars_lag(deal, n, subname_flag, lag);
  pars_maybe_char(deal, ')');
  return n;
}
