// A deal that stands for FNMA pool 123457 of the history tree (support/agency_history_tree.h):
// one tranche and one block, settling on the date its text names without an update file, with
// its MBSPOOL record where a collateral section would stand; opened with the handler table of
// the public interface, so that the record reaches the handler the library installs.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>

#include "api/handle/open_fixture.h"
#include "support/agency_history_tree.h"

// The deal text: the record names the first tranche "MBSPOOL", which the payment rules then pay.
inline std::string agency_pool_deal_text(const std::string &name, int32_t settle,
                                         const std::string &record) {
  return "! " + name + ".CDI REVISED 20230101 #CMOVER_3.4E\n"
         "! Settlement date: " + std::to_string(settle) + "\n"
         "DEAL_CLOCK_INFO DEAL_FIRSTPAY_DATE 20230625\n"
         "TRANCHE \"A\" SEN_SEQ\n"
         "BLOCK 10000000 AT 6.0 DELAY 24 NEXT 20230625\n"
         "GROUP 0\n" +
         record +
         "PAYMENT_RULES\n"
         "---- PRINCIPAL\n"
         "PAY: SEQUENTIAL ( \"MBSPOOL\" )\n";
}

struct AgencyPoolDeal : ::testing::Test {
  TempDir data{"agency_pool_deal"};
  QuietSettings settings;
  OCMO *h = nullptr;

  void SetUp() override {
    ocmo_set_open_drive_slots(nullptr);
    cm_install_engine_services();
    put_fnma_history_tree(data);
  }
  void TearDown() override { close(); }
  void close() {
    if (h) ocmo_free(&h);
    ocmo_settings_clear_error_area(&settings);
  }
  // The message of a failed open, as the settings record keeps it.
  std::string open_error() const {
    return settings.ocmomisc_err_msg1 ? settings.ocmomisc_err_msg1 : "";
  }
  // Opens the deal `name` from `text`; run errors return to the caller.
  OCMO *open_text(const std::string &name, const std::string &text) {
    std::string file = name + ".cdi";
    for (char &ch : file) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    data.put(file, text);
    const std::string dirs = data.dir.string() + " " + data.dir.string();
    h = ocmo_deal(&settings, dirs.c_str(), name.c_str(), 0, 0, 0, 0, nullptr, nullptr);
    if (h) h->ocmo_return_if_error = 1;
    return h;
  }
};
