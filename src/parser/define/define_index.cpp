// DEFINE INDEX (see parser/define/define_index.h).
#include "parser/define/define_index.h"

#include <cctype>
#include <cstring>
#include <string>

#include "deal/errors/error_frame.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/lookups.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/deal_vectors.h"
#include "deal/record/index_registry.h"
#include "parser/lexer/deal_age.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/lexer/quoted_strings.h"
#include "parser/reference/index_refs.h"
#include "parser/reference/index_table.h"

const char CMO_MSG_DEFINDEX_MISC_NAME[] =
    "Defined index name %s should not begin with MISC_, please, choose another name";
const char CMO_MSG_DEFINDEX_IN_IDL[] =
    " INDEX %s is a standard index name from INDEXES.IDL file. Should not have DEFINE INDEX ";
const char CMO_MSG_DEFINDEX_UNDERSCORE[] =
    " DEFINE INDEX %s could be used only for nonstandard index with name starting with  '_' ( "
    "underscore) ";
const char CMO_MSG_DEFINDEX_OLD_FORM[] =
    "Old DEFINE INDEX %s = MISC_n for index redefinition is deprecated. For nonstandard index use "
    "DEFINE INDEX with name starting with '_' ( underscore).";
const char CMO_MSG_DEFINDEX_ONLY_MISC[] = "Only MISC_n indexes may be redefined";
const char CMO_MSG_DEFINDEX_MISC_TWICE[] = " MISC_%d index defined twice in deal %.200s ";
const char CMO_MSG_DEFINDEX_TWICE[] = "For deal %.200s: duplicated DEFINE INDEX %s ";
const char CMO_MSG_DEFINDEX_PROXY_TWICE[] = "For deal %.200s: duplicated DEFINE INDEX %s PROXY. ";
const char CMO_MSG_DEFINDEX_BAD_PROXY[] =
    "For deal %.200s: Incorrect proxy index name in DEFINE INDEX %s PROXY";
const char CMO_MSG_DEFINDEX_DEFINED_PROXY[] =
    "For deal %.200s: DEFINE INDEX %s PROXY could not use another defined index %s as a proxy ";
const char CMO_MSG_DEFINDEX_FLOOR[] = "For deal %.200s  DEFINE INDEX..  FLOOR is not supported";

namespace {

// The option words by code.
const char *const index_option_list[] = {
    "PROXY",        // 0
    "ESTIMATE_REF", // 1, handled as PROXY
    "FLOOR",        // 2
    nullptr,
};
constexpr int32_t kOptFloor = 2;
constexpr int32_t kWholeWord = 2;
constexpr int32_t kOldFormCutoff = 20030424;
constexpr int32_t kItemNameChars = 20;

const char *dealname(cmop deal) { return deal->deal_name.c_str(); }
bool extended(cmop deal) { return deal->cmo_accept_extended_index_list != 0; }

bool in_indexes_idl(cmop deal, const std::string &name) {
  return extended(deal) && cm_index_from_indexes_idl_file(deal, name.c_str()) >= 0;
}

// The statement ends here: nothing more of the record is read.
void end_statement(cmop deal) { deal->rec_cursor += std::strlen(deal->rec_cursor); }

// The name read as an index reference (the cursor pointed at a copy of it and put back).
int32_t name_as_reference(cmop deal, const std::string &name) {
  std::string text = name;
  char *const saved = deal->rec_cursor;
  deal->rec_cursor = text.data();
  const int32_t k = cm_pars_index_force(deal, nullptr, 0, nullptr);
  deal->rec_cursor = saved;
  return k;
}

// What one DEFINE INDEX record holds while it is read; the full name until a record takes it.
struct index_definition {
  char *full_name = nullptr;
  std::string name;
  int32_t misc = -1; // the MISC index of the old form when no number was bound
};

// The old form "name = MISC_n": the MISC index bound to the name. Returns the index number, -1
// when the name is to be registered as an extended index (def.misc remembering the MISC
// index), or -2 when the statement ends.
int32_t old_form(cmop deal, index_definition &def) {
  const int32_t level = cm_vintage_check_level(deal, kOldFormCutoff);
  if (cm_errchk_applies(deal, level))
    cm_graded_errdief(deal, level, CMO_MSG_DEFINDEX_OLD_FORM, def.name.c_str());
  pars_skip_blanks(deal);
  const int32_t k = pars_ith_name_from_list2(deal, index_list, 0, 0, kWholeWord, -1);
  if (k < CMO_FIRST_MISC_INDEX || k > CMO_LAST_MISC_INDEX) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_DEFINDEX_ONLY_MISC);
    return -2;
  }
  cmo_vindex_info *misc = cm_get_cmip(deal, k);
  if (!misc) return -2;
  if (misc->cmi_misc_redefined) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_DEFINDEX_MISC_TWICE, k - CMO_FIRST_MISC_INDEX + 1,
               dealname(deal));
    return -2;
  }
  misc->cmi_misc_redefined = 1;
  if (in_indexes_idl(deal, def.name)) return -2;
  const int32_t bound = cm_index_define_with_misc(cm_vectors_envp(deal), deal, k, def.name.c_str());
  if (bound >= 0) return bound;
  def.misc = k;
  return -1;
}

