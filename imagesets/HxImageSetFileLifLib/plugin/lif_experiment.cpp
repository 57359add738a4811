/*
 * Sorts the elements of a file into single images and sets, and picks the one that stands for the
 * whole experiment.
 */
#include "imagesets/HxImageSetFileLifLib/plugin/lif_experiment.h"

#include <algorithm>

namespace hx::imagesets {

bool IsSingleImageElement(const LifElement& element)
{
    // Three channels tagged 1, 2, 3 or 3, 2, 1 are the colours of one image, whatever the
    // dimensions are.
    const std::vector<LifChannel>& channels = element.channels;
    if (channels.size() == 3) {
        const int first = channels[0].channelTag;
        const int last = channels[2].channelTag;
        if (channels[1].channelTag == 2 && ((first == 1 && last == 3) || (first == 3 && last == 1)))
            return true;
    }
    if (element.dimensions.size() == 2)
        return channels.size() == 1;
    if (channels.size() != 1)
        return false;
    // Lengths of 512, 1 and 1 count one longer dimension and pass; 512, 512 and 30 count three and
    // do not.
    const auto longer = std::ranges::count_if(
        element.dimensions, [](const LifDimension& d) { return d.numberOfElements > 1; });
    return longer < 2;
}

LifDocumentList ListLifDocuments(const std::vector<LifElement>& elements)
{
    LifDocumentList list;
    std::optional<std::int32_t> firstImage;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const LifElement& element = elements[i];
        if (!element.HasImage())
            continue;
        const auto index = std::int32_t(i);
        ++list.imageElements;
        firstImage = firstImage.value_or(index);
        const bool single = IsSingleImageElement(element);
        // A later single image replaces an earlier one. A set at 0 and single images at 1 and 2
        // list the elements 0, 1, 2 and then 2 again as the experiment.
        if (single)
            list.current = index;
        list.documents.push_back(
            {single ? LifDocumentKind::SingleImage : LifDocumentKind::ImageSet, index});
    }
    if (list.imageElements > 1) {
        if (list.current)
            list.documents.push_back({LifDocumentKind::Experiment, *list.current});
        else
            list.current = firstImage;
    }
    return list;
}

std::int32_t LifDimensionLength(const LifElement& element, LifDimensionKind kind)
{
    const LifDimension* dimension = element.LastDimension(kind);
    return dimension ? dimension->numberOfElements : -1;
}

std::int32_t LifMiddlePlane(const LifElement& element)
{
    // Rounds down and counts from 0: 10 planes give 5, and 5 planes give 2.
    const LifDimension* z = element.LastDimension([](const LifDimension& d) { return d.IsZ(); });
    return z ? z->numberOfElements / 2 : 0;
}

} // namespace hx::imagesets
