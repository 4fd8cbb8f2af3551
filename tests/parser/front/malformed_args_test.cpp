// Malformed function arguments through every argument type of the argument parser: random
// argument lists (item names known and unknown, quoted and bare, numbers, keywords, nested
// formulas, unclosed quotes and brackets, long names, stray separators) are read the way the
// formula front end reads them, over a small deal with tranches, classes, groups and a schedule.
// Each list must end rewritten or with an error raised through the deal: the cursor stays inside
// the record, the record stays within its buffer, the as-read copy keeps the record's length,
// and nothing leaks. Seeds are fixed, so a failure repeats.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "deal/items/abssum_ids.h"
#include "deal/items/abssum_records.h"
#include "deal/items/cdo_tests.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/deal_vectors.h"
#include "deal/items/item_records.h"
#include "parser/front/arg_runner.h"
#include "parser/front/function_args.h"
#include "support/random_pick.h"

namespace {

// clang-format off
const std::vector<std::string> kArgPieces = {
    "A", "B", "CA", "\"A\"", "\"CA\"", "\"NOPE\"", "NOPE", "1", "2", "0", "-1", "99999999999",
    "2.5", "1,000", "20240115", ",", ",", ",", ")", "(", "(1+2)", "MAX(1,2)", "\"", "\"\"", " ",
    " ", "TRANCHE", "CLASS", "GROUP", "GROUP 1", "BLOCK", "POOL", "LOAN", "ASSET", "ALL", "NA",
    "CURRENT", "ORIG", "INIT_OCT", "CONTRIBUTED_AMT", "ID", "#", "#V1", "V0", "SCHED", "_", ";",
    "!", "%", std::string(40, 'X'), "\"" + std::string(80, 'Q') + "\"", "\xe9"};
// clang-format on

// The deal of the existing argument tests: tranches A to C with one block each, a class for
// each, groups 0 and 1 and a schedule.
struct ArgsDeal : ArgDeal {
  ArgsDeal() {
    add_tranche(1, "A", 1);
    add_tranche(2, "B", 1);
    add_tranche(3, "C", 1, 1);
    build_vblocks(3);
    add_class("CA", {1});
    add_class("CB", {2});
    add_class("CC", {3});
    add_group(0);
    add_group(1, "G1");
    add_sched(1, "SCHED");
    deal.cdotest_flags = cmo_alloc_vector<uint8_t>(&deal, CMO_N_CDOTEST_FLAGS);
    deal.cdotest_triggers = cmo_alloc_vector<int32_t>(&deal, CMO_N_CDOTEST_TRIGGERS);
  }
  ~ArgsDeal() {
    // What the ABS summary types load: the environment's identifier table, the deal's links.
    cmo_free_v_abssumid_idl(&deal, &env);
    cmo_abs_summary_info_free(&deal);
    cm_free_item_records(&deal);
    cmo_release(&deal, deal.cdotest_flags);
    cmo_release(&deal, deal.cdotest_triggers);
  }
};

TEST(MalformedArgs, EveryTypeRewritesOrFailsCleanly) {
  Rng gen(31337);
  for (int32_t type = 1; type <= 128; ++type) {
    if (type == CMO_ARGS_STOP) continue;
    for (int i = 0; i < 60; ++i) {
      std::string text;
      for (size_t n = pick(gen, 7); n > 0; --n)
        text += kArgPieces[pick(gen, kArgPieces.size())];
      text += pick(gen, 2) ? ")" : "";
      ArgsDeal d;
      d.set(text.c_str());
      // Half the records carry an as-read copy, as records with lower-case letters do.
      std::string asread(text);
      for (char &c : asread)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
      asread.resize(CMO_REC_MAXLEN + 1, '\0');
      if (pick(gen, 2)) d.deal.rec_asread = asread.data();
      d.land([&] { d.args(type, "FCN"); });
      const char *const buf = d.deal.rec_buf;
      const size_t len = strnlen(buf, CMO_REC_MAXLEN + 1);
      ASSERT_LE(len, static_cast<size_t>(CMO_REC_MAXLEN)) << type << ": " << text;
      ASSERT_GE(d.deal.rec_cursor, buf) << type << ": " << text;
      ASSERT_LE(d.deal.rec_cursor, buf + len) << type << ": " << text;
      if (d.deal.rec_asread) {
        ASSERT_EQ(std::strlen(d.deal.rec_asread), len) << type << ": " << text;
      }
      d.deal.rec_asread = nullptr;
    }
  }
}

} // namespace
