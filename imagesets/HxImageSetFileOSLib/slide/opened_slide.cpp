/*
 * Opens slides of the served vendors through a codec library loaded at run time, and turns their
 * regions into packed RGB. Open checks the file, obtains a handle and builds the set record from
 * the facts that the handle reports. ReadRegion later maps level pixels to level-0 positions,
 * using that record, and reopens the handle if it was closed. An error reported by the handle is
 * copied, the handle is closed, and the error is thrown.
 */
#include "imagesets/HxImageSetFileOSLib/slide/opened_slide.h"

#include "imagesets/HxImageSetFileOSLib/slide/slide_signature.h"
#include "imagesets/common/messages.h"
#include "platform/base/error.h"
#include "platform/base/library_folder.h"
#include "platform/com/shared_library.h"
#include "platform/text/numbers.h"

#include <algorithm>
#include <utility>

namespace hx::slides {
namespace {

constexpr std::string_view kServedVendors[] = {"mirax", "philips", "sakura", "trestle", "ventana"};
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr char kBackgroundProperty[] = "openslide.background-color";

/// The module's functions, loaded on first use.
struct OpenSlideModule {
    // The local static is built on the first call, once even with several threads. If its
    // construction throws, the next call tries again.
    static const OpenSlideModule& Instance()
    {
        static const OpenSlideModule module;
        return module;
    }

