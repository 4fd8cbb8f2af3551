// The FNMA history tree of the pool data tests copied below "<dir>/mbspools" of a scratch
// directory, where the agency pool connection looks for it, and a small FNMA master deal beside
// it. The tree's pools 123457 (type CL) and 200001 (type CI) have types whose terms need
// pool-number lists that the pool data do not come with; the copy types both CT, a 20-year pool.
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

// A deal of one FNMA pool line: one tranche of one block, settling on 30 May 2023 without an
// update file.
inline std::string fnma_pool_line_deal_text(const std::string &name, const std::string &poolnum) {
  return "! " + name + ".CDI REVISED 20230101 #CMOVER_3.4E\n"
         "! Settlement date: 20230530\n"
         "DEAL_CLOCK_INFO DEAL_FIRSTPAY_DATE 20230625\n"
         "TRANCHE \"A\" SEN_SEQ\n"
         "BLOCK 10000000 AT 6.0 DELAY 24 NEXT 20230625\n"
         "GROUP 0\n"
         "COLLATERAL\n"
         "FNMA 20230501 1 0\n"
         "M " + poolnum + " FNMA 00 6.0 1 10000000 0.0 0.0 357 357 360\n"
         "PAYMENT_RULES\n"
         "---- PRINCIPAL\n"
         "PAY: SEQUENTIAL ( \"A\" )\n";
}

// The small FNMA master deal "M#MASTER" beside the tree.
inline void put_fnma_master_deal(const TempDir &data) {
  data.put("m#master.cdi", fnma_pool_line_deal_text("M#MASTER", "POOL1"));
}
