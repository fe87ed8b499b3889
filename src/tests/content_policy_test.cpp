#include "studio_assets/content_policy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavo::desktop {
namespace {

TEST(PagePolicy, ListsTheDirectivesInOrder) {
  EXPECT_EQ(content_security_policy({}),
            "default-src 'self'; "
            "script-src 'self' blob: 'wasm-unsafe-eval'; "
            "worker-src 'self' blob:; "
            "frame-src 'self' blob: https: http:; "
            "style-src 'self' 'unsafe-inline'; "
            "img-src 'self' blob: https: http:; "
            "media-src 'self' blob: https: http:; "
            "object-src 'none'; "
            "frame-ancestors 'none'");
}

TEST(PagePolicy, AdmitsTheInlineScriptHashesInScriptSrcOnly) {
  const std::vector<std::string> hashes{"sha256-first", "sha256-second", "sha256-third"};
  const std::string policy = content_security_policy(hashes);
  EXPECT_NE(policy.find("; script-src 'self' blob: 'wasm-unsafe-eval' 'sha256-first' "
                        "'sha256-second' 'sha256-third'; worker-src"),
            std::string::npos)
      << policy;
  EXPECT_EQ(policy.find("sha256-first"), policy.rfind("sha256-first"));
}

TEST(PagePolicy, AdmitsAConfiguredCatalogueOriginToConnectOnly) {
  const std::string without = content_security_policy({});
  const std::string with = content_security_policy({}, "http://127.0.0.1:8123");
  EXPECT_EQ(without.find("connect-src"), std::string::npos) << without;
  EXPECT_EQ(with, "default-src 'self'; connect-src 'self' http://127.0.0.1:8123; " +
                      without.substr(std::string("default-src 'self'; ").size()));
  EXPECT_EQ(with.find("127.0.0.1"), with.rfind("127.0.0.1")) << with;
  EXPECT_EQ(content_security_policy({}, ""), without);
}

TEST(ScriptHash, IsTheBase64Sha256OfTheExactText) {
  // Standard SHA-256 test vectors, in Base64.
  EXPECT_EQ(sha256_source(""), "sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=");
  EXPECT_EQ(sha256_source("abc"), "sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=");
  EXPECT_NE(sha256_source("abc"), sha256_source("abc\n"));
}

TEST(InlineScripts, FindsOnlyTheScriptsThePolicyGoverns) {
  struct Case {
    const char* name;
    const char* html;
    std::vector<std::string> scripts;
  };
  const std::vector<Case> cases = {
      {"plain", "<head><script>paint()</script></head>", {"paint()"}},
      {"whitespace kept", "<script>\n  paint();\n</script>", {"\n  paint();\n"}},
      {"external skipped", "<script type=\"module\" crossorigin src=\"./a.js\"></script>", {}},
      {"src without quotes", "<script src=a.js></script>", {}},
      {"module inline", "<script type=\"module\">go()</script>", {"go()"}},
      {"import map", "<script type=importmap>{}</script>", {"{}"}},
      {"javascript type", "<script type='text/javascript; charset=utf-8'>a</script>", {"a"}},
      {"json data block", "<script type=\"application/json\">{\"a\":1}</script>", {}},
      {"upper case", "<SCRIPT>b()</SCRIPT>", {"b()"}},
      {"in a comment", "<!-- <script>c()</script> --><script>d()</script>", {"d()"}},
      {"quoted greater-than", "<script data-x=\"a>b\">e()</script>", {"e()"}},
      {"not a script tag", "<scripts>f()</scripts><noscript>g</noscript>", {}},
      {"order kept", "<script>1</script><p>x</p><script>2</script>", {"1", "2"}},
      {"empty body", "<script></script>", {""}},
      {"unterminated", "<script>h()", {"h()"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> found;
    for (std::string_view script : inline_scripts(c.html)) found.emplace_back(script);
    EXPECT_EQ(found, c.scripts) << c.name;
  }
}

}  // namespace
}  // namespace tavo::desktop
