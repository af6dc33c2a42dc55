// The reader itself, on small hand-made inputs: it must refuse what is not there rather than
// report something that happens to pass.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "pe_image.hpp"
#include "utf16.hpp"
#include "version_info.hpp"
#include "xml_elements.hpp"

namespace {

TEST(PeReader, RefusesFilesThatAreNoPe32PlusImage) {
  EXPECT_THROW(pe::PeImage(std::vector<std::uint8_t>{'M', 'Z'}), std::out_of_range);
  std::vector<std::uint8_t> bytes(0x200, 0);
  bytes[0] = 'M';
  bytes[1] = 'Z';
  bytes[0x3C] = 0x80;
  EXPECT_THROW(pe::PeImage{bytes}, std::runtime_error) << "no PE signature";
  bytes[0x80] = 'P';
  bytes[0x81] = 'E';
  bytes[0x98] = 0x0B;  // optional header magic 0x10B: PE32, not PE32+
  bytes[0x99] = 0x01;
  EXPECT_THROW(pe::PeImage{bytes}, std::runtime_error);
}

TEST(PeReader, CodeViewNameNeedsAnRsdsRecord) {
  std::vector<std::uint8_t> record = {'R', 'S', 'D', 'S'};
  record.resize(24, 0);
  for (char c : std::string("a.pdb")) record.push_back(static_cast<std::uint8_t>(c));
  record.push_back(0);
  EXPECT_EQ(pe::codeview_pdb_path(record), "a.pdb");
  record[0] = 'N';  // "NB10", the older form, names no RSDS path
  EXPECT_EQ(pe::codeview_pdb_path(record), std::nullopt);
}

TEST(Utf16, DecodesUpToTheTerminatorAndReplacesLoneSurrogates) {
  const std::vector<std::uint8_t> text = {'T', 0, 0xE4, 0, 0x3D, 0xD8, 0x00, 0xDE, 0x00, 0xD8, 0, 0, 'x', 0};
  EXPECT_EQ(pe::utf16le_to_utf8(text), "T\xC3\xA4\xF0\x9F\x98\x80\xEF\xBF\xBD");
}

TEST(VersionInfo, RejectsANodeLongerThanItsData) {
  // wLength 0x40 claims more bytes than the ten that follow.
  const std::vector<std::uint8_t> data = {0x40, 0, 0, 0, 0, 0, 'V', 0, 0, 0};
  EXPECT_THROW(pe::read_version_info(data), std::out_of_range);
}

TEST(XmlElements, ReadsNestingAndAttributesAndRefusesBrokenText) {
  const auto elements = pe::scan_xml_elements(
      "<?xml version='1.0'?><!-- note --><a x=\"1\">\n  <b y='2'/><c></c></a>");
  ASSERT_EQ(elements.size(), 3u);
  EXPECT_EQ(elements[0].name, "a");
  EXPECT_EQ(elements[0].attributes.at("x"), "1");
  EXPECT_EQ(elements[1].depth, 1);
  EXPECT_EQ(elements[1].attributes.at("y"), "2");
  EXPECT_EQ(elements[2].depth, 1);
  EXPECT_THROW(pe::scan_xml_elements("<a x=1/>"), std::runtime_error);
  EXPECT_THROW(pe::scan_xml_elements("<a>text</a>"), std::runtime_error);
  EXPECT_THROW(pe::scan_xml_elements("<a><b/>"), std::runtime_error);
}

}  // namespace
