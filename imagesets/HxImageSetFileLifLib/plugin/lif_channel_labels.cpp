/*
 * Appends labels to one text and notes where each ends: after "ab" and "cde" the ends are 2 and 5,
 * so label 1 is "cde".
 */
#include "imagesets/HxImageSetFileLifLib/plugin/lif_channel_labels.h"

namespace hx::imagesets {

void LifChannelLabels::Append(std::u16string_view label)
{
    text_ += label;
    ends_.push_back(text_.size());
}

// The channel must be below Count(), and the view holds until the next Append.
std::u16string_view LifChannelLabels::operator[](std::size_t channel) const
{
    const std::size_t begin = channel == 0 ? 0 : ends_[channel - 1];
    return std::u16string_view(text_).substr(begin, ends_[channel] - begin);
}

} // namespace hx::imagesets
