#pragma once

// The elements of an experiment as the documents that a host lists.

#include "imagesets/HxImageSetFileLifLib/container/lif_description.h"

#include <optional>

namespace hx::imagesets {

enum class LifDocumentKind : std::int32_t {
    SingleImage = 1,
    ImageSet = 2,
    /// Repeats the element that stands for the whole experiment.
    Experiment = 3,
};

struct LifDocument {
    LifDocumentKind kind;
    std::int32_t element;
};

struct LifDocumentList {
    std::vector<LifDocument> documents;
    /// The elements that have an image.
    std::int32_t imageElements = 0;
    /// The last single image, else the first element with an image; none without images.
    std::optional<std::int32_t> current;
};

/// A colour image, a plane of one channel, or one channel whose dimensions but one are single.
bool IsSingleImageElement(const LifElement& element);

/// One entry for each element with an image, and one for the experiment's own element when there
/// are several and one is a single image.
LifDocumentList ListLifDocuments(const std::vector<LifElement>& elements);

/// The length of the last dimension of a kind; -1 without one.
std::int32_t LifDimensionLength(const LifElement& element, LifDimensionKind kind);

/// The middle Z plane; 0 without Z.
std::int32_t LifMiddlePlane(const LifElement& element);

} // namespace hx::imagesets
