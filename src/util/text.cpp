// Strings and text utilities.
#include "util/text.h"

void locasestr(char *text) {
  if (!text) return;
  for (char *p = text; *p; ++p)
    if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
}

void upcasestr(char *text) {
  if (!text) return;
  for (char *p = text; *p; ++p)
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
}
