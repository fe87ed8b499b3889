/*
 * Turns each WebDAV operation on the synced folder into HTTP requests through http_ and maps every
 * answer onto a SyncOutcome, with failure_for_status and failure_for_transport covering anything
 * unexpected. The constructor fixes folder_url_ and its decoded path folder_path_. Every other
 * method builds addresses with url_of, and the listings compare decoded hrefs against folder_path_
 * to recover relative paths. list_tree runs check_folder first, then walks the tree breadth-first,
 * sending one Depth 1 PROPFIND per pending folder as one batch per level. Batched results are read
 * by index, so result i is taken as the answer to request i.
 */
#include "webdav_client.h"

#include <algorithm>
#include <map>

#include "ids.h"
#include "multistatus.h"

namespace tavo::sync {
namespace {

// The decoded path part of an http(s) address or an absolute path href.
std::string path_part(std::string_view address) {
  if (auto scheme = address.find("://"); scheme != std::string_view::npos) {
    auto slash = address.find('/', scheme + 3);
    address = slash == std::string_view::npos ? std::string_view("/") : address.substr(slash);
  }
  // Query and fragment are cut before decoding, so an encoded "%3F" inside a name stays part of
  // the path.
  if (auto query = address.find_first_of("?#"); query != std::string_view::npos) {
    address = address.substr(0, query);
  }
  // When percent_decode gives no value, the undecoded text is used instead, so the comparison
  // still happens on the raw form.
  return percent_decode(address).value_or(std::string(address));
}

// Any 2xx counts, for example 201 or 204 from PUT, MKCOL, DELETE or MOVE.
bool ok_status(long status) { return status >= 200 && status < 300; }

}  // namespace

// An ETag always wins over time and size. The "W/" marker is dropped, so W/"abc" and "abc" both
// give etag:"abc". Without an ETag, a last_modified of "X" and a size of 12 give "mtime:X:12", and
// an empty time gives "mtime::12".
std::string remote_fingerprint(std::string_view etag, std::string_view last_modified,
                               std::int64_t size) {
  if (!etag.empty()) {
    if (etag.starts_with("W/")) etag.remove_prefix(2);
    return "etag:" + std::string(etag);
  }
  return "mtime:" + std::string(last_modified) + ":" + std::to_string(size);
}

std::string remote_fingerprint(const RemoteItem& item) {
  return remote_fingerprint(item.etag, item.last_modified, item.size);
}

// "\"abc\"" passes; "W/\"abc\"" fails because its first character is 'W'; a lone quote fails the
// size test.
bool is_strong_etag(std::string_view etag) {
  return etag.size() >= 2 && etag.front() == '"' && etag.back() == '"';
}

// Only certificate failures keep their reason; every other transport kind becomes the same
// unreachable failure.
SyncFailure failure_for_transport(const TransportFailure& failure) {
  if (failure.kind == TransportFailureKind::Certificate)
    return failures::certificate(failure.reason);
  return failures::unreachable();
}

// name is the path shown in the failure's sentence. Unlisted statuses, including any 2xx or 3xx
// passed in, become a server error carrying the number.
SyncFailure failure_for_status(long status, std::string_view name) {
  switch (status) {
    case 401:
      return failures::unauthorized();
    case 403:
      return failures::forbidden(name);
    case 404:
      return failures::gone(name);
    case 423:
      return failures::locked(name);
    case 507:
      return failures::no_room(name);
    default:
      return failures::server_error(status);
  }
}

// Both values are made to end in '/'. folder_url_ needs it so url_of can append directly.
// folder_path_ needs it so prefix tests match whole segments only: "/dav/v/" does not match
// "/dav/vault2/x".
WebDavClient::WebDavClient(std::string folder_url, std::string user, std::string password)
    : folder_url_(std::move(folder_url)), http_(std::move(user), std::move(password)) {
  if (!folder_url_.ends_with('/')) folder_url_ += '/';
  folder_path_ = path_part(folder_url_);
  if (!folder_path_.ends_with('/')) folder_path_ += '/';
}

// relative has no leading '/', and "" gives the folder itself. Callers add a trailing '/'
// themselves when they address a collection.
std::string WebDavClient::url_of(const std::string& relative) const {
  return folder_url_ + encode_relative_path(relative);
}

// Depth 0 asks about the folder alone. A non-207 answer below 500 other than 401 and 404, or a
// 501, means the server does not speak WebDAV there; other 5xx keep their status.
SyncOutcome<void> WebDavClient::check_folder() {
  HttpRequest request{"PROPFIND",
                      folder_url_,
                      {{"Depth", "0"}, {"Content-Type", "application/xml; charset=utf-8"}},
                      std::string(propfind_body())};
  auto result = http_.perform(request);
  if (!result) return std::unexpected(failure_for_transport(result.error()));
  if (result->status == 401) return std::unexpected(failures::unauthorized());
  if (result->status == 404) return std::unexpected(failures::folder_missing(folder_path_));
  if (result->status != 207) {
    if (result->status >= 500 && result->status != 501) {
      return std::unexpected(failure_for_status(result->status, folder_path_));
    }
    return std::unexpected(failures::not_webdav());
  }
  auto resources = parse_multistatus(result->body);
  if (!resources || resources->empty()) return std::unexpected(failures::not_webdav());
  // The first response is taken as the folder's own entry; an empty or unparsable body fails the
  // check above.
  if (!resources->front().is_collection) return std::unexpected(failures::not_webdav());
  return {};
}

SyncOutcome<std::vector<RemoteItem>> WebDavClient::list_tree() {
  if (auto checked = check_folder(); !checked) return std::unexpected(checked.error());
  std::vector<RemoteItem> items;
  // pending holds one level's folders as relative paths without a trailing '/'; "" is the synced
  // folder itself.
  std::vector<std::string> pending{""};
  while (!pending.empty()) {
    std::vector<HttpRequest> requests;
    for (const std::string& folder : pending) {
      requests.push_back({"PROPFIND",
                          url_of(folder.empty() ? folder : folder + "/"),
                          {{"Depth", "1"}, {"Content-Type", "application/xml; charset=utf-8"}},
                          std::string(propfind_body())});
    }
    // Each level goes out as one batch, and results[i] is read as the answer for pending[i].
    auto results = http_.perform_all(requests, 6);
    std::vector<std::string> next;
    for (std::size_t i = 0; i < results.size(); ++i) {
      auto& result = results[i];
      // One failed request aborts the whole listing, even if the rest of the level succeeded.
      if (!result) return std::unexpected(failure_for_transport(result.error()));
      if (result->status != 207) {
        if (result->status == 401) return std::unexpected(failures::unauthorized());
        return std::unexpected(failures::listing_incomplete("a folder answered with status " +
                                                            std::to_string(result->status)));
      }
      auto resources = parse_multistatus(result->body);
      if (!resources) return std::unexpected(failures::listing_incomplete(resources.error()));
      const std::string& folder = pending[i];
      bool saw_self = false;
      for (const DavResource& resource : *resources) {
        std::string path = path_part(resource.href);
        // An href outside folder_path_ makes the listing unusable; it is not simply skipped.
        if (!path.starts_with(folder_path_)) {
          return std::unexpected(
              failures::listing_incomplete("the server listed a file outside the folder"));
        }
        // "/dav/v/docs/" becomes "docs" once trailing slashes are trimmed, matching how folders
        // are queued in pending.
        std::string relative = path.substr(folder_path_.size());
        while (relative.ends_with('/')) relative.pop_back();
        // Every answer must contain the requested folder's own entry, which is what saw_self
        // checks below.
        if (relative == folder) {
          saw_self = true;
          continue;
        }
        // Only the folder's own children belong to this answer.
        std::string prefix = folder.empty() ? "" : folder + "/";
        // For folder "docs", "docs/a.md" is kept, while the deeper "docs/x/b.md" and the unrelated
        // "other.md" are skipped. An empty relative is the synced folder appearing in a
        // sub-folder's answer.
        if (!relative.starts_with(prefix) ||
            relative.find('/', prefix.size()) != std::string::npos || relative.empty()) {
          continue;
        }
        // A missing size (-1) is stored as 0. Sub-folders go into next, so the following pass of
        // the while loop lists them.
        RemoteItem item{relative, resource.is_collection, std::max<std::int64_t>(resource.size, 0),
                        resource.etag, resource.last_modified};
        if (item.is_folder) next.push_back(relative);
        items.push_back(std::move(item));
      }
      // An answer without the folder itself is cut or not a listing of that folder.
      if (!saw_self) {
        return std::unexpected(failures::listing_incomplete("a folder's answer did not list it"));
      }
    }
    // The loop ends at the first level that found no sub-folders.
    pending = std::move(next);
  }
  // Sorting by path makes the order independent of the server's order and of the batching.
  std::sort(items.begin(), items.end(),
            [](const RemoteItem& a, const RemoteItem& b) { return a.path < b.path; });
  return items;
}

// Unlike list_tree, this does not require the folder's own entry. Entries outside own, and entries
// that are not collections, are simply skipped.
SyncOutcome<std::vector<std::string>> WebDavClient::list_folders(const std::string& relative) {
  HttpRequest request{"PROPFIND",
                      url_of(relative.empty() ? relative : relative + "/"),
                      {{"Depth", "1"}, {"Content-Type", "application/xml; charset=utf-8"}},
                      std::string(propfind_body())};
  auto result = http_.perform(request);
  if (!result) return std::unexpected(failure_for_transport(result.error()));
  if (result->status == 401) return std::unexpected(failures::unauthorized());
  if (result->status == 404) {
    return std::unexpected(failures::folder_missing(folder_path_ + relative));
  }
  if (result->status != 207) return std::unexpected(failures::not_webdav());
  auto resources = parse_multistatus(result->body);
  if (!resources) return std::unexpected(failures::not_webdav());
  // For relative "docs", own is "/dav/v/docs/" when folder_path_ is "/dav/v/".
  std::string own = folder_path_ + (relative.empty() ? "" : relative + "/");
  std::vector<std::string> names;
  for (const DavResource& resource : *resources) {
    if (!resource.is_collection) continue;
    std::string path = path_part(resource.href);
    while (path.ends_with('/')) path.pop_back();
    // After trimming, the folder's own entry is shorter than own and drops out. "/dav/v/docs/img"
    // gives the name "img", and anything with a further '/' is dropped.
    if (path.size() < own.size() || !path.starts_with(own)) continue;
    std::string name = path.substr(own.size());
    if (!name.empty() && name.find('/') == std::string::npos) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<SyncOutcome<Downloaded>> WebDavClient::get_all(const std::vector<std::string>& paths) {
  std::vector<HttpRequest> requests;
  for (const std::string& path : paths) requests.push_back({"GET", url_of(path), {}, {}});
  auto results = http_.perform_all(requests);
  std::vector<SyncOutcome<Downloaded>> out;
  for (std::size_t i = 0; i < results.size(); ++i) {
    auto& result = results[i];
    if (!result) {
      out.push_back(std::unexpected(failure_for_transport(result.error())));
      continue;
    }
    // Only 200 is accepted; any other 2xx, such as 206, goes through failure_for_status.
    if (result->status != 200) {
      out.push_back(std::unexpected(failure_for_status(result->status, paths[i])));
      continue;
    }
    // A body shorter than the length announced was cut (libcurl reports most such cuts
    // itself; this catches a proxy that lies about the length it sends).
    if (auto length = result->header("content-length")) {
      // The header is compared as text, so it must equal the body size in exact decimal. A
      // mismatch is reported the same way as a lost connection.
      if (*length != std::to_string(result->body.size())) {
        out.push_back(std::unexpected(failures::unreachable()));
        continue;
      }
    }
    Downloaded downloaded;
    // The fingerprint comes from this GET's own headers and body size, so it describes the bytes
    // actually read, not an older listing.
    downloaded.fingerprint = remote_fingerprint(result->header("etag").value_or(""),
                                                result->header("last-modified").value_or(""),
                                                static_cast<std::int64_t>(result->body.size()));
    downloaded.bytes = std::move(result->body);
    out.push_back(std::move(downloaded));
  }
  return out;
}

std::vector<SyncOutcome<PutOutcome>> WebDavClient::put_all(const std::vector<PutRequest>& puts) {
  std::vector<HttpRequest> requests;
  for (const PutRequest& put : puts) {
    // put.bytes is dereferenced without a check, so each PutRequest must have it set.
    HttpRequest request{
        "PUT", url_of(put.path), {{"Content-Type", "application/octet-stream"}}, *put.bytes};
    // MustNotExist sends "If-None-Match: *", which makes the PUT get 412 if anything exists there.
    // MustMatch sends the stored ETag. None adds no header.
    if (put.condition.kind == WriteCondition::Kind::MustNotExist) {
      request.headers.emplace_back("If-None-Match", "*");
    } else if (put.condition.kind == WriteCondition::Kind::MustMatch) {
      request.headers.emplace_back("If-Match", put.condition.etag);
    }
    requests.push_back(std::move(request));
  }
  auto results = http_.perform_all(requests);
  std::vector<SyncOutcome<PutOutcome>> out;
  for (std::size_t i = 0; i < results.size(); ++i) {
    auto& result = results[i];
    if (!result) {
      out.push_back(std::unexpected(failure_for_transport(result.error())));
    } else if (result->status == 412) {
      out.push_back(PutOutcome{true, {}});
    } else if (ok_status(result->status)) {
      // The etag is empty when the answer carried none.
      out.push_back(PutOutcome{false, result->header("etag").value_or("")});
    } else {
      out.push_back(std::unexpected(failure_for_status(result->status, puts[i].path)));
    }
  }
  return out;
}

SyncOutcome<void> WebDavClient::make_folder(const std::string& path) {
  // The trailing '/' addresses the collection itself.
  auto result = http_.perform({"MKCOL", url_of(path + "/"), {}, {}});
  if (!result) return std::unexpected(failure_for_transport(result.error()));
  // 405: something already exists there, which is what the caller wanted for a folder.
  if (ok_status(result->status) || result->status == 405) return {};
  return std::unexpected(failure_for_status(result->status, path));
}

SyncOutcome<void> WebDavClient::make_synced_folder() {
  // The synced folder's path below the server root, made one level at a time.
  std::string address = folder_url_;
  auto scheme = address.find("://");
  auto root_end = address.find('/', scheme + 3);
  std::string root = address.substr(0, root_end + 1);
  std::string rest = address.substr(root_end + 1);
  std::string made = root;
  std::size_t start = 0;
  while (start < rest.size()) {
    auto slash = rest.find('/', start);
    if (slash == std::string::npos) slash = rest.size();
    made += rest.substr(start, slash - start) + "/";
    // A last segment without a '/' still gets one appended to made.
    start = slash + 1;
    auto result = http_.perform({"MKCOL", made, {}, {}});
    if (!result) return std::unexpected(failure_for_transport(result.error()));
    // A 405 at a level means it already exists, so existing parents are passed through.
    if (!ok_status(result->status) && result->status != 405) {
      return std::unexpected(failure_for_status(result->status, folder_path_));
    }
  }
  return {};
}

SyncOutcome<bool> WebDavClient::remove(const std::string& path, const WriteCondition& condition) {
  HttpRequest request{"DELETE", url_of(path), {}, {}};
  // Only MustMatch adds a header; a MustNotExist condition is ignored for DELETE.
  if (condition.kind == WriteCondition::Kind::MustMatch) {
    request.headers.emplace_back("If-Match", condition.etag);
  }
  auto result = http_.perform(request);
  if (!result) return std::unexpected(failure_for_transport(result.error()));
  // 412 means the file changed since the ETag was read, so it stays and false is returned. A 404
  // counts as already deleted.
  if (result->status == 412) return false;
  if (ok_status(result->status) || result->status == 404) return true;
  return std::unexpected(failure_for_status(result->status, path));
}

SyncOutcome<bool> WebDavClient::move(const std::string& from, const std::string& to) {
  // "Overwrite: F" makes the server refuse to replace an existing destination.
  HttpRequest request{"MOVE", url_of(from), {{"Destination", url_of(to)}, {"Overwrite", "F"}}, {}};
  auto result = http_.perform(request);
  if (!result) return std::unexpected(failure_for_transport(result.error()));
  // A taken destination and a vanished source both give false, so callers cannot tell them apart.
  if (result->status == 412 || result->status == 404) return false;
  if (ok_status(result->status)) return true;
  return std::unexpected(failure_for_status(result->status, from));
}

SyncOutcome<bool> WebDavClient::honours_conditions() {
  // A fresh random name keeps the probe away from real files. An If-Match with an ETag no server
  // issued must fail wherever conditions are checked.
  std::string probe = ".tavo-sync-probe-" + vault::new_uuid_v4();
  // The string is static so the pointer stored in PutRequest stays valid through put_all.
  static const std::string kProbeBytes = "probe";
  auto results = put_all(
      {PutRequest{probe, &kProbeBytes, {WriteCondition::Kind::MustMatch, "\"tavo-never\""}}});
  if (!results.front()) return std::unexpected(results.front().error());
  // precondition_failed means the server refused the write, which is the wanted behaviour; any 2xx
  // means the condition was ignored.
  if (results.front()->precondition_failed) return true;
  // The server wrote the probe despite the condition: take it away again.
  (void)remove(probe, {});
  return false;
}

}  // namespace tavo::sync
