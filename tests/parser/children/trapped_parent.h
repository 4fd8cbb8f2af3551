// The parent deal of the child-deal tests: PLAINTOP (a deal without references) opened through
// the public interface from the fixture directory, with a trap that takes the fatal errors of the
// code under test and of the children parsed for it (the seams of other parts among them).
#pragma once

#include <optional>
#include <string>

#include "api/handle/open_fixture.h"
#include "support/taking_trap.h"

inline const std::string &children_fixture_dirs() {
  static const std::string dir = std::string(OCMO_TEST_DATA) + "/parser/children";
  static const std::string dirs = dir + " " + dir;
  return dirs;
}

struct TrappedParent {
  OpenSlots slots;
  QuietSettings s;
  OCMO *h = nullptr;
  std::optional<TakingTrap> trap;
  TrappedParent() {
    h = ocmo_deal(&s, children_fixture_dirs().c_str(), "PLAINTOP", 0, 0, 0, 0, nullptr, nullptr);
    if (h) trap.emplace(h->ocmo_cmop);
  }
  ~TrappedParent() {
    trap.reset();
    ocmo_free(&h);
  }
  TrappedParent(const TrappedParent &) = delete;
  TrappedParent &operator=(const TrappedParent &) = delete;
  cmop deal() const { return h->ocmo_cmop; }
  std::string error() const { return s.ocmomisc_err_msg1 ? s.ocmomisc_err_msg1 : ""; }
};
