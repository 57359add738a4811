#pragma once

#include "host/objects/class_info.h"

namespace hx::host {

/// The extended properties that the host itself gives the objects of a class.
std::vector<Member> BuiltInMembers(std::u16string_view className);

} // namespace hx::host
