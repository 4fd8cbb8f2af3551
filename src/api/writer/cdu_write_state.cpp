// The writer state's hook call and the category test shared by the sections.
#include "api/writer/cdu_write_state.h"

#include <vector>

void cdu_write_state::ask(const std::string &tag, void *pointer, void *third) const {
  if (!hook) return;
  std::vector<char> text(tag.begin(), tag.end());
  text.push_back('\0');
  hook(text.data(), pointer, third);
}

std::string cdu_write_state::context_prefix(int32_t groupno) const {
  std::string buffer(1, '\0');
  buffer += std::to_string(groupno);
  buffer.resize(buffer.size() + 4096, '\0');
  ask("CONTEXSEN:", buffer.data());
  return buffer.c_str();
}

bool cm_wcdu_wide_category(int32_t category) {
  return category == 2 || category == 8 || category == 9 || category == 10;
}
