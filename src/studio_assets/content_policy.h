// The Content-Security-Policy of the interface's pages: the fixed directives in order, the
// hashes of the inline scripts the built pages contain, and how those scripts are found.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavo::desktop {

struct PolicyDirective {
  std::string_view name;
  std::string_view sources;
};

// The hash sources of the admitted inline scripts are appended to script-src.
inline constexpr std::string_view kScriptDirective = "script-src";

inline constexpr std::array<PolicyDirective, 9> kPageDirectives{{
    {"default-src", "'self'"},
    {"script-src", "'self' blob: 'wasm-unsafe-eval'"},
    {"worker-src", "'self' blob:"},
    {"frame-src", "'self' blob: https: http:"},
    {"style-src", "'self' 'unsafe-inline'"},
    {"img-src", "'self' blob: https: http:"},
    {"media-src", "'self' blob: https: http:"},
    {"object-src", "'none'"},
    {"frame-ancestors", "'none'"},
}};

// The directive that admits a configured catalogue; absent when none is configured, so that
// default-src alone governs connections.
inline constexpr std::string_view kConnectDirective = "connect-src";

// The header value: directives in order separated by "; ", each admitted script hash
// ("sha256-<Base64>") appended to script-src as a quoted source. A non-empty `connect_origin`
// adds, right after default-src, a connect-src of 'self' and that one origin.
std::string content_security_policy(std::span<const std::string> script_hashes,
                                    std::string_view connect_origin = {});

// The bodies of the inline scripts the policy governs, in document order: script elements
// without a src attribute whose type is absent, empty, "module", "importmap" or a JavaScript
// MIME type. Data blocks (JSON and other types) and scripts inside comments are skipped.
std::vector<std::string_view> inline_scripts(std::string_view html);

// "sha256-" and the Base64 SHA-256 digest of the exact script text.
std::string sha256_source(std::string_view script);

}  // namespace tavo::desktop
