// The writer state's hook call and the category test shared by the sections.
#include "api/writer/cdu_write_state.h"

#include <vector>

#include "clock/deal_clock.h"
#include "deal/record/deal.h"
#include "util/calendar.h"

void cdu_write_state::ask(const std::string &tag, void *pointer, void *third) const {
  if (!hook) return;
  std::vector<char> text(tag.begin(), tag.end());
  text.push_back('\0');
  hook(text.data(), pointer, third);
}

std::string cdu_write_state::context_prefix(int32_t groupno) const {
  // The leading NUL makes the result an empty string when there is no hook or the hook leaves the
  // buffer alone; the group number waits behind it, from offset 1.
  std::string buffer(1, '\0');
  buffer += std::to_string(groupno);
  buffer.resize(buffer.size() + 4096, '\0');
  ask("CONTEXSEN:", buffer.data());
  return buffer.c_str();
}

bool cm_wcdu_wide_category(int32_t category) {
  return category == 2 || category == 8 || category == 9 || category == 10;
}

int32_t cm_wcdu_next_paydate(cmop deal, int32_t update_date) {
  // Zeroing the day lets it be added back: 20240101 gives 20240200, the pay day is looked up for
  // 20240201, and a day of 25 gives 20240225.
  const int32_t month = addmo_yyyymmdd(update_date, 1) / 100 * 100;
  const int32_t day = cm_get_deal_paydd_date(deal, month + 1);
  return month + (day > 0 ? day : deal->clock.first_paydate % 100);
}
