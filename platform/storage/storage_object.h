#pragma once

#include "platform/storage/compound_document.h"
#include "platform/storage/storage.h"

namespace hx {

/// The root storage of a document.
ComPtr<IStorage> MakeRootStorage(std::shared_ptr<CompoundDocument> document, DWORD mode);

/// The throwing forms of StgCreateDocfile and StgOpenStorage.
ComPtr<IStorage> CreateCompoundFile(const std::filesystem::path& path, DWORD mode);
ComPtr<IStorage> OpenCompoundFile(const std::filesystem::path& path, DWORD mode);

} // namespace hx
