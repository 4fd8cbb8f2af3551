// Footnote lists behind items (see parser/records/footnote_lists.h).
#include "parser/records/footnote_lists.h"

#include <cctype>
#include <cstring>
#include <string>
#include <utility>

#include "deal/errors/graded_errors.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/lexer/quoted_strings.h"

// Builds a footnote list from names and comments written one after another. The marker that opens
// a footnote decides how it is read, and the marker found after it sets the mode for the next
// round, so one loop handles any mixture. A comment with no closing mark ends the list early, and
// the footnotes read before it are still returned.
const char CMO_MSG_FOOTNOTE_COMMENT_OPEN[] =
    "For ABS_SUMMARY_INFO or DEALSTAT \"%s\"  <COMMENT: has no ending \">\" ";
const char CMO_MSG_FOOTNOTE_COMMENT_LT[] =
    "For ABS_SUMMARY_INFO or DEALSTAT \"%s\"  <COMMENT: can't have \"<\" ";

namespace {

constexpr int32_t kMaxName = 100;
constexpr const char *kCommentMark = "<COMMENT:";

void named(cmop deal, footnote *&list) {
  char name[kMaxName + 1] = {};
  // With no word at the cursor the list stays as it was, which is how a bare footnote can yield an
  // empty list.
  if (cm_pars_word(deal, name, kMaxName, 1) < 0) return;
  for (char *c = name; *c; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  cm_add_footnote_from_idl_to_list(deal, name, list);
}

// The comment up to the next ">" of the record, as written; false when there is none.
bool comment(cmop deal, const char *item, footnote *&list) {
  const char *text = cm_as_read_at(deal, deal->rec_cursor);
  const char *end = std::strchr(text, '>');
  if (!end) {
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_FOOTNOTE_COMMENT_OPEN, item);
    return false;
  }
  const std::string body(text, end);
  cm_add_footnote_comment(deal, body, list);
  // Checked after the comment was added, so a body holding "<" is reported but stays in the list.
  if (body.find('<') != std::string::npos)
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_FOOTNOTE_COMMENT_LT, item);
  // Stops on the ">" itself, which the caller's loop then consumes as it does for a name.
  deal->rec_cursor += body.size();
  return true;
}

} // namespace

footnote *cm_pars_footnote_list(cmop deal, const char *item, int32_t mode) {
  // The list read so far is released when an error leaves the reader.
  struct owner {
    cmop deal;
    footnote *list = nullptr;
    ~owner() { cmo_free_footnote_list(deal, list); }
    // Leaves null behind, so the destructor does not free the list being handed to the caller.
    footnote *release() { return std::exchange(list, nullptr); }
  } read{deal};
  for (;;) {
    if (mode == CMO_FOOTNOTE_COMMENT) {
      if (!comment(deal, item, read.list)) return read.release();
    } else {
      pars_skip_blanks(deal);
      named(deal, read.list);
    }
    if (mode != CMO_FOOTNOTE_BARE) {
      pars_skip_blanks(deal);
      pars_exact_char(deal, '>');
    }
    pars_skip_blanks(deal);
    // Must be tried before the plain "<", which would also match here and make COMMENT a footnote
    // name. For "A><COMMENT:x>" in name mode, A is added, this marker switches the mode, and x is
    // added as a comment.
    if (pars_maybe_len(deal, kCommentMark)) {
      mode = CMO_FOOTNOTE_COMMENT;
    } else if (pars_maybe_char(deal, '<')) {
      mode = CMO_FOOTNOTE_NAME;
    } else {
      return read.release();
    }
  }
}
