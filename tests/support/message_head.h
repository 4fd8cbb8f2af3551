// The message of an error without the place the parse adds after it (", (at line ..." or
// ", (during parsing of file ...").
#pragma once

#include <string>

inline std::string message_head(const std::string &m) {
  const size_t at = m.find(", (");
  return at == std::string::npos ? m : m.substr(0, at);
}
