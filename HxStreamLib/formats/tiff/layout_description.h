#pragma once

#include <string_view>

namespace hx::stream {

/// Whether an image description tells readers how the planes of its file are laid out: the XML of
/// an OME file, an ImageJ header or the JSON shape of a numpy array. Readers believe such a
/// description over the file's own directories.
bool DescribesLayout(std::u16string_view description);

/// Whether the JSON shape of a numpy array ends in the shape of pages of `height` rows of `width`
/// pixels of `channels` interleaved samples, as readers reshape the pages by it. A description
/// of another kind fits any pages.
bool ShapeFitsPages(std::u16string_view description, int height, int width, int channels);

} // namespace hx::stream