// The index the record defines; -2 when the statement ends without defining one.
int32_t defined_index(cmop deal, index_definition &def) {
  const int32_t known = cm_env_index_number(cm_vectors_envp(deal), def.name.c_str());
  pars_skip_blanks(deal);
  if (known >= 0) {
    if (pars_maybe_char(deal, '=')) cm_pars_word(deal, nullptr, kItemNameChars, 1);
    return known;
  }
  if (def.name.compare(0, 5, "MISC_") == 0) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_DEFINDEX_MISC_NAME, def.name.c_str());
    return -2;
  }
  int32_t k = -1;
  if (pars_maybe_char(deal, '=')) {
    k = old_form(deal, def);
  } else if (def.name[0] != '_') {
    if (in_indexes_idl(deal, def.name)) {
      cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_DEFINDEX_IN_IDL, def.name.c_str());
    } else {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_DEFINDEX_UNDERSCORE, def.name.c_str());
    }
    return -2;
  }
  if (k != -1) return k;
  k = name_as_reference(deal, def.name);
  if (k >= 0) return k;
  k = cm_add_new_extended_index(deal, def.name.c_str(), def.full_name, nullptr);
  if (def.misc >= 0) cm_inherit_unknown_initial_index(deal, k);
  return k;
}

// The record has no proxy.
void drop_proxy(cmo_vindex_info *rec) {
  rec->fc.ix_proxy = cmo_index_proxy{};
  rec->fc.ix_has_proxy = 0;
  rec->use.cmi_proxyp = nullptr;
}

// PROXY or ESTIMATE_REF: an index with an optional signed spread, or a fixed rate, into the
// record's proxy; the index-use marks follow the proxy index through `use.cmi_proxyp`.
void read_proxy(cmop deal, cmo_vindex_info *rec, const std::string &name) {
  cmo_index_fcast_fields &fc = rec->fc;
  if (extended(deal) && fc.ix_has_proxy)
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_DEFINDEX_PROXY_TWICE, dealname(deal),
                      name.c_str());
  drop_proxy(rec);
  cmo_index_proxy proxy;
  // The word as written: a defined index resolves to UNKNOWN while the deal is parsed.
  const std::string word(deal->rec_cursor, static_cast<size_t>(cm_scan_word(deal)));
  const int32_t k = cm_pars_index_force(deal, nullptr, 0, nullptr);
  pars_skip_blanks(deal);
  if (k >= 0) {
    proxy.ixp_index = k;
    if (pars_maybe_char(deal, '+')) proxy.ixp_spread = pars_dbl(deal);
    else if (pars_maybe_char(deal, '-')) proxy.ixp_spread = -pars_dbl(deal);
  } else if (std::isdigit(static_cast<unsigned char>(*deal->rec_cursor)) ||
             *deal->rec_cursor == '.') {
    proxy.ixp_spread = pars_dbl(deal);
  } else {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_DEFINDEX_BAD_PROXY, dealname(deal), name.c_str());
    return;
  }
  if (!extended(deal)) return; // read and ignored
  if (k >= 0 && (word[0] == '_' || cm_env_index_name(deal, k)[0] == '_')) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_DEFINDEX_DEFINED_PROXY, dealname(deal),
               name.c_str(), word[0] == '_' ? word.c_str() : cm_env_index_name(deal, k));
    return;
  }
  proxy.ixp_saved_index = proxy.ixp_index;
  proxy.ixp_saved_spread = proxy.ixp_spread;
  fc.ix_proxy = proxy;
  fc.ix_has_proxy = 1;
  rec->use.cmi_proxyp = &fc.ix_proxy.ixp_index;
  if (rec->cmi_proxy_mode != 2) rec->cmi_proxy_mode = 1;
}

// FLOOR: reported as not supported, stored in the environment's record of the index (which
// every deal of the environment shares).
void read_floor(cmop deal, int32_t k) {
  pars_skip_blanks(deal);
  const double floor = pars_dbl(deal);
  cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_DEFINDEX_FLOOR, dealname(deal));
  cmoenv *env = cm_vectors_envp(deal);
  if (env && env->env_vindex_defs && k <= env->env_nindexes && env->env_vindex_defs[k])
    env->env_vindex_defs[k]->floor = floor;
}

void define_index(cmop deal, index_definition &def) {
  pars_skip_blanks(deal);
  if (pars_maybe_word(deal, "FULLNAME")) {
    pars_skip_blanks(deal);
    def.full_name = pars_string2(deal, '"');
  }
  cmo_itemname field;
  cm_pars_item_name(deal, &field, kItemNameChars, CMO_KEEP_COPY, "Index name");
  def.name = cm_longname(&field);
  cmo_free_embed_longname(deal, &field);
  int32_t k = defined_index(deal, def);
  if (k == -2) {
    end_statement(deal);
    return;
  }
  if (!extended(deal) && k > CMO_INDEX_UNKNOWN) k = CMO_INDEX_UNKNOWN;
  cmo_vindex_info *rec = cm_get_cmip(deal, k);
  if (!rec) return;
  if (extended(deal) && rec->cmi_defined)
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_DEFINDEX_TWICE, dealname(deal),
                      def.name.c_str());
  rec->cmi_defined = 1;
  if (k >= CMO_FIRST_MISC_INDEX && k <= CMO_LAST_MISC_INDEX) {
    cmo_release(deal, rec->cmi_name);
    cmo_release(deal, rec->cmi_name2);
    rec->cmi_name = cmo_copy_text(deal, def.name.c_str());
    rec->cmi_name2 = def.full_name ? def.full_name : cmo_copy_text(deal, def.name.c_str());
    def.full_name = nullptr;
  }
  while (pars_data_remains(deal)) {
    const int32_t option =
        pars_ith_name_from_list2(deal, index_option_list, 0, 1, kWholeWord, -1);
    if (option < 0) return;
    pars_skip_blanks(deal);
    if (option == kOptFloor) read_floor(deal, k);
    else read_proxy(deal, rec, def.name);
  }
}

} // namespace

void cm_pars_index_define(cmop deal) {
  index_definition def;
  const auto release = [&] { cmo_release(deal, def.full_name); };
  cm_with_error_frame(deal, [&] { define_index(deal, def); }, release);
  release(); // a full name no record took
}
