// The text of a small reference table for tests: a datapipe format part whose fields are all
// text, in file order, with soft field positions; the rows that follow separate their values
// with '|'.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// The format part: the comment line, the layout directives and one line per column of at most
// `width` characters.
inline std::string idl_text_head(const char *title, const std::vector<std::string> &columns,
                                 int width = 20) {
  std::string text = std::string("! ") + title + "\n=END_WITH_NEWLINE\n=SOFT_FLDPOS\n=FORMAT\n" +
                     " SNAME______ SPOSMARK EPOSMARK LENGTH REPTYPE\n";
  for (size_t i = 0; i < columns.size(); ++i) {
    char line[80];
    std::snprintf(line, sizeof line, " %-11s %-8s %-8s %6d %s\n", columns[i].c_str(),
                  i == 0 ? "\"\"" : ":\"|\"", "\"|\"", width, "CHAR");
    text += line;
  }
  return text + "=END\n";
}
