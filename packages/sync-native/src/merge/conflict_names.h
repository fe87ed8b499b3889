// Where the other machine's version of a file goes when both changed it and the changes
// overlap: a copy beside the file, named after the device and the time, and for documents
// with an identity of its own.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace tavo::sync {

// A device name usable inside a file name under the Vault path rules: characters the rules
// forbid (separators included) and other controls become "-", runs of Unicode blanks (tabs
// and line breaks too) fold into one space, leading blanks and trailing dots and blanks go,
// invalid UTF-8 becomes U+FFFD, at most 64 bytes are kept; never empty ("device").
std::string safe_device_name(std::string_view device_name);

// "<folder>/<name> (conflict <device> <yyyy-mm-dd hhmm>).<ext>" in local time; when `taken`
// says a candidate exists, " 2", " 3", … are added before the extension. A name without an
// extension gets none.
std::string conflict_copy_path(std::string_view relative_path, std::string_view device_name,
                               std::chrono::system_clock::time_point when,
                               const std::function<bool(const std::string&)>& taken);

// The bytes of a conflict copy: a Markdown document that declares a `tavo_id` gets a fresh
// one in its place (everything else byte for byte), so two files never share an identity.
// Other files and documents without an identity come back unchanged.
std::string with_fresh_identity(std::string_view relative_path, std::string_view bytes);

}  // namespace tavo::sync
