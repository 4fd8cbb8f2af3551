// The writer state's hook call and the category test shared by the sections.
#include "api/writer/cdu_write_state.h"

#include <vector>

void cdu_write_state::ask(const std::string &tag, void *pointer, void *third) const {
  if (!hook) return;
  std::vector<char> text(tag.begin(), tag.end());
  text.push_back('\0');
  hook(text.data(), pointer, third);
}

bool cm_wcdu_wide_category(int32_t category) {
  return category == 2 || category == 8 || category == 9 || category == 10;
}
