// A small HTTP proxy on 127.0.0.1 between the sync engine and a test server that breaks
// chosen requests the ways networks and servers do.
#pragma once

#include <memory>
#include <string>

namespace tavo::sync::testing {

enum class Fault {
  None,
  CutBody,            // send the headers and half of the response body, then close
  DropConnection,     // close without answering
  Delay,              // wait `delay_ms`, then forward as usual
  Status,             // answer `status` with a short body, without asking the server
  StripEtags,         // forward, with ETag headers and <getetag> properties removed
  EmptyMultistatus,   // a PROPFIND answered 207 with a multistatus that lists nothing
  TruncatedMultistatus,  // a PROPFIND answered with its XML cut off halfway
};

struct FaultRule {
  std::string method;        // "PUT", "GET", "PROPFIND", …; empty matches every method
  std::string path_contains; // empty matches every path (compared with the decoded path)
  Fault fault = Fault::None;
  int status = 500;
  int delay_ms = 0;
  int times = -1;            // how many matching requests it breaks; -1 for all
};

class FaultProxy {
 public:
  // Listens on a free loopback port and forwards to `upstream_base` ("http://127.0.0.1:N/…").
  static std::unique_ptr<FaultProxy> start(const std::string& upstream_base);
  virtual ~FaultProxy() = default;

  // The proxy's address for the same path as the upstream base ("http://127.0.0.1:M/…/").
  virtual std::string base_url() const = 0;
  virtual void add_rule(const FaultRule& rule) = 0;
  virtual void clear_rules() = 0;
  // How many requests matched a rule with a fault so far.
  virtual int faults_applied() const = 0;
};

}  // namespace tavo::sync::testing
