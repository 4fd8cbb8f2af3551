// A re-REMIC parent REREMD over the child deal KIDDEAL (support/kid_deal.h), opened through the
// public interface from deal files in a scratch directory: its one collateral line, given by the
// test, holds a share of a child tranche, and its rule pays the collateral's principal to its
// tranches R (200,000 at 5%) and S (100,000 at 5%) in turn. A test may give head records before
// the tranches, a child deal file of its own and rule lines before that payment.
#pragma once

#include <string>

#include "api/handle/open_fixture.h"
#include "deal/items/dealrefs.h"
#include "support/kid_deal.h"
#include "support/temp_dir.h"

inline std::string reremic_parent_text(const std::string &line, const std::string &head = "",
                                       const std::string &rules = "") {
  return "! REREMD.CDI REVISED 20240101 #CMOVER_3.4E\n"
         "! Settlement date: 20240130\n" +
         head +
         "TRANCHE \"R\" SEN_SEQ\n"
         "BLOCK 200000 AT 5 DELAY 24 NEXT 20240325\n"
         "TRANCHE \"S\" SEN_SEQ\n"
         "BLOCK 100000 AT 5\n"
         "GROUP 0\n"
         "COLLATERAL\n"
         "GNMA 20240101 1 0\n" +
         line + "\nPAYMENT_RULES\n---- PRINCIPAL\n" + rules + "PAY: SEQUENTIAL ( \"R\" , \"S\" )\n";
}

struct ReremicParent {
  OpenSlots slots;
  TempDir dir{"reremic_parent"};
  QuietSettings s;
  OCMO *h = nullptr;
  explicit ReremicParent(const std::string &line, const std::string &head = "",
                         const std::string &kid_text = kid_deal::kText,
                         const std::string &rules = "") {
    dir.put("kiddeal.cdi", kid_text);
    dir.put("reremd.cdi", reremic_parent_text(line, head, rules));
    const std::string dirs = dir.dir.string() + " " + dir.dir.string();
    h = ocmo_deal(&s, dirs.c_str(), "REREMD", 0, 0, 0, 0, nullptr, nullptr);
    if (h) h->ocmo_return_if_error = 1;
  }
  ~ReremicParent() {
    ocmo_free(&h);
  }
  std::string error() const { return s.ocmomisc_err_msg1 ? s.ocmomisc_err_msg1 : ""; }
  cmop deal() const { return h->ocmo_cmop; }
  cmop kid() const { return deal()->coll.dealrefs.front()->dr_child; }
};

