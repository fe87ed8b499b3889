/*
 * Checks each requested file against the file system and turns it into an OpenFile: accepted with
 * a canonical path and a kind, or refused with a sentence for the page. OpenRequests keeps both
 * kinds in one queue under one mutex, and it remembers only the accepted canonical paths. The read
 * command requires one of those paths. The page empties the queue with the take command, then
 * reads a file through the read command, which answers with its text or with why there is none to
 * show.
 */
#include "open_requests.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "commands/arguments.h"
#include "operations/listing.h"
#include "unicode_text.h"

namespace tavo::desktop {
namespace {

namespace fs = std::filesystem;

// Wraps the name in curly double quotes, the form every refusal sentence uses.
std::string quoted(std::string_view name) { return "\u201c" + std::string(name) + "\u201d"; }

// The name the writer recognises: the last segment as given, or the whole argument when it
// has none (a trailing slash, "." or "").
std::string display_name(const fs::path& given) {
  std::string name = given.filename().string();
  // For "notes/" the last segment is empty, so the writer sees "notes/" itself.
  if (name.empty() || name == "." || name == "..") name = given.string();
  return name;
}

// A refusal leaves kind empty and sets refusal, so accepted() is false.
OpenFile refused(std::string path, std::string name, std::string refusal) {
  return OpenFile{std::move(path), std::move(name), {}, std::move(refusal)};
}

}  // namespace

std::string missing_file_text(std::string_view name) { return quoted(name) + " was not found."; }
std::string folder_text(std::string_view name) {
  return quoted(name) + " is a folder, not a file.";
}
std::string not_regular_text(std::string_view name) {
  return quoted(name) + " is not a regular file.";
}
std::string unreadable_text(std::string_view name, std::string_view reason) {
  return quoted(name) + " cannot be read: " + std::string(reason);
}
std::string non_local_text(std::string_view address) {
  return quoted(address) + " is not a file on this computer.";
}
std::string not_handed_over_text(std::string_view path) {
  return "TAVO was not asked to open " + quoted(path) + ".";
}

Json to_json(const OpenFile& file) {
  Json out = Json::object();
  out["path"] = file.path;
  out["name"] = file.name;
  if (file.accepted()) {
    out["kind"] = file.kind;
  } else {
    out["refusal"] = file.refusal;
  }
  return out;
}

OpenFile check_open_file(std::string_view argument, const fs::path& working_folder) {
  const fs::path given(argument);
  const std::string name = display_name(given);
  // Resolved by the file system, not by the text: "link/../x.md" is beside where link leads.
  const fs::path joined = given.is_absolute() ? given : working_folder / given;
  const std::string shown = joined.lexically_normal().string();
  std::error_code error;
  // Symbolic links are followed: the file is wherever the link leads, and that place decides
  // which Vault it is in.
  const fs::file_status status = fs::status(joined, error);
  // fs::status reports a missing file as not_found with the error also set, so this test comes
  // before the error test and the writer reads "was not found" rather than the system message. An
  // empty argument would join to the working folder itself and look like a folder, so it is called
  // missing too.
  if (status.type() == fs::file_type::not_found || argument.empty()) {
    return refused(shown, name, missing_file_text(name));
  }
  if (error) return refused(shown, name, unreadable_text(name, error.message()));
  if (status.type() == fs::file_type::directory) return refused(shown, name, folder_text(name));
  if (status.type() != fs::file_type::regular) {
    return refused(shown, name, not_regular_text(name));
  }
  // The canonical path, with links resolved, is the one remembered as readable, so a later read
  // must name this exact string.
  const fs::path canonical = fs::canonical(joined, error);
  if (error) return refused(shown, name, unreadable_text(name, error.message()));
  // Opening serves only as a readability probe; any failure to open is reported as permission
  // denied.
  if (std::ifstream probe(canonical, std::ios::binary); !probe.is_open()) {
    return refused(
        canonical.string(), name,
        unreadable_text(name, std::make_error_code(std::errc::permission_denied).message()));
  }
  // The kind comes from the final file name after links are followed, not from the file's
  // contents.
  const std::string kind(
      vault::wire_name(vault::kind_for_file_name(canonical.filename().string())));
  return OpenFile{canonical.string(), name, kind, {}};
}

OpenFile refuse_non_local(std::string_view address) {
  return refused(std::string(address), std::string(address), non_local_text(address));
}

bool OpenRequests::add(std::vector<OpenFile> files) {
  if (files.empty()) return false;
  std::lock_guard lock(mutex_);
  for (OpenFile& file : files) {
    // Refused files are queued too, so the page can show why. Only accepted paths become readable,
    // and they stay readable after take.
    if (file.accepted()) readable_.insert(file.path);
    pending_.push_back(std::move(file));
  }
  return true;
}

std::vector<OpenFile> OpenRequests::take() {
  std::lock_guard lock(mutex_);
  // Leaves the queue empty, so each file is handed to the page once.
  return std::exchange(pending_, {});
}

bool OpenRequests::may_read(const std::string& path) const {
  std::lock_guard lock(mutex_);
  return readable_.contains(path);
}

namespace {

// What the read-only view shows of a file: its text, or why there is none to show.
Json read_for_view(const std::string& path, Responder& responder) {
  const std::string name = display_name(fs::path(path));
  std::error_code error;
  // The size is checked before reading, so a file over 16 MiB is never loaded; the view gets its
  // size instead.
  const std::uintmax_t size = fs::file_size(path, error);
  if (error) {
    responder.reject(unreadable_text(name, error.message()));
    // A null return means the responder has already rejected, so the caller must not resolve.
    return nullptr;
  }
  if (size > kReadOnlyLimitBytes) return Json{{"tooLarge", true}, {"byteSize", size}};
  std::ifstream stream(path, std::ios::binary);
  if (!stream.is_open()) {
    responder.reject(
        unreadable_text(name, std::make_error_code(std::errc::permission_denied).message()));
    return nullptr;
  }
  std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  if (stream.bad()) {
    responder.reject(unreadable_text(name, std::make_error_code(std::errc::io_error).message()));
    return nullptr;
  }
  // A NUL byte or broken UTF-8 is not text a person wrote; showing it would show noise.
  if (bytes.find('\0') != std::string::npos || !vault::is_valid_utf8(bytes)) {
    return Json{{"notText", true}};
  }
  return Json{{"text", std::move(bytes)}};
}

}  // namespace

void register_open_request_commands(Dispatcher& dispatcher) {
  dispatcher.add(std::string(kTakeOpenRequestsCommand), ExecutionClass::Immediate,
                 [](const Json&, CommandContext& context, Responder& responder) {
                   Json files = Json::array();
                   for (const OpenFile& file : context.state.get<OpenRequests>().take()) {
                     files.push_back(to_json(file));
                   }
                   responder.resolve(std::move(files));
                 });
  // The read runs in the Worker class. The path is matched as exact text against the accepted
  // canonical paths, so another spelling of the same file is refused.
  dispatcher.add(std::string(kReadOpenedFileCommand), ExecutionClass::Worker,
                 [](const Json& json, CommandContext& context, Responder& responder) {
                   Arguments args(kReadOpenedFileCommand, json);
                   auto path = args.text("path");
                   if (!path) {
                     responder.reject(path.error());
                     return;
                   }
                   if (!context.state.get<OpenRequests>().may_read(*path)) {
                     responder.reject(not_handed_over_text(*path));
                     return;
                   }
                   Json view = read_for_view(*path, responder);
                   // read_for_view has either rejected and returned null, or built a view to
                   // resolve.
                   if (!view.is_null()) responder.resolve(std::move(view));
                 });
}

}  // namespace tavo::desktop
