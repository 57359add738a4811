#pragma once

// The custom data that tells the host which class to create for a member that is an object.

#include "platform/typelib/library_view.h"

namespace HXU {

/// An identifier as custom data holds it: upper case, in braces.
std::u16string GuidText(const GUID& guid);

/// Completes kClassKey and kClassIdKey for a member that returns `returned`. Tells whether a class
/// is known.
bool CompleteClassData(hx::typelib::CustomData& custom, const hx::typelib::TypeView& returned);

} // namespace HXU
