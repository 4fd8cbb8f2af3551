// The play context of one ocmo_isr_play call: the play message the caller's callback receives,
// the commands read from the recording, the range and level being walked, the parameter texts
// of the calls being performed, the current match list of an index request, the vector
// variables, and the values that set mode stored into the player's records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "api/ocmo.h"
#include "api/ocmo_isr_play.h"
#include "api/recorder/call_recorder.h"
#include "util/alloc.h"

// A vector variable of the player, defined by a SET record whose keyword is a vector reference.
struct isr_definevar {
  std::string name; // the reference as the player read it
  std::vector<double> dvals;
  std::vector<int32_t> ivals; // the same values as ints, and one 0 more
  int32_t count = 0;
};

// A text or vector that set mode stored into a field: the field, the block and the context it
// came from. Only such a block is released when a later line replaces it, or when the player
// lets the record go; what the engine or the caller put into a field is not the player's.
struct isr_played_block {
  void **field;
  void *block;
  bool in_handle; // from the deal's allocation context, else the player's
};

// Levels a recording may open, and so the parameter slots, one per level.
constexpr int ISR_MAX_LEVELS = 10;

struct isr_play_ctx {
  OCMO_ISR_PLAY_MSG msg{};
  std::string message; // the message text; copied into msg when the message is sent
  std::vector<isr_cmd> commands; // in file order; the command table is indexed from 1
  int32_t start = 0;
  int32_t end = 0;
  int32_t level = 0;
  std::vector<std::string> params[ISR_MAX_LEVELS];
  int32_t nparams = 0; // counted by the call matcher's check mode
  isr_cmd_list match;  // the entries of the index request being answered
  std::vector<isr_definevar> definevars;
  ocmo_isr_play_fcn callback = nullptr;
  orvexsys alloc{};     // the player's allocations: an allocation failure ends the play
  bool armed = false;   // an allocation failure may end the play (from the set-up on)
  std::vector<isr_played_block> played;
  OCMOMISC *settings = nullptr; // the player's settings record
  OCMO *handle = nullptr;       // the player's handle, none until ocmo_deal returns one
};

// The command at an index of the command table (1 to the number of commands).
inline isr_cmd &isr_command_at(isr_play_ctx *ctx, int32_t index) {
  return ctx->commands[static_cast<size_t>(index - 1)];
}
