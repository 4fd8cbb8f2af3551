// The group reference of the small records and the group's values record.
#include "parser/records/section_groups.h"

#include <cctype>
#include <cstdlib>

#include "deal/errors/entity_errors.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/sections/group_refs.h"

int32_t cm_sect_group(cmop deal) {
  pars_skip_blanks(deal);
  if (!pars_maybe_word(deal, "GROUP")) return 0;
  pars_skip_blanks(deal);
  // A number must name a group the deal has: the group reference would make a new one.
  if (std::isdigit(static_cast<unsigned char>(*deal->rec_cursor))) {
    const long n = std::strtol(deal->rec_cursor, nullptr, 10);
    if (n > INT16_MAX || !cm_group_at(deal, static_cast<int32_t>(n))) {
      while (std::isdigit(static_cast<unsigned char>(*deal->rec_cursor))) ++deal->rec_cursor;
      cm_group_errdieno(deal, static_cast<int32_t>(n > INT16_MAX ? INT16_MAX : n));
      return -1;
    }
  }
  return cm_pars_group(deal);
}

cmo_group_sections *cm_sect_group_values(cmop deal, int32_t g) {
  group *gp = g >= 0 ? cm_group_at(deal, g) : nullptr;
  return gp ? &gp->sect : nullptr;
}
