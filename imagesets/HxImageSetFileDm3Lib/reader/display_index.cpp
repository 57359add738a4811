/*
 * Finds the display of each image in one walk of "DocumentObjectList", under the tag lock. For
 * each object, `ObjectReader` works out which image it names, and the constructor keeps the first
 * object per image in a map that `Find` then searches. Nothing changes the map afterwards, so a
 * pointer from `Find` stays good as long as the index does.
 */
#include "imagesets/HxImageSetFileDm3Lib/reader/display_index.h"

#include "imagesets/HxImageSetFileDm3Lib/reader/tag_lookups.h"
#include "imagesets/HxImageSetFileDm3Lib/tags/tag_lock.h"

#include <optional>

namespace hx::dm {
namespace {

/// The image that an object of the list names, and whether it is the view display then.
struct Named {
    std::uint32_t image = 0;
    bool isViewDisplay = false;
};

// One reader must serve the whole walk in list order, because it counts the objects that hold
// their own "ImageData".
class ObjectReader {
public:
    explicit ObjectReader(const TagGroupRef& root)
        : sources_(GetTagListAtPath(root, "ImageSourceList"))
    {
        // A document without the "Image Behavior" group is searched for the id at its root.
        TagGroupRef behaviour = FindGroup(root, "Image Behavior");
        FindTagUInt32(behaviour ? behaviour : root, "ViewDisplayID", viewId_);
    }

    std::optional<Named> ImageOf(const TagGroupRef& object)
    {
        std::uint32_t uniqueId = 0;
        FindTagUInt32(object, "UniqueID", uniqueId);
        std::uint32_t source = 0;
        if (FindTagUInt32(object, "ImageSource", source)) {
            TagGroupRef sourceGroup;
            std::uint32_t imageRef = 0;
            // An "ImageSource" that leads nowhere ends the search; the object's other tags are not
            // tried.
            if (sources_ == nullptr || !sources_->GetGroupAt(source, sourceGroup) ||
                !FindTagUInt32(sourceGroup, "ImageRef", imageRef))
                return std::nullopt;
            return Named{imageRef, uniqueId == viewId_};
        }
        // Such an object is the view of the image of its place among them.
        if (PathExists(object, "ImageData"))
            return Named{ordinal_++, true};
        std::int32_t crossReference = 0;
        if (FindTagInt32(object, "ImageXRef", crossReference))
            return Named{static_cast<std::uint32_t>(crossReference), uniqueId == viewId_};
        return std::nullopt;
    }

private:
    TagGroupRef sources_;
    std::uint32_t viewId_ = 0;
    std::uint32_t ordinal_ = 0;
};

} // namespace

DisplayIndex::DisplayIndex(const TagGroupRef& root)
{
    TagLockGuard lock(TagLock());
    const TagGroupRef objects = GetTagListAtPath(root, "DocumentObjectList");
    if (objects == nullptr)
        return;
    ObjectReader reader(root);
    for (std::uint64_t j = 0; j < objects->NumberOfElements(); ++j) {
        TagGroupRef object;
        // An element that is not a group is passed over and does not advance the count of objects.
        if (!objects->GetGroupAt(j, object))
            continue;
        // Asked before the check for duplicates, so that the count advances even when the image
        // already has a display.
        const std::optional<Named> named = reader.ImageOf(object);
        if (named && !displays_.contains(named->image))
            displays_.emplace(named->image, ImageDisplay{FindGroup(object, "ImageDisplayInfo"),
                                                         named->isViewDisplay});
    }
}

const ImageDisplay* DisplayIndex::Find(std::uint32_t imageListIndex) const
{
    const auto found = displays_.find(imageListIndex);
    return found == displays_.end() ? nullptr : &found->second;
}

} // namespace hx::dm
