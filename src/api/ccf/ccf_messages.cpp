// Messages of the CCF functions.
#include "api/ccf/ccf_messages.h"

#include <cstring>

int ccf_fail(char *buffer, const std::string &message) {
  if (buffer) std::memcpy(buffer, message.c_str(), message.size() + 1);
  return 2;
}
