/*
 * Parses a PE32+ file held in memory and answers questions about its headers, sections, imports
 * and debug data. The constructor decodes the headers and the section table once, and the queries
 * then work from those fields and the stored bytes. Addresses in the directories are RVAs, so a
 * lookup goes through file_offset, which uses the section table to turn an RVA into a file
 * position. The returned spans view the image's own bytes and hold no copy, so they must not
 * outlive it.
 */
#include "pe_image.hpp"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace pe {
namespace {

// The file offset at which the DOS header stores the position of the PE signature.
constexpr std::uint32_t kPeHeaderPointer = 0x3C;
constexpr std::uint32_t kCoffHeaderSize = 20;
constexpr std::uint32_t kSectionHeaderSize = 40;
constexpr std::uint32_t kImportDescriptorSize = 20;
constexpr std::uint32_t kDebugDirectoryEntrySize = 28;
// In a 64-bit thunk the top bit selects import by ordinal; without it the entry is the RVA of a
// name.
constexpr std::uint64_t kImportByOrdinal = 1ULL << 63;

// Offsets within the PE32+ optional header.
constexpr std::uint32_t kOptMajorOs = 40, kOptMinorOs = 42, kOptMajorSubsystem = 48,
                        kOptMinorSubsystem = 50, kOptChecksum = 64, kOptSubsystem = 68,
                        kOptDllCharacteristics = 70, kOptStackReserve = 72, kOptStackCommit = 80,
                        kOptDirectoryCount = 108, kOptDirectories = 112;

}  // namespace

PeImage PeImage::load(const std::filesystem::path& path) {
  // Binary mode keeps the runtime from translating line endings, which would shift the offsets on
  // Windows.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path.string());
  // The extra parentheses around the first argument stop this line from being parsed as a function
  // declaration.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return PeImage(std::move(bytes));
}

// bytes_ must stay declared before reader_, because members are initialised in declaration order
// and the reader is built on the stored vector. Each signature is checked before the offsets that
// depend on it are used.
PeImage::PeImage(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)), reader_(bytes_) {
  if (reader_.u16(0) != 0x5A4D) throw std::runtime_error("no MZ header");
  const std::uint32_t pe = reader_.u32(kPeHeaderPointer);
  if (reader_.u32(pe) != 0x00004550) throw std::runtime_error("no PE signature");

  // With the signature at 0x80, the COFF header starts at 0x84 and the optional header at 0x98.
  const std::uint32_t coff = pe + 4;
  coff_.machine = reader_.u16(coff);
  coff_.section_count = reader_.u16(coff + 2);
  coff_.optional_header_size = reader_.u16(coff + 16);
  coff_.characteristics = reader_.u16(coff + 18);

  const std::uint32_t opt = coff + kCoffHeaderSize;
  optional_.magic = reader_.u16(opt);
  // The 32-bit format places later fields at other offsets, so the magic has to be settled before
  // they are read.
  if (optional_.magic != kMagicPe32Plus) throw std::runtime_error("not a PE32+ image");
  optional_.major_os_version = reader_.u16(opt + kOptMajorOs);
  optional_.minor_os_version = reader_.u16(opt + kOptMinorOs);
  optional_.major_subsystem_version = reader_.u16(opt + kOptMajorSubsystem);
  optional_.minor_subsystem_version = reader_.u16(opt + kOptMinorSubsystem);
  optional_.checksum = reader_.u32(opt + kOptChecksum);
  optional_.subsystem = reader_.u16(opt + kOptSubsystem);
  optional_.dll_characteristics = reader_.u16(opt + kOptDllCharacteristics);
  optional_.stack_reserve = reader_.u64(opt + kOptStackReserve);
  optional_.stack_commit = reader_.u64(opt + kOptStackCommit);
  // The file states how many directories it carries, so the vector may be shorter than the
  // Directory enumeration.
  const std::uint32_t directory_count = reader_.u32(opt + kOptDirectoryCount);
  for (std::uint32_t i = 0; i < directory_count; ++i) {
    optional_.directories.push_back({reader_.u32(opt + kOptDirectories + 8 * i),
                                     reader_.u32(opt + kOptDirectories + 8 * i + 4)});
  }

  // The section table follows the optional header at its stated size, not at a fixed one: 0x98
  // plus 0xF0 gives 0x188.
  const std::uint32_t table = opt + coff_.optional_header_size;
  for (std::uint32_t i = 0; i < coff_.section_count; ++i) {
    const std::uint32_t at = table + i * kSectionHeaderSize;
    const auto name = reader_.slice(at, 8);
    Section section;
    // A name of exactly eight characters fills the field and has no NUL, so the field's width ends
    // the loop as well.
    for (auto c : name) {
      if (c == 0) break;
      section.name.push_back(static_cast<char>(c));
    }
    section.virtual_size = reader_.u32(at + 8);
    section.virtual_address = reader_.u32(at + 12);
    section.raw_size = reader_.u32(at + 16);
    section.raw_offset = reader_.u32(at + 20);
    sections_.push_back(section);
  }
}

