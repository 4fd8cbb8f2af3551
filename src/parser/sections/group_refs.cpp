// Group references: a number, or a quoted name looked up exactly (the lowest matching number);
// a new name makes group max_groupno + 1.
#include "parser/sections/group_refs.h"

#include <cstdlib>
#include <cstring>

#include "deal/errors/graded_errors.h"
#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/items/lookups.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/parse_cursor.h"
#include "util/error_record.h"

const char CMO_MSG_GROUP_NOT_QUOTED[] = "Group name must be quoted by \"\"\"";
const char CMO_MSG_GROUP_XRS_BY_NUMBER[] =
    "Group with name (%d) must be declared before any PASS_THRU_RATE declaration";
const char CMO_MSG_GROUP_BY_NUMBER[] =
    "Group with name (\"%s\") may not be accessed by group number (%d)";
const char CMO_MSG_GROUP_BY_QUOTED_NUMBER[] =
    "Group with number (%d) may not be accessed by quoted group name (\"%s\")";

namespace {

constexpr int32_t kNewDealLevel = 10;
constexpr int32_t kOldDealLevel = 999;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// In a deal file a group that has a name is reached by its name only. The rate-band groups that
// pass-through declarations name "XRS_..." get a message of their own, since the fix there is
// to declare the group before those declarations.
int32_t by_number(cmop deal) {
  const int32_t n = pars_longint(deal);
  group *g = cm_setup_group(deal, n);
  if (!g) return -1;
  if (deal->rec_file_kind != CMO_PARSE_DEAL_FILE || g->gp_name.text[0] == '\0') return n;
  const char *name = cm_longname(&g->gp_name);
  if (std::strncmp(name, "XRS_", 4) == 0)
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_GROUP_XRS_BY_NUMBER, n);
  else
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_GROUP_BY_NUMBER, name, n);
  return n;
}

// A new name made of digits that is an existing group's number is refused in new deals, since
// the writer most likely meant the numbered group. When the check passes the error over, the
// new group is made all the same.
void check_digits_name(cmop deal, const char *name) {
  if (!*name || std::strspn(name, "0123456789") != std::strlen(name)) return;
  const long n = std::strtol(name, nullptr, 10);
  if (n > deal->top_groupno || !deal->v_groups || !deal->v_groups[n]) return;
  cm_graded_errdief(deal, cm_new_deal_check_level(deal), CMO_MSG_GROUP_BY_QUOTED_NUMBER,
                    static_cast<int32_t>(n), name);
}

// The name read from the record; its long copy goes on every way out, errors included.
struct read_name {
  cmop deal;
  cmo_itemname field;
  explicit read_name(cmop d) : deal(d) {
    cm_pars_item_name(deal, &field, CMO_ITEMNAME_SIZE - 1, CMO_KEEP_COPY, "Group");
  }
  ~read_name() { cmo_free_embed_longname(deal, &field); }
  read_name(const read_name &) = delete;
  read_name &operator=(const read_name &) = delete;
};

int32_t by_name(cmop deal) {
  read_name read(deal);
  const char *name = cm_longname(&read.field);
  const int32_t found = get_group_int_choice(deal, name);
  if (found >= 0) return found;
  check_digits_name(deal, name);
  const int32_t n = deal->max_groupno + 1;
  group *g = cm_setup_group(deal, n);
  if (!g) return -1;
  cm_trname_cpy(deal, &g->gp_name, &read.field, 1);
  return n;
}

} // namespace

int32_t cm_new_deal_check_level(cmop deal) {
  if (deal->ctrlno) return deal->ctrlno_date > 20030101 ? kNewDealLevel : kOldDealLevel;
  return deal->settle_date > 19980430 ? kNewDealLevel : kOldDealLevel;
}

int32_t cm_pars_group(cmop deal) {
  pars_skip_blanks(deal);
  int32_t n = -1;
  if (is_digit(*deal->rec_cursor))
    n = by_number(deal);
  else if (*deal->rec_cursor == '"')
    n = by_name(deal);
  else
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_GROUP_NOT_QUOTED);
  if (n >= 0 && deal->rec_file_kind == CMO_PARSE_DEAL_FILE) deal->v_groups[n]->gp_referenced |= 1;
  return n;
}

int32_t cm_pars_group_if_any(cmop deal) {
  pars_skip_blanks(deal);
  if (!is_digit(*deal->rec_cursor) && *deal->rec_cursor != '"') return -1;
  return cm_pars_group(deal);
}

int32_t cm_pars_maybe_group(cmop deal) {
  pars_skip_blanks(deal);
  if (!pars_maybe_len(deal, "GROUP") && !pars_maybe_len(deal, "CLASS")) return 0;
  return cm_pars_group(deal);
}
