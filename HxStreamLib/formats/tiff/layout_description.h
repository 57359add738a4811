#pragma once

#include <string>
#include <string_view>

namespace hx::stream {

/// Whether an image description tells readers how the planes of its file are laid out: the XML of
/// an OME file, an ImageJ header or the JSON shape of a numpy array. Readers believe such a
/// description over the file's own directories.
bool DescribesLayout(std::u16string_view description);

/// Whether an OME description tells of one image of one plane, an ImageJ header of one image or a
/// numpy shape of one page, which a copy of one frame keeps as it stands: a second image, or a size
/// of Z or T above one, or more channels than the samples of one pixel, has planes that the copy
/// lacks, unless the description places them in other files than the file named `source`, as a set
/// written a plane to a file describes itself in each of them.
bool DescribesOnePlane(std::u16string_view description, std::u16string_view source);

/// Whether the JSON shape of a numpy array is that of `frames` pages of `height` rows of `width`
/// pixels of `channels` interleaved samples, as readers reshape the pages by it, whether an ImageJ
/// header counts `frames` images, and whether no image of an OME description gives its planes
/// another size or other samples, as readers take pages by it. A description of another kind fits
/// any pages.
bool ShapeFitsPages(std::u16string_view description, int frames, int height, int width,
                    int channels);

/// An OME description for a copy of the file named `source`, as `copy`: the blocks of planes that
/// name the source by its file name name the copy, whose pages are the source's in their order,
/// so that readers take them from the copy rather than from the source or from no file. Other
/// descriptions stay as they are.
std::u16string OmeDescriptionOfCopy(std::u16string_view description, std::u16string_view source,
                                    std::u16string_view copy);

/// Whether an OME description names other files than `source` by their names: for planes of its
/// images, or as the file that holds the description of its set, as every file of a set of several
/// does. Readers find those files by these names.
bool NamesOtherFiles(std::u16string_view description, std::u16string_view source);

/// Whether an OME description leaves the description of the planes to the file that it names, as
/// each file of a set but the one that describes it does.
bool DefersToMetadataFile(std::u16string_view description);

} // namespace hx::stream
