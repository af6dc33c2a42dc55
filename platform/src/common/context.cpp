// The context's special members live here, where the asset provider's type is complete.
#include "platform/context.hpp"

#include "platform/assets.hpp"

namespace platform {

Context::Context() = default;
Context::Context(Context&&) noexcept = default;
Context& Context::operator=(Context&&) noexcept = default;
Context::~Context() = default;

}  // namespace platform
