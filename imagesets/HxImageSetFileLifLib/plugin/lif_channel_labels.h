#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace hx::imagesets {

/// The labels of a set's channels, in one text: a sweep has a channel for each of its steps, and
/// its images take the labels that the set's channels were given.
class LifChannelLabels {
public:
    void Append(std::u16string_view label);

    std::u16string_view operator[](std::size_t channel) const;
    std::size_t Count() const { return ends_.size(); }

private:
    std::u16string text_;
    std::vector<std::size_t> ends_;
};

} // namespace hx::imagesets
