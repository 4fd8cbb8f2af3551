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

// Starting texts for the mutations. They should be valid as they stand, since a record that is
// refused at its first word would never exercise the code behind it. Some entries hold several
// records because the later ones build on the earlier, such as UNDEF #A after #A is defined.
// Changing a record in one and not the other then tries a broken dependency. A new kind of DEFINE
// needs an entry here to be covered.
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
    "DEFINE ADDL_BVINFO \"ALT1\" GROUP \"G1\" TRUE 5\n",
    "DEFINE BUSINESS_CENTER LONNYC = LON & NYC\n",
    "DEFINE HEDGE \"H1\"\n",
    "DEFINE CONSTANT #R = 5\n",
    "DEFINE #A = 2*3\nDEFINE DYNAMIC STICKY #D = #A + 1\nDEFINE UNDEF #A\n",
    "DEFINE COLLAT INIT_VAL 5 MAX_3 OF 2; AT_PARSE_ONLY GROUP \"G1\" #M = 1\n",
    "DEFINE COLLAT WT_BY 2, #W = 1\nDEFINE COLLAT STSUM #ST [ 1; 2; ] = 1\n",
    "DEFINE STATIC LOANVAL CLUSTER SEPARATE #L = 1\nDEFINE COLLAT LOANVAL CLUSTER WAVG #LV = 1\n",
    "DEFINE CONSTANT END_OF_PARSE #C = 2\nDEFINE EXPORT #E = FORMULA 1;\n",
    "DEFINE IMPORT #I = #V(CHILD1)\n",
    "DEFINE STANDARDIZE ASSET OCT_VAL GROUP \"G1\" FULL_NAME \"Oc\" DESCRIPTION \"d\" "
    "EXPVALS [ \"a\" = 1; \"b\" = 2 ] RANGE \"r\" HARD MIN 0 RANGE SOFT MAX 9 ACTIVE_WHEN V1 > 0; "
    "DATATYPE PERCENT PRECISION 2 CONSTANT #OC = 5\n",
    "DEFINE STANDARDIZE ORIG_COLL_BAL CONSTANT #OB = 0\nDEFINE SYSTEMVAR #SV = 1\n",
    "DEFINE HEDGE \"H1\", \"H2\" & \"H3\"\n",
    "DEFINE PSEUDO_TRANCHE COLLAT GROUP \"G1\" DELAY 24\n",
    "DEFINE PREPAY PPC GROUP \"G1\" RISE_PERS 4 START_CPR 5 END_CPR 20 NAME \"R\" RAMP 1 2 3\n",
    "DEFINE FIRST_COLLAT_ACCRUAL FROM_CUTOFF_PLUS_1\n",
    "DEFINE DEAL_DETERMINED_ASSUMPTIONS RECOV_LAG 6 LOSS_SEVERITY AGGREGATE FORB_RECOV 0.5\n",
    "DEFINE DEAL_DATA_FROM_CHILD GROUP \"G1\" \"KID\"\nDEFINE DEAL_DATA_FROM_CHILD \"KID2\"\n",
    "DEFINE OC_STRUCTURE GROUP \"G1\" INIT_OCT 2 STEPDOWN_TEST STICKY 1; STEPDOWN_MONTH 3\n",
    "DEFINE CDOTEST \"MY_TEST\" GROUP \"G1\" = 1\n",
    "DEFINE PHASE \"A\" \"B\"\nDEFINE PHASE TRANSFER FROM \"A\" TO \"B\" = 1\n",
    "DEFINE RPL_METHOD WRITEUP_LOSS_BLOCKS INC_PAIDDOWN TREAT_AS_CASH\n",
    "DEFINE LPL_METHOD NET_WITH_RPL TREAT_AS_NEG_REC\nDEFINE FCP_METHOD TREAT_AS_MISC_INTEREST\n",
};

// Mostly characters that have a meaning in the record syntax, plus a zero byte and 0xff, which
// ordinary text doesn't contain. As a list of single characters it has no hidden terminator, so
// sizeof is exactly the number of choices, 14.
const char kBytes[] = {'"', ' ', '=', '{', '}', '&', ',', '!', '\n', 'A', '9', '-', '\0', '\xff'};

std::string mutate(Rng &rng, std::string text) {
  // Makes one to three changes on a copy, leaving the good records intact. A cut can shorten the
  // text to nothing, and the empty test then ends the loop before a position is picked from zero
  // characters.
  for (size_t n = 1 + pick(rng, 3); n > 0 && !text.empty(); --n) {
    const size_t at = pick(rng, text.size());
    // The position is below the size, so a cut removes at least one character. Position 6 in
    // "DEFINE HEDGE" leaves "DEFINE", and position 0 leaves nothing.
    if (chance(rng, 30)) text.resize(at);
    else text[at] = kBytes[pick(rng, sizeof kBytes)];
  }
  return text;
}

} // namespace

TEST(MalformedDefine, EveryRecordEndsInSuccessOrAMessage) {
  // One generator drives every round, so each draw shifts all later ones. Adding a draw, or adding
  // or moving a good record, gives a different set of inputs, and a failure seen before may no
  // longer come up.
  Rng rng(20261227);
  for (int round = 0; round < 600; ++round) {
    const std::string text = mutate(rng, pick_of(rng, kGoodRecords));
    // Both levels are tried because some reports, such as those for repeated definitions, are
    // raised only at EXTENDED.
    const int32_t level = chance(rng, 50) ? CMO_ERRCHK_EXTENDED : 0;
    // A new deal each round keeps definitions from piling up, and its destruction at the end of
    // the round lets the sanitizers see what an abandoned parse left behind.
    DefineDeal d(level);
    const int jump = d.dispatch(text);
    // Zero is a valid result as well, since a changed record may still be well formed. Only a jump
    // without a message is a failure here.
    if (jump != 0) {
      EXPECT_FALSE(d.msg().empty()) << text;
    }
  }
}
