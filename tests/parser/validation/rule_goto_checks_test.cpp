// The GOTO checks over a deal's rule sections: labels found once, forward only with the
// waterfall report, RETURN with a labelled and called block above it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parser/validation/rule_block_fixture.h"
#include "parser/validation/rule_goto_checks.h"

namespace {

// Rule blocks of one or two sections, each given by its label ("" none) and GOTO target
// ("" none).
struct GotoDeal : RuleBlockDeal {
  // Deques keep their elements in place when they grow at the end. The deal holds raw pointers to
  // the sections, labels and characters, which a growing vector would leave dangling.
  std::deque<paysect> sections;
  std::deque<prlabel> labels;
  std::deque<std::string> words;
  // One flat list over all sections, in layout order: with one block in the first section and one
  // in the second, index 1 is the second section's block.
  std::vector<payrule *> blocks;
  explicit GotoDeal(const std::vector<std::vector<std::pair<const char *, const char *>>> &layout) {
    // Points at the link to be filled next, first the deal's own list head and then each section's
    // ps_next. The base destructor clears that head, as the sections are destroyed before the base
    // parts of the deal.
    paysect **next = &deal.items.rules.main;
    for (const auto &section : layout) {
      paysect &s = sections.emplace_back();
      *next = &s;
      next = &s.ps_next;
      payrule **tail = &s.ps_blocks;
      for (const auto &[label, target] : section) {
        payrule *b = rule_block();
        // An empty string leaves the block's label as rule_block() made it, and the same goes for
        // the target below.
        if (*label) {
          prlabel &l = labels.emplace_back();
          l.lb_text = words.emplace_back(label).data();
          b->pb_label = &l;
        }
        if (*target) b->pb_goto = words.emplace_back(target).data();
        *tail = b;
        tail = &b->pb_next;
        blocks.push_back(b);
      }
    }
  }
};

struct GotoCase {
  const char *what;
  std::vector<std::vector<std::pair<const char *, const char *>>> sections;
  // Index into GotoDeal::blocks, counted across the sections.
  size_t checked; // the block whose GOTO is checked
  bool waterfall;
  int32_t level;
  const char *message;
};

// Labels match on their first word: L1 finds "L1 more words", and "SUB1 x" is reported as SUB1. A
// block that jumps to its own label counts as going backward, and END_OF_RULES needs no label at
// all.
TEST(GotoChecks, LabelsAndReturns) {
  const std::vector<GotoCase> cases = {
      {"END_OF_RULES", {{{"", "END_OF_RULES"}}}, 0, true, 12, ""},
      {"forward to L1", {{{"", "L1"}, {"L1 more words", ""}}}, 0, true, 12, ""},
      {"a label in two sections", {{{"", "L1"}, {"L1", ""}}, {{"L1", ""}}}, 0, false, 0,
       "For \"goto:\" rule label: L1 not unique "},
      {"no such label", {{{"", "L9"}, {"L1", ""}}}, 0, false, 0,
       "For \"goto:\" rule label: L9 not found "},
      {"backward with the waterfall report", {{{"L1", ""}, {"", "L1"}}}, 1, true, 12,
       "\"goto: L1\" rule label not allowed to be earlier than goto rule when waterfall report "
       "is enabled"},
      {"... not checked below level 12", {{{"L1", ""}, {"", "L1"}}}, 1, true, 11, ""},
      {"to its own label", {{{"L1", "L1"}}}, 0, true, 12,
       "\"goto: L1\" rule label not allowed to be earlier than goto rule when waterfall report "
       "is enabled"},
      {"backward without the report", {{{"L1", ""}, {"", "L1"}}}, 1, false, 12, ""},
      {"RETURN in an unlabelled first block", {{{"", "RETURN"}}, {{"L1", ""}}}, 0, false, 0,
       "For \"goto: RETURN\" one of the above payrule segments should be labeled and referred by "
       "\"calling goto\" "},
      {"RETURN nobody calls", {{{"SUB1 x", ""}, {"", "RETURN"}}}, 1, false, 0,
       "For \"goto: RETURN\" for payrule segment(s) labeled: SUB1 \"calling goto\" not found "},
      {"RETURN from a called block", {{{"", "SUB1"}, {"SUB1", ""}, {"", "RETURN"}}}, 2, false, 12,
       ""},
      {"RETURN with the waterfall report", {{{"", "SUB1"}, {"SUB1", ""}, {"", "RETURN"}}}, 2,
       true, 12, "\"goto: RETURN\" not allowed when waterfall report is enabled"},
  };
  for (const GotoCase &c : cases) {
    GotoDeal d(c.sections);
    // GotoDeal takes only a layout and so starts at the default level 0; the case's level has to
    // be set before the check runs.
    d.deal.errp->errchk_level = static_cast<int8_t>(c.level);
    TakingTrap trap(&d.deal, true);
    // Only the chosen block is checked, but its target and callers are looked for in the whole
    // deal, which is why the layout must be linked completely first.
    validate_goto_rules(&d.deal, d.blocks[c.checked], c.waterfall);
    EXPECT_EQ(first_message(trap), c.message) << c.what;
  }
}

} // namespace
