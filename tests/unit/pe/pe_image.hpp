// A small reader of PE32+ executables for the tests: headers, sections, data directories, imports
// and the debug directory, laid out as in Microsoft's PE/COFF specification.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "byte_reader.hpp"

namespace pe {

// Indexes into the optional header's data directories.
enum class Directory : std::uint32_t {
  kExport = 0,
  kImport = 1,
  kResource = 2,
  kSecurity = 4,
  kDebug = 6,
};

struct DataDirectory {
  std::uint32_t rva = 0;
  std::uint32_t size = 0;
};

struct Section {
  std::string name;
  std::uint32_t virtual_address = 0;
  std::uint32_t virtual_size = 0;
  std::uint32_t raw_offset = 0;
  std::uint32_t raw_size = 0;
};

struct CoffHeader {
  std::uint16_t machine = 0;
  std::uint16_t section_count = 0;
  std::uint16_t optional_header_size = 0;
  std::uint16_t characteristics = 0;
};

// The PE32+ optional header fields the tests look at.
struct OptionalHeader {
  std::uint16_t magic = 0;
  std::uint16_t major_os_version = 0;
  std::uint16_t minor_os_version = 0;
  std::uint16_t major_subsystem_version = 0;
  std::uint16_t minor_subsystem_version = 0;
  std::uint32_t checksum = 0;
  std::uint16_t subsystem = 0;
  std::uint16_t dll_characteristics = 0;
  std::uint64_t stack_reserve = 0;
  std::uint64_t stack_commit = 0;
  std::vector<DataDirectory> directories;
};

struct ImportedDll {
  std::string name;
  std::vector<std::string> functions;  // imports by ordinal appear as "#<ordinal>"
};

struct DebugEntry {
  std::uint32_t type = 0;
  std::span<const std::uint8_t> data;
};

class PeImage {
 public:
  // Parses the headers; throws std::runtime_error (or std::out_of_range) when the file is no PE32+ image.
  explicit PeImage(std::vector<std::uint8_t> bytes);
  static PeImage load(const std::filesystem::path& path);

  const CoffHeader& coff() const { return coff_; }
  const OptionalHeader& optional() const { return optional_; }
  const std::vector<Section>& sections() const { return sections_; }
  DataDirectory directory(Directory which) const;

  // The file bytes that hold `size` bytes of the loaded image at `rva`.
  std::span<const std::uint8_t> at_rva(std::uint32_t rva, std::uint32_t size) const;
  std::string c_string_at_rva(std::uint32_t rva) const;

  std::vector<ImportedDll> imports() const;
  std::vector<DebugEntry> debug_entries() const;

  const ByteReader& file() const { return reader_; }

 private:
  std::uint32_t file_offset(std::uint32_t rva, std::uint32_t size) const;

  std::vector<std::uint8_t> bytes_;
  ByteReader reader_;
  CoffHeader coff_;
  OptionalHeader optional_;
  std::vector<Section> sections_;
};

// Image facts, as the PE/COFF specification numbers them.
inline constexpr std::uint16_t kMachineAmd64 = 0x8664;
inline constexpr std::uint16_t kMagicPe32Plus = 0x20B;
inline constexpr std::uint16_t kSubsystemWindowsGui = 2;
inline constexpr std::uint32_t kDebugTypeCodeView = 2;

// The program-database name of a CodeView "RSDS" record, or nothing when the data is no such record.
std::optional<std::string> codeview_pdb_path(std::span<const std::uint8_t> record);

}  // namespace pe
