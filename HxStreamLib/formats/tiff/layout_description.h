#pragma once

#include <string_view>

namespace hx::stream {

/// Whether an image description tells readers how the planes of its file are laid out: the XML of
/// an OME file, an ImageJ header or the JSON shape of a numpy array. Readers believe such a
/// description over the file's own directories.
bool DescribesLayout(std::u16string_view description);

} // namespace hx::stream
