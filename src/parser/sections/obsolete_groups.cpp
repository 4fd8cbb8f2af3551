// Obsolete group names and their groups while an update file is read.
#include "parser/sections/obsolete_groups.h"

#include <string>

#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "parser/lexer/item_names.h"

namespace {

constexpr int8_t kFinal = 1;
constexpr int8_t kKeepSaved = 2; // a state the set-up puts back as it found it

} // namespace

bool cm_is_obsolete_group_name(const cmo *deal, const char *name) {
  for (const std::string &n : deal->grp.cmo_obsolete_group_names)
    if (n == name) return true;
  return false;
}

void cm_add_obsolete_group_name(cmop deal, const char *name) {
  deal->grp.cmo_obsolete_group_names.emplace_back(name);
}

void cm_setup_obsolete_groups(cmop deal, int8_t *saved) {
  cmo_group_fields &f = deal->grp;
  f.cmo_obsolete_groups_set_up = 1;
  *saved = deal->groups_final;
  // cm_setup_group is asked below for numbers that no group has yet, so the state is lowered
  // before the loop.
  deal->groups_final = 0;
  for (const std::string &name : f.cmo_obsolete_group_names) {
    // A name that some group already bears makes no second group, so a name listed twice is
    // harmless here.
    if (get_group_int_choice(deal, name.c_str()) >= 0) continue;
    group *g = cm_setup_group(deal, deal->max_groupno + 1);
    // A failed creation ends the loop but not the function, so groups_final is still set below.
    if (!g) break;
    cm_glue_itemname(deal, &g->gp_name, CMO_ITEMNAME_SIZE - 1, 1, "", name.c_str());
  }
  // A state of 0 found on entry ends as 1 here; cm_remove_obsolete_groups later brings the 0 back
  // from *saved.
  deal->groups_final = *saved == kKeepSaved ? kKeepSaved : kFinal;
}

void cm_remove_obsolete_groups(cmop deal, int8_t saved) {
  cmo_group_fields &f = deal->grp;
  f.cmo_obsolete_groups_set_up = 0;
  deal->groups_final = saved;
  for (const std::string &name : f.cmo_obsolete_group_names) {
    const int32_t n = get_group_int_choice(deal, name.c_str());
    // Group 0 is never removed, even if it bears a listed name. The list itself is kept.
    if (n > 0) cm_remove_group(deal, n);
  }
}

void cm_obsolete_groups_cdu_start(cmop deal) {
  cm_setup_obsolete_groups(deal, &deal->grp.obsolete_saved_final);
}

void cm_obsolete_groups_cdu_end(cmop deal) {
  cm_remove_obsolete_groups(deal, deal->grp.obsolete_saved_final);
}
