#include "imagesets/HxImageSetFileOSLib/slide/opened_slide.h"

#include "platform/base/error.h"
#include "platform/text/numbers.h"

#include <openslide.h>

#include <algorithm>
#include <utility>

namespace hx::slides {
namespace {

constexpr std::string_view kServedVendors[] = {"mirax", "philips", "sakura", "trestle", "ventana"};
constexpr std::uint32_t kWhite = 0xFFFFFF;

SlideFacts FactsOf(openslide_t* handle)
{
    SlideFacts facts;
    openslide_get_level0_dimensions(handle, &facts.width, &facts.height);
    const std::int32_t levels = openslide_get_level_count(handle);
    for (std::int32_t level = 0; level < levels; ++level)
        facts.downsamples.push_back(openslide_get_level_downsample(handle, level));
    facts.property = [handle](const char* name) -> std::optional<std::string> {
        const char* value = openslide_get_property_value(handle, name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    return facts;
}

} // namespace

bool IsServedVendor(std::string_view vendor)
{
    return std::ranges::find(kServedVendors, vendor) != std::end(kServedVendors);
}

std::shared_ptr<OpenedSlide> OpenedSlide::Open(std::string path)
{
    std::shared_ptr<OpenedSlide> slide(new OpenedSlide(std::move(path)));
    if (!slide->OpenHandle())
        return nullptr;
    const std::optional<std::string> title = SlideTitle(slide->path_);
    if (!title)
        return nullptr;
    slide->set_ = DescribeSlide(slide->path_, *title, FactsOf(slide->handle_));
    return slide;
}

OpenedSlide::~OpenedSlide()
{
    Close();
}

bool OpenedSlide::OpenHandle()
{
    if (handle_)
        return true;
    const char* vendor = openslide_detect_vendor(path_.c_str());
    if (!vendor || !IsServedVendor(vendor))
        return false;
    handle_ = openslide_open(path_.c_str());
    if (handle_ && openslide_get_error(handle_))
        Close();
    return handle_ != nullptr;
}

void OpenedSlide::Close()
{
    if (handle_)
        openslide_close(std::exchange(handle_, nullptr));
}

std::uint32_t OpenedSlide::Background()
{
    const char* text =
        openslide_get_property_value(handle_, OPENSLIDE_PROPERTY_NAME_BACKGROUND_COLOR);
    return text ? static_cast<std::uint32_t>(ScanInteger(text, 16).value) : kWhite;
}

void OpenedSlide::ReadRegion(std::size_t level, std::int32_t left, std::int32_t top,
                             std::int32_t right, std::int32_t bottom, std::uint8_t* target)
{
    Require(OpenHandle(), E_INVALIDARG, "The slide cannot be opened again.");
    Require(level < set_.levels.size() && left <= right && top <= bottom, E_INVALIDARG);
    const SlideLevelRecord& record = set_.levels[level];
    const std::size_t width = std::size_t(right) - left + 1;
    const std::size_t height = std::size_t(bottom) - top + 1;
    const std::size_t pixels = width * height;
    // The buffer only grows, so that steady reads allocate nothing.
    if (conversion_.size() < pixels) {
        conversion_.clear();
        conversion_.shrink_to_fit();
        conversion_.resize(pixels);
    }
    const auto x = static_cast<std::int64_t>(left * record.scaleX + set_.boundsLeft);
    const auto y = static_cast<std::int64_t>(top * record.scaleY + set_.boundsTop);
    openslide_read_region(handle_, conversion_.data(), x, y, static_cast<std::int32_t>(level),
                          static_cast<std::int64_t>(width), static_cast<std::int64_t>(height));
    // Once in error, OpenSlide gives transparent pixels for ever, which would read as background.
    if (const char* failure = openslide_get_error(handle_)) {
        const std::string reason = failure;
        Close();
        Throw(E_FAIL, reason);
    }

    std::optional<std::uint32_t> background;
    for (std::size_t i = 0; i < pixels; ++i, target += 3) {
        std::uint32_t argb = conversion_[i];
        if (argb >> 24 == 0) {
            if (!background)
                background = Background();
            argb = *background;
        }
        target[0] = static_cast<std::uint8_t>(argb >> 16);
        target[1] = static_cast<std::uint8_t>(argb >> 8);
        target[2] = static_cast<std::uint8_t>(argb);
    }
}

} // namespace hx::slides
