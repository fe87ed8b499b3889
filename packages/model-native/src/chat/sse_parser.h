// Server-sent events as a chat-completions stream sends them: bytes in any pieces, lines
// ended by CRLF, LF or CR, "data:" fields joined by line breaks, an event per blank line.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tavo::model {

class SseParser {
 public:
  enum class Fed {
    Continue,  // everything given was read
    Stopped,   // the handler asked to stop; the rest is ignored
    Overflow,  // a line or an event grew beyond the limit
  };
  // Receives each event's data; returns false to stop reading.
  using Handler = std::function<bool(std::string_view data)>;

  explicit SseParser(std::size_t limit = 1 << 20) : limit_(limit) {}

  Fed feed(std::string_view bytes, const Handler& on_event);

 private:
  bool take_line(const Handler& on_event);

  std::size_t limit_;
  std::string line_;
  std::string data_;
  bool has_data_ = false;
  bool after_cr_ = false;  // a CR ended the last line; an LF right after it is part of it
  bool started_ = false;   // past a leading byte order mark
  bool stopped_ = false;
};

}  // namespace tavo::model
