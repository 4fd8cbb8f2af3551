// The text of a small reference table for tests: a datapipe format part whose fields are all
// text, in file order, with soft field positions; the rows that follow separate their values
// with '|'.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// The format part: the comment line, the layout directives and one line per column of at most
// `width` characters, the names in a column of `name_width` characters.
inline std::string idl_text_head(const char *title, const std::vector<std::string> &columns,
                                 int width = 20, int name_width = 11) {
  std::string text = std::string("! ") + title + "\n=END_WITH_NEWLINE\n=SOFT_FLDPOS\n=FORMAT\n" +
                     " SNAME" + std::string(static_cast<size_t>(name_width - 5), '_') +
                     " SPOSMARK EPOSMARK LENGTH REPTYPE\n";
  for (size_t i = 0; i < columns.size(); ++i) {
    char line[120];
    std::snprintf(line, sizeof line, " %-*s %-8s %-8s %6d %s\n", name_width, columns[i].c_str(),
                  i == 0 ? "\"\"" : ":\"|\"", "\"|\"", width, "CHAR");
    text += line;
  }
  return text + "=END\n";
}
