/*
 * Reads the XML answer to a WebDAV PROPFIND into one DavResource per response element and supplies
 * the request body that asks for the same four properties. Elements are matched by the DAV:
 * namespace URI and local name, so any prefix the server picks works. Properties are taken only
 * from propstat blocks with a 2xx status, and a response without an href fails the whole listing.
 */
#include "multistatus.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <charconv>
#include <cstring>
#include <memory>

namespace tavo::sync {
namespace {

constexpr const char* kDavNamespace = "DAV:";

// Compares the namespace URI, not the prefix, so "D:href" and "d:href" both match; an element
// without a namespace never does.
bool is_dav(const xmlNode* node, const char* name) {
  return node->type == XML_ELEMENT_NODE && node->ns != nullptr && node->ns->href != nullptr &&
         std::strcmp(reinterpret_cast<const char*>(node->ns->href), kDavNamespace) == 0 &&
         std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// xmlNodeGetContent joins the text of all descendants; ASCII whitespace is trimmed from both ends
// and whitespace-only text gives an empty string.
std::string text_of(const xmlNode* node) {
  struct XmlFree {
    void operator()(xmlChar* text) const { xmlFree(text); }
  };
  std::unique_ptr<xmlChar, XmlFree> content(xmlNodeGetContent(node));
  if (!content) return {};
  std::string text(reinterpret_cast<const char*>(content.get()));
  auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// "HTTP/1.1 200 OK" → 200; 0 when unreadable.
int status_code(std::string_view status_line) {
  // Example: "HTTP/1.1 404 Not Found" gives 404; a line without a space, or with no digits after
  // it, gives 0, which the caller treats as not 2xx.
  auto space = status_line.find(' ');
  if (space == std::string_view::npos) return 0;
  int code = 0;
  auto digits = status_line.substr(space + 1, 3);
  std::from_chars(digits.data(), digits.data() + digits.size(), code);
  return code;
}

void read_prop(const xmlNode* prop, DavResource& resource) {
  for (const xmlNode* child = prop->children; child != nullptr; child = child->next) {
    if (is_dav(child, "getcontentlength")) {
      std::string text = text_of(child);
      std::int64_t size = -1;
      auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
      // The size is set only when the whole text is a number, so "12kb" or an empty element leaves
      // the resource's size unchanged.
      if (error == std::errc() && end == text.data() + text.size()) resource.size = size;
    } else if (is_dav(child, "getetag")) {
      resource.etag = text_of(child);
    } else if (is_dav(child, "getlastmodified")) {
      resource.last_modified = text_of(child);
    } else if (is_dav(child, "resourcetype")) {
      for (const xmlNode* type = child->children; type != nullptr; type = type->next) {
        // A resource is a collection only when resourcetype holds a DAV collection child; an empty
        // resourcetype marks a plain file.
        if (is_dav(type, "collection")) resource.is_collection = true;
      }
    }
  }
}

}  // namespace

std::expected<std::vector<DavResource>, std::string> parse_multistatus(std::string_view xml) {
  // No network, no entity expansion, no DTD loading: the answer is data, nothing more.
  constexpr int kOptions =
      XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOWARNING | XML_PARSE_NOERROR;
  // The unique_ptr frees the document with xmlFreeDoc on every return path; NOBLANKS drops
  // whitespace-only text between elements.
  std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
      xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "multistatus.xml", nullptr, kOptions),
      xmlFreeDoc);
  if (!doc) return std::unexpected("the listing is not well-formed XML");
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  if (root == nullptr || !is_dav(root, "multistatus")) {
    return std::unexpected("the listing is not a WebDAV multistatus");
  }
  std::vector<DavResource> resources;
  for (const xmlNode* response = root->children; response != nullptr; response = response->next) {
    if (!is_dav(response, "response")) continue;
    DavResource resource;
    bool has_href = false;
    for (const xmlNode* child = response->children; child != nullptr; child = child->next) {
      if (is_dav(child, "href")) {
        resource.href = text_of(child);
        has_href = true;
      } else if (is_dav(child, "propstat")) {
        const xmlNode* prop = nullptr;
        int status = 0;
        for (const xmlNode* part = child->children; part != nullptr; part = part->next) {
          if (is_dav(part, "prop")) prop = part;
          if (is_dav(part, "status")) status = status_code(text_of(part));
        }
        // Servers list properties they lack in a separate propstat with a status such as 404;
        // those blocks are skipped.
        if (prop != nullptr && status >= 200 && status < 300) read_prop(prop, resource);
      }
    }
    if (!has_href) return std::unexpected("a listed resource has no address");
    resources.push_back(std::move(resource));
  }
  return resources;
}

// Asks for exactly the four properties read_prop reads, all in the DAV: namespace.
std::string_view propfind_body() {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
         "<D:propfind xmlns:D=\"DAV:\"><D:prop>"
         "<D:resourcetype/><D:getcontentlength/><D:getetag/><D:getlastmodified/>"
         "</D:prop></D:propfind>";
}

}  // namespace tavo::sync
