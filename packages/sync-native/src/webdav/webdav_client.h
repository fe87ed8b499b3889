// The WebDAV conversation with one folder on one server: listing the whole tree, reading,
// conditional writing, making folders, deleting and moving, each answer turned into an
// outcome or a failure with its sentence.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "../engine/sync_failure.h"
#include "../http/http_client.h"

namespace tavo::sync {

// One file or folder below the synced folder.
struct RemoteItem {
  std::string path;  // relative, "/"-separated, decoded; folders without a trailing "/"
  bool is_folder = false;
  std::int64_t size = 0;
  std::string etag;  // as the server gave it, maybe weak or empty
  std::string last_modified;
};

// What the engine compares between two syncs: the ETag without its weak marker (Apache
// marks a file written within the last second weak and the same value strong later), or,
// for a server that gives none, the modification time and size.
std::string remote_fingerprint(std::string_view etag, std::string_view last_modified,
                               std::int64_t size);
std::string remote_fingerprint(const RemoteItem& item);
bool is_strong_etag(std::string_view etag);

struct Downloaded {
  std::string bytes;
  std::string fingerprint;  // of the version these bytes are
};

// How a write was made conditional.
struct WriteCondition {
  enum class Kind { None, MustNotExist, MustMatch };
  Kind kind = Kind::None;
  std::string etag;  // MustMatch: the strong ETag last seen
};

struct PutRequest {
  std::string path;
  const std::string* bytes = nullptr;  // not owned; lives until put_all returns
  WriteCondition condition;
};

struct PutOutcome {
  bool precondition_failed = false;  // 412: the server changed meanwhile
  std::string etag;                  // from the answer, when the server sent one
};

class WebDavClient {
 public:
  // `folder_url` is the synced folder's address, ending in "/".
  WebDavClient(std::string folder_url, std::string user, std::string password);

  const std::string& folder_url() const { return folder_url_; }

  // Is the folder there and a WebDAV collection? (folder_missing, not_webdav, …)
  SyncOutcome<void> check_folder();
  // The whole tree below the folder, walked one level per request. Any failed or
  // unreadable answer makes the whole listing a failure: a partial listing is never used.
  SyncOutcome<std::vector<RemoteItem>> list_tree();
  // The names of the sub-folders of one folder (relative path, "" for the synced folder).
  SyncOutcome<std::vector<std::string>> list_folders(const std::string& relative);

  std::vector<SyncOutcome<Downloaded>> get_all(const std::vector<std::string>& paths);
  std::vector<SyncOutcome<PutOutcome>> put_all(const std::vector<PutRequest>& requests);
  // MKCOL; an existing folder is success.
  SyncOutcome<void> make_folder(const std::string& path);
  // The folder itself (MKCOL of the synced folder and its missing parents).
  SyncOutcome<void> make_synced_folder();
  // DELETE; a resource already gone is success; 412 gives false.
  SyncOutcome<bool> remove(const std::string& path, const WriteCondition& condition);
  // MOVE without overwriting; false when the destination exists (412) or the source is gone.
  SyncOutcome<bool> move(const std::string& from, const std::string& to);
  // Does the server refuse a PUT whose If-Match cannot hold? Asked with a file name that
  // cannot exist, so a server that honours it writes nothing; one that ignores it gets the
  // probe written and deleted again.
  SyncOutcome<bool> honours_conditions();

  std::string url_of(const std::string& relative) const;

 private:
  std::string folder_url_;
  std::string folder_path_;  // the decoded path part of folder_url_, ending in "/"
  HttpClient http_;
};

// The failure an unexpected status or a transport failure stands for.
SyncFailure failure_for_status(long status, std::string_view name);
SyncFailure failure_for_transport(const TransportFailure& failure);

}  // namespace tavo::sync
