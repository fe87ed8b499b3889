// Reading a WebDAV `multistatus` answer (the body of a PROPFIND) with libxml2: one entry
// per listed resource, with the properties the sync engine compares.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace tavo::sync {

struct DavResource {
  std::string href;  // as the server wrote it (percent-encoded path or full URL)
  bool is_collection = false;
  std::int64_t size = -1;     // getcontentlength; -1 when absent
  std::string etag;           // getetag exactly as given (may be weak, W/"…"), or empty
  std::string last_modified;  // getlastmodified, or empty
};

// Only the properties a propstat reports with a 2xx status count. An answer that is not
// well-formed XML or has no DAV: multistatus root is an error (the listing is unusable).
std::expected<std::vector<DavResource>, std::string> parse_multistatus(std::string_view xml);

// The PROPFIND body that asks for exactly the properties above.
std::string_view propfind_body();

}  // namespace tavo::sync
