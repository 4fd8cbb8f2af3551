// The mutated-line test of a pool keyword family: good lines of the family cut short at random
// places and given random bytes, each run through the dispatcher in plain mode at a random check
// level, must end in success or a message: never a crash, a leak or a read past the record (the
// sanitizer build runs them too).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parser/collateral/keyword_line_fixture.h"
#include "parser/collateral/pool_keyword_lists.h"
#include "support/random_pick.h"

inline std::string mutate_line(Rng &rng, std::string text) {
  static const std::string kBytes = " 0123456789.-(;)\"ABZ_:/\t\xff";
  if (chance(rng, 50) && !text.empty()) text.resize(pick(rng, text.size()));
  for (size_t n = pick(rng, 4); n > 0 && !text.empty(); --n)
    text[pick(rng, text.size())] = kBytes[pick(rng, kBytes.size())];
  return text;
}

inline void run_mutated_lines(const std::vector<std::string> &good, unsigned seed, int rounds) {
  Rng rng(seed);
  for (int round = 0; round < rounds; ++round) {
    const std::string text = mutate_line(rng, pick_of(rng, good));
    const int32_t level = static_cast<int32_t>(pick(rng, 21));
    KeywordLine l(text.c_str(), level,
                  chance(rng, 50) ? CMO_PARSE_DEAL_FILE : CMO_PARSE_UPDATE_FILE);
    l.pip->pi_remterm = 360;
    l.pip->pi_wala = 0;
    if (chance(rng, 30)) l.skip_non_fatal();
    const int value = l.run(CMO_PK_MODE_PLAIN, nullptr, chance(rng, 80) ? 1 : 0);
    EXPECT_TRUE(value == 0 || !l.msg().empty()) << text;
  }
}
