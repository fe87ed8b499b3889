// The three-way line merge of a document changed on two machines: both sides' edits
// against the version they started from, clean only when no region was changed by both.
#pragma once

#include <string>
#include <string_view>

namespace tavo::sync {

struct LineMerge {
  bool clean = false;
  std::string text;  // the merged bytes when clean; empty otherwise
};

// Lines are split after each "\n" and keep their own endings, so CRLF and LF documents
// come out byte for byte as their sides wrote them; a last line without an ending is a
// line too. Identical changes on both sides merge cleanly; two different changes to the
// same or adjacent lines (an insertion at the same place included) are an overlap.
LineMerge merge_lines(std::string_view base, std::string_view ours, std::string_view theirs);

}  // namespace tavo::sync
