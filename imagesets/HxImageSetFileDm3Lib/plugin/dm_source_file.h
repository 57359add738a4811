#pragma once

#include "imagesets/HxImageSetFileDm3Lib/reader/dm_reader.h"
#include "interfaces/host/calibration.h"
#include "platform/base/hresult.h"
#include "platform/files/file.h"
#include "platform/files/file_version.h"

#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hx::dm3 {

/// The message that a status of the DM file reader stands for: 0 for success, E_FAIL for a status
/// that has none.
HRESULT MapReaderStatus(std::int32_t status);

/// Throws the message of a status that is not success, with the reader's reason where it gave one.
void CheckReaderStatus(std::int32_t status, std::string_view reason = {});

class DmSourceFile;

/// The plug-in's own use of the file of its last scan, which lasts until the storages of the
/// images made from it close; whatever still reads from the file keeps it open.
struct DmFileHold {
    std::shared_ptr<DmSourceFile> file;
    std::weak_ptr<DmSourceFile> scanned;

    /// The file of the last scan while anything holds it.
    std::shared_ptr<DmSourceFile> Current() const { return file ? file : scanned.lock(); }
};

/// What the plug-in takes of an image's description. The reader's holds more, the microscope's
/// texts among them, and an open file keeps one of these for each of its images.
struct DmImageFacts {
    std::uint32_t numDimensions = 0;
    std::array<std::uint32_t, dm::kDescribedDimensions> dimensions{};
    std::uint32_t dataTypeCode = 0;
    std::uint32_t bytesPerElement = 0;
    bool hasCalibration = false;
    bool hasDisplayRange = false;
    /// Of the calibration, what the sets use: the steps of the width and the height, and the
    /// place of Z.
    double scaleX = 0;
    double scaleY = 0;
    dm::DmAxisCalibration z;
    double displayLow = 0;
    double displayHigh = 0;
};

/// One DM file held open through the reader. Whoever holds it holds a use of the file, which
/// closes with the last of them: the plug-in object, and every storage that reads from it.
/// An image opened for its frames stays open however often they are read, and each is described
/// once, however often the file is closed and opened again.
class DmSourceFile {
public:
    /// 52014 for a file that the reader cannot open, or another mapped status.
    static std::shared_ptr<DmSourceFile> Open(std::u16string_view path);
    /// The same, but null with the mapped status in `refusal` where the reader refuses the file
    /// without a reason beyond its status; where it gives one, that is thrown with the status.
    static std::shared_ptr<DmSourceFile> TryOpen(std::u16string_view path, HRESULT& refusal);
    ~DmSourceFile();
    DmSourceFile(const DmSourceFile&) = delete;
    DmSourceFile& operator=(const DmSourceFile&) = delete;

    const std::u16string& Path() const { return path_; }
    /// Lets the reader's file go, and with it every image opened in it; what was learnt of the
    /// images stays for an open of the same file again.
    void Close();
    /// Opens the file at the path again where it is still this version, the one that was
    /// described: the images keep what was learnt of them, and the reader reads the file only
    /// when an image is opened in it. False, with the file closed, for any other file.
    bool Resume(const FileVersion& version);
    dm::DmImageCounts Counts();
    const DmImageFacts& Description(std::uint32_t image);
    /// The units of a dimension, or nothing where the image has none or they are too long.
    std::u16string DimensionUnits(std::uint32_t image, std::uint32_t dimension);
    /// The same of the width (0) or the height (1), which calibrate the images, kept once asked
    /// for: a file of many calibrated images asks for them for each.
    const std::u16string& SideUnits(std::uint32_t image, std::uint32_t side);
    /// The standard unit of length that those units name, found once for each text.
    std::optional<hxLengthUnit> SideLengthUnit(std::uint32_t image, std::uint32_t side);
    /// Lets the reader's image go, once described: a read opens it again. A file of many images
    /// then holds no more than one of them open while they are described.
    void ReleaseImage(std::uint32_t image);
    /// `count` bytes of the image's stored data from `offset`, in native byte order.
    void Read(std::uint32_t image, void* destination, std::uint64_t offset, std::uint64_t count);

private:
    DmSourceFile(std::u16string path, std::uint32_t handle);

    /// The reader's handles count from 1.
    static constexpr std::uint32_t kNotOpened = 0;
    /// The dimensions whose units are kept: the width's and the height's.
    static constexpr std::uint32_t kKeptUnits = 2;

    struct OpenedImage {
        std::uint32_t handle = kNotOpened;
        bool described = false;
        /// The units of the width and of the height, which calibrate the images, are kept once
        /// asked for.
        std::array<bool, kKeptUnits> unitsKnown{};
        /// In `unitTexts_`.
        std::array<std::uint32_t, kKeptUnits> units{};
        DmImageFacts description;
    };
    OpenedImage& ImageAt(std::uint32_t image);
    /// Has the reader read a file that was opened again.
    void ReadResumed();
    /// The position of the units in `unitTexts_`, added where the last two are others.
    std::uint32_t KeepUnits(std::u16string_view units);
    /// The longest units text that a unit can have; longer ones count as none.
    static constexpr std::uint32_t kUnitsCapacity = 259;
    using UnitsRoom = std::array<char16_t, kUnitsCapacity + 1>;
    /// The units of a dimension of an open image, as the reader gives them, in `room`.
    static std::u16string_view ReadUnits(const OpenedImage& opened, std::uint32_t dimension,
                                         UnitsRoom& room);

    std::u16string path_;
    std::uint32_t handle_;
    /// A file opened again, until the reader reads it.
    File resumed_;
    /// By the image's position in the file, which counts from 0 without gaps; sized for every
    /// image at the first open, and kept while the file is closed.
    std::vector<OpenedImage> images_;
    /// The width and height units of the images, each text once where image after image has the
    /// same; the first is none. A text stays where it is as others are added.
    std::deque<std::u16string> unitTexts_{std::u16string()};
    /// The standard unit of each of `unitTexts_`.
    std::vector<std::optional<hxLengthUnit>> unitCodes_{std::nullopt};
};

} // namespace hx::dm3