    // Has to stay the first member: the function pointers below are initialised from it in order
    // of declaration.
    SharedLibrary library{LibraryFolder() / "libhx_slide_codec.so"};
    decltype(&HxDetectSlideVendor) detectVendor =
        library.Function<decltype(HxDetectSlideVendor)>("HxDetectSlideVendor");
    decltype(&HxOpenSlide) open = library.Function<decltype(HxOpenSlide)>("HxOpenSlide");
};

// The property function refers to the handle without owning it, so the facts must not outlive the
// handle. Open passes them straight to DescribeSlide as a temporary.
SlideFacts FactsOf(SlideHandle& handle)
{
    SlideFacts facts;
    handle.Level0Dimensions(facts.width, facts.height);
    const std::int32_t levels = handle.LevelCount();
    // OpenSlide reports a failed count as -1. Clamping gives empty lists then, and DescribeSlide
    // refuses a slide without levels.
    facts.levelSizes.resize(std::size_t(std::max(levels, 0)));
    for (std::int32_t level = 0; level < levels; ++level) {
        facts.downsamples.push_back(handle.LevelDownsample(level));
        auto& [width, height] = facts.levelSizes[std::size_t(level)];
        handle.LevelDimensions(level, width, height);
    }
    facts.property = [&handle](const char* name) -> std::optional<std::string> {
        const char* value = handle.PropertyValue(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    return facts;
}

/// A premultiplied pixel laid over an opaque colour, as the slide is seen where it is partly
/// transparent: at the edges of its scanned areas, which OpenSlide blends with what lies beyond.
std::uint32_t OverBackground(std::uint32_t argb, std::uint32_t background)
{
    const std::uint32_t uncovered = 0xFF - (argb >> 24);
    std::uint32_t rgb = 0;
    for (const int shift : {16, 8, 0}) {
        const std::uint32_t own = (argb >> shift) & 0xFF;
        const std::uint32_t behind = (background >> shift) & 0xFF;
        // The colour is already multiplied by its alpha, so only the background is weighted;
        // adding 127 rounds the division to nearest. For 0x80400000 over white, uncovered is 127
        // and the background adds 127, giving 191, 127, 127. The cap keeps a sum above 255 from
        // spilling into the next channel.
        rgb |= std::min<std::uint32_t>(own + (behind * uncovered + 127) / 0xFF, 0xFF) << shift;
    }
    return rgb;
}

} // namespace

bool IsServedVendor(std::string_view vendor)
{
    return std::ranges::find(kServedVendors, vendor) != std::end(kServedVendors);
}

// Returns null when the file is not served or its path has no '.', but throws kCorruptSetData for
// a served slide that is damaged.
std::shared_ptr<OpenedSlide> OpenedSlide::Open(std::string path)
{
    std::shared_ptr<OpenedSlide> slide(new OpenedSlide(std::move(path)));
    if (!slide->OpenHandle())
        return nullptr;
    const std::optional<std::string> title = SlideTitle(slide->path_);
    if (!title)
        return nullptr;
    slide->set_ = DescribeSlide(slide->path_, *title, FactsOf(*slide->handle_));
    return slide;
}

OpenedSlide::~OpenedSlide()
{
    Close();
}

// True means that handle_ is usable, and an open handle is kept as it is. The signature check
// comes first, so a file it rejects never causes the codec library to be loaded. The blocks are
// checked for damage before OpenSlide opens the file.
bool OpenedSlide::OpenHandle()
{
    if (handle_)
        return true;
    if (!MayBeServedSlide(path_))
        return false;
    const OpenSlideModule& openSlide = OpenSlideModule::Instance();
    const char* vendor = openSlide.detectVendor(path_.c_str());
    if (!vendor || !IsServedVendor(vendor))
        return false;
    if (const std::optional<std::string_view> damage = DamageOfBlocks(path_))
        Throw(imagesets::kCorruptSetData, *damage);
    handle_.reset(openSlide.open(path_.c_str()));
    // A slide of a served vendor that OpenSlide cannot read, such as a MIRAX slide whose index is
    // damaged, is refused with OpenSlide's reason, which the user could not guess.
    if (handle_ && handle_->Error()) {
        // The text belongs to the handle, so it is copied before Close destroys it.
        const std::string reason = handle_->Error();
        Close();
        Throw(imagesets::kCorruptSetData, reason);
    }
    return handle_ != nullptr;
}

void OpenedSlide::Close()
{
    handle_.reset();
}

// Needs an open handle. The property is hexadecimal without a prefix: "FF0000" gives 0xFF0000,
// which is red.
std::uint32_t OpenedSlide::Background()
{
    const char* text = handle_->PropertyValue(kBackgroundProperty);
    return text ? static_cast<std::uint32_t>(ScanInteger(text, 16).value) : kWhite;
}

void OpenedSlide::ReadRegion(std::size_t level, std::int32_t left, std::int32_t top,
                             std::int32_t right, std::int32_t bottom, std::uint8_t* target)
{
    Require(OpenHandle(), E_INVALIDARG, "The slide cannot be opened again.");
    // Both edges are inclusive, so left equal to right is one column, and the width and height
    // below are at least 1.
    Require(level < set_.levels.size() && left <= right && top <= bottom, E_INVALIDARG);
    const SlideLevelRecord& record = set_.levels[level];
    const std::size_t width = std::size_t(right) - left + 1;
    const std::size_t height = std::size_t(bottom) - top + 1;
    const std::size_t pixels = width * height;
    // The buffer only grows, so that steady reads allocate nothing.
    if (conversion_.size() < pixels) {
        // Emptying the buffer first lets the old memory go before the larger block is allocated,
        // and spares copying pixels that are about to be overwritten.
        conversion_.clear();
        conversion_.shrink_to_fit();
        conversion_.resize(pixels);
    }
    // OpenSlide takes the position in level-0 pixels but the size in pixels of the level. With
    // scale 4 and bounds starting at 1000, column 100 is read from 1400.
    const auto x = static_cast<std::int64_t>(left * record.scaleX + set_.boundsLeft);
    const auto y = static_cast<std::int64_t>(top * record.scaleY + set_.boundsTop);
    handle_->ReadRegion(conversion_.data(), x, y, static_cast<std::int32_t>(level),
                        static_cast<std::int64_t>(width), static_cast<std::int64_t>(height));
    // Once in error, OpenSlide gives transparent pixels for ever, which would read as background.
    if (const char* failure = handle_->Error()) {
        const std::string reason = failure;
        Close();
        Throw(E_FAIL, reason);
    }

    // Looked up at the first pixel that is not opaque and kept for the rest of the read, so an
    // opaque region never asks for the property.
    std::optional<std::uint32_t> background;
    for (std::size_t i = 0; i < pixels; ++i, target += 3) {
        std::uint32_t argb = conversion_[i];
        if (argb >> 24 != 0xFF) {
            if (!background)
                background = Background();
            argb = argb >> 24 == 0 ? *background : OverBackground(argb, *background);
        }
        target[0] = static_cast<std::uint8_t>(argb >> 16);
        target[1] = static_cast<std::uint8_t>(argb >> 8);
        target[2] = static_cast<std::uint8_t>(argb);
    }
}

} // namespace hx::slides
