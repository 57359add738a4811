#pragma once

#include "platform/files/file.h"

namespace hx {

/// Whether libgsf can safely read a compound file. It keeps offsets in 32 bits and recurses once
/// for each link in the directory, so it cannot read a file above 4 GB or, since it writes siblings
/// as one chain, its own storages of very many elements. A damaged directory throws
/// STG_E_DOCFILECORRUPT.
bool IsWithinCodecLimits(const File& file);

} // namespace hx
