// The FNMA history tree of the pool data tests copied below "<dir>/mbspools" of a scratch
// directory, where the agency pool connection looks for it. The tree's pools 123457 (type CL)
// and 200001 (type CI) have types whose terms need pool-number lists that the pool data do not
// come with; the copy types both CT, a 20-year pool.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_dir.h"

inline void put_fnma_history_tree(const TempDir &data) {
  std::filesystem::copy(std::string(OCMO_TEST_DATA) + "/pooldata/history", data.path("mbspools"),
                        std::filesystem::copy_options::recursive);
  std::stringstream header;
  header << std::ifstream(data.path("mbspools/fnma.hdr")).rdbuf();
  std::string text = header.str();
  text.replace(text.find("31400ABC1CL"), 11, "31400ABC1CT");
  text.replace(text.find("31400XYZ9CI"), 11, "31400XYZ9CT");
  data.put("mbspools/fnma.hdr", text);
}
