// A minimal scan of an XML document into its elements and their attributes, enough to compare the
// content of an application manifest while ignoring its layout. Not a validating parser.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace pe {

struct XmlElement {
  std::string name;
  std::map<std::string, std::string> attributes;
  int depth = 0;  // 0 for the document element
};

// The elements in document order. Skips the XML declaration, processing instructions and comments;
// throws std::runtime_error on text it cannot read (unclosed tags, unquoted attributes, stray text).
std::vector<XmlElement> scan_xml_elements(std::string_view text);

}  // namespace pe
