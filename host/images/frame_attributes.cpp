#include "host/images/frame_attributes.h"

namespace hx::host {

FrameAttributes::FrameAttributes(const FrameAttributes& other)
    : firstKey_(other.firstKey_),
      firstValue_(other.firstValue_),
      others_(other.others_ ? std::make_unique<AttributeMap>(*other.others_) : nullptr)
{
}

FrameAttributes& FrameAttributes::operator=(const FrameAttributes& other)
{
    if (this != &other)
        *this = FrameAttributes(other);
    return *this;
}

const Variant* FrameAttributes::Find(std::u16string_view key, std::u16string_view group) const
{
    if (!firstKey_.HasValue())
        return nullptr;
    if (AttributeMap::IsQualifiedAs(firstKey_.View(), key, group))
        return &firstValue_;
    return others_ ? others_->Find(key, group) : nullptr;
}

void FrameAttributes::Set(std::u16string_view key, std::u16string_view group, Variant value)
{
    if (!firstKey_.HasValue()) {
        firstKey_ = AttributeMap::SharedKey(key, group);
        firstValue_ = std::move(value);
    } else if (AttributeMap::IsQualifiedAs(firstKey_.View(), key, group)) {
        firstValue_ = std::move(value);
    } else {
        if (!others_)
            others_ = std::make_unique<AttributeMap>();
        others_->Set(key, group, std::move(value));
    }
}

std::size_t FrameAttributes::Count() const
{
    if (!firstKey_.HasValue())
        return 0;
    return 1 + (others_ ? others_->Entries().size() : 0);
}

std::u16string_view FrameAttributes::KeyAt(std::size_t index) const
{
    return index == 0 ? firstKey_.View() : others_->Entries()[index - 1].qualifiedKey.View();
}

} // namespace hx::host
