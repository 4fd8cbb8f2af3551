// Test support for the collateral sections: a reader deal that frees its pools, and pools made
// by hand with the fields the section-level code reads.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "deal/input/reader_fixture.h"
#include "deal/items/group_setup.h"
#include "deal/items/loandata_requests.h"
#include "deal/items/pool_lists.h"
#include "deal/items/pool_record.h"
#include "deal/items/tolerances.h"
#include "parser/driver/dispatch.h"
#include "parser/driver/rectype.h"
#include "util/hash_table.h"

// The message without the position that the parse adds after it.
inline std::string message_text(const std::string &msg) {
  const size_t at = msg.find(", (at line ");
  return at == std::string::npos ? msg : msg.substr(0, at);
}

// Takes the "... is not supported yet" errors of parts the section reaches but that are not
// what a test looks at (line kinds and keywords still to come); every other error goes on.
struct NotSupportedTrap {
  cmop deal;
  cmo_errtrap_fcn saved_fcn;
  void *saved_arg;
  std::vector<std::string> messages;
  explicit NotSupportedTrap(cmop d) : deal(d), saved_fcn(d->errtrap), saved_arg(d->errtrap_arg) {
    deal->errtrap = &NotSupportedTrap::take;
    deal->errtrap_arg = this;
  }
  ~NotSupportedTrap() {
    deal->errtrap = saved_fcn;
    deal->errtrap_arg = saved_arg;
  }
  bool took(const std::string &text) const {
    for (const std::string &m : messages)
      if (m.find(text) != std::string::npos) return true;
    return false;
  }
  NotSupportedTrap(const NotSupportedTrap &) = delete;
  NotSupportedTrap &operator=(const NotSupportedTrap &) = delete;
  static int take(cmop, void *arg, int32_t code, const char *message, int32_t, int32_t) {
    if (code != 0 || !message || !std::strstr(message, "is not supported yet")) return 0;
    static_cast<NotSupportedTrap *>(arg)->messages.emplace_back(message);
    return 1;
  }
};

struct CollatDeal : ReaderDeal {
  explicit CollatDeal(int32_t level = 0) : ReaderDeal(level) {
    cm_set_tolerance_defaults(&deal); // the coupon limit of pool lines among them
    cm_setup_group(&deal, 0);
  }
  ~CollatDeal() {
    cm_free_collat_pools(&deal);
    cmo_free_loandata_table(&deal);
    Orvexsys_free_hash_table(&deal.loandata_names, &deal.ctx);
  }

  // Dispatches the whole text from its first record (no end-of-file stages); the jump value.
  int parse(const std::string &text, uint8_t file_kind = CMO_PARSE_DEAL_FILE) {
    load(text);
    deal.rec_file_kind = file_kind;
    deal.hdr.vects_done = 1; // the deal's vectors are not what these tests look at
    return land([&] {
      if (!cm_drive_next_record(&deal)) cm_pars_cdiu_events(&deal, 0, 1);
    });
  }

  // A pool appended to the deal's list: group, factor, original balance.
  pool *add_pool(int32_t group, double factor, double origbal, const char *name = "P") {
    pool *pip = cm_new_pip(&deal);
    pip->pi_groupno = group;
    pip->pi_factor = factor;
    pip->pi_origbal = origbal;
    std::snprintf(pip->pi_pnum, sizeof pip->pi_pnum, "%s", name);
    pool **slot = &deal.run.pools;
    while (*slot) slot = &(*slot)->pi_next;
    *slot = pip;
    return pip;
  }

  std::string text() { return message_text(msg()); }

  std::vector<pool *> pools() const {
    std::vector<pool *> out;
    for (pool *p = deal.run.pools; p; p = p->pi_next) out.push_back(p);
    return out;
  }
  std::vector<std::string> pool_names() const {
    std::vector<std::string> out;
    for (pool *p = deal.run.pools; p; p = p->pi_next) out.emplace_back(p->pi_pnum);
    return out;
  }
};
