/*
 * Files attributes with whichever object carries them and tells whether an image belongs to this
 * process.
 */
#include "common/host_access/object_properties.h"

#include "interfaces/host/attributes.h"
#include "interfaces/host/frame.h"

#include <unistd.h>

namespace HXU {

namespace api = hx::api;

namespace {

api::Attributes AttributesOf(IUnknown* object)
{
    // The object's own attribute collection wins over that of a frame, and a frame's over that of
    // an image.
    if (auto attributes = api::Attributes::TryQuery(object))
        return attributes;
    if (const auto frame = api::Frame::TryQuery(object))
        return frame.Attributes();
    const auto image = api::Image::TryQuery(object);
    return image ? image.Attributes() : nullptr;
}

} // namespace

void SetObjectProperty(IUnknown* object, std::u16string_view name, const hx::Variant& value,
                       std::u16string_view group)
{
    if (const api::Attributes attributes = AttributesOf(object))
        attributes.SetValue(name, group, value);
}

bool IsInProcess(const api::Image& image)
{
    // Pixel addresses mean something just within the process that owns them, hence the comparison
    // of process identifiers.
    return !image || image.ProcessId() == getpid();
}

} // namespace HXU
