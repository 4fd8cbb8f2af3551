// A test deal that parses scripts from text and runs them, with the messages of the last parse
// and a landing place for the errors of a run.
#pragma once

#include <string>
#include <vector>

#include "parser/front/front_fixture.h"
#include "symbols/scripts/script_entry.h"
#include "symbols/scripts/script_exec.h"
#include "symbols/scripts/script_handle.h"

// Parses the text as a script of the required kind through the record; the handle or NULL.
inline scrhdlp parse_script_text(cmop deal, OCMO_SCRIPT *record, const std::string &text,
                                 int32_t kind) {
  record->script_string = const_cast<char *>(text.c_str());
  record->script_type = kind;
  scrhdlp h = cm_pars_script(deal, record, nullptr);
  record->script_string = nullptr;
  return h;
}

// The messages of the record's last parse.
inline std::vector<std::string> script_messages(const OCMO_SCRIPT *record) {
  std::vector<std::string> out;
  if (record->script_errmsgs)
    for (char **m = record->script_errmsgs; *m; ++m) out.emplace_back(*m);
  return out;
}

struct ScriptDeal : FrontDeal {
  OCMO_SCRIPT *record = cm_make_script_record(nullptr);
  scrhdlp h = nullptr;

  ScriptDeal() = default;
  ~ScriptDeal() {
    cm_free_script_handle(&deal, &h);
    cm_free_script_record(&record);
  }

  // Parses the text as a script of the required kind; true when a handle came back.
  bool parse(const std::string &text, int32_t kind = OCMO_SCRIPT_ANY) {
    cm_free_script_handle(&deal, &h);
    land([&] { h = parse_script_text(&deal, record, text, kind); });
    return h != nullptr;
  }

  std::vector<std::string> messages() const { return script_messages(record); }

  // Runs the parsed script; the jump value of an error that ended the run, else 0.
  int run() {
    return land([&] { cm_exec_script(&deal, h); });
  }
};

// An ASSET_QUERY script with the given return type and body.
inline std::string query(const std::string &return_type, const std::string &body) {
  return "SCRIPT_NAME = \"Q\"\nSCRIPT_TYPE = ASSET_QUERY\nSCRIPT_RETURN_TYPE = " + return_type +
         "\n" + body;
}
