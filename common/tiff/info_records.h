#pragma once

// The records of optics and capture settings in the private tags. Each of their fields stands for
// the attribute of an image or a frame that it is named after.

#include "common/tiff/tag_entry.h"

#include <functional>
#include <string>
#include <variant>

namespace hx::tiff {

enum class FieldKind { Integer, Real, Text };

/// Texts are Windows-1252.
using FieldValue = std::variant<std::int32_t, double, std::string>;

struct NamedValue {
    std::u16string_view name;
    FieldValue value;

    bool operator==(const NamedValue&) const = default;
};

/// The fields that a record has set, in the order of the record.
using RecordValues = std::vector<NamedValue>;

/// Removes a value from the list.
std::optional<FieldValue> TakeValue(RecordValues& values, std::u16string_view name);

/// The value of an attribute, which must be of the kind that is asked for, if it has one.
using ValueSource =
    std::function<std::optional<FieldValue>(std::u16string_view name, FieldKind kind)>;

/// The two parts of a FRAME_INFO record.
struct FrameInfo {
    /// The settings of the camera, which are mostly those of the whole image.
    RecordValues capture;
    /// What belongs to the frame alone.
    RecordValues frame;
};

// A tag of the wrong type, length or version is no record, and gives nothing.

/// hxttIMAGE_INFO in its 1352 bytes.
std::optional<RecordValues> DecodeImageInfo(const TiffTagEntry& tag);
/// hxttIMAGE_INFO in the 1349 bytes of other writers, which start with a version.
std::optional<RecordValues> DecodeVersionedImageInfo(const TiffTagEntry& tag);
/// hxttFRAME_INFO and hxttIMAGE_INFO2.
std::optional<FrameInfo> DecodeFrameInfo(const TiffTagEntry& tag);

// A record without a single value comes out as a tag without values, which is not written. Texts
// are cut to fit their fields.

TiffTagEntry EncodeImageInfo(const ValueSource& source);
/// hxttIMAGE_INFO2: a FRAME_INFO record with its capture part alone.
TiffTagEntry EncodeCaptureInfo(const ValueSource& source);
TiffTagEntry EncodeFrameInfo(const ValueSource& source);

} // namespace hx::tiff
