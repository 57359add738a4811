#pragma once

// The data of a stream: what its caller has set, and what its file says.

#include "HxStreamLib/core/calibrations.h"
#include "HxStreamLib/core/file_layout.h"
#include "HxStreamLib/core/output_geometry.h"

#include <filesystem>
#include <optional>
#include <string>

namespace hx::stream {

/// Two limits, either of which may be unset.
struct ValueRange {
    static constexpr double kUnset = 1e300;

    double minimum = kUnset;
    double maximum = -kUnset;

    bool HasMinimum() const { return minimum < kUnset; }
    bool HasMaximum() const { return maximum > -kUnset; }
    bool IsSet() const { return HasMinimum() && HasMaximum(); }
    /// Whether both limits are set and enclose something.
    bool IsProper() const { return IsSet() && minimum < maximum; }
};

/// What a file says beyond its layout. Read hands it to the image, and Open clears it.
struct StreamMetadata {
    std::u16string title;
    std::u16string comments;
    std::u16string artist;
    std::u16string rights;
    /// As the file has it. Its values fill in the texts above that are empty.
    std::string xmpPacket;
    /// While this is 0, the image gets the time of the file's last change.
    DATE acquisitionDate = 0;
    /// That time, if it was taken with the size of the file that was opened.
    std::optional<FILETIME> fileWritten;
    LONG dotsPerInchX = 100;
    LONG dotsPerInchY = 100;
    /// Goes to the image if the file has several frames.
    std::optional<double> framesPerSecond;

    /// The values that the pixels are meant to span.
    ValueRange valueRange;
    /// The values shown as black and white: the properties RangeMin and RangeMax.
    ValueRange displayRange;
    bool rangeIsSigned = false;

    /// The pixels that are read differ from those in the file, so a load is not complete.
    bool dataAltered = false;
    /// The image lacks something that the file has, so it must not be saved over it.
    bool contentLost = false;

    /// Adds a line to the comments.
    void AppendComment(std::u16string_view line);
};

/// The part of a file that is read.
struct ReadExtent {
    static constexpr LONG kLastFrame = -1;

    OutputGeometry output;
    LONG startFrame = 0;
    LONG endFrame = kLastFrame;
};

/// What the caller has set. It outlasts Close.
struct StreamSettings {
    ReadExtent extent;
    ValueRange displayRange;
    hxsfStreamFlags flags = hxsfNoFlags;
    hxfmFileMode readWriteMode{};
    LONG compression = hxscDefault;
    VARIANT_BOOL bestFitMode = VARIANT_TRUE;
    bool previewMode = false;
    bool showProgressMeter = true;
    /// Write takes all frames, and not only those that the image has selected.
    bool notSaveAs = false;
};

struct StreamState {
    /// The stream as its callers know it: the dispatcher, if one has aggregated it. Not counted.
    IUnknown* controllingUnknown = nullptr;
    StreamSettings settings;

    /// What the caller calls the file. A file that came out of a storage lies somewhere else.
    std::u16string fullPathName;
    /// Where the file really is; empty if that is known only by `fullPathName`.
    std::filesystem::path openedPath;

    FileLayout layout;
    StreamMetadata metadata;
    StreamCalibrations calibrations{*this};
    /// The extent of the settings, with what this file has settled of it.
    ReadExtent extent;
    LONG currentFrame = 0;

    std::filesystem::path Path() const;
    std::u16string_view FileName() const;
};

} // namespace hx::stream
