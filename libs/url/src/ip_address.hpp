// IPv4 and IPv6 hosts of the URL Standard: the parsers (IPv4 in all its number forms, IPv6 with
// compression and an embedded IPv4 part) and the serializers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace url::detail {

using Ipv6Address = std::array<std::uint16_t, 8>;

// The "ends in a number" checker: whether a domain must be read as an IPv4 address.
bool ends_in_a_number(std::string_view input);

std::optional<std::uint32_t> parse_ipv4(std::string_view input);
std::optional<Ipv6Address> parse_ipv6(std::string_view input);

void serialize_ipv4(std::uint32_t address, std::string& out);
void serialize_ipv6(const Ipv6Address& address, std::string& out);

}  // namespace url::detail
