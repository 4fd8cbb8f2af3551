// A currency reference file for the tests: the format block of "currency.idl" and the rows
// given ("CODE,Name,number" lines).
#pragma once

#include <fstream>
#include <string>

inline void write_currency_file(const std::string &path, const char *rows) {
  std::ofstream(path) << "=END_WITH_NEWLINE\n=SOFT_FLDPOS\n=FORMAT\n"
                         " SNAME_____ SPOSMARK EPOSMARK REPTYPE\n"
                         " CURR_CODE  \"\"       \",\"      CHAR\n"
                         " CURR_NAME  :\",\"     \",\"      CHAR\n"
                         " CURR_NUM   :\",\"     \",\"      INT\n"
                         "=END\n"
                      << rows;
}
