#pragma once

#include "platform/typelib/model.h"
#include "tools/idlc/compiler/syntax.h"

namespace hx::idl {

std::string TypeLibraryFileName(const Declaration& library);

/// The description of those of the files that belong to `library`. It leaves out what Automation
/// cannot express: local members, records without a uuid, constants and typedefs.
typelib::Library BuildTypeLibrary(const Declaration& library, const std::list<SourceFile>& files);

} // namespace hx::idl
