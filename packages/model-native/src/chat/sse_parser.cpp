/*
 * Parses an event stream incrementally. feed splits bytes into lines ending in CR, LF or CRLF,
 * remembering a CR at the end of a piece. It drops a leading byte-order mark. take_line joins data
 * lines until a blank line hands the event to the handler, and a handler returning false stops the
 * parser for good.
 */
#include "sse_parser.h"

namespace tavo::model {

SseParser::Fed SseParser::feed(std::string_view bytes, const Handler& on_event) {
  if (stopped_) return Fed::Stopped;
  for (char c : bytes) {
    if (after_cr_) {
      after_cr_ = false;
      if (c == '\n') continue;
    }
    if (c == '\r' || c == '\n') {
      after_cr_ = c == '\r';
      if (!take_line(on_event)) {
        stopped_ = true;
        return Fed::Stopped;
      }
      continue;
    }
    line_ += c;
    // Only the first three bytes of the stream are checked for a byte-order mark; take_line also
    // sets started_, so a mark after the first line is kept.
    if (!started_ && line_.size() == 3) {
      started_ = true;
      if (line_ == "\xEF\xBB\xBF") line_.clear();
    }
    // The limit covers the pending line plus the data already gathered for the current event.
    if (line_.size() + data_.size() > limit_) return Fed::Overflow;
  }
  return Fed::Continue;
}

bool SseParser::take_line(const Handler& on_event) {
  started_ = true;
  std::string line;
  line.swap(line_);
  if (line.empty()) {
    if (!has_data_) return true;
    has_data_ = false;
    std::string data;
    data.swap(data_);
    return on_event(data);
  }
  if (line.front() == ':') return true;  // a comment, often sent to keep the line open
  const std::size_t colon = line.find(':');
  const std::string_view field = std::string_view(line).substr(0, colon);
  std::string_view value;
  if (colon != std::string::npos) {
    value = std::string_view(line).substr(colon + 1);
    // Only one space after the colon is dropped; a line with no colon keeps an empty value.
    if (value.starts_with(' ')) value.remove_prefix(1);
  }
  // "event", "id" and "retry" change nothing in a chat stream.
  if (field != "data") return true;
  // Several data lines in one event are joined with newlines.
  if (has_data_) data_ += '\n';
  data_ += value;
  has_data_ = true;
  return true;
}

}  // namespace tavo::model
