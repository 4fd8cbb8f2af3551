// DEFINE PHASE: phase names, the balance-as-interest mark, transfers, and the limits of the
// phase-name reader.
#include "parser/define/define_phase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deal/items/phases.h"
#include "parser/define/define_fixture.h"

namespace {

// Flattens the deal's phase list into strings in stored order, with a trailing * for a phase whose
// balance counts as interest. A deal on which no phase record has run has no phase container, so
// the null check turns that into an empty vector.
std::vector<std::string> phase_names(const DefineDeal &d) {
  std::vector<std::string> names;
  if (d.deal.define.phases)
    for (const auto &p : d.deal.define.phases->phases)
      names.push_back(p->name + (p->balance_as_interest ? "*" : ""));
  return names;
}

} // namespace

TEST(PhaseDefine, NamesMarksAndTransfers) {
  DefineDeal d(0);
  // The records build on one another. The first creates DRAW and AMORT, the second repeats AMORT
  // and adds LATE, and the third marks the existing DRAW and creates ACCRUE, which gives four
  // phases from six mentions.
  ASSERT_EQ(d.dispatch("DEFINE PHASE \"DRAW\" \"AMORT\"\n"
                       "DEFINE PHASE NAME \"AMORT\" \"LATE\"\n"
                       "DEFINE PHASE BALANCE_AS_INTEREST \"ACCRUE\" \"DRAW\"\n"
                       "DEFINE PHASE TRANSFER FROM \"DRAW\" TO \"AMORT\" = 1\n"
                       "DEFINE PHASE TRANSFER FROM \"AMORT\" TO \"LATE\" = 2;\n"),
            0)
      << d.msg();
  EXPECT_EQ(phase_names(d), (std::vector<std::string>{"DRAW*", "AMORT", "LATE", "ACCRUE*"}))
      << "a name given again is the same phase";
  const auto &transfers = d.deal.define.phases->transfers;
  ASSERT_EQ(transfers.size(), 2u);
  // Transfers hold positions in the phase list, not names: DRAW is 0, AMORT is 1 and LATE is 2.
  EXPECT_EQ(transfers[0].from, 0);
  EXPECT_EQ(transfers[0].to, 1);
  EXPECT_NE(transfers[0].cond, nullptr);
  EXPECT_EQ(transfers[1].from, 1);
  EXPECT_EQ(transfers[1].to, 2);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(d.deal.define.phases->phases[i]->index, i);
}

TEST(PhaseDefine, RefusedNames) {
  const std::string twenty(20, 'P');
  struct Case {
    std::string records;
    const char *message;
  };
  // Fills the table exactly, P0 to P19. One more new name is then refused, while P19 again still
  // passes because a repeated name takes no new slot.
  std::string many;
  for (int i = 0; i < 20; ++i) many += "DEFINE PHASE \"P" + std::to_string(i) + "\"\n";
  const Case cases[] = {
      {"DEFINE PHASE \"" + twenty + "\"\n", ""},
      {"DEFINE PHASE \"" + twenty + "Q\"\n",
       "PHASE name too long, max 20 char allowed -- \"PPPPPPPPPPPPPPPPPPPPQ...\""},
      {many, ""},
      {many + "DEFINE PHASE \"P20\"\n", "Too many PHASES defined, max allowed 20"},
      {many + "DEFINE PHASE \"P19\"\n", ""},
      {"DEFINE PHASE \"A\"\nDEFINE PHASE TRANSFER FROM \"A\" TO \"B\" = 1\n",
       "PHASE name \"B\" not defined yet"},
      {"DEFINE PHASE \"A\"\nDEFINE PHASE TRANSFER \"A\" TO \"A\" = 1\n",
       "Expecting: whole word of \"FROM\""},
      {"DEFINE PHASE \"A\"\nDEFINE PHASE TRANSFER FROM \"A\" TO \"A\" = 1; 2\n",
       "Unknown info in DEFINE PHASE ..."},
      {"DEFINE PHASE A\n", "Expecting: \"\"\""},
  };
  for (const Case &k : cases) {
    DefineDeal d(0);
    const int jump = d.dispatch(k.records);
    // An empty message marks a case that must be accepted.
    if (*k.message) {
      EXPECT_NE(jump, 0) << k.records;
      EXPECT_NE(d.msg().find(k.message), std::string::npos) << k.records << ": " << d.msg();
    } else {
      EXPECT_EQ(jump, 0) << k.records << ": " << d.msg();
    }
  }
}

// The reader without creation, as loan lines use it.
TEST(PhaseDefine, ReaderWithoutCreation) {
  DefineDeal d(0);
  ASSERT_EQ(d.dispatch("DEFINE PHASE \"A\" \"B\"\n"), 0) << d.msg();
  // Starts at -1 so that the 1 expected below must have come from the reader.
  int32_t index = -1;
  d.set("\"B\"");
  ASSERT_EQ(d.land([&] { index = cm_pars_phase_name(&d.deal, 0); }), 0) << d.msg();
  EXPECT_EQ(index, 1);
  d.set("\"C\"");
  EXPECT_NE(d.land([&] { cm_pars_phase_name(&d.deal, 0); }), 0);
  EXPECT_NE(d.msg().find("PHASE name \"C\" not defined yet"), std::string::npos) << d.msg();
  // The refused lookup of C must not have added a phase as a side effect.
  EXPECT_EQ(d.deal.define.phases->phases.size(), 2u);
}
