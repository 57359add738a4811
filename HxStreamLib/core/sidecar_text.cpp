/*
 * Takes attributes for a single-frame image from a text file beside it. ReadSidecarText looks the
 * file up with FindSidecar, resolves each entry through the configuration and passes text items to
 * StoreEntry, which puts them in the comments, on the image or on its frame.
 */
#include "HxStreamLib/core/sidecar_text.h"

#include "HxStreamLib/file_properties/file_prop_info.h"
#include "common/host_access/object_properties.h"
#include "interfaces/host/frame.h"
#include "platform/files/paths.h"
#include "platform/files/profile.h"
#include "platform/text/strings.h"

namespace hx::stream {
namespace {

std::optional<std::filesystem::path> FindSidecar(const std::filesystem::path& image)
{
    std::vector<std::string> names = {image.filename()};
    // Without an extension the stem equals the file name, and the same companion would be looked
    // for twice.
    if (image.has_extension()) {
        const std::string stem = image.stem();
        names.push_back(stem);
        // The length check keeps an image named just "x" from yielding an empty name.
        if (stem.size() > 1 && EndsWithNoCase(stem, "x"))
            names.push_back(stem.substr(0, stem.size() - 1));
    }
    for (const std::string& name : names) {
        if (auto found = FindCompanion(image.parent_path() / (name + ".txt")))
            return found;
    }
    return std::nullopt;
}

void StoreEntry(const FilePropertyInfo& item, const std::u16string& value, StreamMetadata& metadata,
                const api::Image& image)
{
    if (EqualsNoCase(item.property, u"Description")) {
        // Comments accumulate in the metadata and the description is set from the whole text, so a
        // second such entry does not displace the first.
        metadata.AppendComment(item.name + u" = " + value);
        image.SetDescription(metadata.comments);
    } else if (item.isImageProperty) {
        HXU::SetObjectProperty(image.Raw(), item.property, value);
    } else {
        // Frame 0 is the only frame, because images of several frames never get this far.
        HXU::SetObjectProperty(image.Frame(0).Raw(), item.property, value);
    }
}

} // namespace

void ReadSidecarText(StreamState& stream, CHxStreamFilePropInfo& configuration,
                     const api::Image& image)
{
    const auto path =
        stream.layout.frames > 1 || !image ? std::nullopt : FindSidecar(stream.Path());
    if (!path)
        return;
    for (const ProfileSection& section : ReadProfile(*path)) {
        const int collection = configuration.FindOrAddCollection(section.name);
        for (const std::u16string& entry : section.entries) {
            const std::size_t equals = entry.find(u'=');
            // An entry without an equals sign ends its section; the next section is still read.
            if (equals == entry.npos)
                break;
            const std::u16string value = entry.substr(equals + 1);
            if (value.empty())
                continue;
            // The last argument describes an entry the configuration does not know yet: text that
            // belongs to the image.
            const FilePropertyInfo* item = configuration.ResolvePropertyByTextId(
                collection, entry.substr(0, equals),
                {.type = FilePropertyType::String, .isImageProperty = true});
            // The value is text, so an item of another type is left alone.
            if (item && item->type == FilePropertyType::String)
                StoreEntry(*item, value, stream.metadata, image);
        }
    }
}

} // namespace hx::stream
