// Printing a failure kind on a stream. A file of its own, so that a program that never prints one
// (the Windows shell) does not link the stream and locale machinery.
#include <ostream>

#include "url/url.hpp"

namespace url {

std::ostream& operator<<(std::ostream& out, ParseError error) { return out << name(error); }

}  // namespace url