// A directory the file does not carry comes back as zeros, which callers treat like one with RVA
// 0.
DataDirectory PeImage::directory(Directory which) const {
  const auto index = static_cast<std::size_t>(which);
  return index < optional_.directories.size() ? optional_.directories[index] : DataDirectory{};
}

// Finds the section whose file data holds the whole range. A section at 0x1000 with raw data at
// 0x400 maps RVA 0x1010 to 0x410. Memory beyond raw_size has no bytes in the file, so such an
// address throws.
std::uint32_t PeImage::file_offset(std::uint32_t rva, std::uint32_t size) const {
  for (const auto& s : sections_) {
    // Comparing by subtraction, after rva is known to be no smaller than the start, avoids a
    // 32-bit overflow in rva + size.
    if (rva >= s.virtual_address && rva - s.virtual_address < s.raw_size &&
        size <= s.raw_size - (rva - s.virtual_address)) {
      return s.raw_offset + (rva - s.virtual_address);
    }
  }
  throw std::runtime_error("RVA " + std::to_string(rva) + " (+" + std::to_string(size) +
                           ") lies in no section's file data");
}

std::span<const std::uint8_t> PeImage::at_rva(std::uint32_t rva, std::uint32_t size) const {
  return reader_.slice(file_offset(rva, size), size);
}

std::string PeImage::c_string_at_rva(std::uint32_t rva) const { return reader_.c_string(file_offset(rva, 1)); }

std::vector<ImportedDll> PeImage::imports() const {
  std::vector<ImportedDll> dlls;
  const auto dir = directory(Directory::kImport);
  if (dir.rva == 0) return dlls;
  for (std::uint32_t at = dir.rva;; at += kImportDescriptorSize) {
    const ByteReader descriptor(at_rva(at, kImportDescriptorSize));
    const std::uint32_t lookup = descriptor.u32(0);
    const std::uint32_t name = descriptor.u32(12);
    const std::uint32_t address_table = descriptor.u32(16);
    // An all-zero descriptor ends the list; the directory's size is not consulted.
    if (lookup == 0 && name == 0 && address_table == 0) break;
    ImportedDll dll{c_string_at_rva(name), {}};
    // The lookup table names the imports; old linkers left it out and kept only the address table.
    for (std::uint32_t thunk = lookup != 0 ? lookup : address_table;; thunk += 8) {
      const std::uint64_t entry = ByteReader(at_rva(thunk, 8)).u64(0);
      if (entry == 0) break;
      if (entry & kImportByOrdinal) {
        std::string ordinal = "#";
        // The ordinal sits in the low 16 bits, so 0x8000000000000011 becomes "#17".
        ordinal += std::to_string(entry & 0xFFFF);
        dll.functions.push_back(std::move(ordinal));
      } else {
        // The RVA leads to a two-byte hint that precedes the name, hence the 2.
        dll.functions.push_back(c_string_at_rva(static_cast<std::uint32_t>(entry & 0x7FFFFFFF) + 2));
      }
    }
    dlls.push_back(std::move(dll));
  }
  return dlls;
}

std::vector<DebugEntry> PeImage::debug_entries() const {
  std::vector<DebugEntry> entries;
  const auto dir = directory(Directory::kDebug);
  if (dir.rva == 0) return entries;
  const ByteReader table(at_rva(dir.rva, dir.size));
  for (std::uint32_t at = 0; at + kDebugDirectoryEntrySize <= dir.size; at += kDebugDirectoryEntrySize) {
    const std::uint32_t size = table.u32(at + 16);
    const std::uint32_t pointer = table.u32(at + 24);
    // The field at 24 is a file offset rather than an RVA, so the data is sliced directly without
    // the section table.
    entries.push_back({table.u32(at + 12), reader_.slice(pointer, size)});
  }
  return entries;
}

std::optional<std::string> codeview_pdb_path(std::span<const std::uint8_t> record) {
  // "RSDS", a 16-byte GUID, a 4-byte age, then the NUL-terminated path.
  constexpr std::size_t kPathOffset = 24;
  const ByteReader reader(record);
  // The size test comes first, so the signature is read only from a record with at least one byte
  // of path. The constant is "RSDS" as a little-endian number.
  if (record.size() <= kPathOffset || reader.u32(0) != 0x53445352) return std::nullopt;
  std::string path;
  for (std::size_t i = kPathOffset; i < record.size() && record[i] != 0; ++i) {
    path.push_back(static_cast<char>(record[i]));
  }
  return path;
}

}  // namespace pe
