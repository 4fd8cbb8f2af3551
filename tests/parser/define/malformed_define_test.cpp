// Malformed DEFINE records through the record dispatcher: good records of every kind the
// dispatcher handles, cut at random places and with random bytes changed, must end in success
// or in a message raised through the deal, never in a crash or a leak (run under the
// sanitizers). The seed is fixed, so a failure repeats.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parser/define/define_fixture.h"
#include "support/random_pick.h"

namespace {

const std::vector<std::string> kGoodRecords = {
    "DEFINE TR_INDEXDEPS_ALL ! note\n",
    "DEFINE COLLATVAR_OVER_PHASE\n",
    "DEFINE DEFAULT_BALLOON_SCHED SCHED_REMAIN\n",
    "DEFINE FEATURE_REQUIRED \"3.1A_PAY_RECOLLAT_ANYGROUPS\"\n",
    "DEFINE IDXFILE \"Rates/Deal.idx\"\nDEFINE IDXFILE USE_INTERNAL_IDX_INFO SINCE 20200131\n",
    "DEFINE OBSOLETE_GROUP_NAMES \"OLD1\", \"OLD2\"\n",
    "DEFINE OBSOLETE_PAYRULE_SECTIONS \"S1\", \"S2\"\nDEFINE PAYRULE_SECTION_LAST_PAYRULES \"L\"\n",
    "DEFINE PAYRULE_SECTION_NON_PAYMONTH \"NPM\" =\n{\n----\nCALCULATE: V1 = 1\n}\n",
    "DEFINE POOL_TO_COLL_SHIFT YES\n",
    "DEFINE ADDL_BVINFO \"ALT1\" GROUP 1 TRUE 5\n",
    "DEFINE BUSINESS_CENTER LONNYC = LON & NYC\n",
    "DEFINE HEDGE \"H1\"\n",
    "DEFINE CONSTANT #R = 5\n",
};

const char kBytes[] = {'"', ' ', '=', '{', '}', '&', ',', '!', '\n', 'A', '9', '-', '\0', '\xff'};

std::string mutate(Rng &rng, std::string text) {
  for (size_t n = 1 + pick(rng, 3); n > 0 && !text.empty(); --n) {
    const size_t at = pick(rng, text.size());
    if (chance(rng, 30)) text.resize(at);
    else text[at] = kBytes[pick(rng, sizeof kBytes)];
  }
  return text;
}

} // namespace

TEST(MalformedDefine, EveryRecordEndsInSuccessOrAMessage) {
  Rng rng(20261227);
  for (int round = 0; round < 600; ++round) {
    const std::string text = mutate(rng, pick_of(rng, kGoodRecords));
    const int32_t level = chance(rng, 50) ? CMO_ERRCHK_EXTENDED : 0;
    DefineDeal d(level);
    const int jump = d.dispatch(text);
    if (jump != 0) {
      EXPECT_FALSE(d.msg().empty()) << text;
    }
  }
}
